// The toad: made by its kind, its jump heights against walls and ceilings, the impulse of each
// height and the turn without one, the hop cycle on a set wall clock, waits restarted in the air,
// the facing service, death below the horizon or in a block, its end animation and the network
// state.
#include "Source/Game/races/Toad.h"
#include "Source/Game/ai/BehaviourDecorators.h"
#include "core/HashNoCaseSdbm.h"
#include "core/Random.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/Game/races/TempleGuardiansSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
int64_t s_nowMs = 0;
int64_t TestClock() { return s_nowMs; }

class ToadTest : public guardiantest::GuardianWorldTest
{
protected:
    void SetUp() override
    {
        GuardianWorldTest::SetUp();
        s_nowMs = 1000;
        Behaviour::SetWallClock(&TestClock);
        Random::Seed(11);
        Creatures(R"(
            <creature name="toad"><params><ai value="toad"/><healt value="10"/><height value="20"/>
                <width value="24"/></params></creature>)");
        Floor();
    }
    void TearDown() override
    {
        Behaviour::SetWallClock(nullptr);
        GuardianWorldTest::TearDown();
    }
    // An open world of 12 by 8 cells on a floor of row 7, with the extra rows given.
    void Floor(std::vector<std::string> rows = {})
    {
        if (rows.empty())
            rows.assign(7, std::string(12, '.'));
        rows.push_back(std::string(12, '#'));
        Paint(rows);
        world.SetHorizonRow(20);
    }
    Toad* MakeToad(const vec2i& cell, int8_t facing = 1)
    {
        auto* toad = dynamic_cast<Toad*>(Make("toad", cell));
        if (!toad)
            return nullptr;
        toad->SetFacing(facing);
        auto& animations = toad->GetAnimations();
        if (animations.size() <= static_cast<size_t>(Toad::kAnimIdle))
            animations.resize(static_cast<size_t>(Toad::kAnimIdle) + 1);
        for (int32_t index : {Toad::kAnimJump, Toad::kAnimIdle, Toad::kAnimDiesEnd})
        {
            anims[index] = new FakeAnimation();
            animations[static_cast<size_t>(index)] = Ref<IAnimation>(anims[index]);
        }
        return toad;
    }
    void Run(Toad& toad, int frames, float dt = 0.02f, int64_t wallMs = 20)
    {
        for (int i = 0; i < frames && toad.GetState() != AI::kStateDead; ++i)
        {
            s_nowMs += wallMs;
            toad.Update(dt);
        }
    }
    int32_t Phase(Toad& toad) { return toad.GetTree()->Variable(Toad::kJumpPhase).AsInt(-1); }

    FakeAnimation* anims[Toad::kAnimIdle + 1] = {};
};
} // namespace

TEST_F(ToadTest, TheKindMakesAToadWithItsMachineAndHarmlessIdentity)
{
    Toad* toad = MakeToad(vec2i(5, 6));
    ASSERT_NE(toad, nullptr);
    EXPECT_EQ(toad->GetTypeCode(), Toad::kTypeToad);
    EXPECT_TRUE(toad->IsType(Worker::kTypeSlugOrToad)) << "the dwarves' pests rules know it";
    EXPECT_EQ(toad->GetHostility(), Toad::kHarmless);
    ASSERT_NE(toad->GetMachine(), nullptr);
    EXPECT_EQ(toad->GetToadState(), Toad::ToadState::Idle);
    EXPECT_EQ(toad->GetMachine()->GetStateName(0), "Idle");
    EXPECT_EQ(toad->GetMachine()->GetStateName(1), "Jumping");
    EXPECT_TRUE(toad->IsWaterImmune());
    EXPECT_FALSE(toad->CanSwim());
}

