// Posing skeletons: world transforms, mirrors, attachments' world vertices, skins and slots.
#include "tests/Tarnex/skeleton/SkeletonTestSupport.h"

#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "Tarnex/libs/skeleton/WorldVertices.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Skel;
using SkelTest::ReadValid;

namespace
{
constexpr float kPoseTolerance = 1e-4f;

// root at (5, 0); arm on it at (10, 0) turned 90 degrees; hand 10 along the arm, scaled 2 by
// the arm; a box region on the hand, a mesh on the arm and a mesh weighted over arm and hand.
const char* const kArm = R"({
  "bones": [
    {"name": "root", "x": 5},
    {"name": "arm", "parent": "root", "x": 10, "rotation": 90, "scaleX": 2, "length": 10},
    {"name": "hand", "parent": "arm", "x": 10}
  ],
  "slots": [
    {"name": "glove", "bone": "hand", "attachment": "box"},
    {"name": "sleeve", "bone": "arm", "attachment": "patch"},
    {"name": "skin", "bone": "root", "attachment": "wrap"}
  ],
  "skins": [{"name": "default", "attachments": [
    {"slot": "glove", "name": "box", "width": 4, "height": 2},
    {"slot": "sleeve", "name": "patch", "type": "mesh", "vertices": [0, 0, 1, 0, 0, 1],
     "uvs": [0, 1, 1, 1, 0, 0], "triangles": [0, 1, 2]},
    {"slot": "skin", "name": "wrap", "type": "skinnedmesh",
     "weights": [[[1, 0, 0, 1]], [[1, 1, 0, 0.5], [2, 1, 0, 0.5]], [[2, 0, 1, 1]]],
     "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2]}
  ]}]
})";

void ExpectPoint(const float* xy, float x, float y)
{
    EXPECT_NEAR(xy[0], x, kPoseTolerance);
    EXPECT_NEAR(xy[1], y, kPoseTolerance);
}
} // namespace

TEST(SkeletonPoseTest, WorldTransformsFollowTheParentChain)
{
    const auto data = ReadValid(kArm);
    ASSERT_TRUE(data);
    Skeleton skeleton(data);
    skeleton.UpdateWorldTransform();
    const Bone& arm = *skeleton.FindBone("arm");
    const Bone& hand = *skeleton.FindBone("hand");
    EXPECT_NEAR(arm.worldX, 15, kPoseTolerance);
    EXPECT_NEAR(arm.worldY, 0, kPoseTolerance);
    EXPECT_NEAR(arm.worldRotation, 90, kPoseTolerance);
    // 10 along the arm's x axis, which points up and is scaled 2.
    EXPECT_NEAR(hand.worldX, 15, kPoseTolerance);
    EXPECT_NEAR(hand.worldY, 20, kPoseTolerance);
    EXPECT_NEAR(hand.worldScaleX, 2, kPoseTolerance);

    // Region corners on the hand: bottom-left (-2, -1) of the 4 x 2 box, turned 90 degrees and
    // stretched 2 along the hand's x axis.
    float corners[8];
    const auto& box = static_cast<const RegionAttachment&>(*skeleton.FindSlot("glove")->GetAttachment());
    box.ComputeWorldVertices(hand, corners);
    ExpectPoint(corners + 0, 15 + 1, 20 - 4);
    ExpectPoint(corners + 2, 15 - 1, 20 - 4);
    ExpectPoint(corners + 4, 15 - 1, 20 + 4);
    ExpectPoint(corners + 6, 15 + 1, 20 + 4);

    float mesh[6];
    const Slot& sleeve = *skeleton.FindSlot("sleeve");
    static_cast<const MeshAttachment&>(*sleeve.GetAttachment()).ComputeWorldVertices(sleeve, mesh);
    ExpectPoint(mesh + 0, 15, 0);
    ExpectPoint(mesh + 2, 15, 2);
    ExpectPoint(mesh + 4, 14, 0);

    // Weighted: the middle vertex is half (1, 0) on the arm and half (1, 0) on the hand.
    float weighted[6];
    const Slot& skinSlot = *skeleton.FindSlot("skin");
    static_cast<const SkinnedMeshAttachment&>(*skinSlot.GetAttachment()).ComputeWorldVertices(skinSlot, weighted);
    ExpectPoint(weighted + 0, 15, 0);
    ExpectPoint(weighted + 2, 0.5f * 15 + 0.5f * 15, 0.5f * 2 + 0.5f * 22);
    ExpectPoint(weighted + 4, 14, 20);

    // The same through the slot, whatever its attachment's kind; too little room writes nothing.
    float any[8] = {};
    EXPECT_EQ(ComputeSlotWorldVertices(*skeleton.FindSlot("glove"), any, 8), 8);
    ExpectPoint(any + 4, 15 - 1, 20 + 4);
    EXPECT_EQ(ComputeSlotWorldVertices(skinSlot, any, 5), 0);
    EXPECT_EQ(ComputeSlotWorldVertices(skinSlot, any, 6), 6);
    ExpectPoint(any + 4, 14, 20);
    skeleton.SetAttachment("glove", "");
    EXPECT_EQ(ComputeSlotWorldVertices(*skeleton.FindSlot("glove"), any, 8), 0);
}

