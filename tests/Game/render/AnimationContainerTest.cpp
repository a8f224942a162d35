// The tween list of animated objects: delays, held tweens, starts, removal and the value step
// shared by the tweens.
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/AnimationInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A tween over the target's scale that writes what happens to it into a shared journal.
class ScaleTween : public AnimationInterface<float>
{
public:
    // The journal is held by reference and is written to even in the destructor, so it has to
    // outlive the tween.
    ScaleTween(std::string name, std::vector<std::string>& journal, float from, float to, float duration)
        : AnimationInterface<float>(from, to, duration), m_name(std::move(name)), m_journal(journal)
    {
    }
    ~ScaleTween() override { m_journal.push_back(m_name + " gone"); }
    void Start() override { m_journal.push_back(m_name + " start"); }
    void Update(float dt) override
    {
        // Adding 0.5 before the cut to int rounds to whole milliseconds, so 0.1f is written as
        // "100" whichever side of 0.1 the float lies.
        m_journal.push_back(m_name + " update " + std::to_string(static_cast<int>(dt * 1000.0f + 0.5f)));
        // Advance steps m_current, so it has to run before the value is handed to the target,
        // which would otherwise lag one pass behind.
        Advance(dt);
        GetTarget()->SetScale(m_current);
    }

private:
    std::string m_name;
    std::vector<std::string>& m_journal;
};

class AnimationContainerTest : public ::testing::Test
{
protected:
    // Returns a bare pointer whose ownership passes to the container it is added to. The value
    // runs from 0 to 10, so the target's scale reads as ten times the progress.
    ScaleTween* Tween(const std::string& name, float duration)
    {
        return new ScaleTween(name, journal, 0, 10, duration);
    }

    // Declared before the container and so destroyed after it: tweens still held at the end of a
    // test write their "gone" line while the container is being destroyed.
    std::vector<std::string> journal;
    AnimationContainer container;
};

TEST_F(AnimationContainerTest, ADelayedTweenStartsInThePassThatUsesUpItsDelay)
{
    container.AddAnimation(Tween("a", 1.0f), 0.5f, false);
    EXPECT_TRUE(journal.empty()) << "not started when added with a delay";
    container.UpdateAnimations(0.2f);
    container.UpdateAnimations(0.2f);
    EXPECT_TRUE(journal.empty());
    // The passes add up to 0.6 against a delay of 0.5. The tween gets the whole 200 ms of this
    // pass, not just the 100 ms left over.
    container.UpdateAnimations(0.2f);
    EXPECT_EQ(journal, (std::vector<std::string>{"a start", "a update 200"})) << "updated with that pass's dt";
    EXPECT_EQ(container.GetAnimations()[0]->GetDelay(), AnimationBase::kStarted);

    // A delay used up exactly counts as run out.
    journal.clear();
    container.AddAnimation(Tween("b", 1.0f), 0.5f, false);
    // 0.25 and 0.5 are exact in binary, so two passes meet the delay with no rounding. Tween "a"
    // is still running and writes its updates too, hence the count of one line instead of a
    // comparison of the whole journal.
    container.UpdateAnimations(0.25f);
    container.UpdateAnimations(0.25f);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "b start"), 1);
}

TEST_F(AnimationContainerTest, ATweenWithoutDelayStartsWhenAddedAndAgainInItsFirstPass)
{
    container.AddAnimation(Tween("a", 1.0f), 0.0f, false);
    EXPECT_EQ(journal, (std::vector<std::string>{"a start"}));
    container.UpdateAnimations(0.1f);
    container.UpdateAnimations(0.1f);
    // One start comes from AddAnimation and the second from the first pass, so a Start override
    // has to bear being called twice.
    EXPECT_EQ(journal, (std::vector<std::string>{"a start", "a start", "a update 100", "a update 100"}));
}

TEST_F(AnimationContainerTest, HeldTweensAreNeitherStartedNorUpdated)
{
    container.AddAnimation(Tween("a", 1.0f), 0.0f, true);
    container.AddAnimation(Tween("b", 1.0f), 0.3f, true);
    // Cleared after both adds, so the check below covers the passes alone. They last 2.5 s, well
    // past b's delay and both durations.
    journal.clear();
    for (int i = 0; i < 5; ++i)
        container.UpdateAnimations(0.5f);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(container.Count(), 2u);
    EXPECT_FALSE(container.IsAnyPlaying());
    container.AddAnimation(Tween("c", 1.0f), 0.3f, false);
    EXPECT_TRUE(container.IsAnyPlaying()) << "a waiting tween that is not held counts as playing";
}

