// Children spawned at random intervals, with the described behaviours on each.
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/RandomDelay.h"
#include "Source/Game/objects/RandomInstantiateBehaviour.h"
#include "Source/Game/objects/Transform.h"
#include "core/Random.h"
#include "tests/Game/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace
{
class TestSpawnedMark : public GameBehaviour
{
};
} // namespace

REGISTER_GAME_BEHAVIOUR(TestSpawnedMark)

namespace
{
class RandomInstantiateTest : public objtest::ObjectTest
{
protected:
    GameObject* Spawner(const char* config)
    {
        auto* object = new GameObject(true, false);
        GameBehaviour* spawner = GameBehaviourFactory::Instance()->Create("RandomInstantiateBehaviour");
        EXPECT_NE(dynamic_cast<RandomInstantiateBehaviour*>(spawner), nullptr);
        spawner->SetConfigText(config);
        object->AddComponent(spawner);
        return object;
    }
    static size_t ChildCount(const GameObject* object) { return object->GetTransform()->GetChildren().size(); }
    // The frames (of 0.1 s) on which the child count grew, up to the given number of frames.
    std::vector<int> SpawnFrames(const GameObject* spawner, int frames)
    {
        std::vector<int> grew;
        size_t count = ChildCount(spawner);
        for (int frame = 1; frame <= frames; ++frame)
        {
            m_manager->Update(0.1f);
            if (ChildCount(spawner) != count)
                grew.push_back(frame);
            count = ChildCount(spawner);
        }
        return grew;
    }
};

TEST_F(RandomInstantiateTest, ASingleNumberSpawnsAtExactlyThatInterval)
{
    const GameObject* spawner =
        Spawner(R"(<c><interval value="3"/><behaviours><e value="TestSpawnedMark"/></behaviours></c>)");
    EXPECT_EQ(SpawnFrames(spawner, 95), (std::vector<int>{30, 60, 90}));
    for (const Transform* child : spawner->GetTransform()->GetChildren())
    {
        const GameObject* made = child->GetOwner();
        EXPECT_TRUE(made->IsUpdatable());
        EXPECT_FALSE(made->IsSaveable());
        EXPECT_TRUE(made->GetName().empty());
        EXPECT_EQ(made->GetComponents<TestSpawnedMark>().size(), 1u);
    }
}

TEST_F(RandomInstantiateTest, TwoNumbersDrawEachGapAnewWithinTheBounds)
{
    Random::Seed(11);
    const GameObject* spawner = Spawner(R"(<c><interval value="2,5"/></c>)");
    const std::vector<int> frames = SpawnFrames(spawner, 400);
    ASSERT_GE(frames.size(), 8u);
    std::vector<int> gaps;
    int previous = 0;
    for (int frame : frames)
    {
        gaps.push_back(frame - previous);
        previous = frame;
    }
    for (int gap : gaps)
    {
        EXPECT_GE(gap, 20);
        EXPECT_LE(gap, 51);
    }
    EXPECT_NE(*std::min_element(gaps.begin(), gaps.end()), *std::max_element(gaps.begin(), gaps.end()));
    // Without a "behaviours" element each child is an empty object.
    EXPECT_TRUE(spawner->GetTransform()->GetChildren().front()->GetOwner()->GetBehaviours().empty());
}

TEST_F(RandomInstantiateTest, ANoughtIntervalStillWaitsAMillisecond)
{
    // The default interval (0, 0) and bounds below 1 ms come out as the least delay the
    // scheduler can leave its loop with.
    const vec2f intervals[] = {{0.0f, 0.0f}, {0.0002f, 0.0004f}, {-1.0f, -2.0f}};
    for (const vec2f& interval : intervals)
        EXPECT_EQ(RandomDelay::Draw(interval), std::chrono::milliseconds(1));
    EXPECT_EQ(RandomDelay::Draw(vec2f(3.0f, 3.0f)), std::chrono::milliseconds(3000));

    const GameObject* spawner = Spawner("<c/>");
    // One frame of 10 ms spawns at most ten children, one per millisecond, and the frame ends.
    m_manager->Update(0.0f);
    m_manager->Update(0.01f);
    EXPECT_LE(ChildCount(spawner), 10u);
    EXPECT_GE(ChildCount(spawner), 1u);
}
} // namespace
