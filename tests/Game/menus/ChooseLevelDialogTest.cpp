// The level choice: the planet picture rules, the six levels read from their files and the save
// slot (locks, saved worlds, play times, difficulty and scale words, '%' names), the summary
// written into the layout, the buttons, the slides and the unlock of the next level.
#include "Source/Game/menus/ChooseLevelDialog.h"
#include "Source/Game/menus/IMenuHost.h"
#include "Source/Game/saves/GameSaves.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/world/LevelConfig.h"
#include "framework/engLocal.h"
#include "framework/engLog.h"
#include "framework/engTimerManager.h"
#include "framework/layout/engLayoutImage.h"
#include "tests/Game/menus/MenuTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The game's side, as the window sees it: what it was asked.
class RecordingHost : public IMenuHost
{
public:
    // The level lives in a plain field, so a test can read straight after a click what the window
    // set through SetCurrentLevel.
    int32_t GetCurrentLevel() const override { return level; }
    void SetCurrentLevel(int32_t l) override { level = l; }
    void StartLevel(bool initialLoad, bool customWorld) override
    {
        ++starts;
        lastInitial = initialLoad;
        lastCustom = customWorld;
    }
    // The answer comes within the call itself, so whatever the window does after the question has
    // already happened when the click returns. With modsAgree false the callback still runs, but
    // it gets false.
    void LoadWithMods(const std::function<void(bool)>& onAnswer) override { onAnswer(modsAgree); }
    // The level is recorded before the result is decided, so a failed load counts in loads as
    // well. Success needs interactive to be true, so a window asking with false would be told that
    // the load failed. No slot is passed here, which is why the tests look at the profile's
    // current slot instead.
    bool LoadSlot(bool interactive, int32_t l) override
    {
        loads.push_back(l);
        return interactive && loadSucceeds;
    }
    void AskRestartLevel() override { ++restartQuestions; }
    // Only counts the request and reports success; no file is written. A test that needs the new
    // header on disk has to write it with SlotHeader.
    bool SaveSlotHeader() override
    {
        ++headerWrites;
        return true;
    }
    int32_t level = 1;
    int starts = 0;
    // Both start as true, so finding them false after a click shows that StartLevel was called
    // with false and not that it was never called.
    bool lastInitial = true, lastCustom = true;
    bool modsAgree = true, loadSucceeds = true;
    std::vector<int32_t> loads;
    int restartQuestions = 0;
    int headerWrites = 0;
};

class LogLines : public engLog::Listener
{
public:
    // The text is turned into UTF-8 so that a test can search it with an ordinary std::string.
    void OnLogMessage(const std::u16string& text, int32_t) override { lines.push_back(WideToUtf8String(text)); }
    std::vector<std::string> lines;
};

// The tests look elements up by these names, so a renamed or dropped element breaks them. The five
// marks d1 to d5 sit inside difficult_icons and are reached by child index, so their order counts
// too. The start and continue buttons each have a group around them, and it is the group that is
// shown or hidden.
const char* const kLayout = R"(
    <obj class="image" name="sky" var="sky" size="100|100"/>
    <obj class="scroll" name="stars1" var="stars1" size="100|40"/>
    <obj class="scroll" name="stars2" var="stars2" size="100|40"/>
    <obj class="scroll" name="stars3" var="stars3" size="100|40"/>
    <obj class="image" name="planet" var="planet" center="512|300" size="200|200"/>
    <obj class="object" name="padlock_spine" var="padlock_spine" size="50|50"/>
    <obj class="effect" name="eff" var="eff" size="50|50"/>
    <obj class="text" name="name" var="name" size="300|30"/>
    <obj class="text" name="elapsed" var="elapsed" size="300|30"/>
    <obj class="text" name="size" var="size" size="300|30"/>
    <obj class="text" name="world_type" var="world_type" size="300|30"/>
    <obj class="text" name="humidity" var="humidity" size="300|30"/>
    <obj class="text" name="topo" var="topo" size="300|30"/>
    <obj class="text" name="fauna" var="fauna" size="300|30"/>
    <obj class="text" name="diff" var="diff" size="300|30"/>
    <obj class="group" name="difficult_icons" var="difficult_icons" size="100|20">
      <obj class="image" name="d1" var="d1" size="10|10"/><obj class="image" name="d2" var="d2" size="10|10"/>
      <obj class="image" name="d3" var="d3" size="10|10"/><obj class="image" name="d4" var="d4" size="10|10"/>
      <obj class="image" name="d5" var="d5" size="10|10"/></obj>
    <obj class="button" name="prev" var="prev" center="100|300" size="60|60"/>
    <obj class="button" name="next" var="next" center="900|300" size="60|60"/>
    <obj class="group" name="start_group" var="start_group" center="300|650" size="200|60">
      <obj class="button" name="start" var="start" size="200|60"/></obj>
    <obj class="object" name="start_eff" var="start_eff" size="10|10"/>
    <obj class="text" name="start_text" var="start_text" size="100|30"/>
    <obj class="group" name="continue_group" var="continue_group" center="700|650" size="200|60">
      <obj class="button" name="continue" var="continue" size="200|60"/></obj>
    <obj class="button" name="replay" var="replay" center="500|720" size="100|40"/>
    <obj class="object" name="restart" var="restart" size="10|10"/>
    <obj class="object" name="normal_but_bg" var="normal_but_bg" size="10|10"/>
    <obj class="object" name="leave" var="leave" size="10|10"/>)";

