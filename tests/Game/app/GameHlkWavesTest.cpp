// The running game's side of the hosted game's waves: the host counts the days between waves by
// its host page's choice and everyone else by the level's setting, settings of the lowest
// difficulty call off an armed countdown, and only a monster born in a portal adds to the
// wave's losses.
#include "Source/Game/combat/WaveLossHook.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/HLK_MonstersWaves.h"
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
