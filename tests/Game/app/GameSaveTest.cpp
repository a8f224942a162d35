// Saving the running game: the slot header "info", the world file's frame and tail, the states
// and network roles that save nothing, the safe replacement of the files and the profile.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/CrashVisitHistory.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/DwarfSpawner.h"
#include "Source/Game/dwarves/HeroStatuesShopBehaviour.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/DynamicEntityNotify.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/SaveableGameObject.h"
#include "Source/Game/objects/TimeStampBehaviour.h"
#include "Source/Game/saves/GameSaveBuffer.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/world/BackgroundBlocksRender.h"
#include "Tarnex/portable/Portable.h"
#include "core/FileUtils.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/SaveVersion.h"
#include "core/XmlLoader.h"
#include "tests/Game/app/FolderGameTest.h"
#include "tests/Game/app/GameTestSupport.h"
#include "tests/support/MemoryByteStream.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using gametest::GameTest;

namespace
{
// Little-endian bytes in the order they are appended.
struct Bytes
{
    std::string v;
    Bytes& I32(int32_t x)
    {
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<char>(static_cast<uint32_t>(x) >> (8 * i)));
        return *this;
    }
    Bytes& U8(int x)
    {
        v.push_back(static_cast<char>(x));
        return *this;
    }
    Bytes& Str(const std::string& text)
    {
        I32(static_cast<int32_t>(text.size() + 1));
        v += text;
        v.push_back('\0');
        return *this;
    }
};

// The world file's tail behind the fast panel's strings: pair count 0, siege mode, world clock,
// tutorial count 0, the 81 achievement rows and two flags, the end marker.
constexpr size_t kTailAfterFastPanel = 4 + 4 + 4 + 4 + (4 + 81 * 6 + 2) + 4;

class GameSaveTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir.Path() + "/");
        // The engine makes the folders of a file it opens for writing; the test engine does not.
        std::filesystem::create_directories(dir / "saves/slot1");
    }
    // What a save writes is on the disk once its worker ended.
    static void WaitForSaves()
    {
        if (Game* game = Game::InstanceIfExists())
            game->WaitForSaves();
    }
    bool Exists(const std::string& relative) const
    {
        WaitForSaves();
        return std::filesystem::exists(dir / relative);
    }
    std::string Read(const std::string& relative) const
    {
        WaitForSaves();
        return dir.Read(relative);
    }

    testsupport::TempDir dir;
};
} // namespace

TEST_F(GameSaveTest, TheFirstSaveIntoAnEmptySlotWritesInfoAndTheWorldFile)
{
    Game* game = PlayingGame();
    GameSaveHeader* header = LevelConfig::Instance()->GetHeader();
    header->gameKind = 2;
    header->planetTypeName = "moon";
    ASSERT_TRUE(game->SaveGame());
    // Every file of the save, the job priorities among them, is written by the save's worker:
    // the frame itself writes and replaces none.
    EXPECT_EQ(engine.replaces, 0);
    EXPECT_EQ(engine.prepares, 4) << "info, game1.sav, presets.bin, profile";
    EXPECT_TRUE(Exists("saves/presets.bin"));

    Bytes info;
    info.I32(SaveVersion::kCurrent).I32(2).I32(0).I32(2).I32(0).I32(1).I32(0).I32(0);
    info.Str("moon").Str("").Str("");
    info.I32(1).I32(0); // the empty wide name: one unit, the terminator
    info.I32(0).I32(0).U8(1).U8(1).U8(1).U8(1);
    EXPECT_EQ(Read("saves/slot1/info"), info.v);

    const std::string world = Read("saves/slot1/game1.sav");
    ASSERT_GT(world.size(), 16u);
    EXPECT_EQ(world.substr(0, 12), Bytes().I32(SaveVersion::kCurrent).I32(1).I32(0).v)
        << "version, level 1, play time 0";
    EXPECT_EQ(world.substr(world.size() - 4), std::string("\xFF\xFF\xFF\x7F", 4));
    EXPECT_FALSE(Exists("saves/slot1/info.tmp"));
    EXPECT_FALSE(Exists("saves/slot1/game1.sav.tmp"));
    EXPECT_FALSE(Exists("saves/slot1/info.bak")) << "there was no older header to keep";
    EXPECT_TRUE(Exists("saves/profile"));
}

