// The job manager's presentation data: the two name lists, the wishes and the thought clouds,
// read from files when the manager is made and again on request; the shipped files.
#include "Source/Game/ai/AIManager.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class NamesWishesTest : public worldtest::WorldDataTest
{
protected:
    void TearDown() override
    {
        // The manager reads its files when it is made, so one left over would keep the lists of
        // the previous test. It goes before the base class takes the test's world and data away.
        AIManager::ReleaseInstance();
        WorldDataTest::TearDown();
    }
};

TEST_F(NamesWishesTest, NamesKeepTheirLinesWithSpacesCutFromBothEnds)
{
    struct Case
    {
        std::string file;
        std::vector<std::string> names;
        const char* what;
    };
    // Trimming never removes a line: "Orrik", a line of spaces, an empty line and "Tumbar" give
    // four entries. A line end at the very end of the file does not add a fifth.
    const Case cases[] = {
        {"Brokkvar\nDunmar\n", {"Brokkvar", "Dunmar"}, "one name a line"},
        {"  Holdur  \nKorrin", {"Holdur", "Korrin"}, "spaces cut, the last line without its end"},
        {"Orrik\n   \n\nTumbar\n", {"Orrik", "", "", "Tumbar"}, "empty lines keep their places"},
        {"Sten vald\n\tVorgrim \n", {"Sten vald", "\tVorgrim"}, "only spaces are cut, and only at the ends"},
        {"", {}, "an empty file"},
    };
    for (const Case& c : cases)
    {
        dir.Write(AIManager::kMaleNamesFile, c.file);
        // The female list gets one extra name in front, so a mix-up of the two files would show in
        // every row.
        dir.Write(AIManager::kFemaleNamesFile, "Ardis\n" + c.file);
        AIManager* jobs = AIManager::Instance();
        // Needed from the second row on, since Instance() then returns the manager already made,
        // which does not read the new files by itself. In the first row the names are read twice,
        // and the result must not double.
        jobs->LoadNames();
        EXPECT_EQ(jobs->GetMaleNames(), c.names) << c.what;
        std::vector<std::string> female{"Ardis"};
        female.insert(female.end(), c.names.begin(), c.names.end());
        EXPECT_EQ(jobs->GetFemaleNames(), female) << c.what << ": read again, the lists are replaced";
    }
    // A missing file has to empty the list, not leave the old names in it. The last row wrote only
    // "Ardis" to the female file, hence the one name expected there.
    std::filesystem::remove(dir / AIManager::kMaleNamesFile);
    AIManager::Instance()->LoadNames();
    EXPECT_TRUE(AIManager::Instance()->GetMaleNames().empty()) << "a missing file";
    EXPECT_EQ(AIManager::Instance()->GetFemaleNames().size(), 1u);
}

TEST_F(NamesWishesTest, EachNamesFileTellsOnceTheLinesThatGiveNoPlainName)
{
    const std::string file = "Data file '" + std::string(AIManager::kMaleNamesFile) + "'";
    const struct
    {
        const char* what;
        std::string text;
        std::vector<std::string> names;
        int level; // -1: nothing is logged
        std::string says;
    } cases[] = {
        {"plain names", "Brokkvar\nDunmar\n", {"Brokkvar", "Dunmar"}, -1, ""},
        {"a spreadsheet's quotes and a second column",
         "\"Brokkvar\"\nDunmar;male\nHoldur\n",
         {"\"Brokkvar\"", "Dunmar;male", "Holdur"},
         CoreServices::kInfo,
         file + ": 2 lines not used as written: lines 1, 2 (expected one name a line, without quotes or tabs)"},
        {"a tab and blank lines",
         "Orrik\n   \n\tTumbar\n\n",
         {"Orrik", "", "\tTumbar", ""},
         CoreServices::kInfo,
         file + ": 3 lines not used as written: lines 2, 4 (expected a name); line 3 (expected one name a line, "
                "without quotes or tabs)"},
        {"an empty file", "", {}, CoreServices::kError, file + " gives no name"},
        {"only blank lines",
         " \n\n",
         {"", ""},
         CoreServices::kError,
         file + " gives no name; 2 lines not used as written: lines 1, 2 (expected a name)"},
    };
    // A clean female file logs nothing, so every message counted below comes from the male one.
    dir.Write(AIManager::kFemaleNamesFile, "Ardis\n");
    for (const auto& c : cases)
    {
        dir.Write(AIManager::kMaleNamesFile, c.text);
        AIManager* jobs = AIManager::Instance();
        // Making the manager already reads the names and logs them once. Clearing after that
        // leaves only the messages of the explicit load.
        log.Clear();
        jobs->LoadNames();
        EXPECT_EQ(jobs->GetMaleNames(), c.names) << c.what;
        EXPECT_EQ(jobs->GetFemaleNames(), std::vector<std::string>{"Ardis"}) << c.what;
        // Stops the test when the count is wrong, because the next checks read the first entry.
        ASSERT_EQ(log.lines.size(), c.level < 0 ? 0u : 1u) << c.what;
        if (c.level >= 0)
        {
            EXPECT_EQ(log.levels[0], c.level) << c.what;
            EXPECT_EQ(log.lines[0], c.says) << c.what;
        }
    }
}

