// The task-priority presets: the shipped preset file's forms, the current weights, the category of
// every job type, the weighted category draw, and the player's file written and read back, in its
// older layout and cut short.
#include "Source/Game/ai/TaskPresets.h"
#include "Source/Game/ai/CharTask.h"
#include "Tarnex/portable/Portable.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
using testsupport::Bytes;

// Runs TaskPresets on files written into a test folder. Most tests put a preset csv there and then
// construct a TaskPresets, whose constructor reads it; this order matters, since a csv written
// later would not be seen. The player's file is separate: Load and Save reach it through the user
// folder text set in SetUp, and the tests compare or craft it byte by byte. The category and draw
// tests use the shared CurrentWorld and the shared Random state, so they set these up themselves.
class TaskPresetsTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // Names the same folder as UserFile(), with its closing slash, so that the file
        // TaskPresets saves is the one the tests read and the one they write is the one it loads.
        engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir / "user/");
        std::filesystem::create_directories(dir / "user/saves");
    }
    void Csv(const std::string& text) { dir.Write(TaskPresets::kDefaultsFile, text); }
    std::string UserFile() const { return "user/" + std::string(TaskPresets::kUserFile); }
    // The string is built from the byte range, not from a C string, so zero bytes in the layout do
    // not cut it short.
    void WriteUserFile(const Bytes& bytes) const { dir.Write(UserFile(), std::string(bytes.v.begin(), bytes.v.end())); }
    // The nine weights of a preset by category name; the others are the default weight.
    static std::array<float, 9> Weights(const std::map<std::string, float>& set)
    {
        std::array<float, 9> weights;
        weights.fill(TaskPreset::kDefaultWeight);
        // Each name must be one of the nine exact names. CategoryIndex gives -1 for others, and
        // the cast would turn that into an index far outside the array.
        for (const auto& [name, weight] : set)
            weights[static_cast<size_t>(TaskPresets::CategoryIndex(name))] = weight;
        return weights;
    }
};

TEST_F(TaskPresetsTest, ReadsTheShippedPresetFileByItsRules)
{
    struct Case
    {
        const char* what;
        std::string csv;
        std::vector<std::string> names;
        std::vector<uint8_t> enabled;
        std::map<std::string, float> firstWeights;
    };
    // The first line of each text is dropped as the header whatever it holds, hence the bare "h".
    // A line with a name starts a preset; a line with an empty first field adds a weight to the
    // preset started last.
    const Case cases[] = {
        {"a single line sets its category", "h\nminers;true;dig;2\n", {"miners"}, {1}, {{"dig", 2.0f}}},
        {"only an exact \"true\" enables", "h\nminers;True;dig;2\n", {"miners"}, {0}, {{"dig", 2.0f}}},
        {"a line without a fourth field only makes the preset", "h\nsolo;true;dig\n", {"solo"}, {1}, {}},
        {"a name alone is not enabled", "h\nsolo\n", {"solo"}, {0}, {}},
        {"an unknown category changes nothing", "h\np;true;digging;3\n;;Dig;4\n", {"p"}, {1}, {}},
        {"later lines set the last preset started",
         "h\np;true;dig;1\n;;cook;0\n;;distance_to_target;7\n",
         {"p"},
         {1},
         {{"dig", 1.0f}, {"cook", 0.0f}, {"distance_to_target", 7.0f}}},
        {"the leading number of the field; none reads 0",
         "h\np;;dig;2.5kg\n;;cut;abc\n;;build;-1\n",
         {"p"},
         {0},
         {{"dig", 2.5f}, {"cut", 0.0f}, {"build", -1.0f}}},
        {"the header and empty lines are skipped",
         "x;true;dig;9\n\np;true;build;3\n\n\nq;false\n",
         {"p", "q"},
         {1, 0},
         {{"build", 3.0f}}},
        {"weights before any preset go nowhere", "h\n;;dig;5\np;true\n", {"p"}, {1}, {}},
        {"carriage returns end lines too",
         "h\r\np;true;cook;4\r\n;;dig;2\r\n",
         {"p"},
         {1},
         {{"cook", 4.0f}, {"dig", 2.0f}}},
    };
    for (const Case& c : cases)
    {
        Csv(c.csv);
        const TaskPresets presets;
        // Asserted, not just expected, because the loop below indexes the presets by the expected
        // count.
        ASSERT_EQ(presets.GetDefaults().size(), c.names.size()) << c.what;
        for (size_t i = 0; i < c.names.size(); ++i)
        {
            const TaskPreset& preset = presets.GetDefaults()[i];
            EXPECT_EQ(preset.name, c.names[i]) << c.what;
            EXPECT_EQ(preset.enabled, c.enabled[i]) << c.what;
            EXPECT_EQ(preset.unsaved, 0) << c.what;
            EXPECT_EQ(preset.modified, 0) << c.what;
            // The ninth name is there even when no line of the csv mentions it: the names come
            // with the preset, not from its lines.
            EXPECT_EQ(preset.categoryNames[8], "distance_to_target") << c.what;
        }
        // Only the first preset's weights are compared, and categories not listed in the case must
        // still have the default weight. Each case names at least one preset, so front() is valid.
        EXPECT_EQ(presets.GetDefaults().front().weights, Weights(c.firstWeights)) << c.what;
        EXPECT_EQ(presets.GetCurrent().name, c.names.front()) << c.what << ": the first preset is current";
        EXPECT_EQ(presets.GetUser().size(), presets.GetDefaults().size()) << c.what << ": the player's copies";
    }
}