TEST_F(GameSaveTest, TheWorldFileNumberComesFromTheHeader)
{
    struct Case
    {
        int32_t customWorld;
        int32_t level;
        const char* file;
    };
    for (const Case& c : {Case{0, 3, "game3.sav"}, Case{1, 3, "game1.sav"}, Case{0, 1, "game1.sav"}})
    {
        std::filesystem::remove_all(dir / "saves/slot1");
        std::filesystem::create_directories(dir / "saves/slot1");
        Game* game = PlayingGame();
        GameSaveHeader* header = LevelConfig::Instance()->GetHeader();
        header->customWorld = c.customWorld;
        header->levelNumber = c.level;
        ASSERT_TRUE(game->SaveGame()) << c.file;
        EXPECT_TRUE(Exists(std::string("saves/slot1/") + c.file)) << c.customWorld << " " << c.level;
        EXPECT_EQ(game->GetCurrentLevel(), c.level) << "the level number is taken from the header";
        EXPECT_EQ(Read(std::string("saves/slot1/") + c.file).substr(4, 4), Bytes().I32(c.level).v);
    }
}

TEST_F(GameSaveTest, MenuStatesAndLoadingSaveNothing)
{
    for (const int32_t state : {15, 16, 17, 24, 25, 27})
    {
        Game* game = PlayingGame();
        game->SetScreenState(state);
        EXPECT_FALSE(game->SaveGame()) << state;
        EXPECT_EQ(game->GetSaveCount(), 1) << "every call is counted";
        Game::ReleaseInstance();
    }
    Game* game = PlayingGame();
    game->SetLoading(true);
    EXPECT_FALSE(game->SaveWorld(dir / "loading.sav", false, false));
    EXPECT_FALSE(Exists("saves/slot1/info")) << "neither a slot nor the profile is written";
    EXPECT_FALSE(Exists("saves/profile"));
    EXPECT_FALSE(Exists("loading.sav"));

    // A direct world save in the message state and a forced one while loading are written.
    game->SetScreenState(Game::kScreenYesNo);
    EXPECT_TRUE(game->SaveWorld("direct.sav", true, true));
    EXPECT_TRUE(Exists("direct.sav"));
    game->SetLoading(false);
    EXPECT_TRUE(game->SaveWorld("message.sav", true, false));
    EXPECT_TRUE(Exists("message.sav"));
}

TEST_F(GameSaveTest, ANetworkedClientWritesNothing)
{
    Game* game = PlayingGame();
    game->SetNetworkMode(Game::kNetworkSecondLayer);
    EXPECT_FALSE(game->SaveGame());
    game->SetNetworkMode(Game::kNetworkAlone);
    HLK_Client::CreateInstance();
    EXPECT_FALSE(game->SaveGame()) << "a live client without a local server";
    EXPECT_FALSE(Exists("saves/slot1/info"));
    EXPECT_FALSE(Exists("saves/profile"));
    game->SetNetworkMode(Game::kNetworkOlderLobby);
    EXPECT_FALSE(game->SaveSlotHeader());
    EXPECT_FALSE(Exists("saves/slot1/info"));
}

TEST_F(GameSaveTest, AHostingServerSavesIntoItsMultiplayerSlot)
{
    Game* game = PlayingGame();
    HLK_Server* server = HLK_Server::CreateInstance();
    server->SetSlot(1);
    EXPECT_TRUE(game->SaveGame());
    EXPECT_TRUE(Exists("saves/MP/slot2/mpgame.sav"));
    EXPECT_TRUE(Exists("saves/MP/slot2/server.sav"));
    EXPECT_TRUE(Exists("saves/MP/slot2/mp.sav"));
    // The single-player slot is left alone.
    EXPECT_FALSE(Exists("saves/slot1/info"));
    HLK_Server::DestroyInstance();
}

