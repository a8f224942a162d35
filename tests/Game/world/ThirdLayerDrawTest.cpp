// The third layer of blocks: which cells are drawn (uncovered cells above the horizon at every
// zoom, nothing below it while no effect moves the blocks in front), in the world's light divided
// by three, with the border along the sides without a third-layer neighbour; falling blocks and
// block effects uncover a cell.
#include "Source/Game/app/Game.h"
#include "Source/Game/render/AtlasTool.h"
#include "Source/Game/render/Borderer.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/BAEContainer.h"
#include "Source/Game/world/BAEQuake.h"
#include "Source/Game/world/BackgroundBlocksRender.h"
#include "Source/Game/world/WorldFallingBlocks.h"
#include "core/Config.h"
#include "tests/Game/render/RecordingRenderEngine.h"
#include "tests/Game/render/SceneryTestSupport.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
using worldtest::WorldDataTest;

class ThirdLayerDrawTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        engSetEngine(&recording);
        for (const char16_t* name : {u"gfx/wall", u"gfx/rock", u"gfx/moss"})
            Picture(name, 40, 40);
        Picture(u"gfx/strip", 40, 10);
        dir.Write("data/borders.xml", R"(<borders><border name="edge"><layers>
            <layer align_back="1234"><file path="gfx/strip" /></layer></layers></border></borders>)");
        Resources("");
        Blocks(R"(<block name="wall" file="gfx/wall" draw_layer="back"/>
            <block name="rock" file="gfx/rock"/>
            <block name="moss" file="gfx/moss" border="edge"/>)");
        LoadResourcesAndBlocks();
        world.Create(4, 6);
        world.SetHorizonRow(2);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 4; ++x)
                world.GetCell(x, y)->flags = 0;
        new DynamicLighting();
        Game* game = new Game();
        game->SetPointerLightOff(true);
        CurrentWorld = &world;
        world.RebuildStaticLightsTree();
        world.SetAmbientColour(Color3i(150, 90, 30));
        world.SetScreenSize(160, 240);
        world.SetCameraOffset(0.0f, 0.0f);
        world.UpdateView();
    }
    void TearDown() override
    {
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        AtlasTool::ReleaseInstance();
        Borderer::ReleaseInstance();
        Game::ReleaseInstance();
        Config::ReleaseInstance();
        DynamicLighting::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    void Picture(const std::u16string& name, int width, int height)
    {
        recording.AddPicture(name, width, height);
        recording.existing.insert(name + u".png");
    }
    void Third(int32_t x, int32_t y) { world.GetCell(x, y)->third = static_cast<int16_t>(Block("moss").id); }
    // The drawn quads of a picture by their top-left corners (the border strips are rotated).
    std::vector<scenerytest::Quad> Drawn(const char* picture)
    {
        std::vector<scenerytest::Quad> out;
        const int32_t handle = picture == std::string("moss") ? Block("moss").GetImages().front()->GetHandle() : -2;
        for (const scenerytest::Quad& q : scenerytest::Quads(std::exchange(recording.calls, {})))
            if ((handle >= 0 && q.image == handle) ||
                (handle < 0 && q.image != Block("moss").GetImages().front()->GetHandle()))
                out.push_back(q);
        return out;
    }

    RecordingRenderEngine recording;
};
} // namespace

TEST_F(ThirdLayerDrawTest, OnlyUncoveredCellsAboveTheHorizonAreDrawnAtEveryZoom)
{
    Third(1, 0); // above the horizon, open: drawn
    Third(3, 1); // above, behind a wall: not drawn
    world.GetCell(3, 1)->back = static_cast<int16_t>(Block("wall").id);
    Third(0, 4); // below the horizon, open: not drawn
    Third(2, 4); // below, behind rock: not drawn
    world.GetCell(2, 4)->front = static_cast<int16_t>(Block("rock").id);
    for (int32_t zoomIndex : {0, 3})
    {
        Scale::Instance()->SetIndex(zoomIndex);
        world.UpdateView();
        recording.calls.clear();
        BackgroundBlocksRender::DrawThirdLayerOf(world);
        const auto moss = Drawn("moss");
        ASSERT_EQ(moss.size(), 1u) << "zoom index " << zoomIndex;
        const float z = Scale::GetZoom();
        EXPECT_FLOAT_EQ(moss[0].Left(), 40.0f * z) << zoomIndex;
        EXPECT_FLOAT_EQ(moss[0].Top(), 0.0f) << zoomIndex;
        // Daylight tinted (150, 90, 30), divided by three.
        EXPECT_EQ(moss[0].colour[0], 0xFF321E0Au) << zoomIndex;
    }
}

