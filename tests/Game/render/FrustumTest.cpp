// The visible area: points and cells with their margin, boxes touching the screen's edges, the
// view rectangle without zoom, game objects and their children, and the players' views.
#include "Source/Game/render/Frustum.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/Scale.h"
#include "core/BBox.h"
#include "core/BlockPool.h"
#include "tests/Game/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using rendertest::LightGridWorld;

class FrustumTest : public ::testing::Test
{
protected:
    // Zoom 1, cell size 60, camera offset (0, 0), a 1920 x 1080 screen.
    void TearDown() override
    {
        Frustum::SetPlayerViewSource(nullptr);
        Frustum::ReleaseInstance();
        Scale::ReleaseInstance();
    }
    static void SetZoom(float zoom)
    {
        Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, zoom);
        Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
    }
    static BBox Box(float minX, float minY, float maxX, float maxY)
    {
        BBox box;
        box.SetMinMax(vec2f(minX, minY), vec2f(maxX, maxY));
        return box;
    }

    LightGridWorld world;
    // The singleton, made for this world.
    Frustum& frustum = *new Frustum(&world);
};

std::vector<Frustum::PlayerView> s_views;
const std::vector<Frustum::PlayerView>* NetworkedViews() { return &s_views; }
const std::vector<Frustum::PlayerView>* NotNetworked() { return nullptr; }
} // namespace

TEST_F(FrustumTest, PointsAndCellsAreVisibleWithinACellOfTheScreen)
{
    struct Case
    {
        vec2f point;
        bool visible;
    };
    for (const Case& c : {Case{{-60, 0}, true}, Case{{-60.5f, 0}, false}, Case{{1980, 1140}, true},
                          Case{{1980.5f, 0}, false}, Case{{0, -61}, false}, Case{{960, 540}, true}})
        EXPECT_EQ(frustum.IsPointVisible(c.point), c.visible) << c.point.x << ", " << c.point.y;
    // A cell by its centre: column -1 is centred at x = -30, column 33 at x = 2010.
    EXPECT_TRUE(frustum.IsCellVisible(vec2i(-1, 0)));
    EXPECT_FALSE(frustum.IsCellVisible(vec2i(-2, 0)));
    EXPECT_TRUE(frustum.IsCellVisible(vec2i(32, 17)));
    EXPECT_FALSE(frustum.IsCellVisible(vec2i(33, 0)));

    // The camera offset moves the world and the zoom scales it; the margin stays a cell.
    world.view.cameraOffset = vec2f(-100, 0);
    SetZoom(0.5f);
    EXPECT_TRUE(frustum.IsPointVisible(vec2f(-20, 0)));  // (-120) x 0.5 = -60
    EXPECT_FALSE(frustum.IsPointVisible(vec2f(-22, 0))); // (-122) x 0.5 = -61
    EXPECT_TRUE(frustum.IsPointVisible(vec2f(4060, 0))); // 3960 x 0.5 = 1980
    EXPECT_TRUE(Frustum::IsPointVisibleIn(world, vec2f(4060, 0)));
}

// The cell test of a pass reads the view and the zoom once: the same answers as the test that
// reads them each time, for the view it was made with; a world that moves afterwards is not seen.
TEST_F(FrustumTest, ACellViewAnswersAsTheCellTestOfItsMoment)
{
    struct Case
    {
        vec2f camera;
        float zoom;
    };
    for (const Case& c :
         {Case{{0, 0}, 1.0f}, Case{{-100, 35}, 0.5f}, Case{{1234.5f, -987.25f}, 0.3f}, Case{{-5000, -3000}, 2.0f}})
    {
        world.view.cameraOffset = c.camera;
        SetZoom(c.zoom);
        const Frustum::CellView view(&world);
        int visible = 0;
        for (int32_t y = -80; y <= 80; y += 3)
            for (int32_t x = -120; x <= 150; x += 3)
            {
                const bool expected = Frustum::IsCellVisibleIn(world, vec2i(x, y));
                visible += expected ? 1 : 0;
                ASSERT_EQ(view.IsCellVisible(vec2i(x, y)), expected)
                    << "cell " << x << ", " << y << " at zoom " << c.zoom << " camera " << c.camera.x;
            }
        EXPECT_GT(visible, 0) << "the cases see part of the world";
    }
    const Frustum::CellView before(&world);
    world.view.cameraOffset = vec2f(0, 0);
    SetZoom(1.0f);
    EXPECT_TRUE(Frustum::IsCellVisibleIn(world, vec2i(0, 0)));
    EXPECT_FALSE(before.IsCellVisible(vec2i(0, 0))) << "the view of its moment";
    EXPECT_FALSE(Frustum::CellView(nullptr).IsCellVisible(vec2i(0, 0)));
}