TEST_F(GameSaveTest, AFailedWriteLeavesTheOldFilesIntactAndIsToldOnTheNextFrame)
{
    // On the save writer's worker, and on an engine that writes on the game's own thread.
    for (const bool detached : {true, false})
    {
        SCOPED_TRACE(detached);
        std::filesystem::remove_all(dir / "saves/slot1");
        std::filesystem::create_directories(dir / "saves/slot1");
        engine.detachedReplaces = detached;
        Game* game = PlayingGame();
        ASSERT_TRUE(game->SaveGame());
        const std::string info = Read("saves/slot1/info");
        const std::string world = Read("saves/slot1/game1.sav");
        game->SetMana(3.0f);
        LevelConfig::Instance()->GetHeader()->difficulty = 4;
        Messager::Clear();
        engine.failDetachedWrites = true; // as on a full or read-only disk
        engine.failWritesAfter = 2;
        EXPECT_TRUE(game->SaveGame()) << "the records were made; the files are written after";
        engine.failDetachedWrites = false;
        engine.failWritesAfter = -1;
        EXPECT_EQ(Read("saves/slot1/info"), info);
        EXPECT_EQ(Read("saves/slot1/game1.sav"), world);
        EXPECT_FALSE(Exists("saves/slot1/info.tmp"));
        EXPECT_FALSE(Exists("saves/slot1/game1.sav.tmp"));
        // The player hears of it on the next frame, once.
        game->ReportFinishedSaves();
        ASSERT_EQ(Messager::GetLines().size(), 1u);
        const std::string told = Messager::GetLines()[0].text.c_str();
        EXPECT_EQ(told.rfind("ERROR: The game could not be saved (info, game1.sav, profile): ", 0), 0u) << told;
        game->ReportFinishedSaves();
        EXPECT_EQ(Messager::GetLines().size(), 1u);

        // The next good save keeps the previous files as backups.
        ASSERT_TRUE(game->SaveGame());
        EXPECT_EQ(Read("saves/slot1/info.bak"), info);
        EXPECT_EQ(Read("saves/slot1/game1.sav.bak"), world);
        EXPECT_NE(Read("saves/slot1/game1.sav"), world);
        Game::ReleaseInstance();
    }
}

TEST_F(GameSaveTest, TheSlotHeaderAloneIsReplacedSafely)
{
    Game* game = PlayingGame();
    LevelConfig::Instance()->GetHeader()->levelNumber = 2;
    ASSERT_TRUE(game->SaveSlotHeader());
    EXPECT_EQ(Read("saves/slot1/info").substr(20, 4), Bytes().I32(2).v);
    EXPECT_FALSE(Exists("saves/slot1/info.tmp"));
    EXPECT_FALSE(Exists("saves/slot1/game2.sav"));
}

TEST_F(GameSaveTest, TheTailHoldsManaDateFastPanelAndWorldValues)
{
    Game* game = PlayingGame();
    std::vector<VoduvResource>& resources = game->GetWorld()->GetResources();
    resources.clear();
    resources.resize(2);
    resources[0].name = HashString("stone");
    resources[1].name = HashString("iron_ore");
    game->GetHud()->SetSlot(0, 1);
    game->GetHud()->SetSlot(1, -1);
    game->GetHud()->SetSlot(2, 2); // beyond the resource list
    game->GetHud()->SetSlot(17, 0);
    game->SetMana(4.5f);
    WorldClock = 12.25f;
    engine.SetClock(2026, 12, 15, 3, 40, 5);
    engine.today.weekday = 2;
    ASSERT_TRUE(game->SaveWorld("tail.sav", true, true));
    WorldClock = 0.0f;
    const std::string file = Read("tail.sav");

    Bytes panel;
    panel.I32(18).Str("iron_ore");
    for (int i = 1; i < 17; ++i)
        panel.Str("");
    panel.Str("stone");
    Bytes tail;
    tail.I32(0).I32(0).I32(0x41440000).I32(0); // pairs, siege mode, clock 12.25, tutorials
    const size_t panelAt = file.size() - kTailAfterFastPanel - panel.v.size();
    EXPECT_EQ(file.substr(panelAt, panel.v.size()), panel.v);
    EXPECT_EQ(file.substr(panelAt + panel.v.size(), 16), tail.v);
    EXPECT_EQ(file.substr(panelAt + panel.v.size() + 16, 4), Bytes().I32(81).v);

    // Maximum mana 10, mana 4.5, regeneration timer 0, then the date and time records.
    const size_t manaAt = panelAt - 11 - 12;
    EXPECT_EQ(file.substr(manaAt, 12), Bytes().I32(0x41200000).I32(0x40900000).I32(0).v);
    // Month, reserved 0, day, year, weekday, reserved 0; seconds, minutes, hours.
    EXPECT_EQ(file.substr(manaAt + 12, 11), std::string("\x0C\x00\x0F\x00\xEA\x07\x02\x00\x05\x28\x03", 11));
}