TEST_F(ToadTest, JumpHeightsFollowTheWallAheadAndTheCeilingAbove)
{
    // The toad stands at (5, 6) facing right. It looks 60 units ahead: in this world of 40-unit
    // cells that is column 7. A height counts when the cell there is open and, above the toad's
    // own row, has footing; a block over the toad's head ends the search.
    struct Case
    {
        const char* what;
        int32_t wall;    // blocks in column 7 from row 6 up
        int32_t ceiling; // rows above the toad of the block over its column (0: none)
        std::vector<int32_t> heights;
    } cases[] = {
        {"open ground: the flat hop", 0, 0, {0}},
        {"a step of one", 1, 0, {1}},
        {"a wall of three", 3, 0, {3}},
        {"a wall of four: none", 4, 0, {}},
        {"head blocked: the flat hop only", 1, 1, {}},
        {"head blocked on open ground", 0, 1, {0}},
        {"a ceiling two rows up stops the search above the step", 2, 2, {}},
        {"a ceiling three rows up", 2, 3, {2}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> rows(7, std::string(12, '.'));
        for (int32_t i = 0; i < c.wall; ++i)
            rows[static_cast<size_t>(6 - i)][7] = '#';
        if (c.ceiling > 0)
            rows[static_cast<size_t>(6 - c.ceiling)][5] = '#';
        Floor(rows);
        Toad* toad = MakeToad(vec2i(5, 6));
        ASSERT_NE(toad, nullptr) << c.what;
        EXPECT_EQ(toad->FindJumpHeights(), c.heights) << c.what;
    }
}

TEST_F(ToadTest, TheImpulseIsTheHeightsRowScaledAndWithoutAHeightTheToadTurns)
{
    // Facing left, the head blocked: the flat hop.
    Floor({"............", "............", "............", "............", "............", ".....#......",
           "............"});
    Toad* toad = MakeToad(vec2i(5, 6), -1);
    ASSERT_NE(toad, nullptr);
    toad->SetPhysicsVelocity(vec2f(0.0f, 0.0f));
    toad->ApplyJumpForce();
    EXPECT_FLOAT_EQ(toad->GetPhysicsVelocity().x, -180.0f * 1.6f * 0.82f);
    EXPECT_FLOAT_EQ(toad->GetPhysicsVelocity().y, -100.0f * 1.6f * 0.82f);
    EXPECT_FALSE(toad->IsOnGround());

    struct Row
    {
        int32_t height;
        float h, v;
    } rows[] = {{0, 180.0f, -100.0f}, {1, 50.0f, -210.0f}, {2, 40.0f, -300.0f}, {3, 40.0f, -390.0f}};
    for (const Row& row : rows)
    {
        EXPECT_FLOAT_EQ(Toad::JumpSpeedOf(row.height).x, row.h) << row.height;
        EXPECT_FLOAT_EQ(Toad::JumpSpeedOf(row.height).y, row.v) << row.height;
    }

    // Boxed in by a wall of four on the right: it only turns round.
    Floor({"............", "............", "............", ".......#....", ".......#....", ".......#....",
           ".......#...."});
    Toad* boxed = MakeToad(vec2i(5, 6), 1);
    ASSERT_NE(boxed, nullptr);
    boxed->SetPhysicsVelocity(vec2f(0.0f, 0.0f));
    boxed->ApplyJumpForce();
    EXPECT_EQ(boxed->GetFacing(), -1);
    EXPECT_FLOAT_EQ(boxed->GetPhysicsVelocity().x, 0.0f);
    EXPECT_FLOAT_EQ(boxed->GetPhysicsVelocity().y, 0.0f);
}

TEST_F(ToadTest, AHopRunsFromTheIdleWaitThroughTheHeldAnimationToTheLanding)
{
    Toad* toad = MakeToad(vec2i(5, 6));
    ASSERT_NE(toad, nullptr);
    Run(*toad, 5);
    ASSERT_TRUE(toad->IsOnGround());
    EXPECT_EQ(toad->GetAnimationIndex(), Toad::kAnimIdle);
    // The idle wait lasts 1.65 s to 4.35 s of wall clock.
    Run(*toad, 75);
    EXPECT_EQ(toad->GetToadState(), Toad::ToadState::Idle) << "1.6 s";
    Run(*toad, 140);
    ASSERT_EQ(toad->GetToadState(), Toad::ToadState::Jumping) << "4.4 s";
    EXPECT_EQ(Phase(*toad), 1);
    Run(*toad, 1);
    EXPECT_EQ(toad->GetAnimationIndex(), Toad::kAnimJump);

    anims[Toad::kAnimJump]->SetEvent(String("jump_begin"));
    Run(*toad, 1);
    EXPECT_EQ(Phase(*toad), 2);
    EXPECT_LT(toad->GetPhysicsVelocity().y, 0.0f) << "the take-off";

    anims[Toad::kAnimJump]->SetEvent(String("jump_end"));
    Run(*toad, 1);
    EXPECT_EQ(Phase(*toad), 3);
    EXPECT_TRUE(anims[Toad::kAnimJump]->IsPaused()) << "held in the air";

    // Down again: the animation goes on and, once it ends, the toad idles.
    for (int i = 0; i < 200 && !toad->IsOnGround(); ++i)
        Run(*toad, 1);
    ASSERT_TRUE(toad->IsOnGround());
    Run(*toad, 2);
    EXPECT_FALSE(anims[Toad::kAnimJump]->IsPaused());
    EXPECT_EQ(toad->GetToadState(), Toad::ToadState::Jumping) << "until the animation ends";
    anims[Toad::kAnimJump]->finished = true;
    Run(*toad, 1);
    EXPECT_EQ(toad->GetToadState(), Toad::ToadState::Idle);
    EXPECT_EQ(toad->GetPhysicsVelocity().x, 0.0f) << "no sliding on the ground";
}

TEST_F(ToadTest, AToadInTheAirWhenItsWaitEndsWaitsAgain)
{
    Toad* toad = MakeToad(vec2i(5, 2));
    ASSERT_NE(toad, nullptr);
    toad->SetGravity(false);
    toad->SetOnGround(false);
    Run(*toad, 300);
    EXPECT_EQ(toad->GetToadState(), Toad::ToadState::Idle) << "6 s in the air";
    // Put on the ground, it still waits a fresh wait of at least 1.65 s first.
    toad->SetGravity(true);
    for (int i = 0; i < 200 && !toad->IsOnGround(); ++i)
        Run(*toad, 1, 0.02f, 0);
    ASSERT_TRUE(toad->IsOnGround());
    int frames = 0;
    while (toad->GetToadState() == Toad::ToadState::Idle && frames < 400)
    {
        Run(*toad, 1);
        ++frames;
    }
    EXPECT_EQ(toad->GetToadState(), Toad::ToadState::Jumping);
    EXPECT_LE(frames * 20, 4350 + 20);
}

TEST_F(ToadTest, TheFacingServiceComesEveryFifteenToTwentyFiveSeconds)
{
    Toad* toad = MakeToad(vec2i(5, 6));
    ASSERT_NE(toad, nullptr);
    toad->SetFacing(0);
    Run(*toad, 1);
    auto* service = dynamic_cast<Behaviour::Service*>(toad->GetTree()->GetChild());
    ASSERT_NE(service, nullptr);
    std::set<int64_t> gaps;
    for (int i = 0; i < 5; ++i)
    {
        const int64_t gap = service->GetNextTime() - s_nowMs;
        EXPECT_GE(gap, 15000 - 20);
        EXPECT_LE(gap, 25000);
        gaps.insert(gap / 100);
        s_nowMs = service->GetNextTime();
        toad->SetFacing(0);
        toad->Update(0.0f);
        EXPECT_TRUE(toad->GetFacing() == 1 || toad->GetFacing() == -1) << "a way drawn at the service time";
    }
    EXPECT_GT(gaps.size(), 1u) << "drawn anew each time";
}

TEST_F(ToadTest, ItDiesBelowTheHorizonOrInsideABlockAndThenShowsItsEndAnimationOnce)
{
    Toad* deep = MakeToad(vec2i(5, 6));
    ASSERT_NE(deep, nullptr);
    world.SetHorizonRow(5);
    Run(*deep, 1);
    EXPECT_EQ(deep->GetState(), AI::kStateDead) << "row 6 lies below the horizon row 5";

    world.SetHorizonRow(6);
    Toad* level = MakeToad(vec2i(3, 6));
    ASSERT_NE(level, nullptr);
    Run(*level, 3);
    EXPECT_NE(level->GetState(), AI::kStateDead) << "on the horizon row itself";

    Toad* stuck = MakeToad(vec2i(8, 6));
    ASSERT_NE(stuck, nullptr);
    world.GetCell(8, 6)->front = static_cast<int16_t>(Index("rock"));
    Run(*stuck, 1);
    EXPECT_EQ(stuck->GetState(), AI::kStateDead) << "stuck in a block";
    stuck->Update(0.02f);
    EXPECT_EQ(stuck->GetAnimationIndex(), Toad::kAnimDiesEnd);
    const int plays = anims[Toad::kAnimDiesEnd]->plays;
    stuck->Update(0.02f);
    EXPECT_EQ(anims[Toad::kAnimDiesEnd]->plays, plays) << "once";
    EXPECT_FALSE(anims[Toad::kAnimDiesEnd]->looping);
}

TEST_F(ToadTest, APeerStateIsTakenOverAndAValueOutsideTheStatesIsIgnored)
{
    Toad* toad = MakeToad(vec2i(5, 6));
    ASSERT_NE(toad, nullptr);
    const uint32_t sync = HashNoCaseSdbm("NET_PARAM_SYNC_STATE");
    toad->OnNetParamChanged(sync, 1);
    EXPECT_EQ(toad->GetToadState(), Toad::ToadState::Jumping);
    toad->OnNetParamChanged(sync, 2);
    EXPECT_EQ(toad->GetToadState(), Toad::ToadState::Jumping);
    toad->OnNetParamChanged(sync, 0);
    EXPECT_EQ(toad->GetToadState(), Toad::ToadState::Idle);
}

TEST_F(ToadTest, LongFramesNeverCarryAJumpingToadThroughTheFloor)
{
    // The registry updates far creatures with long frames; the body still moves in short steps.
    Toad* toad = MakeToad(vec2i(5, 6));
    ASSERT_NE(toad, nullptr);
    toad->ApplyJumpForce();
    for (int i = 0; i < 20; ++i)
    {
        s_nowMs += 1000;
        toad->Update(1.0f);
        ASSERT_LE(toad->AI::GetCell().y, 6) << "frame " << i;
    }
    EXPECT_NE(toad->GetState(), AI::kStateDead);
}

TEST_F(ToadTest, TheToadTheTreeDebuggerShowsHasItsBodyBoxOutlinedInBlue)
{
    Toad* toad = MakeToad(vec2i(4, 6));
    const auto outline = [&] {
        engine.calls.clear();
        toad->Draw(vec2f(0.0f, 0.0f));
        return engine.Calls("DrawLine").size();
    };
    engine.SetColor(10, 20, 30, 40);
    EXPECT_EQ(outline(), 0u) << "not selected: no box";
    toad->Select();
    ASSERT_EQ(outline(), 4u);
    // The four lines go out in blue, and the colour of before is put back.
    std::string colour;
    for (const std::string& call : engine.calls)
    {
        if (call.rfind("SetColor", 0) == 0)
            colour = call;
        else if (call.rfind("DrawLine", 0) == 0)
        {
            EXPECT_EQ(colour, "SetColor 0 0 255 255");
        }
    }
    EXPECT_EQ(colour, "SetColor 10 20 30 40");
}