TEST(SkeletonPoseTest, YDownFlipsAndPositionMirrorTheWholeSkeleton)
{
    const auto data = ReadValid(kArm);
    ASSERT_TRUE(data);
    struct Case
    {
        bool yDown, flipX, flipY;
        float handX, handY;
    };
    // The hand lies at (15, 20) from the origin; the skeleton is placed at (100, 50).
    const Case cases[] = {
        {false, false, false, 115, 70}, {true, false, false, 115, 30}, {false, true, false, 85, 70},
        {false, false, true, 115, 30},  {true, false, true, 115, 70}, // y-down and a vertical flip cancel out
    };
    for (const Case& c : cases)
    {
        Skeleton skeleton(data);
        skeleton.x = 100;
        skeleton.y = 50;
        skeleton.SetYDown(c.yDown);
        skeleton.flipX = c.flipX;
        skeleton.flipY = c.flipY;
        skeleton.UpdateWorldTransform();
        const Bone& hand = *skeleton.FindBone("hand");
        EXPECT_NEAR(hand.worldX, c.handX, kPoseTolerance) << c.yDown << c.flipX << c.flipY;
        EXPECT_NEAR(hand.worldY, c.handY, kPoseTolerance) << c.yDown << c.flipX << c.flipY;
    }
}

TEST(SkeletonPoseTest, InheritFlagsCutRotationAndScaleFromTheParent)
{
    const auto data = ReadValid(R"({"bones": [
        {"name": "root", "rotation": 90, "scaleX": 3},
        {"name": "free", "parent": "root", "x": 1, "rotation": 10, "inheritRotation": false, "inheritScale": false},
        {"name": "held", "parent": "root", "x": 1, "rotation": 10}]})");
    ASSERT_TRUE(data);
    Skeleton skeleton(data);
    skeleton.UpdateWorldTransform();
    const Bone& free = *skeleton.FindBone("free");
    const Bone& held = *skeleton.FindBone("held");
    // Both sit 1 along the root's turned, scaled x axis.
    EXPECT_NEAR(free.worldX, 0, kPoseTolerance);
    EXPECT_NEAR(free.worldY, 3, kPoseTolerance);
    EXPECT_NEAR(free.worldRotation, 10, kPoseTolerance);
    EXPECT_NEAR(free.worldScaleX, 1, kPoseTolerance);
    EXPECT_NEAR(held.worldRotation, 100, kPoseTolerance);
    EXPECT_NEAR(held.worldScaleX, 3, kPoseTolerance);
}