TEST_F(GameSaveTest, TheProfileHasItsHeaderAndSections)
{
    Game* game = PlayingGame();
    Profile::Instance()->SetCurrentSlot(3);
    Profile::Instance()->AddPlayTime(2.0f);
    ASSERT_TRUE(game->SaveProfile());
    const uint32_t mask = Profile::kGuardMask;
    Bytes expected;
    expected.I32(SaveVersion::kCurrent).I32(40).I32(0).I32(0).I32(0).I32(104).I32(0);
    expected.I32(0).I32(0x40000000).I32(0);
    expected.I32(static_cast<int32_t>(1u ^ mask)).I32(static_cast<int32_t>(mask)).I32(static_cast<int32_t>(3u ^ mask));
    // Setup slot, fallen dwarves, the game's four modes in their order and switched on, both
    // multiplayer choices of a new profile, tutorials on, no sort column, ascending, favourites,
    // recent games, skipped groups.
    expected.I32(0).I32(0).I32(4);
    for (int32_t mode = 0; mode < 4; ++mode)
        expected.I32(mode).U8(1);
    expected.U8(1).U8(1).U8(0).I32(-1).U8(1).I32(0).I32(0).I32(0);
    expected.I32(0);
    EXPECT_EQ(Read("saves/profile"), expected.v);
    EXPECT_FALSE(Exists("saves/profile.tmp"));
}

// Saving in a folder of its own, where the game's data files are found.
class GameSaveRoundTripTest : public gametest::FolderGameTest
{
protected:
    // A played game over a small world with a few saved objects, as a restarted game would make
    // it before its load: the same data, world size and clock.
    Game* WorldGame(bool withObjects)
    {
        dir.Write("data/blocks.xml",
                  R"(<blocks><block name="earth"/><block name="stone"/><block name="wall"/></blocks>)");
        dir.Write("data/voduv_resources.xml", "<resources/>");
        // The engine makes the folders of a file it writes; the test engine does not.
        std::filesystem::create_directories(dir / "user/saves/slot1");
        Game* game = PlayingGame();
        LevelConfig::Instance()->GetHeader()->gameKind = 2;
        World* world = game->GetWorld();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        world->Create(48, 40);
        for (int32_t y = world->GetHorizonRow(); y < 40; ++y)
            for (int32_t x = 0; x < 48; ++x)
            {
                WorldCell& cell = *world->GetCell(x, y);
                cell.front = static_cast<int16_t>((x * 7 + y * 3) % 4 - 1);
                cell.back = 2;
                cell.water = (x + y) % 9 == 0 ? 0x1F : 0;
            }
        // Objects join the scene of the manager that exists when they are made. A generated
        // world has the drawer of the third block layer (a restarted game makes it in the load).
        GameObjectManager* objects = GameObjectManager::Instance();
        if (withObjects)
        {
            objects->GetOrCreateSingleton(new BackgroundBlocksRender(), String(), false);
            // A started world has its dwarf spawner (a restarted game makes it in the load) and
            // its statue shop (saved with the objects).
            DwarfSpawner::StartInScene();
            HeroStatuesShopBehaviour::StartInScene();
            objects->GetOrCreateSingleton(new DynamicEntityNotify(), String(), false);
        }
        for (int i = 0; withObjects && i < 5; ++i)
        {
            auto* object = new SaveableGameObject();
            made.push_back(object);
            object->GetTransform()->SetPosition(static_cast<float>(100 + 40 * i), 200.0f);
            object->AddComponent(new TimeStampBehaviour());
        }
        objects->Update(0.0f);
        // The maximum mana follows the colony, as at every world start.
        game->RefreshMaxMana();
        game->SetMana(game->GetMaxMana() - 1.0f);
        WorldClock = 3.5f;
        engine.SetClock(2026, 12, 15, 3, 40, 5);
        // The set-up of a started world (the camera on the start point ...), which a load does too.
        if (withObjects)
        {
            world->ComputeUsedBounds();
            game->OnWorldStarted();
        }
        return game;
    }
    // The data of a colony: the warehouse's template, a dwarf's and a creature's definitions.
    void ColonyData()
    {
        dir.Write("data/items.xml",
                  R"(<items><item name="home" size="3,2" align="down" properties="main_portal,warehouse,healt=300"/>)"
                  R"(</items>)");
        dir.Write("data/creatures.xml",
                  R"(<creatures><creature name="worker"><params><ai value="worker"/><healt value="40"/>)"
                  R"(<height value="50"/><width value="30"/></params></creature>)"
                  R"(<creature name="hen"><params><ai value="chicken"/><healt value="15"/><height value="30"/>)"
                  R"(<width value="28"/></params></creature></creatures>)");
        GameXmlDataSource::Install();
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        Game::Instance()->GetWorld()->LoadItems(String("data/items.xml"));
    }
    // A colony in the started world: the warehouse, two dwarves, a dig job, two hens, one cell dug
    // at 2 s of the game clock.
    void Colony(Game& game)
    {
        ColonyData();
        World* world = game.GetWorld();
        ASSERT_NE(world->CreateItemEntity(world->FindItem(HashString("home")), CellPos{10, 20}, nullptr, -1), nullptr);
        AIManager* jobs = AIManager::Instance();
        ASSERT_NE(jobs->CreateWorker(String("worker"), CellPos{6, 20}, true), nullptr);
        ASSERT_NE(jobs->CreateWorker(String("worker"), CellPos{8, 20}, true), nullptr);
        ASSERT_NE(jobs->AddDigTask(CellPos{14, 24}), nullptr);
        for (int32_t x : {20, 24})
            ASSERT_NE(MonstersManager::Instance()->CreateCreature(String("hen"), vec2i(x, 20), false, nullptr),
                      nullptr);
        const float clock = WorldClock;
        WorldClock = 2.0f;
        CrashVisitHistory::Instance()->RecordCrash(*world, CellPos{14, 22});
        WorldClock = clock;
        GameObjectManager::Instance()->Update(0.0f);
        // A frame of the world handles the fall checks that the colony's making queued: a load does
        // not restore pending ones.
        world->Update(0.0f);
    }
    static constexpr int32_t kDugIndex = 14 + 22 * 48;

