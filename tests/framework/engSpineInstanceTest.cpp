// A posed skeleton's triangles: regions, meshes and skinned meshes in the skeleton's space and on
// the screen, colours, mirrors, skins, what a change rebuilds, and playing animations.
#include "framework/engSpineInstance.h"
#include "Tarnex/libs/skeleton/AnimationState.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "framework/engSpineSkeletonData.h"
#include "tests/framework/SpineTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float kNear = 1e-3f;

// Twice the signed area: the sign gives the winding.
float Winding(const engTriangle& t)
{
    const engVertex& a = t.corners[0];
    const engVertex& b = t.corners[1];
    const engVertex& c = t.corners[2];
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

void ExpectCorner(const engVertex& corner, float x, float y, const char* what)
{
    EXPECT_NEAR(corner.x, x, kNear) << what;
    EXPECT_NEAR(corner.y, y, kNear) << what;
}

// The hero's triangles in draw order: 2 of the head (a region), 1 of the cape (a mesh), 1 of
// the tail (a skinned mesh); the bounding box adds none.
constexpr size_t kHeroTriangles = 4;
} // namespace

using SpineInstanceTest = SpineFixture;

TEST_F(SpineInstanceTest, AttachmentsBecomeTrianglesInTheSkeletonsSpaceWithYDown)
{
    engSpineSkeletonData data;
    std::unique_ptr<engSpineInstance> instance = HeroInstance(data);
    ASSERT_NE(instance, nullptr);
    instance->Update(0);
    const std::vector<engColoredTriangle>& local = instance->GetLocalTriangles();
    ASSERT_EQ(local.size(), kHeroTriangles);

    // The head: 20 × 10 over the root, corners bottom-left, top-left, top-right, bottom-right,
    // with y growing downwards on the screen.
    ExpectCorner(local[0].corners[0], -10, 0, "head bottom-left");
    ExpectCorner(local[0].corners[1], -10, -10, "head top-left");
    ExpectCorner(local[0].corners[2], 10, -10, "head top-right");
    ExpectCorner(local[1].corners[2], 10, 0, "head bottom-right");
    EXPECT_EQ(local[0].corners[0].u, 0);
    EXPECT_EQ(local[0].corners[0].v, 1);
    EXPECT_EQ(local[0].corners[2].u, 1);
    EXPECT_EQ(local[0].corners[2].v, 0);
    // The slot's colour "ff808080" times the instance's white.
    EXPECT_EQ(local[0].color, Color4i(255, 128, 128, 128));
    EXPECT_GE(local[0].image, 0);

    // The cape on the arm, which points up: (0, 0), (0, 10), (-4, 10) in the arm's space turned.
    ExpectCorner(local[2].corners[0], 0, 0, "cape 0");
    ExpectCorner(local[2].corners[1], 0, -10, "cape 1");
    ExpectCorner(local[2].corners[2], -4, -10, "cape 2");
    EXPECT_EQ(local[2].corners[2].u, 1);
    EXPECT_EQ(local[2].color, Color4i(255, 255, 255, 255));
    // The tail: its middle vertex is half on the root and half on the arm, at the same place.
    ExpectCorner(local[3].corners[0], 10, 0, "tail 0");
    ExpectCorner(local[3].corners[1], 20, 0, "tail 1");
    ExpectCorner(local[3].corners[2], 20, -4, "tail 2");

    // The screen triangles go through position, angle and scale.
    instance->SetPosition({100, 50});
    instance->SetScale(2);
    instance->Update(0);
    const std::vector<engColoredTriangle>& world = instance->GetWorldTriangles();
    ASSERT_EQ(world.size(), kHeroTriangles);
    ExpectCorner(world[0].corners[1], 80, 30, "head top-left on the screen");
    EXPECT_EQ(world[0].corners[1].u, local[0].corners[1].u);
    EXPECT_EQ(world[0].color, local[0].color);
    EXPECT_EQ(world[0].image, local[0].image);
}

TEST_F(SpineInstanceTest, ColourChangesRebuildTheTrianglesAndPlaceChangesOnlyMoveThem)
{
    engSpineSkeletonData data;
    std::unique_ptr<engSpineInstance> instance = HeroInstance(data);
    ASSERT_NE(instance, nullptr);
    instance->Update(0);

    // A bone moved behind the instance's back shows only when the pose is rebuilt.
    instance->GetSkeleton()->FindBone("root")->x = 7;
    instance->SetPosition({30, 40});
    instance->Update(0);
    ExpectCorner(instance->GetLocalTriangles()[0].corners[0], -10, 0, "the pose was not rebuilt");
    ExpectCorner(instance->GetWorldTriangles()[0].corners[0], 20, 40, "the triangles moved");

    instance->SetColor(Color4i(255, 0, 255, 255));
    instance->Update(0);
    ExpectCorner(instance->GetLocalTriangles()[0].corners[0], -3, 0, "the pose was rebuilt");
    EXPECT_EQ(instance->GetLocalTriangles()[0].color, Color4i(255, 0, 128, 128));
    EXPECT_EQ(instance->GetWorldTriangles()[0].color, Color4i(255, 0, 128, 128));
    ExpectCorner(instance->GetWorldTriangles()[0].corners[0], 27, 40, "and placed");

    // Setting equal values changes nothing.
    instance->GetSkeleton()->FindBone("root")->x = 0;
    instance->SetColor(Color4i(255, 0, 255, 255));
    instance->SetPosition({30, 40});
    instance->Update(0);
    ExpectCorner(instance->GetLocalTriangles()[0].corners[0], -3, 0, "unchanged");
}