TEST_F(TaskPresetsTest, TellsOnceTheLinesItCouldNotUseAndReadsTheRestAsBefore)
{
    const std::string file = "Data file 'data/task_presets.csv'";
    // The reason given for a wrong number of fields; it serves both the ',' lines, which have no
    // ';' at all, and ";;cut", which has three fields.
    const std::string fields = "4 fields separated by ';': name;enabled;category;weight";
    struct Case
    {
        const char* what;
        std::string csv;
        std::vector<std::string> names;
        std::vector<uint8_t> enabled;
        // Weights of the last preset only. In the decimal comma case that is "q", so what "1,5"
        // gives to "p" is not checked here.
        std::map<std::string, float> lastWeights;
        int level; // -1: nothing is logged
        std::string says;
    };
    const Case cases[] = {
        {"a spreadsheet's quotes",
         "\"name\";\"enabled\";\"category\";\"weight\"\n\"balanced\";\"true\";\"dig\";\"1\"\n;;\"cut\";\"2\"\n",
         {"\"balanced\""},
         {0},
         {},
         CoreServices::kInfo,
         file + ": 2 lines not used as written: line 2 (expected a name without quotes, tabs or spaces around it in "
                "field 1); line 3 (expected one of the nine category names in field 3)"},
        {"',' separators",
         "name,enabled,category,weight\nbalanced,true,dig,1\n,,cut,2\nfast,true,dig,2\n",
         {"balanced,true,dig,1", ",,cut,2", "fast,true,dig,2"},
         {0, 0, 0},
         {},
         CoreServices::kInfo,
         file + ": 3 lines not used as written: lines 2, 3, 4 (expected " + fields + ")"},
        {"a tab after ';'",
         "h\nbalanced;\ttrue;dig;2\nquick;true;\tcut;3\n;;build;4\n",
         {"balanced", "quick"},
         {0, 1},
         {{"build", 4.0f}},
         CoreServices::kInfo,
         file + ": 2 lines not used as written: line 2 (expected \"true\" or \"false\" in field 2); line 3 (expected "
                "one of the nine category names in field 3)"},
        {"a decimal comma and a missing weight",
         "h\np;true;dig;1,5\n;;cut\nq\n",
         {"p", "q"},
         {1, 0},
         {},
         CoreServices::kInfo,
         file + ": 2 lines not used as written: line 2 (expected a number in field 4); line 3 (expected " + fields +
             ")"},
        {"an empty file", "", {}, {}, {}, CoreServices::kError, file + " gives no task preset"},
        {"only weights before any preset",
         "h\n;;dig;5\n;;cut;2\n",
         {},
         {},
         {},
         CoreServices::kError,
         file + " gives no task preset; 2 lines not used as written: lines 2, 3 (expected a preset name in field 1 "
                "before the lines of its weights)"},
        {"every line read",
         "h\np;true;dig;1\n;;cut;0.5\n\nq;false;cook;2\n",
         {"p", "q"},
         {1, 0},
         {{"cook", 2.0f}},
         -1,
         ""},
    };
    for (const Case& c : cases)
    {
        Csv(c.csv);
        // Cleared before the constructor runs, so the count below covers only what reading this
        // csv logs.
        log.Clear();
        const TaskPresets presets;
        ASSERT_EQ(presets.GetDefaults().size(), c.names.size()) << c.what;
        for (size_t i = 0; i < c.names.size(); ++i)
        {
            EXPECT_EQ(presets.GetDefaults()[i].name, c.names[i]) << c.what;
            EXPECT_EQ(presets.GetDefaults()[i].enabled, c.enabled[i]) << c.what;
        }
        // The cases without a preset stop here, as back() on an empty list is undefined.
        if (!c.names.empty())
        {
            EXPECT_EQ(presets.GetDefaults().back().weights, Weights(c.lastWeights)) << c.what;
        }
        // However many lines are unusable, the whole report is one log entry. The assertion also
        // guards the access to the first entry below.
        ASSERT_EQ(log.lines.size(), c.level < 0 ? 0u : 1u) << c.what;
        if (c.level >= 0)
        {
            EXPECT_EQ(log.levels[0], c.level) << c.what;
            EXPECT_EQ(log.lines[0], c.says) << c.what;
        }
    }

    // The shipped table is read whole.
    EnterShippedContent();
    // Entering the content may log as well; clearing after it leaves only the constructor's
    // messages to be judged.
    log.Clear();
    const TaskPresets presets;
    EXPECT_FALSE(presets.GetDefaults().empty());
    // The streamed message is evaluated only when the expectation fails, that is when the log has
    // a first line to show.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(TaskPresetsTest, WithoutAShippedPresetTheCurrentOneWeighsEveryCategoryAlike)
{
    // The null entry stands for a missing file. The two texts before it leave a file in the
    // folder, which that last turn removes.
    for (const char* csv : std::vector<const char*>{"", "name;enabled;category;weight\n", nullptr})
    {
        if (csv)
            Csv(csv);
        else
            std::filesystem::remove(dir / TaskPresets::kDefaultsFile);
        const TaskPresets presets;
        EXPECT_TRUE(presets.GetDefaults().empty());
        EXPECT_TRUE(presets.GetUser().empty());
        EXPECT_EQ(presets.GetCurrent().name, "");
        // The current preset does not depend on any shipped one: it comes with the nine names and
        // default weights, so it can be used for draws at once.
        EXPECT_EQ(presets.GetCurrent().weights, Weights({}));
        EXPECT_EQ(presets.GetCurrent().categoryNames[0], "dig");
        EXPECT_FALSE(presets.HasZeroWeight());
    }
}

TEST_F(TaskPresetsTest, ZeroWeightCountsOnlyForTheEightCategories)
{
    // The test is for exactly 0, so 0.0001 does not count. "other" is still one of the eight,
    // while distance_to_target, index 8, is left out.
    const std::pair<const char*, bool> cases[] = {
        {"h\np;true;dig;1\n", false},      {"h\np;true;dig;1\n;;cook;0\n", true},
        {"h\np;true;other;0\n", true},     {"h\np;true;distance_to_target;0\n", false},
        {"h\np;true;dig;0.0001\n", false},
    };
    for (const auto& [csv, zero] : cases)
    {
        Csv(csv);
        const TaskPresets presets;
        EXPECT_EQ(presets.HasZeroWeight(), zero) << csv;
    }
    Csv("h\np;true;build;3\n");
    const TaskPresets presets;
    EXPECT_EQ(presets.Weight(5), 3.0f);
    EXPECT_EQ(presets.Weight(8), 0.5f);
    // An index outside 0 to 8 reads as weight 0 instead of reaching past the array, so the -1 that
    // CategoryIndex gives for an unknown name is harmless here.
    EXPECT_EQ(presets.Weight(9), 0.0f) << "no category beyond the nine";
    EXPECT_EQ(presets.Weight(-1), 0.0f);
    EXPECT_EQ(TaskPresets::CategoryIndex("produce_weapon"), 3);
    EXPECT_EQ(TaskPresets::CategoryIndex("Dig"), -1);
    EXPECT_EQ(TaskPresets::CategoryIndex(""), -1);
}

TEST_F(TaskPresetsTest, EveryJobTypeHasItsCategory)
{
    // "knife_pie" is both weapon and food, to show which of the two decides; "stone" and "plank"
    // are neither.
    Resources(R"(<resource name="stone"/>
                 <resource name="sword" class="weapon"/>
                 <resource name="bread" application="food"/>
                 <resource name="knife_pie" class="weapon" application="food"/>
                 <resource name="plank"/>)");
    Blocks(R"(<block name="rock"/><block name="oak" properties="tree"/><block name="pond" properties="water"/>
              <block name="moss" properties="plant"/>)");
    LoadResourcesAndBlocks();
    const int32_t rock = Block("rock").id, oak = Block("oak").id, pond = Block("pond").id, moss = Block("moss").id;
    struct Case
    {
        uint32_t type;
        // What the job places or makes, as a resource index, with -1 for none; the next field is
        // the id of the block it removes.
        int32_t place;
        int32_t remove;
        int32_t category;
    };
    // A dig or replace job goes by the block removed, not by what is placed: replacing oak by
    // plank gives 1, replacing rock by plank gives 0. An unknown block id falls back to 0 like no
    // block. For crafting, weapon is decided before food, so "knife_pie" gives 3 and not 6. Types
    // without a rule of their own, even the made-up 0x10000, end in 7.
    const Case cases[] = {
        {CharTask::kDig, -1, rock, 0},
        {CharTask::kDig, -1, oak, 1},
        {CharTask::kDig, -1, pond, 2},
        {CharTask::kDig, -1, moss, 2},
        {CharTask::kDig, -1, -1, 0},
        {CharTask::kDig, -1, 999, 0},
        {CharTask::kReplace, ResourceIndex("plank"), oak, 1},
        {CharTask::kReplace, ResourceIndex("plank"), rock, 0},
        {CharTask::kBuild, ResourceIndex("plank"), -1, 5},
        {CharTask::kCollect, -1, -1, 2},
        {CharTask::kShear, -1, -1, 2},
        {CharTask::kCraft, ResourceIndex("sword"), -1, 3},
        {CharTask::kCraft, ResourceIndex("bread"), -1, 6},
        {CharTask::kCraft, ResourceIndex("knife_pie"), -1, 3},
        {CharTask::kCraft, ResourceIndex("stone"), -1, 4},
        {CharTask::kCraft, -1, -1, 4},
        {CharTask::kBurnLight, -1, -1, 7},
        {CharTask::kFishing, -1, -1, 7},
        {CharTask::kCatch, -1, -1, 7},
        {CharTask::kFree, -1, -1, 7},
        {CharTask::kInstanceWork, -1, -1, 7},
        {CharTask::kExtinguish, -1, -1, 7},
        {CharTask::kCraftStarted, ResourceIndex("sword"), -1, 7},
        {CharTask::kServeDevice, -1, -1, 7},
        {CharTask::kTakeToTable, -1, -1, 7},
        {0x10000, -1, -1, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TaskPresets::CategoryOf(c.type, c.place, c.remove), c.category)
            << "type " << c.type << ", place " << c.place << ", remove " << c.remove;
    // Comes last because the checks above need the world. Without it the removed oak, which gave 1
    // before, is treated like an unknown block, and a product like a plain one.
    CurrentWorld = nullptr;
    EXPECT_EQ(TaskPresets::CategoryOf(CharTask::kDig, -1, oak), 0) << "no world: no block type";
    EXPECT_EQ(TaskPresets::CategoryOf(CharTask::kCraft, 1, -1), 4) << "no world: no product";
}

TEST_F(TaskPresetsTest, DrawsACategoryInProportionToTheCurrentWeights)
{
    // Dig (0) weighs 1 and build (5) weighs 3, so of a total of 4 dig owns the first quarter of
    // the range. Cut (1) and collect (2) weigh 0.
    Csv("h\np;true;dig;1\n;;build;3\n;;cut;0\n;;collect;0\n");
    const TaskPresets presets;
    for (uint32_t seed = 1; seed <= 30; ++seed)
    {
        Random::Seed(seed);
        // Takes a look at the number the draw will use; seeding again with the same seed makes
        // PickCategory draw that same number.
        const float r = Random::Float();
        Random::Seed(seed);
        EXPECT_EQ(presets.PickCategory({0, 5}), r < 0.25f ? 0 : 5) << "r = " << r;
        Random::Seed(seed);
        // The result must not depend on the order of the list. If shares were laid out as listed,
        // build would own everything below 0.75 here, and r = 0.1 would give 5 instead of 0.
        EXPECT_EQ(presets.PickCategory({5, 0}), r < 0.25f ? 0 : 5) << "r = " << r << ", listed the other way";
        // No new seed is needed from here on, as these results are the same for any number drawn.
        EXPECT_EQ(presets.PickCategory({1, 2}), -1) << "every weight present is 0";
        EXPECT_EQ(presets.PickCategory({}), -1);
        EXPECT_EQ(presets.PickCategory({1, 5}), 5) << "a zero weight is never drawn";
    }
}

TEST_F(TaskPresetsTest, ThePlayersFileIsWrittenAndReadBack)
{
    Csv("h\nminers;true;dig;2\nbuilders;true;build;3\n");
    TaskPresets presets;
    // This copies the preset, so the edits below stay in the current one until StoreCurrent writes
    // them back to the player's list.
    presets.GetCurrent() = presets.GetUser()[1];
    presets.GetCurrent().weights[0] = 4.0f;
    presets.GetCurrent().unsaved = 1;
    presets.StoreCurrent();
    EXPECT_EQ(presets.GetCurrent().unsaved, 0);
    EXPECT_EQ(presets.GetUser()[1].weights[0], 4.0f);
    // StoreCurrent has just cleared the mark. It is set again so that the file holds a 1, which a
    // default value could not imitate when it is loaded.
    presets.GetCurrent().unsaved = 1;
    ASSERT_TRUE(presets.Save());

    Bytes expected;
    // The current preset comes first: version, name, weight count and weights, with the changed
    // dig at index 0 and build at index 5.
    expected.I32(SaveVersion::kCurrent).Str("builders").I32(9);
    for (float w : {4.0f, 0.5f, 0.5f, 0.5f, 0.5f, 3.0f, 0.5f, 0.5f, 0.5f})
        expected.F32(w);
    // The unsaved byte, the number of player presets, then the first one's weight count. These
    // presets carry no name in the file, so they are matched to the list by position.
    expected.U8(1).I32(2).I32(9);
    for (float w : {2.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f})
        expected.F32(w);
    expected.I32(9);
    for (float w : {4.0f, 0.5f, 0.5f, 0.5f, 0.5f, 3.0f, 0.5f, 0.5f, 0.5f})
        expected.F32(w);
    EXPECT_EQ(dir.Read(UserFile()), std::string(expected.v.begin(), expected.v.end()));
    EXPECT_FALSE(std::filesystem::exists(dir / (UserFile() + ".tmp")));

    TaskPresets loaded;
    // Constructing does not read the player's file; until Load the first shipped preset is
    // current.
    EXPECT_EQ(loaded.GetCurrent().name, "miners");
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.GetCurrent().name, "builders");
    EXPECT_EQ(loaded.GetCurrent().weights, presets.GetCurrent().weights);
    EXPECT_EQ(loaded.GetCurrent().unsaved, 1);
    // The file has no field for this mark. Load works it out by comparing the weights read with
    // the shipped preset: dig is 4 here against the default 0.5.
    EXPECT_EQ(loaded.GetCurrent().modified, 1) << "dig differs from the shipped builders";
    EXPECT_EQ(loaded.GetUser()[0].modified, 0);
    EXPECT_EQ(loaded.GetUser()[1].modified, 1);
    EXPECT_EQ(loaded.GetUser()[1].weights[0], 4.0f);

    // Saving again keeps the first file as the backup.
    ASSERT_TRUE(loaded.Save());
    // Both files hold the same bytes, which also shows that loading and saving again loses
    // nothing.
    EXPECT_EQ(dir.Read(UserFile() + ".bak"), std::string(expected.v.begin(), expected.v.end()));
    EXPECT_EQ(dir.Read(UserFile()), std::string(expected.v.begin(), expected.v.end()));

    // Resets the current preset and the player's copy of it together, so the dig weight of 4 is
    // gone from both.
    loaded.ResetCurrent();
    EXPECT_EQ(loaded.GetCurrent().weights, Weights({{"build", 3.0f}}));
    EXPECT_EQ(loaded.GetUser()[1].weights, Weights({{"build", 3.0f}}));
    EXPECT_EQ(loaded.GetUser()[1].modified, 0);
}

TEST_F(TaskPresetsTest, OlderLayoutsBoundsAndShortFiles)
{
    Csv("h\nminers;true;dig;2\nbuilders;true;build;3\n");
    // Writes one weight block as the file has it: the count, the given weight for dig, then eight
    // default weights.
    const auto nine = [](Bytes& b, float first) {
        b.I32(9).F32(first);
        for (int i = 1; i < 9; ++i)
            b.F32(0.5f);
    };
    {
        SCOPED_TRACE("a missing file is no error and changes nothing");
        TaskPresets presets;
        EXPECT_TRUE(presets.Load());
        EXPECT_EQ(presets.GetCurrent().name, "miners");
        EXPECT_EQ(presets.GetCurrent().weights[0], 2.0f);
    }
    {
        SCOPED_TRACE("version 421 carries no name: the weights replace the current ones unchecked");
        Bytes b;
        // The last version before the name was added, so the weight block follows the version
        // directly.
        b.I32(SaveVersion::kPresetName - 1);
        nine(b, 9.0f);
        b.U8(0).I32(0);
        WriteUserFile(b);
        TaskPresets presets;
        EXPECT_TRUE(presets.Load());
        EXPECT_EQ(presets.GetCurrent().name, "miners");
        EXPECT_EQ(presets.GetCurrent().weights[0], 9.0f);
        // Dig is 9 against the shipped 2, yet the mark stays 0: this layout is read without the
        // comparison.
        EXPECT_EQ(presets.GetCurrent().modified, 0);
    }
    {
        SCOPED_TRACE("more weights than nine: nine are taken, the next read goes on from there");
        Bytes b;
        b.I32(SaveVersion::kCurrent).Str("miners").I32(10);
        for (int i = 0; i < 9; ++i)
            b.F32(1.0f + static_cast<float>(i));
        // The tenth weight's bytes are read as the unsaved byte and three bytes of the count.
        b.F32(0.0f).I32(0);
        WriteUserFile(b);
        TaskPresets presets;
        // Of the eight zero bytes after the ninth weight, one is read as the unsaved byte and four
        // as the count. The last three stay unread, and that is no failure.
        EXPECT_TRUE(presets.Load());
        EXPECT_EQ(presets.GetCurrent().weights[8], 9.0f);
        EXPECT_EQ(presets.GetCurrent().unsaved, 0);
        EXPECT_EQ(presets.GetUser()[0].weights[0], 2.0f) << "a count of 0 player presets";
    }
    {
        SCOPED_TRACE("player presets beyond the list read nothing; an unknown name keeps the weights read");
        Bytes b;
        b.I32(SaveVersion::kCurrent).Str("gone");
        nine(b, 7.0f);
        // Announces 1000 presets but only two blocks follow. Load can succeed only because the 998
        // beyond the player's list are not read at all; otherwise it would run into the end of the
        // file.
        b.U8(1).I32(1000);
        nine(b, 5.0f);
        nine(b, 6.0f);
        WriteUserFile(b);
        TaskPresets presets;
        EXPECT_TRUE(presets.Load());
        EXPECT_EQ(presets.GetCurrent().name, "gone");
        EXPECT_EQ(presets.GetCurrent().weights[0], 7.0f);
        // No shipped preset is called "gone", so there is nothing to differ from and the mark
        // stays 0.
        EXPECT_EQ(presets.GetCurrent().modified, 0);
        EXPECT_EQ(presets.GetUser()[0].weights[0], 5.0f);
        EXPECT_EQ(presets.GetUser()[0].modified, 1);
        EXPECT_EQ(presets.GetUser()[1].weights[0], 6.0f);
    }
    {
        SCOPED_TRACE("a short file stops at the failed read with what was read kept");
        Bytes b;
        b.I32(SaveVersion::kCurrent).Str("builders").I32(9).F32(8.0f).F32(8.5f);
        WriteUserFile(b);
        TaskPresets presets;
        EXPECT_FALSE(presets.Load());
        EXPECT_EQ(presets.GetCurrent().name, "builders");
        // The first two weights come from the file. The 3 for build shows that the preset of the
        // name read was taken over before its weights were, since "miners", current until then,
        // has 0.5 there.
        EXPECT_EQ(presets.GetCurrent().weights,
                  (std::array<float, 9>{8.0f, 8.5f, 0.5f, 0.5f, 0.5f, 3.0f, 0.5f, 0.5f, 0.5f}));
        // The mark is set even though the read failed: dig and cut already differ from the shipped
        // builders.
        EXPECT_EQ(presets.GetCurrent().modified, 1);
    }
    {
        SCOPED_TRACE("a name longer than the string limit fails the read");
        Bytes b;
        b.I32(SaveVersion::kCurrent).Str(std::string(1000, 'n'));
        nine(b, 1.0f);
        b.U8(0).I32(0);
        WriteUserFile(b);
        TaskPresets presets;
        EXPECT_FALSE(presets.Load());
        // The name is read before any weight, so failing there leaves the current preset
        // untouched.
        EXPECT_EQ(presets.GetCurrent().name, "miners");
        EXPECT_EQ(presets.GetCurrent().weights[0], 2.0f);
    }
}
} // namespace

namespace
{
TEST_F(TaskPresetsTest, WithoutAUserFolderNothingIsReadOrWritten)
{
    Csv("h\nminers;true;dig;2\n");
    // Undoes what SetUp did for this text, before any path is asked for.
    engine.texts.erase(ENG_USER_FOLDER);
    TaskPresets presets;
    EXPECT_EQ(TaskPresets::GetUserFilePath(), "");
    // With no path, loading counts as a missing file and succeeds, while saving has nowhere to
    // write and reports failure.
    EXPECT_TRUE(presets.Load());
    EXPECT_FALSE(presets.Save());
    EXPECT_EQ(presets.GetCurrent().weights[0], 2.0f);
}
} // namespace