    // The game goes and a new one starts on the same user folder.
    Game* Restart()
    {
        made.clear();
        gametest::ReleaseGameSingletons();
        LevelPrism::ReleaseInstance();
        return WorldGame(false);
    }
    static std::string FirstDifference(const std::string& a, const std::string& b)
    {
        return "the first differing byte is at " +
               std::to_string(std::distance(a.begin(), std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first));
    }

    std::vector<GameObject*> made;
};

TEST_F(GameSaveRoundTripTest, SavingWhatWasLoadedGivesTheSameBytes)
{
    Game* game = WorldGame(true);
    GameObjectManager* objects = GameObjectManager::Instance();
    ASSERT_TRUE(game->SaveWorld("first.sav", true, true));
    game->WaitForSaves();
    const std::string first = dir.Read("user/first.sav");
    // The world file is read into an empty scene.
    for (GameObject* object : made)
        GameObject::Destroy(object);
    objects->Update(0.0f);
    ASSERT_EQ(objects->GetObjects().size(), 4u)
        << "the third layer's drawer, the dwarf spawner and the drops' pointer icons, not saved, and the statue shop";
    ASSERT_TRUE(game->LoadGame(dir / "user/first.sav"));
    objects->Update(0.0f);
    EXPECT_EQ(objects->GetObjects().size(), made.size() + 4)
        << "the saved objects with the statue shop, the third layer's drawer, the dwarf spawner and the pointer icons";
    ASSERT_TRUE(game->SaveWorld("second.sav", true, true));
    game->WaitForSaves();
    WorldClock = 0.0f;
    const std::string second = dir.Read("user/second.sav");
    EXPECT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second) << FirstDifference(first, second);
}

