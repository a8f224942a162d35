// The golem: its states on a set wall clock (dormant, waking, active, home, asleep again), the
// walk back to its post, the hidden cell that keeps it asleep, damage only while active with its
// resistances, its targets and their cool-down, the network state and its record by version.
#include "Source/Game/races/Golem.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "tests/Game/races/TempleGuardiansSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

namespace
{
int64_t s_nowMs = 0;
int64_t TestClock() { return s_nowMs; }

class GolemTest : public guardiantest::GuardianWorldTest
{
protected:
    void SetUp() override
    {
        GuardianWorldTest::SetUp();
        s_nowMs = 1000;
        Behaviour::SetWallClock(&TestClock);
        Creatures(R"(
            <creature name="golem"><params><ai value="golem"/><healt value="100"/><height value="40"/>
                <width value="30"/><walk_speed value="40"/><radius value="4"/><attack value="5"/>
                <arrow_resist value="4"/></params></creature>)");
        std::vector<std::string> rows(8, std::string(20, '.'));
        rows[7] = std::string(20, '#');
        Paint(rows);
    }
    void TearDown() override
    {
        Behaviour::SetWallClock(nullptr);
        GuardianWorldTest::TearDown();
    }
    Golem* MakeGolem(const vec2i& cell) { return dynamic_cast<Golem*>(Make("golem", cell)); }
    // Frames of the given game time each, the wall clock moving by wallMs per frame.
    void Run(Golem& golem, int frames, float dt, int64_t wallMs)
    {
        for (int i = 0; i < frames; ++i)
        {
            s_nowMs += wallMs;
            golem.Update(dt);
        }
    }
};
} // namespace

TEST_F(GolemTest, ItWakesForANearDwarfOnTheWallClockAndSleepsAgainWhenNoneIsNear)
{
    Golem* golem = MakeGolem(vec2i(5, 6));
    ASSERT_NE(golem, nullptr);
    EXPECT_EQ(golem->GetTypeCode(), Golem::kTypeGolem);
    EXPECT_EQ(golem->GetGolemState(), Golem::GolemState::Dormant);
    EXPECT_EQ(golem->GetTargetClass(), Golem::kTargetClassDormant);
    std::vector<Golem::GolemState> changes;
    golem->GetMachine()->SetCallback(IStateMachine::kChangeCallback, [&changes](int32_t state) {
        changes.push_back(static_cast<Golem::GolemState>(state));
    });
    Worker* dwarf = Dwarf(vec2i(8, 6));

    // The waits run on the wall clock: a paused game (no frame time) wakes it all the same. The
    // first check comes after about 2 s, the waking about 1 s later.
    Run(*golem, 19, 0.0f, 100);
    EXPECT_TRUE(changes.empty()) << "1.9 s: still asleep";
    Run(*golem, 21, 0.0f, 100);
    // Without its animations the golem passes through "activating" at once.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], Golem::GolemState::Activating);
    EXPECT_EQ(changes[1], Golem::GolemState::Active);
    EXPECT_EQ(golem->GetTargetClass(), Golem::kTargetClassActive);

    // Active: every 5 s it looks for a dwarf within radius + 2.
    changes.clear();
    Run(*golem, 60, 0.0f, 100);
    EXPECT_TRUE(changes.empty()) << "the dwarf is 3 cells away";
    dwarf->SetCell(12, 6);
    Run(*golem, 60, 0.0f, 100);
    // 7 cells: beyond radius + 2; it stands at its post, so the way home ends at once.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0], Golem::GolemState::ReturningHome);
    EXPECT_EQ(changes[1], Golem::GolemState::Deactivating);
    EXPECT_EQ(changes[2], Golem::GolemState::Dormant);
}

TEST_F(GolemTest, AGolemAwayFromItsPostWalksThereAndSleepsBeforeItsWalkRunsOut)
{
    Golem* golem = MakeGolem(vec2i(9, 6));
    ASSERT_NE(golem, nullptr);
    golem->SetHomeCell(vec2i(5, 6));
    golem->SetGolemState(Golem::GolemState::ReturningHome);
    // Twenty seconds of frames, well inside the minute the walk may take.
    Run(*golem, 1200, 1.0f / 60.0f, 16);
    EXPECT_EQ(golem->AI::GetCell(), vec2i(5, 6)) << "it walked to its post";
    EXPECT_EQ(golem->GetGolemState(), Golem::GolemState::Dormant) << "and went to sleep there";
}

TEST_F(GolemTest, AGolemOnAnUnexploredCellNeverWakes)
{
    Golem* golem = MakeGolem(vec2i(5, 6));
    ASSERT_NE(golem, nullptr);
    Dwarf(vec2i(5, 6));
    Dwarf(vec2i(6, 6));
    world.GetCell(golem->AI::GetCell().x, golem->AI::GetCell().y)->flags |= CellFlags::kHidden;
    EXPECT_FALSE(golem->IsDwarfNear(10));
    Run(*golem, 50, 0.016f, 100);
    EXPECT_EQ(golem->GetGolemState(), Golem::GolemState::Dormant);
}