TEST_F(NamesWishesTest, WishesAreReadInOrderAndFoundByTheirFirstName)
{
    engine.AddPicture(u"gfx/thought/star", 16, 16);
    Exists(u"gfx/thought/star.png");
    // Three entries count: the two named "hungry" and the one without attributes. Other elements
    // and wishes nested in a group are passed over. A range such as "1-2" gives (1, 2), while the
    // single value "3" serves as both ends, (3, 3).
    dir.Write(AIManager::kWishesFile, R"(<wishes>
        <wish name="hungry" before="1-2" show="3" interval="4-5" showcounts="2" icon="gfx/thought/star"/>
        <other name="skipped"/>
        <wish name="hungry" showcounts="7"/>
        <wish/>
        <group><wish name="nested"/></group>
    </wishes>)");
    dir.Write(AIManager::kMaleNamesFile, "Dunmar\n");
    AIManager* jobs = AIManager::Instance();
    ASSERT_EQ(jobs->GetWishes().size(), 3u) << "read when the manager is made";
    const Wish* first = jobs->GetWishes()[0].Get();
    EXPECT_EQ(first->before, vec2f(1.0f, 2.0f));
    EXPECT_EQ(first->show, vec2f(3.0f, 3.0f));
    EXPECT_EQ(first->interval, vec2f(4.0f, 5.0f));
    EXPECT_EQ(first->showCounts, 2);
    ASSERT_TRUE(first->icon);
    EXPECT_NE(first->icon->GetImage(), nullptr);
    // Index 2 is the wish without attributes, as the skipped element takes no place. Missing
    // values read as an empty name and zeros.
    const Wish* plain = jobs->GetWishes()[2].Get();
    EXPECT_EQ(plain->name, "");
    EXPECT_EQ(plain->before, vec2f(0.0f, 0.0f));
    EXPECT_EQ(plain->showCounts, 0);
    ASSERT_TRUE(plain->icon) << "every wish has its sprite";
    EXPECT_EQ(plain->icon->GetImage(), nullptr);

    // Both wishes have this name, and the one with 2 show counts hides the one with 7. The
    // comparison minds case, so "Hungry" finds nothing.
    EXPECT_EQ(jobs->FindWish("hungry"), first) << "the first of two";
    EXPECT_EQ(jobs->FindWish("Hungry"), nullptr);
    EXPECT_EQ(jobs->FindWish("nested"), nullptr) << "only the root's children";
    EXPECT_EQ(jobs->FindWish("skipped"), nullptr);
    EXPECT_EQ(jobs->GetMaleNames(), std::vector<std::string>{"Dunmar"});

    jobs->LoadWishes("data/missing.xml");
    EXPECT_EQ(jobs->GetWishes().size(), 3u) << "a missing file adds nothing";
    // Unlike the names, wishes are not replaced on a second load: three from the start and three
    // more make six.
    jobs->LoadWishes(AIManager::kWishesFile);
    EXPECT_EQ(jobs->GetWishes().size(), 6u) << "loading appends";
}