TEST_F(FrustumTest, ABoxTouchingTheScreensEdgeIsVisible)
{
    EXPECT_TRUE(frustum.IsRectVisible(Box(-50, 10, 0, 20))) << "right edge at screen x = 0";
    EXPECT_FALSE(frustum.IsRectVisible(Box(-50, 10, -0.5f, 20)));
    EXPECT_TRUE(frustum.IsRectVisible(Box(1920, 10, 1950, 20)));
    EXPECT_FALSE(frustum.IsRectVisible(Box(1920.5f, 10, 1950, 20)));
    EXPECT_TRUE(frustum.IsRectVisible(Box(10, 1080, 20, 1100)));
    EXPECT_FALSE(frustum.IsRectVisible(Box(10, -20, 20, -0.5f)));
}

TEST_F(FrustumTest, AnObjectIsVisibleWhenItOrOneOfItsChildrenIs)
{
    GameObject parent(false, false);
    GameObject child(false, false);
    GameObject grandchild(false, false);
    child.GetTransform()->SetParent(parent.GetTransform());
    grandchild.GetTransform()->SetParent(child.GetTransform());
    parent.GetSizeRect().SetMinMax(vec2f(-500, -500), vec2f(-400, -400));
    child.GetSizeRect().SetMinMax(vec2f(3000, 0), vec2f(3100, 100));
    grandchild.GetSizeRect().SetMinMax(vec2f(3000, 0), vec2f(3100, 100));
    EXPECT_FALSE(frustum.IsObjectVisible(&parent));
    grandchild.GetSizeRect().SetMinMax(vec2f(100, 100), vec2f(200, 200));
    EXPECT_TRUE(frustum.IsObjectVisible(&parent)) << "through a grandchild on screen";
    EXPECT_FALSE(frustum.IsObjectVisible(nullptr));
}

TEST_F(FrustumTest, PointsInTheViewExcludeItsEdgesAndTheZoom)
{
    world.view.viewSize = vec2f(960, 540);
    SetZoom(2.0f); // not applied to the view rectangle
    EXPECT_FALSE(frustum.IsPointInView(vec2f(0, 10), 0)) << "on the left edge";
    EXPECT_TRUE(frustum.IsPointInView(vec2f(1, 10), 0));
    EXPECT_TRUE(frustum.IsPointInView(vec2f(959, 539), 0));
    EXPECT_FALSE(frustum.IsPointInView(vec2f(960, 10), 0));
    EXPECT_TRUE(frustum.IsPointInView(vec2f(-9, 10), 10));
    EXPECT_FALSE(frustum.IsPointInView(vec2f(-10, 10), 10));
    world.view.cameraOffset = vec2f(-100, 0);
    EXPECT_TRUE(frustum.IsPointInView(vec2f(1059, 10), 0));
}

TEST_F(FrustumTest, InANetworkedGameAPointCountsWhenAnyPlayerSeesIt)
{
    // Not networked: the screen test.
    Frustum::SetPlayerViewSource(&NotNetworked);
    EXPECT_TRUE(frustum.IsPointVisibleToAnyPlayer(vec2f(100, 100), 0.7f));
    EXPECT_FALSE(frustum.IsPointVisibleToAnyPlayer(vec2f(5000, 100), 0.7f));

    Frustum::SetPlayerViewSource(&NetworkedViews);
    s_views.clear();
    EXPECT_FALSE(frustum.IsPointVisibleToAnyPlayer(vec2f(100, 100), 0.7f)) << "no player views";
    s_views = {{1, 5000, 100, 1000, 500}, {2, -3000, 0, 100, 100}};
    EXPECT_TRUE(frustum.IsPointVisibleToAnyPlayer(vec2f(5700, 450), 0.7f));
    EXPECT_FALSE(frustum.IsPointVisibleToAnyPlayer(vec2f(5701, 100), 0.7f));
    EXPECT_TRUE(frustum.IsPointVisibleToAnyPlayer(vec2f(-3070, 70), 0.7f));
    EXPECT_FALSE(frustum.IsPointVisibleToAnyPlayer(vec2f(100, 100), 0.7f)) << "on this screen, but no player looks";
}

TEST_F(FrustumTest, WithoutAWorldNothingIsVisible)
{
    const Frustum& none = *new Frustum(nullptr);
    EXPECT_FALSE(none.IsPointVisible(vec2f(0, 0)));
    EXPECT_FALSE(none.IsCellVisible(vec2i(0, 0)));
    EXPECT_FALSE(none.IsRectVisible(Box(0, 0, 10, 10)));
    EXPECT_FALSE(none.IsPointInView(vec2f(10, 10), 0));
}

// A view test made in passing takes the instance's place and ends it; the instance made again
// afterwards takes the storage of the one that ended instead of the heap's.
TEST_F(FrustumTest, AnInstanceMadeAgainAfterAPassingTestTakesTheKeptStorage)
{
    using Kept = BlockPool<Frustum, Frustum::kKeptBlocks>;
    Frustum::Instance();
    const size_t before = Kept::KeptCount();
    {
        const Frustum passing;
        EXPECT_FALSE(passing.IsPointVisible(vec2f(0, 0))) << "no world";
    }
    EXPECT_EQ(Kept::KeptCount(), before + 1);
    ASSERT_NE(Frustum::Instance(), nullptr);
    EXPECT_EQ(Kept::KeptCount(), before);
}