class ChooseLevelDialogTest : public menutest::MenuTest
{
protected:
    // Everything the window reads has to be in place before Open: the host, the templates, the
    // layout, six level files and the picture rules. No slot header or world file is written here,
    // so a test without SlotHeader runs on an empty slot.
    void SetUp() override
    {
        MenuTest::SetUp();
        IMenuHost::Set(&host);
        Templates(
            R"(<sizes><small value="128,96" local="SizeSmall"/><normal value="192,128" local="SizeNormal"/></sizes>
            <planets><planet id="1" name="greenvale" local="planet_greenvale"/></planets>)");
        Layout("choose_level", kLayout);
        for (int i = 1; i <= 4; ++i)
            Level("levels/" + std::to_string(i) + ".xml", "Level " + std::to_string(i), "");
        Level(ChooseLevelDialog::kTempleLevelFile, "Temples", "");
        Level(ChooseLevelDialog::kLonelyMountainFile, "Mountain", "");
        // One rule that fits every level, so each level file that is read gets a picture unless a
        // test writes its own rules.
        Icons(R"(<ico temp="any" hum="any" topo="any" file="plain"/>)");
        Profile::Instance()->SetCurrentSlot(0);
        // The pointer is not kept: the object is reached through LevelConfig::Instance() and given
        // back by ReleaseInstance in TearDown.
        new LevelConfig();
    }
    // The window goes first, while the config and the host it works with still exist. The host is
    // a member of this fixture, so the global pointer to it must be cleared before the fixture is
    // destroyed.
    void TearDown() override
    {
        dialog = nullptr;
        LevelConfig::ReleaseInstance();
        IMenuHost::Set(nullptr);
        GameSaves::ReloadHeaders();
        MenuTest::TearDown();
    }
    // A level file in the form the list reads: a root holding "level".
    void Level(const std::string& file, const std::string& name, const std::string& params)
    {
        // The name and params go into the XML unescaped. Callers pass params as ready-made
        // elements, and a name must not contain quotes or markup.
        dir.Write(file, "<levels><level name=\"" + name + "\"><params>" + params + "</params></level></levels>");
    }
    void Icons(const std::string& inner)
    {
        dir.Write(ChooseLevelDialog::kPlanetIconsFile, "<icons>" + inner + "</icons>");
    }
    // The slot's header with its level and highest opened level.
    void SlotHeader(int32_t slot, int32_t levelNumber, int32_t opened)
    {
        // The two numbers count differently: levelNumber starts at 1, while openedLevel is a list
        // index starting at 0. So SlotHeader(0, 3, 2) means level 3 is current and entries 0, 1
        // and 2 are open.
        GameSaveHeader header;
        header.gameKind = 2;
        header.levelNumber = levelNumber;
        header.openedLevel = opened;
        testsupport::MemoryByteStream stream;
        // The header's own Write makes the bytes, so the file follows the real format and need not
        // be kept in step by hand. A failed ASSERT leaves only this helper; the calling test is
        // marked as failed but carries on without the file.
        ASSERT_TRUE(header.Write(stream, {}));
        const std::vector<uint8_t>& bytes = stream.Bytes();
        // Built from a range and not from a C string, because the header may hold zero bytes that
        // would cut the text short.
        dir.Write(SlotFile(slot, "info"), std::string(bytes.begin(), bytes.end()));
    }
    // A world file of the level whose start holds the bytes.
    void WorldFile(int32_t slot, int32_t level, const std::string& bytes)
    {
        // The level in the file name counts from 1, so the file for level 2 belongs to Entry(1).
        dir.Write(SlotFile(slot, "game" + std::to_string(level) + ".sav"), bytes);
    }
    static std::string PlayTime(float seconds)
    {
        // The smallest file the play time can be read from: the float lies at offset 8 in the
        // machine's byte order and fills bytes 8 to 11. A file of fewer than 12 bytes therefore
        // cuts the number itself.
        std::string bytes(12, '\0');
        bytes[0] = 1;
        std::memcpy(&bytes[8], &seconds, 4);
        return bytes;
    }
    static std::string SlotFile(int32_t slot, const std::string& name)
    {
        // Slots count from 0 in the code and from 1 on disk, so slot 0 is the folder slot1.
        return "user/saves/slot" + std::to_string(slot + 1) + "/" + name;
    }
    ChooseLevelDialog& Open(int32_t slot = 0)
    {
        // Each call makes a new window, so files changed between two calls are read afresh. The
        // slot is set before Show. Settle then ends the opening animations, and tests start from a
        // window at rest.
        dialog = new ChooseLevelDialog();
        dialog->SetSlot(slot);
        dialog->Show();
        Settle();
        return *dialog;
    }
    // The reference points into the current window's list, so it must not be kept across another
    // Open. The index counts from 0.
    const LevelEntry& Entry(size_t i) const { return dialog->GetLevels()[i]; }
    // Five seconds of frames: every slide, its end and the padlock's unlock are over.
    void Settle()
    {
        // Small steps are used instead of one long one, so that stages which follow each other get
        // frames of their own.
        for (int i = 0; i < 100; ++i)
            dialog->Update(0.05f);
    }
    // The result of the lookup is used unchecked, so the name must be one from kLayout.
    bool Visible(const char* name) const { return dialog->FindElement(name)->IsVisible(); }
    bool Enabled(const char* name) const { return dialog->FindElement(name)->IsEnabled(); }

