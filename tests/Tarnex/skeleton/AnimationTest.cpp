// Animations on hand-made skeletons: curves worked out by hand, events, mixing and the other
// timelines.
#include "tests/Tarnex/skeleton/SkeletonTestSupport.h"

#include "Tarnex/libs/skeleton/Animation.h"
#include "Tarnex/libs/skeleton/AnimationState.h"
#include "Tarnex/libs/skeleton/AnimationStateData.h"
#include "Tarnex/libs/skeleton/Skeleton.h"

#include <gtest/gtest.h>

#include <map>

using namespace Skel;
using SkelTest::ReadValid;

namespace
{
// Runs small hand-made skeletons through an AnimationState and compares the resulting bones, slots
// and draw order with values worked out on paper. Each test builds a Posed from JSON, sets an
// animation on track 0 and moves time with Step, so an expectation reads the pose left by the
// latest step. The tolerance is absolute and leaves room for rounding in curves, sines and blends,
// while values that are merely held are compared with EXPECT_FLOAT_EQ.
constexpr float kAnimationTolerance = 1e-3f;

// root slides from x 0 to 100 in one second along the bezier (0.25, 0.1)-(0.25, 1); the arm,
// 10 right of the root, turns from 0 to 90 degrees in two seconds along (1/3, 0)-(2/3, 1), whose
// time is linear so that the progress p gives the ease 3p^2 - 2p^3; the hand is 10 along the arm.
const char* const kSwing = R"({
  "bones": [
    {"name": "root"},
    {"name": "arm", "parent": "root", "x": 10, "length": 10},
    {"name": "hand", "parent": "arm", "x": 10}
  ],
  "animations": [{"name": "swing", "bones": [
    {"bone": "root", "translate": [{"time": 0, "x": 0, "curve": [0.25, 0.1, 0.25, 1]}, {"time": 1, "x": 100}]},
    {"bone": "arm", "rotate": [{"time": 0, "angle": 0, "curve": [0.33333333, 0, 0.66666667, 1]},
                               {"time": 2, "angle": 90}]}
  ]}]
})";

// Keeps the skeleton data, the skeleton and its animation state together for one test.
// Construction goes from the parsed data to the skeleton and the state, and Step then drives both
// in step with each other.
struct Posed
{
    std::shared_ptr<SkeletonData> data;
    std::unique_ptr<Skeleton> skeleton;
    std::unique_ptr<AnimationState> state;
    std::shared_ptr<AnimationStateData> stateData;

    explicit Posed(const char* json) : data(ReadValid(json))
    {
        // A constructor cannot use the fatal ASSERT macros, so unreadable JSON leaves skeleton,
        // stateData and state null. That is why each test asserts posed.skeleton before anything
        // else.
        if (!data)
            return;
        skeleton = std::make_unique<Skeleton>(data);
        stateData = std::make_shared<AnimationStateData>(data);
        state = std::make_unique<AnimationState>(stateData);
    }

    // Moves time by a difference, not to an absolute time. The order matters: the state advances
    // its entries, Apply writes the local pose from them, and only then can the world transforms
    // be derived; without the last call worldX and worldY would still show the pose before.
    // Step(0) poses without moving time.
    void Step(float seconds)
    {
        skeleton->Update(seconds);
        state->Update(seconds);
        state->Apply(*skeleton);
        skeleton->UpdateWorldTransform();
    }

    // The name must exist in the test's JSON, as the result of the lookup is dereferenced at once.
    const Bone& BoneNamed(const char* name) { return *skeleton->FindBone(name); }
};
} // namespace

