// The creature base's codes and rules that its owners poll: the dead state is final and sounds
// once, the locked activity keeps itself, the centring threshold of ChangeState, the timed idle,
// the death checks and the frame time the movement runs on.
#include "Source/Game/ai/AI.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "core/IArguments.h"
#include "core/IContainer.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The tests draw a small map with Paint, put a creature on it with Make and then drive it by
// setters and Update calls. Paint comes before Make, because At turns table coordinates into cells
// of the painted world.
class AIStateTest : public worldtest::GridTableTest
{
protected:
    // A creature of 30 by 50 pixels on the cell of the table.
    std::unique_ptr<AI> Make(int32_t x, int32_t y)
    {
        auto creature = std::make_unique<AI>(String("probe"), &world);
        creature->SetSize(20, 30);
        const CellPos c = At(x, y);
        creature->SetCell(c.x, c.y);
        return creature;
    }
    float Size() const { return static_cast<float>(world.GetCellSize()); }
    // The half cell leads from the column's left edge to its middle: column 2 has its centre at
    // 2.5 cell sizes.
    float CentreX(int32_t column) const { return (static_cast<float>(column) + 0.5f) * Size(); }
};

TEST_F(AIStateTest, TheDeadStateIsFinalAndSoundsOnce)
{
    Paint({"...", "...", "###"});
    auto creature = Make(1, 1);
    creature->SetState(AI::kStateDead);
    EXPECT_EQ(creature->GetDeathSoundCount(), 1);
    EXPECT_TRUE(creature->IsUnavailable());
    // Neither leaving the dead state nor entering it again is possible through SetState, and the
    // second entry must not raise the sound count above 1.
    for (int32_t code : {AI::kStateStanding, AI::kStateWalking, AI::kStateDead})
    {
        creature->SetState(code);
        EXPECT_EQ(creature->GetState(), AI::kStateDead) << code;
    }
    EXPECT_EQ(creature->GetDeathSoundCount(), 1) << "22 again is ignored too";

    // Coming from state 28 the death is silent.
    auto quiet = Make(1, 1);
    // The raw setter puts the creature into the state directly, so the SetState below is the only
    // change whose sound is counted.
    quiet->SetStateRaw(AI::kStateMoveAnimation);
    quiet->SetState(AI::kStateDead);
    EXPECT_EQ(quiet->GetState(), AI::kStateDead);
    EXPECT_EQ(quiet->GetDeathSoundCount(), 0);

    // Die leads to the same final state as SetState and also marks the creature dead and
    // removable.
    auto dying = Make(1, 1);
    dying->Die();
    EXPECT_TRUE(dying->IsDead());
    EXPECT_TRUE(dying->IsRemovable());
    EXPECT_EQ(dying->GetState(), AI::kStateDead);
}

TEST_F(AIStateTest, TheLockedActivityKeepsItself)
{
    Paint({"..."});
    auto creature = Make(1, 0);
    creature->SetActivity(5);
    EXPECT_TRUE(creature->HasChanged());
    // The flag stays up until it is cleared, so without this call the next check would still see
    // the first change.
    creature->ClearChanged();
    creature->SetActivity(5);
    EXPECT_FALSE(creature->HasChanged()) << "an unchanged code changes nothing";
    creature->SetActivity(AI::kActivityLocked);
    EXPECT_TRUE(creature->IsUnavailable());
    // Once locked, no code of the list gets through, not even 0, and neither does Stop.
    for (int32_t code : {0, 21, 29, 41, 28})
    {
        creature->SetActivity(code);
        EXPECT_EQ(creature->GetActivity(), AI::kActivityLocked) << code;
    }
    creature->Stop();
    EXPECT_EQ(creature->GetActivity(), AI::kActivityLocked);
}