    // Declared before the window, so it is destroyed after it; members go in reverse order.
    RecordingHost host;
    Ref<ChooseLevelDialog> dialog;
};

TEST_F(ChooseLevelDialogTest, TheSixLevelsComeInTheirOrderWithTheTwoExtraLevelsOpen)
{
    // A negative slot makes the window take the profile's current one, which SetUp has set to 0.
    Open(-1);
    EXPECT_EQ(dialog->GetSlot(), 0) << "the profile's slot";
    ASSERT_EQ(dialog->GetLevels().size(), 6u);
    const char* files[] = {"levels/1.xml",
                           "levels/2.xml",
                           "levels/3.xml",
                           "levels/4.xml",
                           "levels/temple_world.xml",
                           "levels/lonely_mountain.xml"};
    // The two extra levels at 4 and 5 are open without any saved progress, while levels 2 to 4
    // wait for a header.
    const bool unlocked[] = {true, false, false, false, true, true};
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(Entry(i).index, static_cast<int32_t>(i));
        EXPECT_EQ(Entry(i).file, files[i]);
        EXPECT_EQ(Entry(i).unlocked, unlocked[i]) << i << ": no header, only the first and the extra levels";
        EXPECT_FALSE(Entry(i).hasSave);
        EXPECT_EQ(Entry(i).elapsed, 0.0f);
    }
    EXPECT_EQ(Entry(1).name, "Level 2");
    // SetUp's files have empty params, so these three words are the defaults for a level that
    // names none.
    EXPECT_EQ(Entry(1).vegetationTemplate, "normal");
    EXPECT_EQ(Entry(1).landscapeTemplate, "hills");
    EXPECT_EQ(Entry(1).planetType, "usual_medium");
    EXPECT_EQ(dialog->GetPosition(), 0);
}