TEST(SkeletonPoseTest, SkinChangeSwapsOnlySlotsShowingTheOldSkin)
{
    const auto data = ReadValid(R"({"bones": [{"name": "root"}],
      "slots": [{"name": "head", "bone": "root", "attachment": "head"},
                {"name": "hat", "bone": "root", "attachment": "hat"},
                {"name": "cape", "bone": "root", "attachment": "cape"}],
      "skins": [
        {"name": "default", "attachments": [{"slot": "cape", "name": "cape", "width": 1, "height": 1}]},
        {"name": "red", "attachments": [{"slot": "head", "name": "head", "width": 1, "height": 1},
                                         {"slot": "hat", "name": "hat", "width": 1, "height": 1}]},
        {"name": "blue", "attachments": [{"slot": "head", "name": "head", "width": 2, "height": 2},
                                          {"slot": "cape", "name": "cape", "width": 2, "height": 2}]}]})");
    ASSERT_TRUE(data);
    Skeleton skeleton(data);
    Slot& head = *skeleton.FindSlot("head");
    Slot& hat = *skeleton.FindSlot("hat");
    Slot& cape = *skeleton.FindSlot("cape");
    // Without a skin only the default skin's attachments show.
    EXPECT_FALSE(head.GetAttachment());
    EXPECT_EQ(cape.GetAttachment(), data->defaultSkin->GetAttachment(2, "cape"));

    // A first skin changes nothing until the slots go back to the setup pose.
    ASSERT_TRUE(skeleton.SetSkinByName("red"));
    EXPECT_FALSE(head.GetAttachment());
    skeleton.SetSlotsToSetupPose();
    const auto red = data->FindSkin("red");
    const auto blue = data->FindSkin("blue");
    EXPECT_EQ(head.GetAttachment(), red->GetAttachment(0, "head"));
    EXPECT_EQ(hat.GetAttachment(), red->GetAttachment(1, "hat"));

    // From red to blue: the head had red's attachment and blue has one of that name; the hat had
    // red's but blue has none, so it stays; the cape showed the default skin's and stays too.
    ASSERT_TRUE(skeleton.SetSkinByName("blue"));
    EXPECT_EQ(head.GetAttachment(), blue->GetAttachment(0, "head"));
    EXPECT_EQ(hat.GetAttachment(), red->GetAttachment(1, "hat"));
    EXPECT_EQ(cape.GetAttachment(), data->defaultSkin->GetAttachment(2, "cape"));
    // The skin's own attachment is found first by name.
    EXPECT_EQ(skeleton.GetAttachment(2, "cape"), blue->GetAttachment(2, "cape"));

    EXPECT_FALSE(skeleton.SetSkinByName("green"));
    EXPECT_EQ(skeleton.GetSkin(), blue);
}

TEST(SkeletonPoseTest, SetAttachmentByNamesAndLookups)
{
    const auto data = ReadValid(kArm);
    ASSERT_TRUE(data);
    Skeleton skeleton(data);
    EXPECT_EQ(skeleton.FindBoneIndex("hand"), 2);
    EXPECT_EQ(skeleton.FindSlotIndex("sleeve"), 1);
    EXPECT_EQ(skeleton.FindBone("leg"), nullptr);
    EXPECT_EQ(skeleton.FindSlotIndex("hat"), -1);
    EXPECT_EQ(skeleton.GetRootBone(), skeleton.FindBone("root"));

    Slot& glove = *skeleton.FindSlot("glove");
    skeleton.Update(2);
    EXPECT_TRUE(skeleton.SetAttachment("glove", ""));
    EXPECT_FALSE(glove.GetAttachment());
    EXPECT_FALSE(skeleton.SetAttachment("glove", "patch")); // filed under another slot
    EXPECT_FALSE(skeleton.SetAttachment("boot", "box"));
    EXPECT_TRUE(skeleton.SetAttachment("glove", "box"));
    EXPECT_EQ(glove.GetAttachment()->GetName(), "box");
    skeleton.Update(0.5f);
    EXPECT_FLOAT_EQ(glove.GetAttachmentTime(), 0.5f);

    // The setup pose restores colour and draw order.
    glove.r = 0;
    std::swap(skeleton.GetDrawOrder()[0], skeleton.GetDrawOrder()[2]);
    skeleton.SetToSetupPose();
    EXPECT_FLOAT_EQ(glove.r, 1);
    EXPECT_EQ(skeleton.GetDrawOrder()[0], &glove);
}

TEST(SkeletonPoseTest, RegionOffsetsPlaceATrimmedPictureInsideTheAttachment)
{
    // A 10 x 10 attachment whose picture was trimmed from 20 x 20 pixels to 10 x 4, sitting 5 in
    // from the left and 2 up from the bottom.
    RegionAttachment region("r");
    region.width = 10;
    region.height = 10;
    region.regionOriginalWidth = 20;
    region.regionOriginalHeight = 20;
    region.regionWidth = 10;
    region.regionHeight = 4;
    region.regionOffsetX = 5;
    region.regionOffsetY = 2;
    region.UpdateOffset();
    ExpectPoint(region.offset.data() + 0, -2.5f, -4);
    ExpectPoint(region.offset.data() + 4, 2.5f, -2);

    region.SetUVs(0.25f, 0.5f, 0.75f, 1, false);
    EXPECT_EQ(region.uvs, (std::array<float, 8>{0.25f, 1, 0.25f, 0.5f, 0.75f, 0.5f, 0.75f, 1}));
    region.SetUVs(0.25f, 0.5f, 0.75f, 1, true);
    EXPECT_EQ(region.uvs, (std::array<float, 8>{0.25f, 0.5f, 0.75f, 0.5f, 0.75f, 1, 0.25f, 1}));
}