TEST_F(AIStateTest, ChangeStateSnapsWithinTenPixelsAndCentresBeyond)
{
    Paint({".....", ".....", "#####"});
    struct Case
    {
        float offset;
        int32_t state;
        float x;
    };
    const float centre = CentreX(At(2, 1).x);
    // The limit itself belongs to the centring: an offset of 9.9 on either side snaps to the
    // centre, while 10.0 leaves the position alone and starts the walk. The wanted state is kept
    // as pending in both cases.
    for (const Case& c :
         {Case{9.9f, AI::kStateSleeping, centre}, Case{-9.9f, AI::kStateSleeping, centre},
          Case{10.0f, AI::kStateCentring, centre + 10.0f}, Case{-15.0f, AI::kStateCentring, centre - 15.0f}})
    {
        auto creature = Make(2, 1);
        creature->SetExactPosition(vec2f(centre + c.offset, creature->GetExactPosition().y));
        creature->ChangeState(AI::kStateSleeping);
        EXPECT_EQ(creature->GetState(), c.state) << c.offset;
        EXPECT_EQ(creature->GetPendingState(), AI::kStateSleeping);
        EXPECT_FLOAT_EQ(creature->GetExactPosition().x, c.x);
    }
    // The centring walks to the centre, then the pending state follows.
    auto creature = Make(2, 1);
    creature->SetExactPosition(vec2f(centre - 15.0f, creature->GetExactPosition().y));
    creature->ChangeState(AI::kStateSleeping);
    // At most 60 steps of 1/30 s, two seconds in all, so a creature that never arrives fails the
    // check below instead of hanging the test.
    for (int i = 0; i < 60 && creature->GetState() == AI::kStateCentring; ++i)
        creature->Update(1.0f / 30.0f);
    EXPECT_EQ(creature->GetState(), AI::kStateSleeping);
    EXPECT_FLOAT_EQ(creature->GetExactPosition().x, centre);
    // The walking speed has to be gone on arrival, or the creature would drift off the centre
    // again.
    EXPECT_EQ(creature->GetVelocity().x, 0.0f);
}

// Counts into an int of the test through a reference, so the number can still be read once the
// callback object is gone.
struct CountCalls : IContainer
{
    explicit CountCalls(int& count) : calls(count) {}
    void Invoke(const IArguments&) override { ++calls; }
    int& calls;
};

TEST_F(AIStateTest, TheTimedIdleResumesWhatItStored)
{
    Paint({"...", "...", "###"});
    // Both resume values 29: standing and no activity afterwards.
    auto plain = Make(1, 1);
    int calls = 0;
    // The idle's own codes are given as the values to resume. Taking them literally would put the
    // creature back into the idle, so they stand for standing and no activity.
    plain->EnterIdle(AI::kStateTimedIdle, AI::kActivityTimedIdle, 0.5f);
    plain->SetIdleCallback(new CountCalls(calls));
    EXPECT_EQ(plain->GetState(), AI::kStateTimedIdle);
    EXPECT_EQ(plain->GetActivity(), AI::kActivityTimedIdle);
    // Ten steps of 0.1 s go well past the 0.5 s, which leaves frames in which a callback kept by
    // mistake would run a second time.
    for (int i = 0; i < 10; ++i)
        plain->Update(0.1f);
    EXPECT_EQ(plain->GetState(), AI::kStateStanding);
    EXPECT_EQ(plain->GetActivity(), AI::kActivityNone);
    EXPECT_EQ(calls, 1) << "the callback runs once and is gone";

    // Stored values come back in order: activity, then state.
    auto sleeper = Make(1, 1);
    sleeper->ResetToIdle(0.3f, 16, AI::kStateSleeping, false);
    EXPECT_EQ(sleeper->GetResumeState(), AI::kStateSleeping);
    // After 0.1 s of the 0.3 s the idle still holds. The five further steps make 0.6 s and end it.
    sleeper->Update(0.1f);
    EXPECT_EQ(sleeper->GetState(), AI::kStateTimedIdle);
    for (int i = 0; i < 5; ++i)
        sleeper->Update(0.1f);
    EXPECT_EQ(sleeper->GetState(), AI::kStateSleeping);
    EXPECT_EQ(sleeper->GetActivity(), 16);

    // An idle whose time ran out is not entered again through ChangeState.
    auto done = Make(1, 1);
    done->EnterIdle(AI::kStateStanding, 0, -1.0f);
    EXPECT_EQ(done->GetState(), AI::kStateStanding);
}