TEST_F(GolemTest, DamageCountsOnlyWhileActiveAndResistancesDivideIt)
{
    Golem* golem = MakeGolem(vec2i(5, 6));
    ASSERT_NE(golem, nullptr);
    EXPECT_FLOAT_EQ(golem->GetArrowResistance(), 4.0f);
    EXPECT_FLOAT_EQ(golem->GetMagicResistance(), 3.0f) << "the default";
    const float full = golem->GetHealth();
    for (const Golem::GolemState state : {Golem::GolemState::Dormant, Golem::GolemState::Deactivating,
                                          Golem::GolemState::Activating, Golem::GolemState::ReturningHome})
    {
        golem->SetGolemState(state);
        golem->ApplyDamage(nullptr, 30.0f, 0);
        EXPECT_FLOAT_EQ(golem->GetHealth(), full) << static_cast<int>(state);
    }
    golem->SetGolemState(Golem::GolemState::Active);
    struct Case
    {
        int32_t kind;
        float taken;
    } cases[] = {{Golem::kDamageArrow, 3.0f},
                 {Golem::kDamageFireball, 4.0f},
                 {Golem::kDamageIceArrow, 4.0f},
                 {Golem::kDamageSpark, 4.0f},
                 {0, 12.0f}};
    for (const Case& c : cases)
    {
        const float before = golem->GetHealth();
        golem->ApplyDamage(nullptr, 12.0f, c.kind);
        EXPECT_NEAR(before - golem->GetHealth(), c.taken, 1e-3f) << c.kind;
    }
}

TEST_F(GolemTest, ItTargetsTheNearestDwarfAndRestsAfterEachStrike)
{
    Golem* golem = MakeGolem(vec2i(5, 6));
    ASSERT_NE(golem, nullptr);
    Dwarf(vec2i(12, 6));
    Worker* near = Dwarf(vec2i(8, 6));
    Dwarf(vec2i(3, 6));
    EXPECT_EQ(golem->FindTarget(), static_cast<IEnemyBase*>(dwarves[2].get())) << "2 cells beats 3";
    EXPECT_EQ(golem->GetCandidateCount(), 2) << "the dwarf 7 cells away is beyond the radius";
    golem->SetGolemState(Golem::GolemState::Active);
    golem->SetAttackTarget(near);
    golem->Strike();
    EXPECT_EQ(golem->GetAttackTarget(), nullptr);
    EXPECT_GE(golem->GetTargetCooldown(), 2.0f);
    EXPECT_LE(golem->GetTargetCooldown(), 3.0f);
    EXPECT_EQ(golem->FindTarget(), nullptr) << "no target while the cool-down runs";
}

TEST_F(GolemTest, TheNetworkStateIsTakenOnlyWithinItsFiveStates)
{
    Golem* golem = MakeGolem(vec2i(5, 6));
    ASSERT_NE(golem, nullptr);
    const uint32_t sync = HashNoCaseSdbm("NET_PARAM_SYNC_STATE");
    struct Case
    {
        int32_t value;
        Golem::GolemState state;
    } cases[] = {{0, Golem::GolemState::Active},
                 {4, Golem::GolemState::ReturningHome},
                 {5, Golem::GolemState::ReturningHome},
                 {-1, Golem::GolemState::ReturningHome},
                 {2, Golem::GolemState::Deactivating}};
    for (const Case& c : cases)
    {
        golem->OnNetParamChanged(sync, c.value);
        EXPECT_EQ(golem->GetGolemState(), c.state) << c.value;
    }
    golem->OnNetParamChanged(HashNoCaseSdbm("OTHER"), 1);
    EXPECT_EQ(golem->GetGolemState(), Golem::GolemState::Deactivating);
}

TEST_F(GolemTest, TheRecordKeepsTheHomeCellFromVersion413AndTheBoundPost)
{
    Golem* golem = MakeGolem(vec2i(5, 6));
    ASSERT_NE(golem, nullptr);
    EXPECT_EQ(golem->GetHomeCell(), golem->AI::GetCell()) << "a placement is the post";
    golem->SetHomeCell(vec2i(9, 2));
    golem->OnMessage(String("TempleGuardian"), SimpleVariant());
    EXPECT_EQ(golem->GetHomeCell(), golem->AI::GetCell());
    golem->SetHomeCell(vec2i(9, 2));
    testsupport::MemoryByteStream first;
    golem->SaveState(first);
    // The plain mob's record of the project's own files before the species has the same layout.
    for (const int version : {SaveVersion::kGuardianRecords - 1, SaveVersion::kGuardianRecords, SaveVersion::kCurrent})
    {
        SCOPED_TRACE(version);
        Golem* again = MakeGolem(vec2i(3, 6));
        FileUtils::LoadVersionScope scope(version);
        testsupport::MemoryByteStream in(first.Bytes());
        ASSERT_TRUE(again->LoadState(in));
        EXPECT_EQ(again->GetHomeCell(), vec2i(9, 2));
        EXPECT_EQ(again->GetGolemState(), Golem::GolemState::Dormant);
        testsupport::MemoryByteStream second;
        again->SaveState(second);
        EXPECT_EQ(second.Bytes(), first.Bytes());
    }
    Golem* old = MakeGolem(vec2i(3, 6));
    testsupport::MemoryByteStream cut;
    FileUtils::WriteInt(cut, 1);
    cut.Rewind();
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    EXPECT_FALSE(old->LoadState(cut));
}
