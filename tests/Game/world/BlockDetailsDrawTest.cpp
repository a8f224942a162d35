// The details the grid draws around a block's own picture: the ground's border under the horizon,
// animated borders through their drawer (and a block hidden while its border animates), the
// decoration over a block and the base picture beneath a block defined under another.
#include "Source/Game/app/Game.h"
#include "Source/Game/render/Animator.h"
#include "Source/Game/render/AtlasTool.h"
#include "Source/Game/render/Border.h"
#include "Source/Game/render/Borderer.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/AnimBorderDrawer.h"
#include "core/Config.h"
#include "framework/engImage.h"
#include "tests/Game/render/RecordingRenderEngine.h"
#include "tests/Game/world/ShippedWorldSetUp.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using worldtest::WorldDataTest;

// A 4 x 6 world of 40-unit cells, every cell explored and empty, the horizon at row 2, drawn at
// zoom 1 (close zoom) on a 160 x 240 screen with the daylight untinted.
class BlockDetailsDrawTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        engSetEngine(&recording);
        for (const char16_t* name : {u"gfx/soil", u"gfx/rock", u"gfx/wall", u"gfx/inlay", u"gfx/deco"})
            Picture(name, 40, 40);
        Picture(u"gfx/strip", 40, 10);
        dir.Write("data/borders.xml", R"(<borders>
            <border name="edge"><layers><layer align="1234" align_back="1234"><file path="gfx/strip"/></layer>
            </layers></border>
            <border name="sway" hide_block_on_animate="true"><layers><layer align="1234" align_back="1234">
              <file path="gfx/strip"/></layer></layers>
              <animations><ani name="sway" frames="2" framerate="1"><layers><layer name="l" file="gfx/strip"/>
              </layers></ani></animations></border></borders>)");
        Resources("");
        Blocks(R"(<block name="dirt" file="gfx/soil" border="edge"/>
            <block name="rock" file="gfx/rock"/>
            <block name="vine" file="gfx/rock" border="sway"/>
            <block name="ivy" file="gfx/wall" draw_layer="back" border="sway"/>
            <block name="shelf" file="gfx/rock" decoration="gfx/deco"/>
            <block name="banner" file="gfx/rock" decoration="gfx/deco" properties="layer=40"/>
            <block name="frame" file="gfx/rock"><childs><block name="inlay" file="gfx/inlay" under="rock"/></childs></block>
            <block name="case" file="gfx/rock" draws_itself="true">
              <childs><block name="inlay" file="gfx/inlay" under="rock"/></childs></block>)");
        LoadResourcesAndBlocks();
        world.InitServices();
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
        world.SetScreenSize(160, 240);
        world.SetCameraOffset(0.0f, 0.0f);
        Scale::Instance()->SetIndex(0);
        world.UpdateView();
        AtlasTool::Instance();
    }
    void TearDown() override
    {
        worldtest::ReleaseDrawingServices();
        WorldDataTest::TearDown();
        // The animations of the borders belong to the catalogue.
        Animator::ReleaseInstance();
    }
    void Picture(const std::u16string& name, int width, int height)
    {
        recording.AddPicture(name, width, height);
        recording.existing.insert(name + u".png");
    }
    void Front(int32_t x, int32_t y, const char* name)
    {
        world.GetCell(x, y)->front = static_cast<int16_t>(Block(name).id);
    }
    int32_t ImageOf(const char* block) { return Block(block).GetImages().front()->GetHandle(); }
    int32_t StripOf(const char* border)
    {
        return Borderer::Instance()->Find(HashString(border))->GetLayers().front().images.front()->GetHandle();
    }
    // The queued items of a layer, after a grid pass.
    std::vector<DrawItem> Items(int32_t layer) const
    {
        const auto items = Render::Instance()->GetItems(layer);
        return std::vector<DrawItem>(items.begin(), items.end());
    }
    // Draws the queued layers, returning the engine's calls.
    std::vector<std::string> DrawLayers()
    {
        recording.calls.clear();
        Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
        return std::exchange(recording.calls, {});
    }
    // The textured quads of the picture among the calls, coloured or not.
    static int32_t CountQuads(const std::vector<std::string>& calls, int32_t image)
    {
        int32_t n = 0;
        for (const std::string& call : calls)
        {
            std::istringstream in(call);
            std::string name;
            int32_t drawn = -1;
            in >> name >> drawn;
            n += (name == "DrawQuadTextured" || name == "DrawQuadTexturedColored") && drawn == image;
        }
        return n;
    }

    RecordingRenderEngine recording;
};
} // namespace