TEST_F(AIStateTest, DeathChecksKillInsideABlockOffTheGridAndFarAbove)
{
    Paint({".....", "..#..", "#####"});
    struct Case
    {
        const char* what;
        vec2f position;
        bool dies;
        float y;
    };
    const float size = Size();
    const vec2f open(CentreX(At(1, 1).x), (static_cast<float>(At(1, 1).y) + 0.5f) * size);
    const vec2f rock(CentreX(At(2, 1).x), (static_cast<float>(At(2, 1).y) + 0.5f) * size);
    // The last column is the height after the check. Falling out at -1200 kills and puts the
    // creature at -500, while -900 kills too but keeps its height.
    const Case cases[] = {
        {"open cell", open, false, open.y},
        {"inside a block", rock, true, rock.y},
        {"left of the grid", vec2f(-5.0f, open.y), true, open.y},
        {"far above the grid", vec2f(open.x, -1200.0f), true, -500.0f},
        {"above the grid, not far", vec2f(open.x, -900.0f), true, -900.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto creature = Make(1, 1);
        // Without gravity the creature does not fall during the frame, so a changed height can
        // only come from the death check.
        creature->SetGravity(false);
        creature->PlaceAtPoint(c.position);
        if (c.position.y < 0.0f)
            creature->SetCollides(false);
        creature->Update(0.01f);
        EXPECT_EQ(creature->IsDead(), c.dies);
        // Compared in both directions: a survivor must not be in the dead state either.
        EXPECT_EQ(creature->GetState() == AI::kStateDead, c.dies);
        EXPECT_FLOAT_EQ(creature->GetExactPosition().y, c.y);
    }
    // A creature whose health ran out dies in its next check.
    auto weak = Make(1, 1);
    // Setting the health does not have to kill by itself; the Update below is where the zero is
    // acted on.
    weak->SetHealth(0.0f);
    weak->Update(0.01f);
    EXPECT_TRUE(weak->IsDead());
}

// Remembers the last frame time a behaviour was given.
struct FrameProbe : GameBehaviour
{
    void Update(float dt) override { seen = dt; }
    float seen = 0.0f;
};

TEST_F(AIStateTest, MovementRunsOnTheClampedFrameTimeWhileBehavioursSeeTheRealOne)
{
    Paint({"...", "...", "###"});
    auto creature = Make(1, 1);
    auto* probe = new FrameProbe();
    creature->AddComponent(probe);
    creature->SetAwoken(true);
    // A frame of 1 s reaches the probe whole, but the age grows only by kMaxMoveStep. The
    // following 0.05 s is under the limit and is added in full.
    creature->Update(1.0f);
    EXPECT_FLOAT_EQ(probe->seen, 1.0f);
    EXPECT_FLOAT_EQ(creature->GetAge(), AI::kMaxMoveStep);
    creature->Update(0.05f);
    EXPECT_FLOAT_EQ(probe->seen, 0.05f);
    EXPECT_FLOAT_EQ(creature->GetAge(), AI::kMaxMoveStep + 0.05f);
}

TEST_F(AIStateTest, AHeldCreatureStandsWithItsFallAnimation)
{
    Paint({"...", "...", "###"});
    auto creature = Make(1, 1);
    // An activity other than none, so that its reset after the stun can be seen.
    creature->SetActivity(3);
    creature->Stun();
    EXPECT_TRUE(creature->IsHeld());
    EXPECT_EQ(creature->GetState(), AI::kStateStunned);
    EXPECT_EQ(creature->GetAnimationIndex(), AI::kStunAnimation);
    // The stunned state lasts until the next update, which turns it into standing with the fast
    // fall animation and drops the activity.
    creature->Update(0.1f);
    EXPECT_EQ(creature->GetState(), AI::kStateStanding);
    EXPECT_EQ(creature->GetActivity(), AI::kActivityNone);
    EXPECT_EQ(creature->GetAnimationIndex(), AI::kAnimFallFast);
}
} // namespace