TEST(AnimationTest, BezierCurvesGiveTheHandWorkedPositions)
{
    Posed posed(kSwing);
    ASSERT_TRUE(posed.skeleton);
    ASSERT_TRUE(posed.state->SetAnimation(0, "swing", false));
    // One row of hand-worked values, with each column derived from the ones before it as noted
    // beside the fields.
    struct Sample
    {
        // Seconds since the start of the animation, not the length of a step.
        float time;
        float rootX; // curve of the root at parameter t: x(t) = time, y(t) = progress
        float angle; // 90 * (3p^2 - 2p^3), p = time / 2
        float handX; // rootX + 10 + 10 cos(angle)
        float handY; // 10 sin(angle)
    };
    // The root's last key is at 1 s, so rootX stays at 100 in the later rows while the arm goes on
    // turning until 2 s. At 1.5 s, p is 0.75 and the ease is 1.6875 - 0.84375 = 0.84375, which
    // times 90 gives 75.9375 degrees.
    const Sample samples[] = {
        {0, 0, 0, 20, 0},
        {0.15625f, 19.84375f, 1.5621185f, 39.8400336f, 0.2726073f}, // t = 1/4: x = 0.15625, y = 0.1984375
        {0.3125f, 53.75f, 5.9051514f, 73.6969357f, 1.0288197f},     // t = 1/2: x = 0.3125, y = 0.5375
        {1.0f, 100, 45, 117.0710678f, 7.0710678f},
        {1.5f, 100, 75.9375f, 112.4298018f, 9.7003125f},
        {2.0f, 100, 90, 110, 10},
    };
    float now = 0;
    for (const Sample& sample : samples)
    {
        SCOPED_TRACE(sample.time);
        // Turns absolute sample times into steps: from 0.15625 to 0.3125 is a step of 0.15625. The
        // first step is 0 and checks the pose at the very start.
        posed.Step(sample.time - now);
        now = sample.time;
        EXPECT_NEAR(posed.BoneNamed("root").worldX, sample.rootX, kAnimationTolerance);
        EXPECT_NEAR(posed.BoneNamed("arm").rotation, sample.angle, kAnimationTolerance);
        EXPECT_NEAR(posed.BoneNamed("hand").worldX, sample.handX, kAnimationTolerance);
        EXPECT_NEAR(posed.BoneNamed("hand").worldY, sample.handY, kAnimationTolerance);
    }

    // y-down mirrors the same pose vertically.
    posed.skeleton->SetYDown(true);
    // The world transforms are recomputed without a Step, so the local pose stays as the last
    // sample left it. The hand is then 10 above the root at 90 degrees, and the flipped axis turns
    // 10 into -10.
    posed.skeleton->UpdateWorldTransform();
    EXPECT_NEAR(posed.BoneNamed("hand").worldY, -10, kAnimationTolerance);
}

TEST(AnimationTest, SteppedKeysHoldUntilTheNextKey)
{
    // The two timelines share their key times but not their curves: translate is stepped, while
    // scale names no curve and so runs linearly. Each can then be checked at the same moment.
    Posed posed(R"({"bones": [{"name": "root"}], "animations": [{"name": "hop", "bones": [{"bone": "root",
        "translate": [{"time": 0, "y": 0, "curve": "stepped"}, {"time": 1, "y": 8}],
        "scale": [{"time": 0, "x": 1, "y": 1}, {"time": 1, "x": 3, "y": 0.5}]}]}]})");
    ASSERT_TRUE(posed.skeleton);
    posed.state->SetAnimation(0, "hop", false);
    // At 0.75 a linear y would already be 6, but the stepped key holds 0. Scale has gone three
    // quarters of the way: 1 + 0.75 * 2 = 2.5 and 1 - 0.75 * 0.5 = 0.625.
    posed.Step(0.75f);
    EXPECT_FLOAT_EQ(posed.BoneNamed("root").y, 0);
    EXPECT_NEAR(posed.BoneNamed("root").scaleX, 2.5f, kAnimationTolerance);
    EXPECT_NEAR(posed.BoneNamed("root").scaleY, 0.625f, kAnimationTolerance);
    // 0.75 and 0.25 add up to exactly 1 in binary, so this step lands on the second key and y
    // jumps to 8.
    posed.Step(0.25f);
    EXPECT_FLOAT_EQ(posed.BoneNamed("root").y, 8);
}

