// Tracks of the animation state: setting, queueing, current entries, clearing and the end of
// non-looping entries.
#include "tests/Tarnex/skeleton/SkeletonTestSupport.h"

#include "Tarnex/libs/skeleton/Animation.h"
#include "Tarnex/libs/skeleton/AnimationState.h"
#include "Tarnex/libs/skeleton/AnimationStateData.h"
#include "Tarnex/libs/skeleton/Skeleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <pthread.h>

using namespace Skel;
using SkelTest::ReadValid;

namespace
{
// Counts the allocations of the counting thread while counting is on.
std::atomic<bool> g_countAllocations{false};
std::atomic<int> g_allocations{0};
pthread_t g_countingThread{};
} // namespace

void* operator new(std::size_t size)
{
    if (g_countAllocations.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), g_countingThread))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The library's temporary buffers take the no-throw form: it must come from the same heap.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (g_countAllocations.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), g_countingThread))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace
{
// Three animations of the root's x: "one" lasts 1 s, "two" 2 s, "three" 0.5 s.
const char* const kThree = R"({"bones": [{"name": "root"}], "animations": [
    {"name": "one", "bones": [{"bone": "root", "translate": [{"time": 0, "x": 1}, {"time": 1, "x": 1}]}]},
    {"name": "two", "bones": [{"bone": "root", "translate": [{"time": 0, "x": 2}, {"time": 2, "x": 2}]}]},
    {"name": "three", "bones": [{"bone": "root", "translate": [{"time": 0, "x": 3}, {"time": 0.5, "x": 3}]}]}]})";

class AnimationStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data = ReadValid(kThree);
        ASSERT_TRUE(data);
        skeleton = std::make_unique<Skeleton>(data);
        stateData = std::make_shared<AnimationStateData>(data);
        state = std::make_unique<AnimationState>(stateData);
    }

    void Step(float seconds)
    {
        state->Update(seconds);
        state->Apply(*skeleton);
    }

    float RootX() { return skeleton->FindBone("root")->x; }

    std::shared_ptr<SkeletonData> data;
    std::unique_ptr<Skeleton> skeleton;
    std::shared_ptr<AnimationStateData> stateData;
    std::unique_ptr<AnimationState> state;
};
} // namespace

TEST_F(AnimationStateTest, EntryCarriesItsTimes)
{
    TrackEntry* entry = state->SetAnimation(0, "two", true);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->animation, data->FindAnimation("two"));
    EXPECT_TRUE(entry->loop);
    EXPECT_FLOAT_EQ(entry->endTime, 2);
    EXPECT_FLOAT_EQ(entry->time, 0);
    EXPECT_FLOAT_EQ(entry->lastTime, 0);
    Step(0.5f);
    Step(0.25f);
    EXPECT_FLOAT_EQ(entry->time, 0.75f);
    EXPECT_FLOAT_EQ(entry->lastTime, 0.75f);
    EXPECT_EQ(state->GetCurrent(0), entry);
    EXPECT_EQ(state->GetTrackCount(), 1);

    // A looping entry keeps playing past its end.
    Step(5);
    EXPECT_EQ(state->GetCurrent(0), entry);
    EXPECT_FLOAT_EQ(RootX(), 2);
}

TEST_F(AnimationStateTest, NonLoopingEntryIsClearedAfterItsEnd)
{
    TrackEntry* entry = state->SetAnimation(0, "one", false);
    ASSERT_TRUE(entry);
    Step(0.75f);
    EXPECT_EQ(state->GetCurrent(0), entry);
    // The update that reaches the end still shows the entry; the one after clears the track.
    Step(0.5f);
    EXPECT_EQ(state->GetCurrent(0), entry);
    EXPECT_GE(entry->time, entry->endTime);
    Step(0.01f);
    EXPECT_EQ(state->GetCurrent(0), nullptr);
    EXPECT_FLOAT_EQ(RootX(), 1); // the last pose stays
}