TEST_F(ChooseLevelDialogTest, NamesDifficultyWordsAndScaleWordsAreReadAsWritten)
{
    // Difficulty words are matched with their case: "Hard" is not recognised and becomes 2,
    // "Normal". A planet_scale of 1.0 gives way to the size word, so small_world yields 0.7.
    Level("levels/1.xml", "  %LevelOneName  ", R"(<difficulty value="Hard"/><sizeTemplate value="small_world"/>
        <planet_scale value="1.0"/>)");
    Level("levels/2.xml", "Two", R"(<difficulty value="very_hard"/><sizeTemplate value="large"/>)");
    // A scale other than 1 stands: the result is 1.2, although the size word contains both small
    // and large.
    Level("levels/3.xml", "Three", R"(<difficulty value="nightmare"/><sizeTemplate value="small_large"/>
        <planet_scale value="1.2"/>)");
    Level("levels/4.xml", "Four", R"(<difficulty value="very_easy"/>)");
    dir.Write("data/local.xml", "<local><LevelOneName>The First World</LevelOneName></local>");
    // The texts must be loaded before Open, because the '%' name is looked up while the list is
    // built.
    engLocal::Instance()->LoadAll();
    std::filesystem::remove(dir / "levels/temple_world.xml");
    Open();
    EXPECT_EQ(Entry(0).name, "The First World") << "a '%' name is a key, spaces cut";
    const struct
    {
        int32_t difficulty;
        const char* text;
        float scale;
    } expected[] = {{2, "Normal", 0.7f}, {4, "VeryHard", 1.3f}, {5, "Nightmare", 1.2f}, {0, "VeryEasy", 1.0f}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Entry(i).difficulty, expected[i].difficulty) << i;
        EXPECT_EQ(Entry(i).difficultyText, WideToUtf8String(Localize(expected[i].text))) << i;
        EXPECT_FLOAT_EQ(Entry(i).planetScale, expected[i].scale) << i;
    }
    // A missing file leaves the entry as made.
    EXPECT_EQ(Entry(4).name, "");
    // That the extra level is open does not depend on its file. Its difficulty stays 0, unlike an
    // unknown word, which gives 2, and it gets no picture although SetUp's rule would fit every
    // level.
    EXPECT_TRUE(Entry(4).unlocked);
    EXPECT_EQ(Entry(4).difficulty, 0);
    EXPECT_EQ(Entry(4).image, "");
}

TEST_F(ChooseLevelDialogTest, PictureRulesPreferTheExactPlanetAndMatchAnyOrSubstrings)
{
    LevelEntry level;
    level.temperatureTemplate = "cold";
    level.humidityTemplate = "high";
    level.landscapeTemplate = "mountains";
    level.planetType = "frost";
    // The arguments follow the field order of PlanetIcon, which is filled by position; reordering
    // its fields would silently mix up the rules.
    const auto rule = [](const char* temp, const char* hum, const char* topo, const char* file, const char* planet) {
        return PlanetIcon{temp, hum, topo, file, planet};
    };
    // A rule fits when each of its fields is "any" or contains the level's word. Separators play
    // no part: "hot,cold", "low|high" and "hills mountains" all work as plain substring searches.
    // Rules are tried from the top, except that those naming exactly the level's planet go first,
    // the last of them foremost. "frost_moon" contains "frost" but is not equal to it, so that
    // rule is not moved up and "i" wins.
    const struct
    {
        const char* what;
        std::vector<PlanetIcon> icons;
        const char* picture;
    } cases[] = {
        {"any matches", {rule("any", "any", "any", "a", "any")}, "a"},
        {"a field lists words", {rule("hot,cold", "low|high", "hills mountains", "b", "any")}, "b"},
        {"case counts", {rule("Cold", "any", "any", "c", "any")}, ""},
        {"an empty field fits only an empty word", {rule("", "any", "any", "d", "any")}, ""},
        {"the exact planet first",
         {rule("any", "any", "any", "e", "any"), rule("any", "any", "any", "f", "frost")},
         "f"},
        {"the later exact rule first",
         {rule("any", "any", "any", "g", "frost"), rule("any", "any", "any", "h", "frost")},
         "h"},
        {"a longer planet text matches but keeps its place",
         {rule("any", "any", "any", "i", "any"), rule("any", "any", "any", "j", "frost_moon")},
         "i"},
        {"an exact rule that does not fit gives way",
         {rule("hot", "any", "any", "k", "frost"), rule("any", "any", "any", "l", "any")},
         "l"},
        {"no rules", {}, ""},
    };
    for (const auto& c : cases)
    {
        // Without a fitting rule the result is fully empty, not the bare folder, so the prefix is
        // added only when a picture is expected.
        const std::string expected = *c.picture ? std::string("gfx\\ui\\choose_level\\") + c.picture : std::string();
        EXPECT_EQ(ChooseLevelDialog::ChoosePicture(c.icons, level), expected) << c.what;
    }
    LevelEntry blank;
    EXPECT_EQ(ChooseLevelDialog::ChoosePicture({rule("x", "y", "z", "m", "any")}, blank), "gfx\\ui\\choose_level\\m")
        << "an empty word is held by every field";
}