// The whole way of a player's game: saved into its slot, the program ended, started again, the
// slot loaded and saved again with nothing changed. A custom world is saved as "game1.sav" and
// loads from there.
TEST_F(GameSaveRoundTripTest, ASaveRestartLoadAndSaveGivesTheSameWorldFile)
{
    struct Case
    {
        int32_t customWorld;
        int32_t level;
        const char* file;
    };
    for (const Case& c : {Case{0, 3, "user/saves/slot1/game3.sav"}, Case{1, 4, "user/saves/slot1/game1.sav"}})
    {
        SCOPED_TRACE(c.file);
        std::filesystem::remove_all(dir / "user/saves");
        Game* game = WorldGame(true);
        Profile::Instance()->SetCurrentSlot(0);
        GameSaveHeader* header = LevelConfig::Instance()->GetHeader();
        header->customWorld = c.customWorld;
        header->levelNumber = c.level;
        header->openedLevel = c.level - 1; // as the levels before were played
        ASSERT_TRUE(game->SaveGame());
        game->WaitForSaves();
        const std::string saved = dir.Read(c.file);
        ASSERT_FALSE(saved.empty());

        game = Restart();
        ASSERT_TRUE(game->LoadSlot(false, -1));
        EXPECT_EQ(LevelConfig::Instance()->GetHeader()->customWorld, c.customWorld);
        game->SetScreenState(Game::kScreenPlay);
        ASSERT_TRUE(game->SaveGame());
        game->WaitForSaves();
        const std::string again = dir.Read(c.file);
        EXPECT_EQ(saved.size(), again.size());
        EXPECT_TRUE(saved == again) << FirstDifference(saved, again);
        EXPECT_EQ(dir.Read(std::string(c.file) + ".bak"), saved);
        WorldClock = 0.0f;
        made.clear();
        gametest::ReleaseGameSingletons();
        LevelPrism::ReleaseInstance();
    }
}

// The signs of a loaded world are the HUD's marks.
TEST_F(GameSaveRoundTripTest, ALoadedWorldsSignsAreTheHudsMarks)
{
    dir.Write("data/items.xml", R"(<items><item name="signpost" properties="sign"/></items>)");
    Game* game = WorldGame(true);
    game->GetWorld()->LoadItems(String("data/items.xml"));
    Profile::Instance()->SetCurrentSlot(0);
    ASSERT_NE(game->PlaceSign(CellPos{5, 5}, u"Mine"), nullptr);
    ASSERT_NE(game->PlaceSign(CellPos{9, 5}, u"Farm"), nullptr);
    ASSERT_EQ(game->GetHud()->GetMarks().size(), 2u);
    ASSERT_TRUE(game->SaveGame());
    game->WaitForSaves();

    game = Restart();
    game->GetWorld()->LoadItems(String("data/items.xml"));
    EXPECT_TRUE(game->GetHud()->GetMarks().empty());
    ASSERT_TRUE(game->LoadSlot(false, -1));
    EXPECT_EQ(game->GetHud()->GetMarks().size(), 2u);
    WorldClock = 0.0f;
}

// A colony in the world: the main warehouse, dwarves, a dig job, creatures and a dug cell that the
// crash history keeps. Saved, loaded and saved again, in the same run and after a restart, the world
// file is the same but for the crash history's times, which a load sets to the game clock of the
// moment.
TEST_F(GameSaveRoundTripTest, AColonySavedLoadedAndSavedAgainWritesTheSameWorldFile)
{
    struct Case
    {
        int32_t customWorld;
        int32_t level;
        const char* file;
        bool restart;
    };
    for (const Case& c :
         {Case{0, 3, "user/saves/slot1/game3.sav", false}, Case{1, 4, "user/saves/slot1/game1.sav", true}})
    {
        SCOPED_TRACE(c.file);
        std::filesystem::remove_all(dir / "user/saves");
        Game* game = WorldGame(true);
        Colony(*game);
        Profile::Instance()->SetCurrentSlot(0);
        GameSaveHeader* header = LevelConfig::Instance()->GetHeader();
        header->customWorld = c.customWorld;
        header->levelNumber = c.level;
        header->openedLevel = c.level - 1;
        ASSERT_EQ(AIManager::Instance()->GetWorkers().size(), 2u);
        ASSERT_EQ(MonstersManager::Instance()->GetCreatures().size(), 2u);
        ASSERT_TRUE(game->SaveGame());
        game->WaitForSaves();
        const std::string saved = dir.Read(c.file);
        ASSERT_FALSE(saved.empty());

        if (c.restart)
        {
            game = Restart();
            ColonyData();
        }
        WorldClock = 7.25f;
        ASSERT_TRUE(game->LoadSlot(false, -1));
        EXPECT_EQ(AIManager::Instance()->GetWorkers().size(), 2u);
        EXPECT_EQ(AIManager::Instance()->GetTasks().size(), 1u);
        EXPECT_EQ(MonstersManager::Instance()->GetCreatures().size(), 2u);
        EXPECT_EQ(game->GetWorld()->CollectItemEntities(Prop_main_portal).size(), 1u);
        const std::vector<CrashVisitHistory::Entry>& visits = CrashVisitHistory::Instance()->GetEntries();
        ASSERT_EQ(visits.size(), 1u);
        EXPECT_FLOAT_EQ(visits[0].time, 7.25f) << "the game clock when the record was read";
        game->SetScreenState(Game::kScreenPlay);
        ASSERT_TRUE(game->SaveGame());
        game->WaitForSaves();
        const std::string again = dir.Read(c.file);
        ASSERT_EQ(saved.size(), again.size());
        // The crash history's one entry: its time (written at 2.0) comes back as the clock at the load.
        std::string expected = saved;
        const std::string written = Bytes().I32(1).I32(std::bit_cast<int32_t>(2.0f)).I32(kDugIndex).v;
        const size_t at = expected.find(written);
        ASSERT_NE(at, std::string::npos);
        expected.replace(at + 4, 4, Bytes().I32(std::bit_cast<int32_t>(7.25f)).v);
        EXPECT_TRUE(expected == again) << FirstDifference(expected, again);
        WorldClock = 0.0f;
        made.clear();
        gametest::ReleaseGameSingletons();
        LevelPrism::ReleaseInstance();
    }
    IXmlDataSource::Install(nullptr);
    XmlLoader::ReleaseInstance();
}