TEST_F(SpineInstanceTest, MirrorsKeepTheWindingOfRegions)
{
    engSpineSkeletonData data;
    std::unique_ptr<engSpineInstance> instance = HeroInstance(data);
    ASSERT_NE(instance, nullptr);
    instance->Update(0);
    const float plain = Winding(instance->GetLocalTriangles()[0]);
    ASSERT_NE(plain, 0);
    const std::pair<int, int> flips[] = {{1, 0}, {0, 1}, {1, 1}};
    for (const auto& [x, y] : flips)
    {
        instance->SetFlip(0, x != 0);
        instance->SetFlip(1, y != 0);
        instance->Update(0);
        const std::vector<engColoredTriangle>& local = instance->GetLocalTriangles();
        EXPECT_GT(Winding(local[0]) * plain, 0) << x << y;
        EXPECT_GT(Winding(local[1]) * plain, 0) << x << y;
        // The picture is mirrored with the skeleton: with x mirrored its left edge lies right.
        for (const engColoredTriangle& triangle : {local[0], local[1]})
            for (const engVertex& corner : triangle.corners)
            {
                if (corner.u == 0)
                {
                    EXPECT_EQ(corner.x > 0, x != 0) << x << y;
                }
            }
    }
    EXPECT_TRUE(instance->GetSkeleton()->flipX);
    instance->SetFlip(2, false);
    EXPECT_TRUE(instance->GetSkeleton()->flipY) << "axes other than 0 and 1 do nothing";
}

TEST_F(SpineInstanceTest, SkinsByNameFallBackToTheDefaultAttachments)
{
    engSpineSkeletonData data;
    std::unique_ptr<engSpineInstance> instance = HeroInstance(data);
    ASSERT_NE(instance, nullptr);
    // Without animation the new skin shows at the next update.
    instance->SetSkin("big");
    instance->Update(0);
    ExpectCorner(instance->GetLocalTriangles()[0].corners[1], -20, -15, "the big head");
    instance->SetSkin("none");
    instance->Update(0);
    EXPECT_EQ(instance->GetSkeleton()->GetSkin(), nullptr);
    ExpectCorner(instance->GetLocalTriangles()[0].corners[1], -10, -10, "the default head");
}

TEST_F(SpineInstanceTest, AnimationsPlayFromTheSetupPoseAndEnd)
{
    engSpineSkeletonData data;
    std::unique_ptr<engSpineInstance> instance = HeroInstance(data);
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->HasAnimation());
    EXPECT_FALSE(instance->IsRunning());

    // A name the skeleton lacks plays nothing.
    instance->Play("fly", true);
    EXPECT_FALSE(instance->HasAnimation());

    instance->Play("drop", false);
    ASSERT_TRUE(instance->HasAnimation());
    EXPECT_TRUE(instance->IsRunning());
    instance->Update(0.25f);
    EXPECT_NEAR(instance->GetSkeleton()->FindBone("root")->y, -5, kNear);
    ExpectCorner(instance->GetLocalTriangles()[0].corners[0], -10, 5, "the head went down by 5");
    instance->Update(0.3f);
    EXPECT_TRUE(instance->IsRunning()) << "the update that reaches the end still shows it";
    instance->Update(0.01f);
    EXPECT_FALSE(instance->IsRunning());
    EXPECT_TRUE(instance->HasAnimation());
    EXPECT_NEAR(instance->GetSkeleton()->FindBone("root")->y, -10, kNear) << "the last pose stays";

    // Stopping returns to the setup pose; a looping animation keeps running.
    instance->Stop();
    EXPECT_FALSE(instance->HasAnimation());
    EXPECT_NEAR(instance->GetSkeleton()->FindBone("root")->y, 0, kNear);
    instance->Play("wave", true);
    for (int i = 0; i < 45; ++i)
        instance->Update(0.1f);
    EXPECT_TRUE(instance->IsRunning());
    EXPECT_NEAR(instance->GetSkeleton()->FindBone("arm")->rotation, 45, 0.01f) << "4.5 s into a 2 s loop";
}

TEST_F(SpineInstanceTest, MeshesWithTooManyVertexValuesAreSkippedAndReportedOnce)
{
    // 501 vertices: 1002 values.
    std::string vertices, uvs;
    for (int i = 0; i < 501; ++i)
    {
        vertices += std::string(i ? ", " : "") + std::to_string(i % 7) + ", " + std::to_string(i % 5);
        uvs += std::string(i ? ", " : "") + "0, 0";
    }
    WriteFile("big/big.json",
              R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "m"},
        {"name": "r", "bone": "root", "attachment": "r"}],
      "skins": [{"name": "default", "attachments": [
        {"slot": "s", "name": "m", "type": "mesh", "vertices": [)" +
                  vertices + R"(], "uvs": [)" + uvs +
                  R"(], "triangles": [0, 1, 2]},
        {"slot": "r", "name": "r", "width": 4, "height": 4}]}]})");
    WritePicture("big/m", 4, 4);
    WritePicture("big/r", 4, 4);
    engSpineSkeletonData data;
    ASSERT_TRUE(data.Load("big/big"));
    std::unique_ptr<engSpineInstance> instance(data.CreateInstance());
    ASSERT_NE(instance, nullptr);
    instance->Update(0);
    instance->SetColor(Color4i(1, 2, 3, 4));
    instance->Update(0);
    EXPECT_EQ(instance->GetLocalTriangles().size(), 2u) << "only the region";
    EXPECT_EQ(HeardStarting(engLogWarning, u"Spine: the attachment 'm' has more than 1000 vertex values"), 1);
}