TEST(AnimationTest, RotationTurnsTheShortWayBetweenKeys)
{
    // The setup rotation of 10 shows that key angles are added to the setup pose. The raw
    // difference of -340 counts as +20, half of it takes 170 to 180, and the bone ends at 190
    // without being wrapped to -170.
    Posed posed(R"({"bones": [{"name": "root", "rotation": 10}], "animations": [{"name": "turn", "bones": [
        {"bone": "root", "rotate": [{"time": 0, "angle": 170}, {"time": 1, "angle": -170}]}]}]})");
    ASSERT_TRUE(posed.skeleton);
    posed.state->SetAnimation(0, "turn", false);
    posed.Step(0.5f);
    // From 170 to -170 is 20 degrees through 180, not 340 back through 0.
    EXPECT_NEAR(posed.BoneNamed("root").rotation, 10 + 180, kAnimationTolerance);
}

TEST(AnimationTest, EventKeysFireOnceEachTimeTheyArePassed)
{
    // The rotate key turns nothing, but it stands at 1 s and so makes the animation last that
    // long; the last event is already at 0.5.
    Posed posed(R"({"bones": [{"name": "root"}], "events": [{"name": "start"}, {"name": "foot", "int": 4}],
        "animations": [{"name": "walk", "bones": [{"bone": "root", "rotate": [{"time": 1, "angle": 0}]}],
          "events": [{"time": 0, "name": "start"}, {"time": 0.5, "name": "foot"}]}]})");
    ASSERT_TRUE(posed.skeleton);
    std::map<std::string, int> fired;
    std::vector<float> footTimes;
    // The listener runs inside Step and writes to fired and footTimes by reference, so both must
    // stay alive for as long as the state is stepped.
    posed.state->SetEventListener([&](int track, TrackEntry& entry, const Event& event) {
        EXPECT_EQ(track, 0);
        ++fired[event.data->name];
        if (event.data->name == "foot")
        {
            // The key itself gives no int, so the 4 comes from the event's definition.
            EXPECT_EQ(event.intValue, 4);
            // The entry's time tells at which step the key fired, not just that it did.
            footTimes.push_back(entry.time);
        }
    });

    // Once through: steps land exactly on the key at 0.5 and pass over it afterwards.
    posed.state->SetAnimation(0, "walk", false);
    // Twelve steps make 1.5 s, half a second past the end. The first step already moves to 0.125,
    // so the key at 0 has to fire although no step rests on it.
    for (int i = 0; i < 12; ++i)
        posed.Step(0.125f);
    EXPECT_EQ(fired["start"], 1);
    EXPECT_EQ(fired["foot"], 1);
    // Four steps of 0.125 give exactly 0.5, so the times can be compared without a tolerance. A
    // key fired again by the following step would add a second element.
    EXPECT_EQ(footTimes, std::vector<float>{0.5f});

    // Looping for 2.5 s: the start key at 0, 1 and 2, the foot key at 0.5, 1.5 and 2.5.
    fired.clear();
    posed.state->SetAnimation(0, "walk", true);
    // Twenty steps end exactly on 2.5, so the third foot key fires only if a key that the step
    // just reaches counts as passed.
    for (int i = 0; i < 20; ++i)
        posed.Step(0.125f);
    EXPECT_EQ(fired["start"], 3);
    EXPECT_EQ(fired["foot"], 3);

    // Held past its end while a late queued entry waits: the keys do not fire again.
    fired.clear();
    posed.state->SetAnimation(0, "walk", false);
    // The delay of 3 s is longer than the 2 s stepped below, so the queued entry never starts and
    // cannot add events of its own.
    ASSERT_TRUE(posed.state->AddAnimation(0, "walk", false, 3));
    // The entry ends after 8 of the 16 steps and is held for the other 8; each count must stay at
    // one.
    for (int i = 0; i < 16; ++i)
        posed.Step(0.125f);
    EXPECT_EQ(fired["start"], 1);
    EXPECT_EQ(fired["foot"], 1);
}