TEST_F(ThirdLayerDrawTest, TheBorderRunsAlongSidesWithoutAThirdLayerNeighbourInsideTheGrid)
{
    Scale::Instance()->SetIndex(0);
    world.UpdateView();
    Third(1, 0);
    Third(2, 0);
    Third(1, 1);
    recording.calls.clear();
    BackgroundBlocksRender::DrawThirdLayerOf(world);
    // (1, 0): top row (no top), left open, right taken, bottom taken: one strip. (2, 0): right and
    // bottom open: two. (1, 1): top taken, left, right and bottom open: three. The strips are
    // queued into the layer being drawn, not drawn at once.
    EXPECT_TRUE(Drawn("strips").empty());
    EXPECT_EQ(Render::Instance()->GetItems(BackgroundBlocksRender::kLayer).size(), 6u);
    Render::Instance()->ClearLayer(BackgroundBlocksRender::kLayer);
}

TEST_F(ThirdLayerDrawTest, FallingBlocksAndBlockEffectsUncoverTheCell)
{
    Scale::Instance()->SetIndex(0);
    world.UpdateView();
    ASSERT_TRUE(Scale::Instance()->IsDetailVisible());
    const int16_t rock = static_cast<int16_t>(Block("rock").id);
    // Above the horizon behind rock: drawn once the rock has started to fall, not while it waits.
    Third(1, 1);
    world.GetCell(1, 1)->front = rock;
    WorldFallingBlock fall;
    fall.source = CellPos{1, 1};
    fall.timer = 4.0f;
    world.GetFallingBlocks().push_back(fall);
    recording.calls.clear();
    BackgroundBlocksRender::DrawThirdLayerOf(world);
    EXPECT_TRUE(Drawn("moss").empty()) << "a waiting block still covers the cell";
    world.GetFallingBlocks()[0].timer = WorldFallingBlock::kFalling;
    BackgroundBlocksRender::DrawThirdLayerOf(world);
    EXPECT_EQ(Drawn("moss").size(), 1u) << "a falling block uncovers it";
    world.GetFallingBlocks().clear();

    // Below the horizon behind rock: drawn while an effect moves the rock, at detail zoom only.
    Third(2, 4);
    world.GetCell(2, 4)->front = rock;
    BackgroundBlocksRender::DrawThirdLayerOf(world);
    EXPECT_TRUE(Drawn("moss").empty());
    world.GetBlockEffects().AddEffect(CellPos{2, 4}, Ref<BlocksAniEffect>(new BAEQuake(2)));
    BackgroundBlocksRender::DrawThirdLayerOf(world);
    const auto moved = Drawn("moss");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_FLOAT_EQ(moved[0].Top(), 4.0f * 40.0f * Scale::GetZoom());
    Scale::Instance()->SetIndex(Scale::kZoomCount - 1);
    world.UpdateView();
    if (!Scale::Instance()->IsDetailVisible())
    {
        BackgroundBlocksRender::DrawThirdLayerOf(world);
        EXPECT_TRUE(Drawn("moss").empty()) << "no details, no moved cells";
    }
}

TEST_F(ThirdLayerDrawTest, TheBehaviourQueuesOneDrawerIntoLayer5)
{
    BackgroundBlocksRender behaviour;
    behaviour.Render();
    ASSERT_EQ(Render::Instance()->GetItems(BackgroundBlocksRender::kLayer).size(), 1u);
    EXPECT_NE(Render::Instance()->GetItems(BackgroundBlocksRender::kLayer)[0].drawer, nullptr);
    Render::Instance()->ClearLayer(BackgroundBlocksRender::kLayer);
}