TEST_F(ChooseLevelDialogTest, ThePictureListIsReadFromTheFirstIcoOnAndAMissingFileIsLogged)
{
    // Elements before the first ico are skipped, but from there on the tag no longer matters, so
    // <other> becomes the second rule. The first rule has no planet attribute and gets "any".
    Icons(R"(<note/><ico temp="any" hum="any" topo="any" file="first"/><other file="second" planet="p"/>)");
    Open();
    // An ASSERT, because the next lines index into the list and must not run on a shorter one.
    ASSERT_EQ(dialog->GetPlanetIcons().size(), 2u);
    EXPECT_EQ(dialog->GetPlanetIcons()[0].planet, "any");
    EXPECT_EQ(dialog->GetPlanetIcons()[1].file, "second");
    EXPECT_EQ(Entry(0).image, "gfx\\ui\\choose_level\\first");

    std::filesystem::remove(dir / ChooseLevelDialog::kPlanetIconsFile);
    LogLines log;
    // The listener is a local object, so it has to be taken off the log before this test ends.
    // Having it on just around Open keeps other messages out.
    engLog::Instance()->AddListener(&log);
    Open();
    engLog::Instance()->RemoveListener(&log);
    EXPECT_TRUE(dialog->GetPlanetIcons().empty());
    EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(), [](const std::string& line) {
        return line.find("Error loading xml: data/planet_icons.xml corrupt.") != std::string::npos;
    }));
    EXPECT_EQ(Entry(0).image, "");
}

TEST_F(ChooseLevelDialogTest, TheSlotHeaderOpensLevelsAndPlacesTheListOnItsLevel)
{
    // Level 3 puts the list on position 2, and opened index 2 unlocks entries 0 to 2. Entry 3
    // stays locked, and the extra levels are open as before.
    SlotHeader(0, 3, 2);
    WorldFile(0, 2, PlayTime(100.0f));
    Open();
    const bool unlocked[] = {true, true, true, false, true, true};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(Entry(i).unlocked, unlocked[i]) << i;
    EXPECT_EQ(dialog->GetPosition(), 2);
    EXPECT_TRUE(Entry(1).hasSave);
    EXPECT_FALSE(Entry(2).hasSave);
    EXPECT_FLOAT_EQ(Entry(1).elapsed, 100.0f);

    // Level 9 has no place among the six, so the list falls back to the first one.
    SlotHeader(1, 9, 0);
    Open(1);
    EXPECT_EQ(dialog->GetPosition(), 0) << "a level outside the list";
    Open(15);
    EXPECT_EQ(dialog->GetPosition(), 0) << "no header above slot 14";
    EXPECT_FALSE(Entry(3).unlocked);
}