TEST(AnimationTest, HalfwayMixBlendsTheTwoPoses)
{
    // Every timeline has a single key at 0, so both poses are constant and only the mix weight can
    // change the result.
    Posed posed(
        R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 10}, {"name": "hand", "parent": "arm", "x": 10}],
        "slots": [{"name": "s", "bone": "hand"}],
        "animations": [
          {"name": "low", "bones": [{"bone": "root", "translate": [{"time": 0, "x": 10}]},
                                   {"bone": "arm", "rotate": [{"time": 0, "angle": 20}]}],
                         "slots": [{"slot": "s", "color": [{"time": 0, "color": "000000ff"}]}]},
          {"name": "high", "bones": [{"bone": "root", "translate": [{"time": 0, "x": 30}]},
                                    {"bone": "arm", "rotate": [{"time": 0, "angle": 60}]}],
                          "slots": [{"slot": "s", "color": [{"time": 0, "color": "ffffff00"}]}]}]})");
    ASSERT_TRUE(posed.skeleton);
    posed.stateData->SetMix("low", "high", 1.0f);
    posed.state->SetAnimation(0, "low", true);
    // Poses "low" without moving its time, so the skeleton shows x 10 and rotation 20 before the
    // mix begins.
    posed.Step(0);
    TrackEntry* high = posed.state->SetAnimation(0, "high", true);
    ASSERT_TRUE(high);
    EXPECT_FLOAT_EQ(high->mixDuration, 1);
    // Half of the 1 s mix, which gives both animations equal weight.
    posed.Step(0.5f);
    // Halfway: root x (10 + 30) / 2, arm rotation (20 + 60) / 2, colour halfway.
    EXPECT_NEAR(posed.BoneNamed("root").x, 20, kAnimationTolerance);
    EXPECT_NEAR(posed.BoneNamed("arm").rotation, 40, kAnimationTolerance);
    // The arm starts at 20 + 10 = 30 and points at 40 degrees, so the hand adds 10 cos 40 to x and
    // 10 sin 40 to y.
    EXPECT_NEAR(posed.BoneNamed("hand").worldX, 20 + 10 + 10 * 0.7660444f, kAnimationTolerance);
    EXPECT_NEAR(posed.BoneNamed("hand").worldY, 10 * 0.6427876f, kAnimationTolerance);
    const Slot& slot = *posed.skeleton->FindSlot("s");
    // Red rises from 0 to 1 while alpha falls from 1 to 0, so the two checks cover blending in
    // both directions.
    EXPECT_NEAR(slot.r, 0.5f, kAnimationTolerance);
    EXPECT_NEAR(slot.a, 0.5f, kAnimationTolerance);
    EXPECT_TRUE(high->previous);

    // Once the mix is over only the new animation poses the skeleton.
    posed.Step(0.5f);
    EXPECT_NEAR(posed.BoneNamed("root").x, 30, kAnimationTolerance);
    // The entry being faded out is reachable through previous only while the mix lasts; at 1 s the
    // link is gone.
    EXPECT_FALSE(high->previous);
}

