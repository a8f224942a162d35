// The creature's animation choice of the frame: the animation each movement state shows, the idle
// variants after standing, death's two animations, a kind's own animations left alone, and only
// the current animation playing.
#include "Source/Game/ai/AI.h"
#include "Source/Game/render/IAnimation.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace
{
// An animation that has never run until it is played, and finishes when told.
class ProbeAnimation : public IAnimation
{
public:
    void Draw(const vec2f&, float, bool, int32_t) override {}
    // Time passed to the probe does nothing, so an animation ends only when a test calls Finish.
    void Update(float) override {}
    int32_t GetKind() const override { return kSkeletalAnimation; }
    const String& GetEvent() const override { return event; }
    void SetEvent(const String& name) override { event = name; }
    void ClearEvent() override { event.clear(); }
    // Starting again clears the finished mark but leaves the pause as it is; only SetPaused
    // changes that.
    void Play(bool loop) override
    {
        ++plays;
        looping = loop;
        playing = true;
        finished = false;
    }
    // Stopping is not finishing: the finished mark stays as it was, so a creature that waits for
    // an end does not take a stop for one.
    void Stop() override { playing = false; }
    bool IsFinished() const override { return finished; }
    bool IsPlaying() const override { return playing; }
    bool IsPaused() const override { return paused; }
    bool IsLooping() const override { return looping; }
    void SetPaused(bool on) override { paused = on; }
    void SetManual(bool) override {}
    bool IsManual() const override { return false; }
    void SetFrozen(bool) override {}
    // Puts the probe in the state of an animation that ran to its end: finished and no longer
    // playing.
    void Finish()
    {
        finished = true;
        playing = false;
    }

    String event;
    int plays = 0;
    bool looping = false;
    bool playing = false;
    bool finished = false;
    bool paused = false;
};

class AIAnimationTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        // Two rows of air over a floor. Cell (1, 1), where Make puts the creature, is the middle
        // of the lower air row, right above the floor.
        Paint({"...", "...", "###"});
    }
    // A creature standing on the floor with the listed animations.
    std::unique_ptr<AI> Make(std::initializer_list<int32_t> animations)
    {
        auto creature = std::make_unique<AI>(String("probe"), &world);
        creature->SetSize(20, 30);
        const CellPos c = At(1, 1);
        creature->SetCell(c.x, c.y);
        auto& list = creature->GetAnimations();
        for (int32_t index : animations)
        {
            // The list grows just far enough for the index, and numbers not asked for stay empty.
            // From an empty list, {2, 16} gives 17 slots, 15 of them null, which is how a test
            // says that a creature lacks an animation.
            if (list.size() <= static_cast<size_t>(index))
                list.resize(static_cast<size_t>(index) + 1);
            list[static_cast<size_t>(index)] = Ref<IAnimation>(new ProbeAnimation);
        }
        return creature;
    }
    static ProbeAnimation* Probe(AI& creature, int32_t index)
    {
        // The cast holds because Make puts nothing but probes in the list. An empty slot gives
        // null, so check the result where the slot may be empty.
        return static_cast<ProbeAnimation*>(creature.GetAnimation(index));
    }
};