// The slot loaded again over its running colony, twice: the scene holds the file's dwarves alone,
// each id named by one of them, and an object saved as a dwarf's child comes back under the listed
// dwarf of its parent's id, not under the dwarf of that id in the world loaded over.
TEST_F(GameSaveRoundTripTest, ASlotLoadedOverItsRunningColonyLeavesOneDwarfPerIdWithItsChildren)
{
    Game* game = WorldGame(true);
    Colony(*game);
    Profile::Instance()->SetCurrentSlot(0);
    GameObjectManager* scene = GameObjectManager::Instance();
    Worker* first = AIManager::Instance()->GetWorkers().front();
    auto* child = new SaveableGameObject();
    child->SetName(String("dwarf child"));
    // Saved with the objects although its parent is not (the dwarves are their manager's record).
    child->SetForceSaveable(true);
    child->GetTransform()->SetParent(first->GetTransform());
    made.push_back(child);
    scene->Update(0.0f);
    const int32_t parentId = first->GetTransform()->GetId();
    ASSERT_TRUE(game->SaveGame());
    game->WaitForSaves();

    for (int load = 0; load < 2; ++load)
    {
        SCOPED_TRACE("load " + std::to_string(load));
        ASSERT_TRUE(game->LoadSlot(false, -1));
        scene->Update(0.0f);
        std::vector<const Worker*> standing;
        std::map<int32_t, int> holders;
        for (const GameObject* object : scene->GetObjects())
            if (const auto* dwarf = dynamic_cast<const Worker*>(object); dwarf && !dwarf->IsDestroyed())
            {
                standing.push_back(dwarf);
                ++holders[dwarf->GetTransform()->GetId()];
            }
        std::vector<const Worker*> listed(AIManager::Instance()->GetWorkers().begin(),
                                          AIManager::Instance()->GetWorkers().end());
        std::sort(standing.begin(), standing.end());
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(standing, listed);
        EXPECT_EQ(listed.size(), 2u);
        for (const auto& [id, count] : holders)
            EXPECT_EQ(count, 1) << "id " << id;
        const std::vector<GameObject*> children = scene->FindByName(String("dwarf child"));
        ASSERT_EQ(children.size(), 1u);
        const GameObject* parent = children.front()->GetParentObject();
        ASSERT_NE(parent, nullptr);
        EXPECT_FALSE(parent->IsDestroyed());
        EXPECT_EQ(parent->GetTransform()->GetId(), parentId);
        EXPECT_NE(std::find(listed.begin(), listed.end(), parent), listed.end());
    }
    WorldClock = 0.0f;
    made.clear();
    IXmlDataSource::Install(nullptr);
    XmlLoader::ReleaseInstance();
}