TEST_F(ChooseLevelDialogTest, PlayTimesComeFromTheWorldFilesAndBadOnesShowZero)
{
    SlotHeader(0, 1, 5);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 9 h 5 min 30 s is 32730 seconds and shows as 09 and 05: the seconds are dropped and both
    // parts are padded to two digits.
    WorldFile(0, 1, PlayTime(9 * 3600.0f + 5 * 60.0f + 30.0f));
    // Hours are not wrapped into days or cut to two digits, so 125 stays 125.
    WorldFile(0, 2, PlayTime(125 * 3600.0f));
    // Ten bytes hold only the first half of the float at offset 8, so the time counts as 0 and not
    // as a number made of leftovers. The level still counts as saved.
    WorldFile(0, 3, std::string(10, '\1'));
    WorldFile(0, 4, PlayTime(nan));
    WorldFile(0, 5, PlayTime(-30.0f));
    WorldFile(0, 6, PlayTime(inf));
    Open();
    EXPECT_FLOAT_EQ(Entry(2).elapsed, 0.0f) << "a short read";
    const struct
    {
        size_t position;
        const char16_t* hours;
        const char16_t* minutes;
    } cases[] = {{0, u"09", u"05"}, {1, u"125", u"00"}, {2, u"00", u"00"},
                 {3, u"00", u"00"}, {4, u"00", u"00"},  {5, u"00", u"00"}};
    for (const auto& c : cases)
    {
        // Clicks only go forward, so the cases must stay in rising order of position.
        while (dialog->GetPosition() < static_cast<int32_t>(c.position))
            Click(*dialog, "next");
        // The labels change only when the slide turns, so the arguments are read after it has
        // ended.
        Settle();
        EXPECT_TRUE(Entry(c.position).hasSave);
        EXPECT_TRUE(Visible("elapsed"));
        EXPECT_EQ(Argument(*dialog, "elapsed", 1), c.hours) << c.position;
        EXPECT_EQ(Argument(*dialog, "elapsed", 2), c.minutes) << c.position;
    }
    // Fractions are cut, so 59.9 gives 59. Converting NaN or a value outside int32_t is undefined
    // in C++, so these must be caught before the cast and give 0. 3.0e9 is above the limit of
    // 2147483647, while 2147483520 is the largest float below 2^31 and must come through
    // unchanged.
    const struct
    {
        float value;
        int32_t seconds;
    } seconds[] = {{59.9f, 59}, {nan, 0}, {inf, 0}, {-inf, 0}, {-1.0f, 0}, {3.0e9f, 0}, {2147483520.0f, 2147483520}};
    for (const auto& s : seconds)
        EXPECT_EQ(ChooseLevelDialog::ElapsedSeconds(s.value), s.seconds) << s.value;
}

TEST_F(ChooseLevelDialogTest, TheSummaryShowsTheLevelLockAndSavedWorld)
{
    // The landscape tag is read as lanscapeTemplate, in just this spelling; the topo check below
    // depends on it, since the default would be hills.
    Level("levels/2.xml", "Frostfall", R"(<difficulty value="hard"/><sizeTemplate value="small"/>
        <humidityTemplate value="high"/><lanscapeTemplate value="mountains"/><vegetationTemplate value="pines"/>
        <planetType value="greenvale"/>)");
    // Opened index 0 locks level 2, yet it gets a world file. This pairs a lock with a save, so
    // the two can be checked independently.
    SlotHeader(0, 1, 0);
    WorldFile(0, 2, PlayTime(10.0f));
    Open();
    Click(*dialog, "next");
    Settle();
    ASSERT_EQ(dialog->GetPosition(), 1);
    EXPECT_EQ(Argument(*dialog, "name", 1), u"2");
    EXPECT_EQ(Argument(*dialog, "name", 2), u"Frostfall");
    EXPECT_EQ(Argument(*dialog, "size", 1), Localize("SizeSmall"));
    EXPECT_EQ(Argument(*dialog, "world_type", 1), Localize("planet_greenvale"));
    EXPECT_EQ(Argument(*dialog, "humidity", 1), Localize("HumHigh"));
    EXPECT_EQ(Argument(*dialog, "topo", 1), Localize("TopoMountain"));
    // The vegetation word is shown as it stands, while the other rows show a localized text.
    EXPECT_EQ(Argument(*dialog, "fauna", 1), u"pines");
    EXPECT_EQ(Argument(*dialog, "diff", 1), Localize("Hard"));
    const engLayoutObject* marks = dialog->FindElement("difficult_icons");
    // "hard" lights only the third of the five marks, not all marks up to it.
    for (int i = 0; i < marks->GetChildCount(); ++i)
        EXPECT_EQ(marks->GetChild(i)->IsVisible(), i == 2) << i;
    // Locked (opened level 0) but with a world file: the padlock, a grey label, no start, a replay.
    EXPECT_TRUE(Visible("padlock_spine"));
    EXPECT_FALSE(Enabled("start"));
    EXPECT_FALSE(Enabled("start_eff"));
    // The extra parentheses are needed: the macro would otherwise take the commas inside the
    // braces as separators between its arguments.
    EXPECT_EQ(*dialog->FindElement("start_text")->GetColor(), (Color4i{165, 173, 179, 255}));
    EXPECT_TRUE(Enabled("replay"));
    EXPECT_TRUE(Visible("continue_group"));
    EXPECT_FALSE(Visible("start_group"));
    EXPECT_FALSE(Visible("leave"));
    EXPECT_TRUE(Visible("restart"));

    // Level 1 is the opposite case, open and without a save, so each state set for level 2 has to
    // be turned back and not just left over.
    Click(*dialog, "prev");
    Settle();
    EXPECT_FALSE(Visible("padlock_spine"));
    EXPECT_TRUE(Enabled("start"));
    EXPECT_EQ(*dialog->FindElement("start_text")->GetColor(), (Color4i{255, 255, 255, 255}));
    EXPECT_FALSE(Enabled("replay"));
    EXPECT_FALSE(Visible("elapsed"));
    EXPECT_TRUE(Visible("start_group"));
    EXPECT_FALSE(Visible("prev")) << "the first level";
    EXPECT_EQ(Argument(*dialog, "humidity", 1), Localize("HumNormal"));
    EXPECT_EQ(Argument(*dialog, "topo", 1), Localize("TopoHills"));
}