TEST_F(AIAnimationTest, EachStateShowsItsAnimation)
{
    struct Case
    {
        const char* what;
        int32_t state;
        float velocityX;
        float speedFactor;
        int32_t activity;
        float standing;
        std::initializer_list<int32_t> animations;
        int32_t expected;
    };
    // Several rows differ only in the animations present, to show the fallbacks: at speed factor
    // 1.5 a walker shows 25, but 1 when it has no 25; crafting shows 28, or else 8; after 14.2 s
    // of standing 18 is shown, or else 16. Fleeing puts 24 before 25 at the same speed, and a
    // walking state with no velocity shows 2.
    const Case cases[] = {
        {"standing a moment", AI::kStateStanding, 0, 1, 0, 2.0f, {2, 16}, 2},
        {"standing a while", AI::kStateStanding, 0, 1, 0, 8.0f, {2, 16}, 16},
        {"standing 14 s: an idle variant", AI::kStateStanding, 0, 1, 0, 14.2f, {2, 16, 18}, 18},
        {"standing 14 s without variants", AI::kStateStanding, 0, 1, 0, 14.2f, {2, 16}, 16},
        {"walking", AI::kStateWalking, 30, 1, 0, 0, {1, 2, 25}, 1},
        {"walking fast", AI::kStateWalking, 30, 1.5f, 0, 0, {1, 2, 25}, 25},
        {"fast without a run", AI::kStateWalking, 30, 1.5f, 0, 0, {1, 2}, 1},
        {"fleeing", AI::kStateWalking, 30, 1.5f, AI::kActivityFleeing, 0, {1, 2, 24, 25}, 24},
        {"walking on the spot", AI::kStateWalking, 0, 1, 0, 0, {1, 2}, 2},
        {"sleeping", AI::kStateSleeping, 0, 1, 0, 0, {2, 19}, 19},
        {"jumping", AI::kStateJumpUp, 0, 1, 0, 0, {2, 11}, 11},
        {"crafting without its own", AI::kStateCrafting, 0, 1, 0, 0, {2, 8}, 8},
        {"crafting", AI::kStateCrafting, 0, 1, 0, 0, {2, 8, 28}, 28},
        {"working", AI::kStateWorking, 0, 1, 0, 0, {2, 8}, 8},
        {"eating", AI::kStateEating, 0, 1, 0, 0, {2, 15}, 15},
        {"a state of no animation", AI::kStateArrived, 0, 1, 0, 0, {1, 2}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new creature for each row, so that no animation or standing time carries over from the
        // row before.
        auto creature = Make(c.animations);
        creature->SetStateRaw(c.state);
        creature->SetVelocity(vec2f(c.velocityX, 0.0f));
        creature->SetSpeedFactor(c.speedFactor);
        creature->SetActivity(c.activity);
        creature->SetStandingTime(c.standing);
        // No row expects 0, so a matching index afterwards shows that the creature chose it in
        // this call.
        creature->SetAnimationIndex(0);
        creature->OnAnimationEvent(0.05f);
        EXPECT_EQ(creature->GetAnimationIndex(), c.expected);
        ASSERT_NE(Probe(*creature, c.expected), nullptr);
        // A probe starts out not playing, so this also shows that the creature started its choice.
        EXPECT_TRUE(Probe(*creature, c.expected)->IsPlaying());
    }
}

TEST_F(AIAnimationTest, IdleVariantsReturnToIdleAndOwnAnimationsStay)
{
    // With 17 as the only variant present, the pick after 14.5 s of standing is certain.
    auto creature = Make({2, 16, 17});
    creature->SetStateRaw(AI::kStateStanding);
    creature->SetStandingTime(14.5f);
    creature->OnAnimationEvent(0.05f);
    ASSERT_EQ(creature->GetAnimationIndex(), 17);
    creature->SetStandingTime(15.5f);
    creature->OnAnimationEvent(0.05f);
    EXPECT_EQ(creature->GetAnimationIndex(), 17) << "the variant plays to its end";
    Probe(*creature, 17)->Finish();
    creature->OnAnimationEvent(0.05f);
    EXPECT_EQ(creature->GetAnimationIndex(), 16);
    // Finish has already cleared the playing mark, so this checks that the creature did not start
    // the variant again.
    EXPECT_FALSE(Probe(*creature, 17)->IsPlaying());

    // A kind's own animation (numbered 40 and up) is left to the kind.
    auto own = Make({2, 16, 41});
    own->SetStateRaw(AI::kStateStanding);
    // The index is set by hand, since the choice for a standing creature would be 2 or 16; the
    // call must leave 41 in place.
    own->SetAnimationIndex(41);
    own->OnAnimationEvent(0.05f);
    EXPECT_EQ(own->GetAnimationIndex(), 41);
    EXPECT_TRUE(Probe(*own, 41)->IsPlaying()) << "it starts, having never run";
}

TEST_F(AIAnimationTest, DeathPlaysDiesThenItsEndAndThenTheBodyMayGo)
{
    auto creature = Make({2, 13, 14});
    creature->SetStateRaw(AI::kStateDead);
    creature->OnAnimationEvent(0.05f);
    ASSERT_EQ(creature->GetAnimationIndex(), 13);
    // A looping death would not come to an end, and both the step to 14 and the removal wait for
    // an end.
    EXPECT_FALSE(Probe(*creature, 13)->looping);
    Probe(*creature, 13)->Finish();
    creature->OnAnimationEvent(0.05f);
    ASSERT_EQ(creature->GetAnimationIndex(), 14);
    EXPECT_FALSE(creature->IsRemovable());
    Probe(*creature, 14)->Finish();
    creature->OnAnimationEvent(0.05f);
    EXPECT_TRUE(creature->IsRemovable());

    // Without either animation the body may go at once.
    auto bare = Make({2});
    bare->SetStateRaw(AI::kStateDead);
    // The check comes after two frames, so it does not tell whether the first alone is enough.
    bare->OnAnimationEvent(0.05f);
    bare->OnAnimationEvent(0.05f);
    EXPECT_TRUE(bare->IsRemovable());
}

TEST_F(AIAnimationTest, AJumpHeldAtItsEndLandsOnTheGround)
{
    auto creature = Make({2, 11});
    creature->SetStateRaw(AI::kStateJumpUp);
    creature->OnAnimationEvent(0.05f);
    ASSERT_EQ(creature->GetAnimationIndex(), 11);
    // The test sets the event by hand, as the probe raises none. The creature answers it by
    // pausing the jump, so the animation stays unfinished until the ground is reached.
    Probe(*creature, 11)->event = String("jump_end");
    creature->OnAnimationEvent(0.05f);
    EXPECT_TRUE(Probe(*creature, 11)->paused) << "held at its end";
    creature->SetOnGround(true);
    creature->OnAnimationEvent(0.05f);
    EXPECT_TRUE(creature->IsLanding());
    EXPECT_FALSE(Probe(*creature, 11)->paused) << "without a landing animation the jump plays out";
    Probe(*creature, 11)->Finish();
    // With no landing animation in the list, the landing lasts as long as the jump animation and
    // ends once that one is finished.
    creature->OnAnimationEvent(0.05f);
    EXPECT_FALSE(creature->IsLanding());
}

TEST_F(AIAnimationTest, AJumpUnderWayEndsOnTheGroundWhenTheCreatureHasNoJumpAnimation)
{
    // The creature shows its stop animation in the jump's place, started again and again, so that
    // animation never finishes; with a jump animation the landing waits for that one to finish.
    for (const bool hasJump : {false, true})
    {
        SCOPED_TRACE(hasJump ? "with a jump animation" : "without one");
        auto creature = hasJump ? Make({2, 11}) : Make({2});
        creature->SetStateRaw(AI::kStateJumpAcross);
        // The index and the start are set directly, so that the creature is in mid-jump with an
        // animation that is playing and not finished.
        creature->SetAnimationIndex(hasJump ? 11 : 2);
        creature->PlayCurrentAnimation(false);
        creature->SetOnGround(true);
        // Called directly instead of through OnAnimationEvent, so the result comes from the jump's
        // own step. Without 11 the creature walks at once although 2 is still playing; with 11 it
        // stays in the jump until Finish.
        creature->UpdateJumpStart();
        EXPECT_EQ(creature->GetState(), hasJump ? AI::kStateJumpAcross : AI::kStateWalking);
        if (hasJump)
        {
            Probe(*creature, 11)->Finish();
            creature->UpdateJumpStart();
            EXPECT_EQ(creature->GetState(), AI::kStateWalking);
        }
    }
}
} // namespace
