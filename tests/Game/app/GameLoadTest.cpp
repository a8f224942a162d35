// Loading saves: the day count of the offline mana, world files refused by version and tech mode,
// a current world file read whole with its quick slots, pairs, siege mode and offline mana, and a
// slot that falls back to its backups.
#include "Source/Game/app/WorldFileSections.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/menus/TutorialDialog.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/quests/InfoEvent.h"
#include "Source/Game/saves/GameSaves.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/world/LevelPrism.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "framework/engFile.h"
#include "tests/Game/app/FolderGameTest.h"
#include "tests/Game/app/WorldFileFixture.h"
#include "tests/support/MemoryByteStream.h"
#include "tests/support/TempDir.h"

#include <bit>
#include <filesystem>
#include <fstream>

using gametest::Build;
using gametest::BuildOlder;
using gametest::Moment;
using gametest::WorldFile;
using testsupport::MemoryByteStream;

namespace
{
class LoadTest : public gametest::FolderGameTest
{
protected:
    void SetUp() override
    {
        FolderGameTest::SetUp();
        engine.today.day = 15;
        engine.today.month = 12;
        engine.today.year = 2026;
        engine.now.hours = 3;
    }
    // The game, with a mana regeneration period of 600 s.
    Game* Start()
    {
        Game* game = Game::Instance();
        Config::Instance()->manarestoretime = 600;
        return game;
    }
    std::string Put(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        dir.Write(relative, std::string(bytes.begin(), bytes.end()));
        return dir / relative;
    }
};
} // namespace

TEST(SecondsBetweenTest, CountsTheSignedSecondsByTheSavedDayCount)
{
    struct Case
    {
        SaveMoment a, b;
        int64_t seconds;
    };
    const Case cases[] = {
        {Moment(15, 12, 2026, 3, 0, 0), Moment(15, 12, 2026, 2, 0, 0), 3600},
        {Moment(15, 12, 2026, 2, 0, 0), Moment(15, 12, 2026, 3, 0, 0), -3600},
        {Moment(16, 12, 2026, 0, 0, 5), Moment(15, 12, 2026, 23, 59, 0), 65},
        // The day count: 31 m - trunc(0.4 m + 2.3); from month 1 to month 2 is 30 days by it.
        {Moment(1, 2, 2026, 0, 0, 0), Moment(1, 1, 2026, 0, 0, 0), 30 * 86400},
        // Across a year: 365 days and the quarter of the year difference.
        {Moment(1, 1, 2027, 0, 0, 0), Moment(1, 1, 2026, 0, 0, 0), 365 * 86400},
        {Moment(1, 1, 2030, 0, 0, 0), Moment(1, 1, 2026, 0, 0, 0), (4 * 365 + 1) * 86400LL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecondsBetween(c.a, c.b), c.seconds);
}

TEST_F(LoadTest, ACurrentWorldFileLoadsWithItsRecordsAndTheOfflineMana)
{
    Game* game = Start();
    CharLevels::Instance()->SetLevel(20);
    // What the previous world's managers held goes with them.
    QuestsManager::Instance()->OnEvent(1, {});
    EventsManager::Instance()->AddEvent(new InfoEvent(1, vec2i(0, 0)));
    Reciper::Instance()->OnResourceDug(1, 2, 3);
    WorldFile w;
    w.quickSlots = {"nothing_by_that_name", "", "x"};
    const std::string path = Put("w/game2.sav", Build(w));
    ASSERT_TRUE(game->LoadGame(path));
    EXPECT_EQ(FileUtils::GetLoadVersion(), SaveVersion::kCurrent);
    EXPECT_EQ(game->GetCurrentLevel(), 2);
    EXPECT_FLOAT_EQ(game->GetPlayTime(), 321.5f);
    EXPECT_EQ(game->GetWorld()->GetWidth(), 10);
    EXPECT_EQ(game->GetSavedList(), (std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {3, 4}}));
    EXPECT_EQ(game->GetSiegeMode(), 1);
    EXPECT_FLOAT_EQ(WorldClock, 99.0f);
    // Saved an hour ago, period 600 s: 10 + 5 x 6 = 40, within the maximum (40) and twice the
    // colony level (40); 3600 mod 600 is 0, so the timer stays.
    EXPECT_FLOAT_EQ(game->GetMana(), 40.0f);
    EXPECT_FLOAT_EQ(game->GetManaRegenTimer(), 7.0f);
    EXPECT_EQ(LevelConfig::Instance()->GetHeader()->gameKind, 2);
    EXPECT_TRUE(QuestsManager::Instance()->GetRaisedEvents().empty());
    EXPECT_TRUE(EventsManager::Instance()->GetEvents().empty());
    EXPECT_EQ(Reciper::Instance()->GetDugCounter(), 0);
}

