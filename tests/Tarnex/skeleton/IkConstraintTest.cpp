// IK constraints bend a two-bone chain (or turn one bone) toward their target.
#include "tests/Tarnex/skeleton/SkeletonTestSupport.h"

#include "Tarnex/libs/skeleton/AnimationState.h"
#include "Tarnex/libs/skeleton/AnimationStateData.h"
#include "Tarnex/libs/skeleton/Skeleton.h"

#include <gtest/gtest.h>

using namespace Skel;
using SkelTest::ReadValid;

namespace
{
constexpr float kIkTolerance = 1e-3f;

// A chain of two bones of length 10 along x from the origin, a tip bone at the end of the
// lower one, and a target bone on the root.
std::string Chain(float targetX, float targetY, bool bendPositive, float mix = 1)
{
    return R"({"bones": [{"name": "root"}, {"name": "upper", "parent": "root", "length": 10},
        {"name": "lower", "parent": "upper", "x": 10, "length": 10}, {"name": "tip", "parent": "lower", "x": 10},
        {"name": "target", "parent": "root", "x": )" +
           std::to_string(targetX) + R"(, "y": )" + std::to_string(targetY) + R"(}],
        "ik": [{"name": "reach", "bones": ["upper", "lower"], "target": "target", "bendPositive": )" +
           (bendPositive ? "true" : "false") + R"(, "mix": )" + std::to_string(mix) + "}]}";
}

struct ChainCase
{
    const char* what;
    float targetX, targetY;
    bool bendPositive, yDown;
    float elbowX, elbowY, tipX, tipY; // world positions worked out by hand
};
} // namespace

TEST(IkConstraintTest, TwoBoneChainBendsTowardItsTarget)
{
    // Target (10, 10) at distance 14.14 from the shoulder: the joint angle is 90 degrees, so the
    // elbow sits at (10, 0) when bending counter-clockwise and at (0, 10) when bending clockwise.
    const ChainCase cases[] = {
        {"bend counter-clockwise", 10, 10, true, false, 10, 0, 10, 10},
        {"bend clockwise", 10, 10, false, false, 0, 10, 10, 10},
        {"out of reach: straight at the target", 0, -40, true, false, 0, -10, 0, -20},
        {"y-down keeps the bend", 10, 10, true, true, 10, 0, 10, -10},
        // Along the x axis at 16: the elbow rises to height 6 (6^2 + 8^2 = 10^2).
        {"partly bent", 16, 0, true, false, 8, -6, 16, 0},
    };
    for (const ChainCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto data = ReadValid(Chain(c.targetX, c.targetY, c.bendPositive));
        ASSERT_TRUE(data);
        Skeleton skeleton(data);
        skeleton.SetYDown(c.yDown);
        skeleton.UpdateWorldTransform();
        const Bone& lower = *skeleton.FindBone("lower");
        const Bone& tip = *skeleton.FindBone("tip");
        EXPECT_NEAR(lower.worldX, c.elbowX, kIkTolerance);
        EXPECT_NEAR(lower.worldY, c.elbowY, kIkTolerance);
        EXPECT_NEAR(tip.worldX, c.tipX, kIkTolerance);
        EXPECT_NEAR(tip.worldY, c.tipY, kIkTolerance);
        // The local pose keeps its own rotation; only the constrained rotation changes.
        EXPECT_FLOAT_EQ(skeleton.FindBone("upper")->rotation, 0);
    }
}

TEST(IkConstraintTest, MixAndOneBoneConstraints)
{
    // Mix 0 leaves the chain straight along x.
    const auto still = ReadValid(Chain(10, 10, true, 0));
    ASSERT_TRUE(still);
    Skeleton straight(still);
    straight.UpdateWorldTransform();
    EXPECT_NEAR(straight.FindBone("tip")->worldX, 20, kIkTolerance);

    // A single bone turns to point at the target.
    const auto data = ReadValid(R"({"bones": [{"name": "root"}, {"name": "gun", "parent": "root", "x": 5, "length": 4},
        {"name": "muzzle", "parent": "gun", "x": 4}, {"name": "target", "parent": "root", "x": 5, "y": -20}],
        "ik": [{"name": "aim", "bones": ["gun"], "target": "target"}]})");
    ASSERT_TRUE(data);
    Skeleton skeleton(data);
    skeleton.UpdateWorldTransform();
    EXPECT_NEAR(skeleton.FindBone("muzzle")->worldX, 5, kIkTolerance);
    EXPECT_NEAR(skeleton.FindBone("muzzle")->worldY, -4, kIkTolerance);
    EXPECT_NEAR(skeleton.FindBone("gun")->rotationIK, -90, kIkTolerance);
}

TEST(IkConstraintTest, TimelineChangesMixAndBend)
{
    std::string json = Chain(10, 10, true);
    json.pop_back();
    json += R"(, "animations": [{"name": "flex", "ik": [{"constraint": "reach", "keys": [
        {"time": 0, "mix": 1, "bendPositive": false}, {"time": 1, "mix": 0}]}]}]})";
    const auto data = ReadValid(json);
    ASSERT_TRUE(data);
    Skeleton skeleton(data);
    AnimationState state(std::make_shared<AnimationStateData>(data));
    state.SetAnimation(0, "flex", false);
    state.Update(0);
    state.Apply(skeleton);
    skeleton.UpdateWorldTransform();
    EXPECT_EQ(skeleton.FindIkConstraint("reach")->bendDirection, -1);
    EXPECT_NEAR(skeleton.FindBone("lower")->worldX, 0, kIkTolerance);
    EXPECT_NEAR(skeleton.FindBone("lower")->worldY, 10, kIkTolerance);
    state.Update(1);
    state.Apply(skeleton);
    skeleton.UpdateWorldTransform();
    EXPECT_FLOAT_EQ(skeleton.FindIkConstraint("reach")->mix, 0);
    EXPECT_NEAR(skeleton.FindBone("tip")->worldX, 20, kIkTolerance);
}