TEST_F(AnimationStateTest, QueuedEntriesFollowInTurn)
{
    state->SetAnimation(0, "one", false);
    TrackEntry* second = state->AddAnimation(0, "three", false, 0);
    TrackEntry* third = state->AddAnimation(0, "two", true, 0);
    ASSERT_TRUE(second && third);
    // Without a mix, each starts at the end of the one before it.
    EXPECT_FLOAT_EQ(second->delay, 1);
    EXPECT_FLOAT_EQ(third->delay, 0.5f);
    Step(0.5f);
    EXPECT_FLOAT_EQ(RootX(), 1);
    // An entry gives way at the first update after it was shown at the start of the next one,
    // which then starts as far in as the current one went past that point.
    Step(0.5f);
    EXPECT_EQ(state->GetCurrent(0)->animation, data->FindAnimation("one"));
    Step(0.25f);
    EXPECT_EQ(state->GetCurrent(0), second);
    EXPECT_FLOAT_EQ(second->time, 0.25f);
    EXPECT_FLOAT_EQ(RootX(), 3);
    Step(0.25f);
    EXPECT_EQ(state->GetCurrent(0), second);
    Step(0.125f);
    EXPECT_EQ(state->GetCurrent(0), third);
    EXPECT_FLOAT_EQ(third->time, 0.125f);
    EXPECT_FLOAT_EQ(RootX(), 2);

    // A mix shortens the wait by its length; on an empty track a queued animation plays at once.
    stateData->defaultMix = 0.25f;
    state->ClearTracks();
    state->SetAnimation(0, "one", false);
    EXPECT_FLOAT_EQ(state->AddAnimation(0, "two", false, 0)->delay, 0.75f);
    EXPECT_FLOAT_EQ(state->AddAnimation(1, "three", false, 0.4f)->delay, 0);
    EXPECT_TRUE(state->GetCurrent(1));
}

TEST_F(AnimationStateTest, SetAnimationDropsTheQueueAndClearEmptiesTracks)
{
    state->SetAnimation(0, "one", true);
    state->AddAnimation(0, "two", true, 0);
    TrackEntry* replaced = state->SetAnimation(0, "three", true);
    EXPECT_EQ(replaced->next, nullptr);
    TrackEntry* upper = state->SetAnimation(2, "two", true);
    EXPECT_EQ(state->GetTrackCount(), 3);
    EXPECT_EQ(state->GetCurrent(1), nullptr);
    EXPECT_EQ(state->GetCurrent(2), upper);

    state->ClearTrack(0);
    EXPECT_EQ(state->GetCurrent(0), nullptr);
    EXPECT_EQ(state->GetCurrent(2), upper);
    state->ClearTracks();
    EXPECT_EQ(state->GetCurrent(2), nullptr);
}

TEST_F(AnimationStateTest, RefusesUnknownAnimationsAndTracksOutOfRange)
{
    EXPECT_EQ(state->SetAnimation(0, "missing", true), nullptr);
    EXPECT_EQ(state->SetAnimation(-1, "one", true), nullptr);
    EXPECT_EQ(state->SetAnimation(AnimationState::kMaxTracks, "one", true), nullptr);
    EXPECT_EQ(state->AddAnimation(0, static_cast<const Animation*>(nullptr), true, 0), nullptr);
    EXPECT_EQ(state->GetCurrent(7), nullptr);
    EXPECT_EQ(state->GetCurrent(-3), nullptr);
    state->ClearTrack(99);
    EXPECT_FALSE(stateData->SetMix("one", "missing", 1));
}

TEST_F(AnimationStateTest, MixesComeFromThePairOrTheDefault)
{
    stateData->defaultMix = 0.1f;
    stateData->SetMix("one", "two", 0.6f);
    state->SetAnimation(0, "one", true);
    EXPECT_FLOAT_EQ(state->SetAnimation(0, "two", true)->mixDuration, 0.6f);
    EXPECT_FLOAT_EQ(state->SetAnimation(0, "one", true)->mixDuration, 0.1f);
    // A first entry on a track has nothing to mix from.
    EXPECT_FLOAT_EQ(state->SetAnimation(1, "three", true)->mixDuration, 0);
}

// A skeleton of a button or a creature changes its animation now and then: a state that has just
// been made plays, cross-fades, queues and clears on one track without allocating, from its first
// animation on.
TEST_F(AnimationStateTest, PlayingOnOneTrackAllocatesNothing)
{
    stateData->defaultMix = 0.2f;
    const Animation* one = data->FindAnimation("one");
    const Animation* two = data->FindAnimation("two");
    const Animation* three = data->FindAnimation("three");
    ASSERT_TRUE(one && two && three);
    g_countingThread = pthread_self();
    g_allocations = 0;
    g_countAllocations = true;
    for (int round = 0; round < 3; ++round)
    {
        state->SetAnimation(0, one, true);
        Step(0.1f);
        // Replaced while it still fades from the one before.
        state->SetAnimation(0, two, false);
        state->AddAnimation(0, three, false, 0);
        Step(0.1f);
        state->SetAnimation(0, one, false);
        Step(0.1f);
        Step(3);
        Step(1);
        state->ClearTracks();
    }
    g_countAllocations = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_EQ(state->GetCurrent(0), nullptr);
}
