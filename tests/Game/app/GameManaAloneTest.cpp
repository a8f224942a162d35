// The mana on its own, without a running game: a host double gives it a bare world and a network
// mode, or no host gives it none; its saved record as literal bytes.
#include "Source/Game/app/GameMana.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/SaveVersion.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

namespace
{
// Answers the mana's questions about its surroundings without a running game. The HUD, the job
// manager and the static portal are null, so tests on this host take the paths that manage without
// them. World and network mode are plain members that a test changes between two calls.
class ManaHost : public GameMana::IHost
{
public:
    World* GetWorld() const override { return world.Get(); }
    FastPanelDialog* GetHud() const override { return nullptr; }
    int32_t GetNetworkMode() const override { return networkMode; }
    AIManager* GetJobManager() const override { return nullptr; }
    StaticPortalEntity* FindStaticPortalAt(const CellPos&) const override { return nullptr; }
    // The text itself is dropped. The count is enough to show that a refused cast displayed
    // nothing.
    void AddFlyAwayText(const Ref<FlyAwayer>&) override { ++flyAways; }

    Ref<World> world;
    int32_t networkMode = GameSession::kNetworkAlone;
    int flyAways = 0;
};

class GameManaAlone : public ::testing::Test
{
protected:
    // The singletons and the static pulse timer outlive a single test. Without this a colony
    // level, a restore time or a logged event would leak into the next one.
    void TearDown() override
    {
        CharLevels::ReleaseInstance();
        Config::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        EventsManager::ReleaseInstance();
        LevelConfig::ReleaseInstance();
        GameMana::ManaPulseTimer() = 0.0f;
    }
};

TEST_F(GameManaAlone, AmountsAreClampedIntoZeroAndTheCeiling)
{
    struct Case
    {
        float mana;
        float ceiling;
        float clamped;
    };
    GameMana mana;
    // A new pool is full at 10 of 10, before any host or level is involved.
    EXPECT_FLOAT_EQ(mana.GetMana(), 10.0f);
    EXPECT_FLOAT_EQ(mana.GetMaxMana(), 10.0f);
    for (const Case& c : {Case{12.0f, 10.0f, 10.0f}, Case{-3.0f, 10.0f, 0.0f}, Case{4.5f, 10.0f, 4.5f},
                          Case{10.0f, 10.0f, 10.0f}, Case{7.0f, 5.0f, 5.0f}})
    {
        mana.SetMaxMana(c.ceiling);
        // The float overload stores what it is given: 12 over a ceiling of 10 stays 12 until
        // ClampIntoRange cuts it to 10.
        mana.SetMana(c.mana);
        mana.ClampIntoRange();
        EXPECT_FLOAT_EQ(mana.GetMana(), c.clamped) << c.mana << " of " << c.ceiling;
    }
    mana.SetMaxMana(10.0f);
    // The int32_t overload clamps by itself, so 25 becomes 10 without a call to ClampIntoRange.
    // AddMana clamps too: 10 - 12 would be -2 and ends at 0.
    mana.SetMana(int32_t{25});
    EXPECT_FLOAT_EQ(mana.GetMana(), 10.0f);
    mana.AddMana(-12);
    EXPECT_FLOAT_EQ(mana.GetMana(), 0.0f);
}

// A generator's gain on a full pool keeps it full; with unlimited resources any change fills it.
TEST_F(GameManaAlone, AGainStopsAtTheCeilingAndUnlimitedResourcesFillThePool)
{
    struct Case
    {
        bool unlimited;
        float mana;
        int32_t delta;
        float after;
    };
    // 8 + 3 would be 11 and stops at 10. In the unlimited rows the sign of the change does not
    // matter: even -2 or 0 leaves a full pool.
    const Case cases[] = {
        {false, 10.0f, 3, 10.0f}, {false, 8.0f, 3, 10.0f}, {false, 4.0f, 3, 7.0f},
        {true, 4.0f, 3, 10.0f},   {true, 4.0f, -2, 10.0f}, {true, 0.0f, 0, 10.0f},
    };
    GameMana mana;
    mana.SetMaxMana(10.0f);
    for (const Case& c : cases)
    {
        GameSession::SetUnlimitedResources(c.unlimited);
        mana.SetMana(c.mana);
        mana.AddMana(c.delta);
        EXPECT_FLOAT_EQ(mana.GetMana(), c.after) << c.unlimited << " " << c.mana << " + " << c.delta;
    }
    // The flag is static and TearDown does not touch it, so the test has to switch it off itself.
    GameSession::SetUnlimitedResources(false);
}

TEST_F(GameManaAlone, TheCeilingAndTheCostFollowTheHostsNetworkMode)
{
    CharLevels::Instance()->SetLevel(3);
    ManaHost host;
    host.world = new World();
    host.world->Create(10, 2);
    // The start cell is the point the cost is measured from, so cell (9, 1) below is nine columns
    // and one row away.
    host.world->SetStartCell(CellPos{0, 0});
    GameMana mana;
    // Without a host the colony's rule holds and the cost has no world to measure in.
    mana.RefreshMaxMana();
    EXPECT_FLOAT_EQ(mana.GetMaxMana(), 14.0f);
    mana.SetHost(&host);
    mana.RefreshMaxMana();
    EXPECT_FLOAT_EQ(mana.GetMaxMana(), 14.0f);
    // The mode is asked of the host at the refresh, so changing the member is enough and SetHost
    // need not be called again.
    host.networkMode = GameSession::kNetworkOlderLobby;
    mana.RefreshMaxMana();
    EXPECT_FLOAT_EQ(mana.GetMaxMana(), 200.0f);

    // floor(2^((0.09 x 9 + 0.035) x factor) x 100): 0.13 alone, 0.4 as a networked authority.
    host.networkMode = GameSession::kNetworkAlone;
    // The exponent is 0.845 x 0.13 = 0.10985, which gives 107.9 and is floored to 107. With 0.4 it
    // is 0.338, giving 126.4 and so 126.
    EXPECT_FLOAT_EQ(mana.ManaCostByDistance(CellPos{9, 1}, 100.0f), 107.0f);
    host.networkMode = GameSession::kNetworkSecondLayer;
    EXPECT_FLOAT_EQ(mana.ManaCostByDistance(CellPos{9, 1}, 100.0f), 126.0f);
    // A null spell is refused with a plain false, and no cost text is shown.
    EXPECT_FALSE(mana.CastSpell(CellPos{1, 1}, nullptr));
    EXPECT_EQ(host.flyAways, 0);
}

TEST_F(GameManaAlone, RegenerationWithoutAHudCountsDownAndAddsPoints)
{
    Config::Instance()->manarestoretime = 10;
    GameMana mana;
    mana.SetMana(5.0f);
    // The countdown of a new pool has nothing left on it, so this short step already adds a point.
    // The timer restarts at the full 10, not at 9.9.
    mana.UpdateManaRegeneration(0.1f);
    EXPECT_FLOAT_EQ(mana.GetMana(), 6.0f);
    EXPECT_FLOAT_EQ(mana.GetRegenerationTimer(), 10.0f);
    EXPECT_EQ(mana.GetShownRegenerationSecond(), 10);
    // 10 - 4.5 leaves 5.5, and the shown second is its whole part, 5.
    mana.UpdateManaRegeneration(4.5f);
    EXPECT_EQ(mana.GetShownRegenerationSecond(), 5);
    // Offline: five points a whole period, up to twice the colony level; the rest of a period
    // comes off the timer.
    CharLevels::Instance()->SetLevel(5);
    // 25 seconds hold two whole periods of 10, worth 10 points. 6 + 10 is cut to twice level 5,
    // which is 10. The remaining 5 seconds reduce the timer from 5.5 to 0.5.
    mana.ApplyOfflineMana(25);
    EXPECT_FLOAT_EQ(mana.GetMana(), 10.0f);
    EXPECT_FLOAT_EQ(mana.GetRegenerationTimer(), 0.5f);
}

TEST_F(GameManaAlone, SiegeModeEntersTheEventLogUnlessQuiet)
{
    GameMana mana;
    mana.SetSiegeMode(1, true);
    EXPECT_EQ(mana.GetSiegeMode(), 1);
    EXPECT_TRUE(EventsManager::Instance()->GetEvents().empty());
    // The mode is already 1, yet this call logs an event: the quiet flag decides, not a change of
    // mode. Leaving siege mode below logs nothing even when not quiet.
    mana.SetSiegeMode(1, false);
    EXPECT_EQ(EventsManager::Instance()->GetEvents().size(), 1u);
    mana.SetSiegeMode(0, false);
    EXPECT_EQ(mana.GetSiegeMode(), 0);
    EXPECT_EQ(EventsManager::Instance()->GetEvents().size(), 1u);
}

TEST_F(GameManaAlone, TheRecordIsCeilingManaAndTimerAsFloats)
{
    GameMana mana;
    mana.SetMaxMana(12.5f);
    mana.SetMana(3.0f);
    // A negative timer must survive the round trip, so the record may not clamp it.
    mana.SetRegenerationTimer(-2.0f);
    testsupport::MemoryByteStream saved;
    ASSERT_TRUE(mana.SaveState(saved));
    const std::vector<uint8_t> expected = {0x00, 0x00, 0x48, 0x41, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x00, 0xC0};
    EXPECT_EQ(saved.Bytes(), expected);

    GameMana loaded;
    // Saving left the stream at its end, so it has to go back to the start before it is read.
    saved.Rewind();
    ASSERT_TRUE(loaded.LoadState(saved, SaveVersion::kCurrent));
    EXPECT_FLOAT_EQ(loaded.GetMaxMana(), 12.5f);
    EXPECT_FLOAT_EQ(loaded.GetMana(), 3.0f);
    EXPECT_FLOAT_EQ(loaded.GetRegenerationTimer(), -2.0f);

    // A file older than the timer ends the record after the mana; the timer is kept.
    GameMana older;
    // Four differs from the timer of a new pool, so the check below can tell a kept value from a
    // reset one.
    older.SetRegenerationTimer(4.0f);
    testsupport::MemoryByteStream old(std::vector<uint8_t>(expected.begin(), expected.begin() + 8));
    // One version below the timer's own makes the loader stop after two floats. The stream holds
    // just those 8 bytes, so reading a third would fail.
    ASSERT_TRUE(older.LoadState(old, SaveVersion::kWorldManaTimer - 1));
    EXPECT_FLOAT_EQ(older.GetMana(), 3.0f);
    EXPECT_FLOAT_EQ(older.GetRegenerationTimer(), 4.0f);
    // Cut inside the mana: refused.
    testsupport::MemoryByteStream cut(std::vector<uint8_t>(expected.begin(), expected.begin() + 6));
    // Six bytes hold the whole ceiling but half of the mana, and LoadState answers false instead
    // of taking a partial value.
    EXPECT_FALSE(GameMana().LoadState(cut, SaveVersion::kCurrent));
}
} // namespace
