// The camera of the game view and the conversions between screen, world and cell coordinates.
#include "Source/Game/render/Scale.h"
#include "core/Config.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class WorldViewTest : public ::testing::Test
{
protected:
    // The expected pixel values in these tests rest on cells of 60 pixels: 100 cells span 6000
    // pixels, 10 cells 600.
    void SetUp() override { Config::Instance()->blocksize = 60; }
    void TearDown() override
    {
        // Both singletons outlive a test, so a zoom index or block size set in one would otherwise
        // carry over into the next.
        Config::ReleaseInstance();
        Scale::ReleaseInstance();
    }
    // A game world of the size on a 1280 x 720 screen at zoom 1.
    void Make(int32_t width, int32_t height)
    {
        world.Create(width, height);
        world.SetScreenSize(1280, 720);
        world.SetGameWorld(true);
        world.UpdateView();
    }
    World world;
};

TEST_F(WorldViewTest, ClampsToTheEdgesOfAWideWorld)
{
    Make(100, 100);
    ASSERT_EQ(world.GetCellSize(), 60);
    // An x of 50 would show space left of the world and is pulled back to 0, while y = -10 is in
    // range and stays. The far limit is the screen size less the world size: 1280 - 6000 = -4720.
    world.SetCameraOffset(50.0f, -10.0f);
    EXPECT_EQ(world.GetCameraOffset(), vec2f(0.0f, -10.0f));
    world.SetCameraOffset(-10000.0f, -10000.0f);
    EXPECT_EQ(world.GetCameraOffset(), vec2f(-4720.0f, -(6000.0f - 720.0f)));
    world.CenterCameraAt(vec2f(3000.0f, 3000.0f));
    EXPECT_EQ(world.GetCameraOffset(), vec2f(640.0f - 3000.0f, 360.0f - 3000.0f));
}

TEST_F(WorldViewTest, ANarrowWorldKeepsItsRightEdgeAtTheViewsRightEdge)
{
    // The world is 600 x 300 pixels, smaller than the screen both ways, so the two limits cross.
    // Vertically the result is -(300 - 720) = 420.
    Make(10, 5);
    world.SetCameraOffset(0.0f, 0.0f);
    // The lower limit is applied last: -(600 - 1280) = 680.
    EXPECT_EQ(world.GetCameraOffset(), vec2f(680.0f, 420.0f));
}

TEST_F(WorldViewTest, TheZoomNarrowsTheVisibleArea)
{
    Make(100, 100);
    // The zoom changes after Make's UpdateView and no other refresh follows, so the limit has to
    // use the zoom current when the offset is set.
    Scale::Instance()->SetIndex(1); // 1.5
    world.SetCameraOffset(-10000.0f, 0.0f);
    // Visible width floor(1280 / 1.5 + 0.5) = 853.
    EXPECT_EQ(world.GetCameraOffset().x, -(6000.0f - 853.0f));
}

TEST_F(WorldViewTest, TheEditorsWorldIsNotClamped)
{
    Make(10, 5);
    world.SetGameWorld(false);
    world.SetCameraOffset(50.0f, -10000.0f);
    EXPECT_EQ(world.GetCameraOffset(), vec2f(50.0f, -10000.0f));
}

TEST_F(WorldViewTest, ViewRefreshDerivesItsValuesAndTakesThePreviousOffsetOnce)
{
    // Make is not used here because its own UpdateView would already take the previous offset.
    world.Create(100, 100);
    world.SetScreenSize(1280, 720);
    world.SetCameraOffset(-100.0f, -200.0f);
    Scale::Instance()->SetIndex(1);
    world.UpdateView();
    EXPECT_EQ(world.GetPreviousCameraOffset(), vec2f(-100.0f, -200.0f));
    EXPECT_FLOAT_EQ(world.GetCellSizeZoomed(), 90.0f);
    EXPECT_EQ(world.GetCameraOffsetZoomed(), vec2f(-150.0f, -300.0f));
    EXPECT_FLOAT_EQ(world.GetViewSize().x, 1280.0f / 1.5f);
    // The second refresh leaves the previous offset at its first value, although the camera has
    // moved to (-300, -300) since.
    world.SetCameraOffset(-300.0f, -300.0f);
    world.UpdateView();
    EXPECT_EQ(world.GetPreviousCameraOffset(), vec2f(-100.0f, -200.0f));
}

TEST_F(WorldViewTest, CoordinateConversions)
{
    Make(100, 100);
    // Clamping would spoil the offsets below: centring on column 10 gives x = 40, which a game
    // world pulls back to 0.
    world.SetGameWorld(false);
    world.SetCameraOffset(0.0f, 0.0f);
    // Truncation toward zero: the first cell's width left of the origin is still column 0.
    EXPECT_EQ(world.ScreenToCell(vec2f(-59.0f, 10.0f)), (CellPos{0, 0}));
    EXPECT_EQ(world.ScreenToCell(vec2f(-60.0f, 10.0f)), (CellPos{-1, 0}));
    // The offset is subtracted on the way into the world: 10 + 120 = 130 and 130 / 60 is column 2,
    // 10 + 60 = 70 and 70 / 60 is row 1.
    world.SetCameraOffset(-120.0f, -60.0f);
    EXPECT_EQ(world.ScreenToCell(vec2f(10.0f, 10.0f)), (CellPos{2, 1}));
    EXPECT_EQ(world.ScreenToWorldPoint(vec2f(10.0f, 10.0f)), vec2f(130.0f, 70.0f));
    EXPECT_EQ(world.WorldToScreen(vec2f(130.0f, 70.0f)), vec2f(10.0f, 10.0f));
    EXPECT_EQ(world.GetScreenCenterWorld(), vec2f(640.0f + 120.0f, 360.0f + 60.0f));
    // The corner of the cell is centred, not its middle: 10 * 60 = 600 is taken from 640, not 630.
    world.CenterCameraOnCell(10, 20);
    EXPECT_EQ(world.GetCameraOffset(), vec2f(640.0f - 600.0f, 360.0f - 1200.0f));
    world.ScrollBy(3.0f, 4.0f);
    world.ScrollByPoint(vec2f(1.0f, 1.0f));
    EXPECT_EQ(world.GetPendingScroll(), vec2f(4.0f, 5.0f));
}

TEST_F(WorldViewTest, IndexToCellWithoutAGrid) { EXPECT_EQ(world.IndexToCell(17), (CellPos{0, 0})); }
} // namespace