TEST_F(LoadTest, OfflineManaStopsAtTwiceTheColonyLevelAndLowersTheTimer)
{
    Game* game = Start();
    struct Case
    {
        int32_t colonyLevel;
        float mana;
        int64_t seconds;
        float expectedMana;
        float expectedTimer;
    };
    // Maximum mana 100 (as saved here), timer 100 before.
    const Case cases[] = {
        {5, 4.0f, 3600, 10.0f, 100.0f},   // 4 + 30, cut to 2 x 5
        {50, 4.0f, 650, 9.0f, 50.0f},     // one period; 650 mod 600 lowers the timer by 50
        {5, 12.0f, 36000, 12.0f, 100.0f}, // at or above 2 x level: unchanged
        {50, 90.0f, 6000, 100.0f, 100.0f} // cut to the maximum
    };
    for (const Case& c : cases)
    {
        CharLevels::Instance()->SetLevel(c.colonyLevel);
        game->SetMaxMana(100.0f);
        game->SetMana(c.mana);
        game->SetManaRegenTimer(100.0f);
        game->ApplyOfflineMana(c.seconds);
        EXPECT_FLOAT_EQ(game->GetMana(), c.expectedMana) << c.seconds;
        EXPECT_FLOAT_EQ(game->GetManaRegenTimer(), c.expectedTimer) << c.seconds;
    }
}

TEST_F(LoadTest, RefusesOldFilesTechModeZeroAndDamage)
{
    Game* game = Start();
    WorldFile techZero;
    techZero.techMode = 0;
    std::vector<uint8_t> old152 = Build(WorldFile());
    old152[0] = 152;
    old152[1] = 0;
    std::vector<uint8_t> cut = Build(WorldFile());
    cut.resize(cut.size() - 20);
    EXPECT_FALSE(game->LoadGame(Put("a/v152.sav", old152)));
    EXPECT_FALSE(game->LoadGame(Put("a/tech0.sav", Build(techZero))));
    EXPECT_FALSE(game->LoadGame(Put("a/cut.sav", cut)));
    EXPECT_FALSE(game->LoadGame(dir / "a/missing.sav"));
    EXPECT_EQ(FileUtils::GetLoadVersion(), SaveVersion::kCurrent);
}

TEST_F(LoadTest, ASlotFallsBackToItsBackupsAndAFailureIsReported)
{
    Game* game = Start();
    Profile::Instance()->SetCurrentSlot(0);
    const std::string folder = "user/saves/slot1/";
    GameSaveHeader header;
    header.gameKind = 2;
    header.levelNumber = 9; // outside 1..6: level 1
    header.name = u"Mine";
    MemoryByteStream headerBytes;
    header.Write(headerBytes, {});
    Put(folder + "info", {1, 2, 3});
    Put(folder + "info.bak", headerBytes.Bytes());
    Put(folder + "game1.sav", {0});
    Put(folder + "game1.sav.bak", Build(WorldFile()));
    ASSERT_TRUE(game->LoadSlot(false, -1));
    EXPECT_EQ(LevelConfig::Instance()->GetHeader()->name, u"Mine");
    EXPECT_FALSE(game->HasFailedSlot());
    // The graphics quality is applied after an interactive load only.
    EXPECT_EQ(game->GetGraphicsQualityApplied(), 0);
    ASSERT_TRUE(game->LoadSlot(true, 1));
    EXPECT_EQ(game->GetGraphicsQualityApplied(), 1);

    std::filesystem::remove(dir / (folder + "game1.sav.bak"));
    EXPECT_FALSE(game->LoadSlot(true, -1));
    const Dialog* question = game->GetDialog(Game::kSlotQuestion);
    ASSERT_NE(question, nullptr) << "the yes/no question of a corrupt save";
    EXPECT_EQ(std::string(question->GetLayoutName().c_str()), "mess_save_corrupt");
    ASSERT_FALSE(Messager::GetLines().empty());
    EXPECT_EQ(Messager::GetLines().back().text, "ERROR: Save file is corrupted.");
}