TEST_F(ChooseLevelDialogTest, TheArrowsHideAtTheEndsAndAClickNeedsThePointerOverTheButton)
{
    Open();
    EXPECT_FALSE(Visible("prev"));
    EXPECT_TRUE(Visible("next"));
    Click(*dialog, "next", false);
    EXPECT_EQ(dialog->GetPosition(), 0) << "released off the button";
    // No Settle between the clicks: each one moves the position at once, even while a slide is
    // running.
    for (int i = 0; i < 5; ++i)
        Click(*dialog, "next");
    Settle();
    EXPECT_EQ(dialog->GetPosition(), 5);
    EXPECT_FALSE(Visible("next")) << "the lonely mountain level is the last";
    EXPECT_TRUE(Visible("prev"));
    EXPECT_EQ(host.starts, 0);
    // The list stands on the last level, which is open, so the start button is enabled and only
    // the pointer's place stops the click.
    EXPECT_EQ(Click(*dialog, "start", false), 0u);
    EXPECT_EQ(host.starts, 0) << "a press released off the button starts nothing";
}

TEST_F(ChooseLevelDialogTest, QuickPagingSlidesInOnceForTheFinalPosition)
{
    Open();
    engLayoutObject* planet = dialog->FindElement("planet");
    // Copies taken at rest, since the slide moves and scales the element itself.
    const vec2f centre = planet->GetPosition();
    const vec2f scale = planet->GetScale();
    Click(*dialog, "next");
    Click(*dialog, "next");
    EXPECT_EQ(dialog->GetPosition(), 2) << "the second click moves on during the slide";
    // The second click changes only the target. It adds no second pair of animations to the pair
    // already running.
    EXPECT_EQ(dialog->GetLayout()->GetAnimationCount(), 2) << "two outgoing halves";
    EXPECT_FALSE(Visible("eff"));
    int incoming = 0;
    // Runs until the slide and the animations are over, but for at most 200 frames, or 10 seconds,
    // so a slide that never ends fails the test instead of hanging it.
    for (int i = 0; i < 200 && (dialog->IsSliding() || dialog->GetLayout()->HasAnimations()); ++i)
    {
        // Read before the frame, so that a change from sliding to not sliding within this Update
        // can be counted. One such change means that both clicks shared a single slide.
        const bool sliding = dialog->IsSliding();
        dialog->Update(0.05f);
        if (sliding && !dialog->IsSliding())
            ++incoming;
    }
    dialog->Update(0.05f);
    EXPECT_EQ(incoming, 1);
    EXPECT_TRUE(Visible("eff")) << "the slide's end";
    EXPECT_NEAR(planet->GetPosition().x, centre.x, 0.5f);
    EXPECT_NEAR(planet->GetScale().x, scale.x, 0.01f) << "the level's scale is 1";
}