TEST_F(AnimationContainerTest, TheValueStepIsClampedAtTheDurationAndAppliedToTheTarget)
{
    ScaleTween* tween = Tween("a", 1.0f);
    container.AddAnimation(tween, 0.0f, false);
    // The third step finishes the tween and the container lets go of it; this extra reference
    // keeps it readable for the checks until the Release at the end.
    tween->AddRef();
    const struct
    {
        float dt, elapsed, progress, scale;
        size_t count;
    } steps[] = {
        {0.25f, 0.25f, 0.25f, 2.5f, 1},
        {0.5f, 0.75f, 0.75f, 7.5f, 1},
        {0.5f, 1.0f, 1.0f, 10.0f, 0},
    };
    for (const auto& step : steps)
    {
        container.UpdateAnimations(step.dt);
        EXPECT_FLOAT_EQ(tween->GetElapsed(), step.elapsed);
        EXPECT_FLOAT_EQ(tween->GetProgress(), step.progress);
        EXPECT_FLOAT_EQ(container.GetScale(), step.scale);
        EXPECT_EQ(container.Count(), step.count);
    }
    tween->Release();
}

TEST_F(AnimationContainerTest, ATweenWithoutDurationEndsInItsFirstPass)
{
    container.AddAnimation(Tween("a", 0.0f), 0.0f, false);
    container.UpdateAnimations(0.016f);
    // With a duration of 0 there is no fraction to work out: the value goes straight to its end.
    EXPECT_FLOAT_EQ(container.GetScale(), 10.0f);
    EXPECT_EQ(container.Count(), 0u);
}

TEST_F(AnimationContainerTest, AFinishedTweenIsReplacedByTheLastWhichStillGetsItsUpdate)
{
    container.AddAnimation(Tween("1", 5.0f));
    container.AddAnimation(Tween("2", 0.1f));
    container.AddAnimation(Tween("3", 5.0f));
    container.AddAnimation(Tween("4", 5.0f));
    container.AddAnimation(Tween("5", 5.0f));
    journal.clear();
    container.UpdateAnimations(0.1f);
    // When "2" ends, the last tween "5" takes its slot and that same slot is visited again, so "5"
    // is updated before "3" and nobody misses the pass or gets it twice.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"1 start", "1 update 100", "2 start", "2 update 100", "2 gone", "5 start",
                                        "5 update 100", "3 start", "3 update 100", "4 start", "4 update 100"}));
    std::vector<const AnimationBase*> order;
    for (const Ref<AnimationBase>& tween : container.GetAnimations())
        order.push_back(tween.Get());
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(static_cast<const ScaleTween*>(order[1])->GetDuration(), 5.0f);
    journal.clear();
    container.UpdateAnimations(0.1f);
    EXPECT_EQ(journal, (std::vector<std::string>{"1 update 100", "5 update 100", "3 update 100", "4 update 100"}));
}

TEST_F(AnimationContainerTest, TheEmptiedFlag)
{
    container.AddAnimation(nullptr, 0.0f, false);
    EXPECT_EQ(container.Count(), 0u);
    container.UpdateAnimations(0.1f);
    EXPECT_FALSE(container.IsEmptied()) << "an empty pass leaves the flag as it was";

    container.AddAnimation(Tween("a", 0.1f));
    container.UpdateAnimations(0.1f);
    EXPECT_TRUE(container.IsEmptied());
    container.UpdateAnimations(0.1f);
    EXPECT_TRUE(container.IsEmptied());
    container.AddAnimation(Tween("b", 1.0f));
    EXPECT_FALSE(container.IsEmptied());
    container.AddAnimation(Tween("c", 0.1f));
    container.UpdateAnimations(0.1f);
    EXPECT_FALSE(container.IsEmptied()) << "one tween is left";
    journal.clear();
    // StopAll drops the tweens without raising the flag, which a pass sets when its last tween
    // finishes.
    container.StopAll();
    EXPECT_EQ(journal, (std::vector<std::string>{"b gone"}));
    EXPECT_FALSE(container.IsEmptied());
    EXPECT_EQ(container.Count(), 0u);
}

TEST_F(AnimationContainerTest, TheContainerReleasesItsTweens)
{
    {
        // The inner scope destroys this container before the counts are taken, with one tween held
        // and the other still waiting out its delay.
        AnimationContainer owner;
        owner.AddAnimation(Tween("a", 1.0f), 0.0f, true);
        owner.AddAnimation(Tween("b", 1.0f), 2.0f, false);
    }
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a gone"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "b gone"), 1);
}
} // namespace
