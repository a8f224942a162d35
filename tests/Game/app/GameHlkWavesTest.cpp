// The running game's side of the hosted game's waves: the host counts the days between waves by
// its host page's choice and everyone else by the level's setting, settings of the lowest
// difficulty call off an armed countdown, and only a monster born in a portal adds to the
// wave's losses.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/WaveLossHook.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/HLK_MonstersWaves.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/quests/PrizeManager.h"
#include "Source/Game/quests/Seasons.h"
#include "Source/Game/world/LevelConfig.h"
#include "tests/Game/app/PaintedGameTest.h"
#include "tests/Game/net/HlkServerFixture.h"

namespace
{
using GameHlkWavesTest = gametest::PaintedGameTest;

ServerInfo WithWaveFrequency(int32_t days)
{
    ServerInfo info;
    const auto u = static_cast<uint32_t>(days);
    for (size_t i = 0; i < 4; ++i)
        info.further[i] = static_cast<uint8_t>(u >> (8 * i));
    return info;
}
} // namespace

TEST_F(GameHlkWavesTest, TheHostCountsItsChosenDaysAndEveryoneElseTheLevelsSetting)
{
    Paint({".."});
    IHLK_WavesWorld* world = HLK_MonstersWaves::GetWorld();
    ASSERT_NE(world, nullptr);
    LevelConfig::Instance()->SetFloat("params/monstersWaveTime", 7.0f);
    EXPECT_EQ(world->WaveDays(), 7) << "no server on this machine";
    for (int32_t days : {1, 2, 3})
    {
        auto* server = new hlkserver::FakeServer();
        HLK_HostSettings settings;
        settings.params = WithWaveFrequency(days);
        server->Init(settings);
        EXPECT_EQ(world->WaveDays(), days);
        HLK_Server::DestroyInstance();
    }
    EXPECT_EQ(world->WaveDays(), 7);
}

TEST_F(GameHlkWavesTest, SettingsOfTheLowestDifficultyCallOffAnArmedCountdown)
{
    Paint({".."});
    struct Case
    {
        int32_t difficulty;
        bool host;
        bool armedAfter;
    };
    for (const Case& c : {Case{0, false, false}, Case{0, true, false}, Case{1, false, true}, Case{3, true, true}})
    {
        HLK_MonstersWaves* waves = HLK_MonstersWaves::Instance();
        waves->ArmCountdown(100.0f, 200.0f);
        ServerInfo settings;
        settings.difficulty = c.difficulty;
        IHLK_ClientHost::Get().ApplySettings(settings, false, c.host);
        EXPECT_EQ(waves->IsCountdownArmed(), c.armedAfter) << c.difficulty << " " << c.host;
        HLK_MonstersWaves::ReleaseInstance();
    }
}

TEST_F(GameHlkWavesTest, OnlyAMonsterBornInAPortalAddsToTheWavesLosses)
{
    Paint({".."});
    HLK_MonstersWaves* waves = HLK_MonstersWaves::Instance();
    ASSERT_NE(WaveLossHook::Get(), nullptr) << "the game installs the counter";
    Creature ordinary;
    Creature portalBorn;
    portalBorn.SetBornInPortal(true);
    WaveLossHook::Report(&ordinary);
    WaveLossHook::Report(nullptr);
    EXPECT_EQ(waves->GetLosses(), 0);
    WaveLossHook::Report(&portalBorn);
    WaveLossHook::Report(&portalBorn);
    EXPECT_EQ(waves->GetLosses(), 2);
    HLK_MonstersWaves::ReleaseInstance();
}

TEST_F(GameHlkWavesTest, AnOpenedGroupIsAGameEventOnlyForAHostingServersPeers)
{
    const auto send = MonstersWaves::GetServices().hostSendGameEvent;
    ASSERT_NE(send, nullptr);
    NetMessages::Queue server;
    send(4, 12, 30, 0);
    EXPECT_EQ(server.ReliableCount(), 0u);
    NetworkHelper::SetHlkServerQueue(&server);
    send(4, 12, 30, 0);
    NetworkHelper::SetHlkServerQueue(nullptr);
    std::vector<NetworkHelper::SentGameEvent> events;
    server.Drain([&events](const uint8_t* data, uint32_t size, int32_t) {
        NetworkHelper::SentGameEvent event;
        if (NetworkHelper::ReadGameEvent(data, size, event))
            events.push_back(event);
    });
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, 4);
    EXPECT_EQ(events[0].x, 12.0f);
    EXPECT_EQ(events[0].y, 30.0f);
    EXPECT_EQ(events[0].value, 0);
}

TEST_F(GameHlkWavesTest, TheWavesCountAndCheerTheColonysDwarvesAndReadTheHalloweenPrize)
{
    dir.Write("data/creatures.xml",
              R"(<creatures><creature name="worker"><params><ai value="worker"/><healt value="40"/></params>)"
              R"(</creature></creatures>)");
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    Paint({"........", "........"});
    const MonstersWaves::Services& services = MonstersWaves::GetServices();
    ASSERT_TRUE(services.countLivingWorkers && services.cheerWorkers && services.isHalloweenPrizeActive &&
                services.halloweenNights);
    // The scene of a running game owns the dwarves made here and deletes them when the game's
    // singletons go: made without one, they would be nobody's, and stay in the creature registry
    // for later tests to find under their pointer.
    GameObjectManager::Instance();
    AIManager* jobs = AIManager::Instance();
    Worker* free = jobs->CreateWorker(String("worker"), CellPos{1, 1}, false);
    Worker* held = jobs->CreateWorker(String("worker"), CellPos{5, 1}, false);
    ASSERT_TRUE(free && held);
    EXPECT_EQ(services.countLivingWorkers(), 2);
    held->SetHeld(true);
    services.cheerWorkers();
    EXPECT_EQ(free->GetState(), Worker::kStateCheering);
    EXPECT_NE(held->GetState(), Worker::kStateCheering) << "a held dwarf does not cheer";

    // The zombie prize: the season, a colony above level 7 and a zombie night.
    SetSeasonDateSource([] { return SeasonDate{10, 31, 6}; });
    CharLevels::Instance()->SetLevel(8);
    PrizeManager::Instance()->SetZombieNight(true);
    EXPECT_TRUE(services.isHalloweenPrizeActive());
    EXPECT_EQ(services.halloweenNights(), 0);
    PrizeManager::Instance()->SetZombieNight(false);
    EXPECT_FALSE(services.isHalloweenPrizeActive());
    SetSeasonDateSource(nullptr);
}