TEST_F(NamesWishesTest, TheCloudsLoadFirstAndAreLetGoWithTheManager)
{
    // The middle picture, cloud_speach, is left out on purpose. It must still be asked for in its
    // turn and keep index 1 with the value -1, so that the angry cloud stays at index 2.
    engine.AddPicture(u"gfx/characters/Ico_Char_emot/cloud", 64, 64);
    engine.AddPicture(u"gfx/characters/Ico_Char_emot/cloud_angry", 64, 64);
    AIManager* jobs = AIManager::Instance();
    ASSERT_GE(engine.created.size(), 3u);
    EXPECT_EQ(engine.created[0], u"gfx/characters/Ico_Char_emot/cloud");
    EXPECT_EQ(engine.created[1], u"gfx/characters/Ico_Char_emot/cloud_speach");
    EXPECT_EQ(engine.created[2], u"gfx/characters/Ico_Char_emot/cloud_angry");
    EXPECT_GE(jobs->GetCloudImage(0), 0);
    EXPECT_EQ(jobs->GetCloudImage(1), -1) << "a missing picture";
    EXPECT_GE(jobs->GetCloudImage(2), 0);
    // There are three clouds, so index 3 lies past the end and gives -1 like a missing picture.
    EXPECT_EQ(jobs->GetCloudImage(3), -1);
    AIManager::ReleaseInstance();
    EXPECT_TRUE(engine.images.empty()) << "both images let go";
}

TEST_F(NamesWishesTest, TheShippedFilesGiveNamesWishesAndPresets)
{
    EnterShippedContent();
    // Cleared before the manager is made, because that is when the files are read and any
    // complaint about them is logged.
    log.Clear();
    AIManager* jobs = AIManager::Instance();
    EXPECT_TRUE(log.lines.empty()) << "the shipped data is read whole: " << log.lines.front();
    EXPECT_GE(jobs->GetMaleNames().size(), 10u);
    EXPECT_GE(jobs->GetFemaleNames().size(), 10u);
    // Blank lines would be kept as empty names, so this also holds the shipped files to having
    // none.
    for (const std::vector<std::string>* names : {&jobs->GetMaleNames(), &jobs->GetFemaleNames()})
        for (const std::string& name : *names)
            EXPECT_FALSE(name.empty());
    // The wishes the dwarves look up by name.
    for (const char* name : {"scared", "nobed", "hangry", "want_sleep", "inwater", "dialog", "thinking", "need_home",
                             "waiting", "low_energy", "idle_day1", "idle_night1", "idle_common1"})
        EXPECT_NE(jobs->FindWish(name), nullptr) << name;
    // Each wish's picture and the clouds are shipped.
    engXml wishes;
    ASSERT_TRUE(wishes.LoadFile(AIManager::kWishesFile));
    // Walks the file itself rather than the loaded wishes, since the icon attribute gives the path
    // without its ending and ".png" has to be added to find the picture.
    for (const TiXmlElement* wish = wishes.GetDocument().RootElement()->FirstChildElement("wish"); wish;
         wish = wish->NextSiblingElement("wish"))
        EXPECT_TRUE(std::filesystem::exists(std::string(wish->Attribute("icon")) + ".png")) << wish->Attribute("name");
    for (const char* cloud : AIManager::kCloudImages)
        EXPECT_TRUE(std::filesystem::exists(std::string(cloud) + ".png")) << cloud;
    const TaskPresets& presets = jobs->GetPresets();
    ASSERT_EQ(presets.GetDefaults().size(), 2u);
    EXPECT_EQ(presets.GetCurrent().name, presets.GetDefaults()[0].name);
    // Counts the presets in which all nine weights differ from the default. One with eight changed
    // weights adds nothing, so a total of 1 means that exactly one of the two presets is fully
    // set.
    int allSet = 0;
    for (const TaskPreset& preset : presets.GetDefaults())
    {
        EXPECT_EQ(preset.enabled, 1) << preset.name;
        int set = 0;
        for (size_t i = 0; i < 9; ++i)
            set += preset.weights[i] != TaskPreset::kDefaultWeight;
        allSet += set == 9;
    }
    EXPECT_EQ(allSet, 1) << "one preset sets all nine weights";
    EXPECT_FALSE(presets.HasZeroWeight());
}
} // namespace