// A world file cut short beside a good backup: the backup loads, the log and the screen say so,
// and the next save leaves the good backup where it is instead of turning the cut file into it.
TEST_F(GameSaveRoundTripTest, ACutWorldFileLoadsItsBackupWhichSurvivesTheNextSave)
{
    Game* game = WorldGame(true);
    Profile::Instance()->SetCurrentSlot(0);
    ASSERT_TRUE(game->SaveGame());
    game->SetMana(1.0f);
    ASSERT_TRUE(game->SaveGame());
    game->WaitForSaves();
    const std::string good = dir.Read("user/saves/slot1/game1.sav");
    const std::string older = dir.Read("user/saves/slot1/game1.sav.bak");
    ASSERT_FALSE(older.empty());
    dir.Write("user/saves/slot1/game1.sav", good.substr(0, good.size() / 2));

    game = Restart();
    Messager::Clear();
    ASSERT_TRUE(game->LoadSlot(false, -1));
    EXPECT_FLOAT_EQ(game->GetMana(), game->GetMaxMana() - 1.0f) << "the older save's mana";
    ASSERT_FALSE(Messager::GetLines().empty());
    EXPECT_EQ(std::string(Messager::GetLines().back().text.c_str()),
              "The save file 'game1.sav' is damaged: its backup was loaded.");
    game->SetScreenState(Game::kScreenPlay);
    ASSERT_TRUE(game->SaveGame());
    game->WaitForSaves();
    EXPECT_EQ(dir.Read("user/saves/slot1/game1.sav.bak"), older) << "the good backup stays";
    EXPECT_EQ(dir.Read("user/saves/slot1/game1.sav").size(), good.size()) << "a whole world file again";
    // Saved whole once, the file is the backup of the save after.
    ASSERT_TRUE(game->SaveGame());
    game->WaitForSaves();
    EXPECT_EQ(dir.Read("user/saves/slot1/game1.sav.bak").size(), good.size());
    WorldClock = 0.0f;
}

// The save buffer grows past its first block and is reused by the next save: what it holds, with
// the record ends patched by seeking back and rows written into its window, matches a plain
// memory stream given the same calls.
TEST(GameSaveBufferTest, GrowsKeepsPatchesAndStartsEmptyAgain)
{
    GameSaveBuffer buffer;
    for (int round = 0; round < 2; ++round)
    {
        buffer.Clear();
        testsupport::MemoryByteStream expected;
        std::vector<uint8_t> chunk(1000);
        for (size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = static_cast<uint8_t>(i * 7 + round);
        int32_t records = 0;
        for (int i = 0; i < 400; ++i)
        {
            for (IByteStream* stream : {static_cast<IByteStream*>(&buffer), static_cast<IByteStream*>(&expected)})
            {
                const int start = stream->Tell();
                ASSERT_TRUE(FileUtils::WriteInt(*stream, -1));
                ASSERT_TRUE(FileUtils::WriteRaw8(*stream, static_cast<uint8_t>(i)));
                ASSERT_TRUE(FileUtils::WriteRaw64(*stream, static_cast<uint64_t>(i) << 40));
                ASSERT_TRUE(stream->WriteBytes(chunk.data(), static_cast<int>(chunk.size()) - i));
                // A row encoded in place where the stream offers room, as the world's cells are.
                const uint8_t row[24] = {1, 2, 3, static_cast<uint8_t>(i), 5, 6, 7, 8, 9, 10, 11, 12};
                if (uint8_t* room = stream->TakeWriteWindow(sizeof row))
                    std::memcpy(room, row, sizeof row);
                else
                    ASSERT_TRUE(stream->WriteBytes(row, sizeof row));
                const int end = stream->Tell();
                ASSERT_EQ(stream->Seek(start, 0), start);
                ASSERT_TRUE(FileUtils::WriteInt(*stream, end));
                ASSERT_EQ(stream->Seek(0, 2), end);
            }
            ++records;
        }
        ASSERT_EQ(buffer.Size(), expected.Bytes().size()) << records;
        EXPECT_GT(buffer.Size(), size_t{64 * 1024}) << "past the first block";
        EXPECT_TRUE(std::equal(expected.Bytes().begin(), expected.Bytes().end(), buffer.Data()));
        EXPECT_EQ(buffer.Seek(1, 2), -1) << "no seek past the end";
        EXPECT_EQ(buffer.Tell(), static_cast<int>(buffer.Size()));
    }
}