TEST(AnimationTest, SlotTimelinesSwapAttachmentsColourAndDrawOrder)
{
    // Slot "a" comes first in the setup order and has two attachments to swap between. The
    // attachment and draw order keys start at 0.5, the colour keys at 0, so the first step sees
    // only the colour change.
    Posed posed(R"({"bones": [{"name": "root"}],
        "slots": [{"name": "a", "bone": "root", "attachment": "open"}, {"name": "b", "bone": "root"}, {"name": "c", "bone": "root"}],
        "skins": [{"name": "default", "attachments": [{"slot": "a", "name": "open", "width": 1, "height": 1},
                                                       {"slot": "a", "name": "shut", "width": 1, "height": 1}]}],
        "animations": [{"name": "blink",
          "slots": [{"slot": "a", "attachment": [{"time": 0.5, "name": "shut"}, {"time": 1, "name": null}],
                                  "color": [{"time": 0, "color": "ff000000"}, {"time": 1, "color": "ff0000ff"}]}],
          "drawOrder": [{"time": 0.5, "offsets": [{"slot": "a", "offset": 2}]}, {"time": 1}]}]})");
    ASSERT_TRUE(posed.skeleton);
    Slot& a = *posed.skeleton->FindSlot("a");
    // A reference, so the later checks see each reordering without asking the skeleton again.
    const auto& order = posed.skeleton->GetDrawOrder();
    posed.state->SetAnimation(0, "blink", false);
    // Before the first attachment key the setup attachment "open" stays, while alpha has gone a
    // quarter of the way from 0 to 1.
    posed.Step(0.25f);
    EXPECT_EQ(a.GetAttachment()->GetName(), "open");
    EXPECT_NEAR(a.a, 0.25f, kAnimationTolerance);
    EXPECT_EQ(order[0], &a);
    posed.Step(0.25f);
    EXPECT_EQ(a.GetAttachment()->GetName(), "shut");
    // a moved two places back: b, c, a.
    EXPECT_EQ(order[0], posed.skeleton->FindSlot("b"));
    EXPECT_EQ(order[1], posed.skeleton->FindSlot("c"));
    EXPECT_EQ(order[2], &a);
    posed.Step(0.5f);
    // A key whose name is null takes the attachment away.
    EXPECT_FALSE(a.GetAttachment());
    EXPECT_EQ(order[0], &a); // a key without offsets is the setup order
}

TEST(AnimationTest, DeformMovesMeshVerticesAndFlipMirrorsABone)
{
    // The deform offset counts floats, not vertices: 2 skips the x and y of the first vertex, so
    // (4, 6) moves the second one. The key at 0 lists no vertices and means the undeformed mesh.
    Posed posed(R"({"bones": [{"name": "root"}, {"name": "tail", "parent": "root", "x": 5}],
        "slots": [{"name": "s", "bone": "root", "attachment": "m"}],
        "skins": [{"name": "default", "attachments": [{"slot": "s", "name": "m", "type": "mesh",
          "vertices": [0, 0, 2, 0, 0, 2], "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 2]}]}],
        "animations": [{"name": "wobble",
          "deform": [{"skin": "default", "slot": "s", "attachment": "m",
                      "keys": [{"time": 0}, {"time": 1, "offset": 2, "vertices": [4, 6]}]}],
          "bones": [{"bone": "root", "flipX": [{"time": 0.5, "flip": true}]}]}]})");
    ASSERT_TRUE(posed.skeleton);
    posed.state->SetAnimation(0, "wobble", false);
    posed.Step(0.25f);
    const Slot& slot = *posed.skeleton->FindSlot("s");
    // A quarter of the way: the second vertex moved by (1, 1.5).
    EXPECT_EQ(slot.attachmentVertices.size(), 6u);
    float world[6];
    // The root is unmoved at this point, so world coordinates equal the mesh's own: (2, 0) plus
    // (1, 1.5) is (3, 1.5).
    static_cast<const MeshAttachment&>(*slot.GetAttachment()).ComputeWorldVertices(slot, world);
    EXPECT_NEAR(world[2], 3, kAnimationTolerance);
    EXPECT_NEAR(world[3], 1.5f, kAnimationTolerance);
    EXPECT_NEAR(posed.BoneNamed("tail").worldX, 5, kAnimationTolerance);
    // Time is now 0.75, past the flip key at 0.5. A flip is on or off with nothing between, and it
    // mirrors the child as well: the tail goes from 5 to -5.
    posed.Step(0.5f);
    EXPECT_TRUE(posed.BoneNamed("root").flipX);
    EXPECT_NEAR(posed.BoneNamed("tail").worldX, -5, kAnimationTolerance);
}