TEST_F(LoadTest, OlderWorldFilesReadTheirRecordsByTheirVersionGates)
{
    Game* game = Start();
    GameXmlDataSource::Install();
    dir.Write("data/resource_bind.xml", "<binds/>");
    dir.Write("data/voduv_resources.xml", R"(<resources><resource name="wood"/><resource name="torch"/></resources>)");
    game->GetWorld()->LoadVoduvResources(String("data/voduv_resources.xml"));
    CharLevels::Instance()->SetLevel(1);
    // 153 (the oldest file read) to 176 have no slot name; 181 has neither the tutorial state nor
    // the game objects, 182 and 502 the tutorial state only, 503 both; each boundary is read as
    // its version wrote it.
    for (int32_t version : {153, 176, 177, 180, 181, 182, 502, 503})
    {
        SCOPED_TRACE(version);
        game->SetSiegeMode(0, true);
        WorldClock = 0.0f;
        const std::string path = Put("old/game" + std::to_string(version) + ".sav", BuildOlder(version));
        ASSERT_TRUE(game->LoadGame(path));
        EXPECT_EQ(game->GetCurrentLevel(), 2);
        EXPECT_FLOAT_EQ(game->GetPlayTime(), 77.0f);
        EXPECT_EQ(game->GetWorld()->GetWidth(), 2);
        EXPECT_EQ(LevelConfig::Instance()->GetHeader()->name, version >= 177 ? u"Old" : u"");
        EXPECT_EQ(LevelConfig::Instance()->GetHeader()->levelNumber, 2);
        EXPECT_EQ(game->GetSavedList(), (std::vector<std::pair<int32_t, int32_t>>{{5, 6}}));
        EXPECT_EQ(game->GetSiegeMode(), 1);
        EXPECT_FLOAT_EQ(WorldClock, 12.5f);
        // Saved now: no offline mana (mana 3 is above twice the colony level, 2, anyway).
        EXPECT_FLOAT_EQ(game->GetMana(), 3.0f);
        EXPECT_FLOAT_EQ(game->GetManaRegenTimer(), 4.0f);
        EXPECT_EQ(game->GetHud()->GetSlot(0), game->GetWorld()->FindResourceIndex(HashString(String("torch"))));
        EXPECT_EQ(FileUtils::GetLoadVersion(), SaveVersion::kCurrent);
    }
    IXmlDataSource::Install(nullptr);
}

TEST_F(LoadTest, ASavedWorldLoadsAndSavesAgainToTheSameBytes)
{
    Game* game = Start();
    CharLevels::Instance()->SetLevel(20);
    ASSERT_TRUE(game->LoadGame(Put("r/game2.sav", Build(WorldFile()))));
    const std::string first = dir / "r/first.sav";
    const std::string second = dir / "r/second.sav";
    ASSERT_TRUE(game->SaveWorld(first, false, true));
    ASSERT_TRUE(game->LoadGame(first));
    ASSERT_TRUE(game->SaveWorld(second, false, true));
    game->WaitForSaves();
    const auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>((std::istreambuf_iterator<char>(in)), {});
    };
    const std::vector<char> a = bytes(first);
    ASSERT_GT(a.size(), 100u);
    EXPECT_EQ(a, bytes(second));
}

