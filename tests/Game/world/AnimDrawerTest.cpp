// The frame-animated block drawer: each visible cell of an animated block type keeps its player in
// the type's list, started or stopped by the play flag, drawn at the cell, and the list is pruned
// of cells that left the view; the grid queues the drawer in place of the block's picture.
#include "Source/Game/world/AnimDrawer.h"
#include "Source/Game/render/Animator.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/BlockType.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using worldtest::WorldDataTest;

// A 40 x 4 world of 40-unit cells, twenty columns (800 x 240 pixels at zoom 1) in view.
class AnimDrawerTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Animator::ReleaseInstance();
        dir.Write(Animator::kFile, R"(<root><ani name="flame" frames="4" framerate="8">
            <layers><layer name="fire" file="gfx/fire" frames="4"/></layers></ani></root>)");
        engine.AddPicture(u"gfx/fire", 64, 16);
        Exists(u"gfx/fire.png");
        Resources(R"(<resource name="torch" application="furniture"/>)");
        Blocks(R"(<block name="torch" file="gfx/torch" animation="flame" resource="torch"/>
            <block name="switch" file="gfx/torch" animation="flame" properties="ani_by_user"/>)");
        LoadResourcesAndBlocks();
        world.Create(40, 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 40; ++x)
                world.GetCell(x, y)->flags = 0;
        world.SetHorizonRow(10);
        world.SetScreenSize(800, 240);
        world.SetCameraOffset(0.0f, 0.0f);
        world.UpdateView();
        Scale::Instance()->SetIndex(0);
    }
    void TearDown() override
    {
        for (const auto& type : world.GetBlockTypes())
            type->animCells.clear();
        Frustum::ReleaseInstance();
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        Animator::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    AnimationEntity* DrawCell(BlockType& type, int32_t x, int32_t y, bool play)
    {
        AnimDrawer drawer(world, type, vec2i(x, y), vec2f(0.0f, 0.0f), play);
        drawer.Draw();
        return drawer.GetPlayer();
    }
};
} // namespace

TEST_F(AnimDrawerTest, EachCellKeepsItsPlayerWhileInView)
{
    BlockType& torch = Block("torch");
    ASSERT_NE(torch.animation, nullptr);
    AnimationEntity* first = DrawCell(torch, 2, 1, true);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsPlaying());
    // Centred on its cell.
    EXPECT_EQ(first->GetDrawPosition(), vec2f(100.0f, 60.0f));
    EXPECT_EQ(DrawCell(torch, 2, 1, true), first) << "the same cell keeps its player";
    AnimationEntity* second = DrawCell(torch, 5, 1, true);
    EXPECT_NE(second, first);
    EXPECT_EQ(torch.animCells.size(), 2u);

    // Without the play flag a playing player stops and shows a still frame; with it, it runs again.
    DrawCell(torch, 2, 1, false);
    EXPECT_FALSE(first->IsPlaying());
    DrawCell(torch, 2, 1, true);
    EXPECT_TRUE(first->IsPlaying());

    // Scrolled so that column 2 left the view: the next draw drops its player.
    world.SetCameraOffset(-160.0f, 0.0f);
    world.UpdateView();
    DrawCell(torch, 5, 1, true);
    ASSERT_EQ(torch.animCells.size(), 1u);
    EXPECT_EQ(torch.animCells[0].x, 5);
}

TEST_F(AnimDrawerTest, TheGridQueuesTheDrawerInPlaceOfThePicture)
{
    world.GetCell(3, 2)->front = static_cast<int16_t>(Block("torch").id);
    world.GetCell(4, 2)->front = static_cast<int16_t>(Block("switch").id);
    world.DrawGrid();
    const auto items = Render::Instance()->GetItems(World::GetFrontLayer(Block("torch")));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_NE(items[0].drawer, nullptr);
    EXPECT_NE(items[1].drawer, nullptr);
    Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
    ASSERT_EQ(Block("torch").animCells.size(), 1u);
    EXPECT_TRUE(Block("torch").animCells[0].player->IsPlaying());
    // An animation the player switches on stays still while the cell is off.
    ASSERT_EQ(Block("switch").animCells.size(), 1u);
    EXPECT_FALSE(Block("switch").animCells[0].player->IsPlaying());
    world.GetCell(4, 2)->flags |= CellFlags::kAlternate;
    world.DrawGrid();
    Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
    EXPECT_TRUE(Block("switch").animCells[0].player->IsPlaying());
}
