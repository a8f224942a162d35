// The texts that describe a slot's header on screen, and slots whose header reads only in part.
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/saves/GameSaves.h"
#include "Tarnex/portable/Portable.h"
#include "core/IXmlDataSource.h"
#include "core/XmlLoader.h"
#include "framework/engBaseObject.h"
#include "framework/engLocal.h"
#include "tests/framework/FakeFileEngine.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

// Checks the texts that a save header gives for the screen, and what the slot scan makes of files
// that are incomplete or cannot be reached. The text tests fill a header by hand and compare its
// getters with fixed strings, after loading templates and localised texts where a key must be
// looked up. The slot test writes files below a temporary folder that the fake engine reports as
// the user folder. ReloadHeaders turns those files into the static slot state that GetHeader,
// HasSlot and FindFreeSlot answer from, so files must be written before it runs.
TEST(SlotTexts, PlayTimeInHoursAndMinutes)
{
    struct Case
    {
        float seconds;
        const char* hours;
        const char* minutes;
    } cases[] = {
        {3725.0f, "01", "02"},  {40000.0f, "11", "06"}, {0.0f, "00", "00"},   {35999.9f, "09", "59"},
        {36000.0f, "10", "00"}, {599.0f, "00", "09"},   {600.0f, "00", "10"}, {-5.0f, "00", "00"},
    };
    for (const Case& c : cases)
    {
        GameSaveHeader header;
        header.playTime = c.seconds;
        // 3725 seconds are one hour and 125 seconds over, which hold two whole minutes: "01" and
        // "02". Nothing is rounded up, so 35999.9 stays at "09" and "59", and a negative time
        // counts as zero.
        EXPECT_EQ(header.PlayHoursText(), c.hours) << c.seconds;
        EXPECT_EQ(header.PlayMinutesText(), c.minutes) << c.seconds;
    }
}

TEST(SlotTexts, ModesDifficultyAndWorldByTheirKeys)
{
    IXmlDataSource::Install(nullptr);
    // The pointer is not kept: the loader is reached through Instance() and taken down by
    // ReleaseInstance at the end of the test.
    new XmlLoader();
    // "rock" and "high" carry no local key on purpose; the second half of the test needs them.
    XmlLoader::Instance()->templates.Parse(
        "<templates><planets><planet name='ice' local='planet_ice'/><planet name='rock'/></planets>"
        "<sizes><huge local='SizeHuge'/></sizes><humidity><low local='HumLow'/><high/></humidity></templates>");
    engLocal* local = engLocal::Instance();
    // Each text is its key in angle brackets, so a getter that returned the bare key would fail.
    for (const char* key :
         {"Nightmare", "GamePermanentDeath", "OpenedTechTree", "TechVoduvTree", "planet_ice", "SizeHuge", "HumLow"})
        local->SetText(key, Utf8ToWideString(std::string("<") + key + ">"));
    GameSaveHeader header;
    header.difficulty = 5;
    header.secondValue = 1;
    header.gameKind = 3;
    header.planetTypeName = "ice";
    header.sizeTemplate = "huge";
    header.humidityTemplate = "low";
    EXPECT_EQ(header.DifficultyText(), "<Nightmare>");
    EXPECT_EQ(header.GameModeText(), "<GamePermanentDeath>");
    EXPECT_EQ(header.TechModeText(), "<OpenedTechTree>");
    EXPECT_EQ(header.PlanetText(), "<planet_ice>");
    EXPECT_EQ(header.SizeText(), "<SizeHuge>");
    EXPECT_EQ(header.HumidityText(), "<HumLow>");
    header.gameKind = 0;
    EXPECT_EQ(header.TechModeText(), "<TechVoduvTree>");

    // Values outside their lists and keys the templates do not name give no text.
    header.gameKind = 4;
    // -1 lies below the list, as kind 4 lies just past kind 3, which still had a text.
    header.secondValue = -1;
    header.planetTypeName = "rock";
    header.sizeTemplate = "";
    header.humidityTemplate = "high";
    EXPECT_EQ(header.TechModeText(), "");
    EXPECT_EQ(header.GameModeText(), "");
    EXPECT_EQ(header.PlanetText(), "");
    EXPECT_EQ(header.SizeText(), "");
    EXPECT_EQ(header.HumidityText(), "");
    // "mars" has no entry at all, and "../huge" must not be followed as a path to the huge
    // element.
    header.planetTypeName = "mars";
    header.sizeTemplate = "../huge";
    EXPECT_EQ(header.PlanetText(), "");
    EXPECT_EQ(header.SizeText(), "");
    XmlLoader::ReleaseInstance();
}

namespace
{
class SlotFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir / "user/");
        engSetEngine(&engine);
    }
    // The engine is a member of the fixture, so the global pointer must be cleared before the
    // fixture is destroyed.
    void TearDown() override { engSetEngine(nullptr); }

    testsupport::TempDir dir;
    FakeFileEngine engine;
};
} // namespace

TEST_F(SlotFolderTest, AHeaderCutShortStillTakesItsSlot)
{
    // Version, tech mode, game mode and difficulty, then the file ends.
    std::string cut;
    for (int32_t v : {SaveVersion::kCurrent, 2, 1, 4})
        cut.append(reinterpret_cast<const char*>(&v), 4);
    // Folders count from one and indices from zero: slot3 is index 2.
    dir.Write("user/saves/slot3/info", cut);
    dir.Write("user/saves/slot3/game1.sav", "w");
    // There is no game2.sav, so the list has three places with an empty one in the middle.
    dir.Write("user/saves/slot3/game3.sav", "w");
    GameSaves::ReloadHeaders();
    const GameSaveHeader* header = GameSaves::GetHeader(2);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->gameKind, 2);
    EXPECT_EQ(header->difficulty, 4);
    EXPECT_EQ(header->levelNumber, 1);
    EXPECT_EQ(header->worldFiles.size(), 3u);
    EXPECT_TRUE(header->worldFiles[1].empty());
    EXPECT_EQ(GameSaves::FindFreeSlot(), 0);
    EXPECT_EQ(GameSaves::GetHeader(15), nullptr);
    EXPECT_EQ(GameSaves::GetSlotFolder(-1), "");

    // Without a user folder no slot path can be built, and the reload must also drop the header
    // found before.
    engine.texts.erase(ENG_USER_FOLDER);
    testsupport::CoreLogCapture log;
    EXPECT_EQ(GameSaves::GetSlotFolder(0), "");
    EXPECT_FALSE(GameSaves::HasSlot(2));
    GameSaves::ReloadHeaders();
    EXPECT_EQ(GameSaves::GetHeader(2), nullptr);
    EXPECT_GE(log.Count(CoreServices::kError), 1);
}