TEST_F(LoadTest, LoadingOverALiveWorldGivesExactlyTheFilesObjects)
{
    Game* game = Start();
    CharLevels::Instance()->SetLevel(20);
    ASSERT_TRUE(game->LoadGame(Put("live/first.sav", Build(WorldFile()))));
    GameObjectManager* scene = GameObjectManager::Instance();
    const auto make = [](const char* className, const char* name) {
        GameObject* object = GameObjectFactory::Instance()->Create(className);
        object->SetName(String(name));
        return object;
    };
    make("SaveableGameObject", "a");
    GameObject* parent = make("SaveableGameObject", "b");
    make("SaveableGameObject", "b child")->GetTransform()->SetParent(parent->GetTransform());
    make("GameObject", "never saved");
    const std::string path = dir / "live/game2.sav";
    ASSERT_TRUE(game->SaveWorld(path, false, true));
    // The live world moves on after the save: one object more, one gone.
    make("SaveableGameObject", "made later");
    delete scene->FindByName(String("a")).front();

    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(game->LoadGame(path));
        scene->Update(0.0f);
        for (const char* name : {"a", "b", "b child", "never saved"})
            EXPECT_EQ(scene->FindByName(String(name)).size(), 1u) << name;
        EXPECT_TRUE(scene->FindByName(String("made later")).empty());
        const std::vector<GameObject*> child = scene->FindByName(String("b child"));
        ASSERT_EQ(child.size(), 1u);
        EXPECT_EQ(child.front()->GetParentObject(), scene->FindByName(String("b")).front());
    }
    // A file from before the object section leaves no saved object of the previous world.
    ASSERT_TRUE(game->LoadGame(Put("live/game181.sav", BuildOlder(181))));
    scene->Update(0.0f);
    EXPECT_TRUE(scene->FindByName(String("a")).empty());
    EXPECT_TRUE(scene->FindByName(String("b child")).empty());
    EXPECT_EQ(scene->FindByName(String("never saved")).size(), 1u);
}

TEST_F(LoadTest, ALoadRenewsTheEventLogTutorialsHintsIndicatorAndIndexes)
{
    Game* game = Start();
    CharLevels::Instance()->SetLevel(20);
    EventsManager::Instance()->SetEnabled(false);
    EventsManager::Instance()->AddEvent(new InfoEvent(1, vec2i(0, 0)));
    EXPECT_TRUE(EventsManager::Instance()->GetEvents().empty()); // a log switched off drops them
    const int tutorialResets = TutorialDialog::GetResetCount();
    ASSERT_TRUE(game->LoadGame(Put("s/game2.sav", Build(WorldFile()))));
    EventsManager::Instance()->AddEvent(new InfoEvent(0, vec2i(0, 0)));
    EXPECT_EQ(EventsManager::Instance()->GetEvents().size(), 1u);
    EXPECT_EQ(TutorialDialog::GetResetCount(), tutorialResets + 1);
    EXPECT_EQ(game->GetHud()->GetRefreshCount("RemoveObjectHints"), 1);
    // The file is in siege mode: the indicator shows it.
    EXPECT_TRUE(game->GetHud()->IsSiegeIndicatorShown());

    // A slot load hides the tutorial hints first: a hint whose time runs is kept, its element
    // hidden until the next update shows it again.
    const int32_t id = Helper::Instance()->AddHint(String("dig"), String("Dig here"), vec2f(1.0f, 2.0f), 5.0f);
    game->LoadSlot(false, -1);
    const HelpItem* hint = Helper::Instance()->Find(id);
    EXPECT_TRUE(!hint || !hint->hintObject || !hint->hintObject->IsVisible());
}

TEST_F(LoadTest, AServerLoadsTheWorldOfItsOwnSlotAndMarksTheNetworkWorldReady)
{
    Game* game = Start();
    CharLevels::Instance()->SetLevel(20);
    EXPECT_FALSE(game->LoadMultiplayerWorld()); // no server
    HLK_Server* server = HLK_Server::CreateInstance();
    server->SetSlot(2);
    EXPECT_FALSE(game->LoadMultiplayerWorld()); // nothing saved in the slot yet
    EXPECT_FALSE(game->IsNetworkWorldReady());
    Put("user/saves/MP/slot3/mpgame.sav", Build(WorldFile())); // slot 2 is the third folder
    EXPECT_FALSE(NetworkHelper::IsHlkClientSetUp());
    ASSERT_TRUE(game->LoadMultiplayerWorld());
    EXPECT_TRUE(game->IsNetworkWorldReady());
    // The spawners, skins and trees that ask whether a client game is set up are told.
    EXPECT_TRUE(NetworkHelper::IsHlkClientSetUp());
    EXPECT_EQ(game->GetNetworkMode(), Game::kNetworkSecondLayer);
    EXPECT_EQ(game->GetSiegeMode(), 0); // the file's siege mode ends on a server
    EXPECT_EQ(game->GetPlayTime(), 321.5f);
    EXPECT_EQ(game->GetGraphicsQualityApplied(), 1);
    HLK_Server::DestroyInstance();
    // The player's own game again: no client game stays set up.
    game->LoadSlot(false, -1);
    EXPECT_FALSE(game->IsNetworkWorldReady());
    EXPECT_FALSE(NetworkHelper::IsHlkClientSetUp());
}