TEST_F(BlockDetailsDrawTest, TheGroundsBorderRunsAlongTheFirstRowUnderTheHorizonInDarkGrey)
{
    ASSERT_EQ(world.GetGroundBlockType(), &Block("dirt")) << "the ground is the surface soil";
    world.GetCell(2, 3)->flags = CellFlags::kHidden;
    world.DrawGrid();
    // One strip along the top of every cell of row 3, open or not: 40 x 10 centred on the top edge.
    const auto back = Items(8);
    ASSERT_EQ(back.size(), 4u);
    for (int32_t x = 0; x < 4; ++x)
    {
        const DrawItem& strip = back[static_cast<size_t>(x)];
        EXPECT_EQ(strip.texture, StripOf("edge"));
        EXPECT_FLOAT_EQ(strip.x, x * 40.0f);
        EXPECT_FLOAT_EQ(strip.y, 115.0f);
        EXPECT_EQ(strip.colors[0], x == 2 ? 0xFF000000u : 0xFF1E1E1Eu) << "black where the cell is hidden";
    }
    DrawLayers();
    // Away from close zoom the ground draws no border.
    Scale::Instance()->SetIndex(3);
    world.UpdateView();
    world.DrawGrid();
    EXPECT_TRUE(Items(8).empty());
    DrawLayers();
}

TEST_F(BlockDetailsDrawTest, AnAnimatedBorderIsDrawnByItsDrawerAlongEachOpenSide)
{
    Front(1, 1, "vine"); // open on all four sides
    world.GetCell(2, 4)->back = static_cast<int16_t>(Block("ivy").id);
    world.UpdateAllNeighbourMasks();
    world.DrawGrid();
    // The front block's animated border goes to layer 88 through a drawer, never as strips on its
    // own layer; the wall's to layer 11.
    const auto front = Items(88);
    ASSERT_EQ(front.size(), 1u);
    EXPECT_NE(dynamic_cast<AnimBorderDrawer*>(front[0].drawer), nullptr);
    for (const DrawItem& item : Items(76))
        EXPECT_NE(item.texture, StripOf("sway"));
    const auto wall = Items(11);
    ASSERT_EQ(wall.size(), 1u);
    EXPECT_NE(dynamic_cast<AnimBorderDrawer*>(wall[0].drawer), nullptr);
    // Drawn, each drawer lays one strip per open side: four for the vine; the wall in row 4 with
    // nothing behind its neighbours is open on all four sides too.
    EXPECT_EQ(CountQuads(DrawLayers(), StripOf("sway")), 8);
    EXPECT_EQ(AnimBorderDrawer::AnimatedBorderOf(&Block("vine")), Borderer::Instance()->Find(HashString("sway")));
    EXPECT_EQ(AnimBorderDrawer::AnimatedBorderOf(&Block("dirt")), nullptr) << "a border without animations";
}

TEST_F(BlockDetailsDrawTest, ABorderThatHidesItsBlockHidesItWhileItsAnimationRuns)
{
    Front(1, 1, "vine");
    auto vinePictures = [&] {
        world.DrawGrid();
        int32_t n = 0;
        for (const DrawItem& item : Items(76))
            n += item.texture == ImageOf("vine");
        DrawLayers();
        return n;
    };
    EXPECT_EQ(vinePictures(), 1);
    Border* sway = Borderer::Instance()->Find(HashString("sway"));
    sway->StartAnimation(vec2i(1, 1), 0);
    ASSERT_TRUE(sway->HasAnimationAt(vec2i(1, 1)));
    EXPECT_EQ(vinePictures(), 0) << "the animation stands in for the block";
}

TEST_F(BlockDetailsDrawTest, ADecorationFollowsThePictureInTheSameColoursOnItsLayer)
{
    Front(0, 0, "shelf");
    Front(2, 0, "banner");
    world.GetCell(0, 0)->flags = CellFlags::kMirrored;
    world.DrawGrid();
    const auto top = Items(88);
    ASSERT_EQ(top.size(), 1u);
    const int32_t deco = Block("shelf").GetDecorationImage()->GetHandle();
    EXPECT_EQ(top[0].texture, deco);
    EXPECT_FLOAT_EQ(top[0].x, 0.0f);
    EXPECT_FLOAT_EQ(top[0].width, 40.0f);
    EXPECT_TRUE(top[0].mirror) << "mirrored with its block";
    const auto own = Items(76);
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own[0].colors[0], top[0].colors[0]);
    // A "layer" property moves the decoration with the block.
    const auto moved = Items(40);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].texture, ImageOf("banner"));
    EXPECT_EQ(moved[1].texture, Block("banner").GetDecorationImage()->GetHandle());
    DrawLayers();
    EXPECT_EQ(Block("rock").GetDecorationImage(), nullptr);
}

TEST_F(BlockDetailsDrawTest, ABlockUnderABaseThatDoesNotDrawItselfLiesOnItsUnderBlock)
{
    Front(1, 2, "frame_inlay");
    Front(3, 2, "case_inlay");
    world.DrawGrid();
    // Beneath the inlay in the frame, its under block's picture as a cell square, then the inlay;
    // the case draws itself, so its inlay lies on nothing.
    std::vector<std::pair<float, int32_t>> drawn;
    for (const DrawItem& item : Items(76))
        drawn.emplace_back(item.x, item.texture);
    const std::vector<std::pair<float, int32_t>> expected = {
        {40.0f, ImageOf("rock")}, {40.0f, ImageOf("frame_inlay")}, {120.0f, ImageOf("case_inlay")}};
    EXPECT_EQ(drawn, expected);
    DrawLayers();
    EXPECT_EQ(Block("case").drawsItself, 1);
    EXPECT_EQ(Block("frame").drawsItself, 0);
}