TEST_F(ChooseLevelDialogTest, StartContinueAndReplayAskTheGame)
{
    SlotHeader(2, 1, 3);
    WorldFile(2, 2, PlayTime(1.0f));
    Open(2);
    // The profile's slot and the header's level are set to wrong values on purpose, so the checks
    // below prove that the click itself sets them to 2 and 1.
    Profile::Instance()->SetCurrentSlot(0);
    LevelConfig::Instance()->GetHeader()->levelNumber = 4;
    EXPECT_EQ(Click(*dialog, "start"), HashString("ok").Hash());
    EXPECT_EQ(host.starts, 1);
    EXPECT_FALSE(host.lastInitial || host.lastCustom);
    EXPECT_EQ(host.level, 1);
    EXPECT_EQ(LevelConfig::Instance()->GetHeader()->levelNumber, 1);
    EXPECT_EQ(Profile::Instance()->GetCurrentSlot(), 2);

    Click(*dialog, "next");
    Settle();
    Profile::Instance()->SetCurrentSlot(0);
    // Unlike start, continue returns nothing at once; the "ok" for a loaded world comes out of the
    // next Update.
    EXPECT_EQ(Click(*dialog, "continue"), 0u);
    // The game gets the level number counted from 1, not the list position, which is 1 here.
    EXPECT_EQ(host.loads, std::vector<int32_t>{2});
    EXPECT_EQ(host.level, 2);
    EXPECT_EQ(Profile::Instance()->GetCurrentSlot(), 2);
    EXPECT_EQ(dialog->Update(0.0f), HashString("ok").Hash()) << "the loaded world";
    host.loadSucceeds = false;
    Click(*dialog, "continue");
    EXPECT_EQ(dialog->Update(0.0f), 0u) << "a failed load leaves the window open";
    host.modsAgree = false;
    Click(*dialog, "continue");
    // The first load succeeded and the second failed, but both were asked for. The declined
    // question adds no third.
    EXPECT_EQ(host.loads.size(), 2u) << "declined: nothing loads";

    Click(*dialog, "replay");
    EXPECT_EQ(host.restartQuestions, 1);
}

TEST_F(ChooseLevelDialogTest, AWonLevelOpensTheNextOneOnlyWhenItWasTheHighestOpen)
{
    // Level numbers count from 1 and opened from 0. Winning level 2 with opened 1 is winning the
    // highest open one, so opened becomes 2. Winning level 1 with opened 1 is a repeat, and opened
    // stays 1.
    const struct
    {
        const char* what;
        int32_t levelNumber, opened;
        bool opens;
    } cases[] = {{"the highest open level won", 2, 1, true}, {"an older level won again", 1, 1, false}};
    for (const auto& c : cases)
    {
        // The same numbers go into the slot's file, which places the list on opening, and into the
        // live header, which UnlockNextLevel changes. The two have to agree.
        SlotHeader(0, c.levelNumber, c.opened);
        GameSaveHeader* current = LevelConfig::Instance()->GetHeader();
        current->levelNumber = c.levelNumber;
        current->openedLevel = c.opened;
        host.headerWrites = 0;
        Open();
        ASSERT_EQ(dialog->GetPosition(), c.levelNumber - 1);
        dialog->UnlockNextLevel();
        EXPECT_EQ(current->openedLevel, c.opened + (c.opens ? 1 : 0)) << c.what;
        EXPECT_EQ(host.headerWrites, c.opens ? 1 : 0) << c.what;
        // The second case also needs the first one's timer to be gone by now, which it is once it
        // has fired.
        EXPECT_EQ(engTimerManager::Instance()->Find(HashString("nextPlanetTimer").Hash()) != nullptr, c.opens);
        if (!c.opens)
            continue;
        // The recording host writes no file, so the raised value is put on disk here, before the
        // timer runs.
        SlotHeader(0, c.levelNumber, c.opened + 1);
        engTimerManager::Instance()->Update(1.01f);
        // Position 2 is the third level: the number of the won level is also the list index of the
        // next one.
        EXPECT_EQ(dialog->GetPosition(), c.levelNumber) << "slid to the opened level";
        EXPECT_TRUE(Entry(static_cast<size_t>(c.levelNumber)).unlocked);
        // The level is already open in the data; the pending mark only keeps the padlock on show
        // until its unlocking has been played.
        EXPECT_TRUE(Entry(static_cast<size_t>(c.levelNumber)).unlockPending);
        EXPECT_FALSE(Visible("padlock_spine")) << "the level before shows until the slide turns";
        // Stops on the frame where the slide ends, before the unlocking is over. A full Settle
        // here would miss the visible padlock.
        for (int i = 0; i < 40 && dialog->IsSliding(); ++i)
            dialog->Update(0.05f);
        EXPECT_TRUE(Visible("padlock_spine")) << "shown while it slides in";
        Settle();
        EXPECT_FALSE(Entry(static_cast<size_t>(c.levelNumber)).unlockPending);
        EXPECT_FALSE(Visible("padlock_spine")) << "unlocked and gone";
    }
}
} // namespace
