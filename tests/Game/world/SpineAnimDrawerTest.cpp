// The skeletal block drawer: each visible cell of a skeletal block type keeps its skeleton in the
// type's cache, with the skin of its tile variant, its animation replayed or stopped, columns out
// of phase, the linked item's skeleton for a type without one, and the cache pruned of cells that
// left the view.
#include "Source/Game/world/SpineAnimDrawer.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/BlockType.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "tests/Game/render/SpineTestSupport.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using worldtest::WorldDataTest;

// A 40 x 4 world of 40-unit cells, twenty columns (800 x 240 pixels at zoom 1) in view.
class SpineAnimDrawerTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // A catalogue left by an earlier test read another folder.
        SpineAnimator::ReleaseInstance();
        // Both files are written before the blocks are loaded, because the types look up "figure"
        // through this catalogue; the first test requires that banner already has a skeleton after
        // loading.
        dir.Write("spine/figure/figure.json", spinetest::kFigureJson);
        dir.Write("data/SpineAnimations.xml",
                  R"(<animations><figure path="spine/figure" json="figure.json"/></animations>)");
        Resources(R"(<resource name="rock" application="block"/>)");
        // banner picks its skin from a list by cell variant and shifts its start by 0.1 of the
        // animation per column. plain gives the animation after the backslash instead of in
        // spine_ani. lazy plays only while the caller asks for animation.
        Blocks(
            R"(<block name="banner" spine="figure" spine_ani="attack" properties="spine_skin_by_idx=default|red|,ani_time_offset=0.1"/>
            <block name="plain" spine="figure\attack" spine_skin="red"/>
            <block name="lazy" spine="figure" spine_ani="attack" properties="ani_by_user"/>)");
        LoadResourcesAndBlocks();
        world.Create(40, 4);
        world.SetScreenSize(800, 240);
        world.SetCameraOffset(0.0f, 0.0f);
        // The view is recomputed after the size and the offset are set; a test that moves the
        // camera has to call this again. At offset 0 the visible columns are 0 to 19.
        world.UpdateView();
        Scale::Instance()->SetIndex(0);
    }
    void TearDown() override
    {
        // The block types outlive the test body, so their cached adapters are dropped here, while
        // the animator and the render singletons still exist.
        for (const auto& type : world.GetBlockTypes())
            type->spineCells.clear();
        Frustum::ReleaseInstance();
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        SpineAnimator::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    BlockType& Type(const char* name) { return Block(name); }
    // A drawer for the cell, made and drawn as the grid pass and the layer would.
    SpineAniWrapperMulti* DrawCell(BlockType& type, int32_t x, int32_t y, bool animate)
    {
        // The drawer is a temporary; the returned raw pointer stays usable because the type's
        // cache holds the adapter, and only until that cell is pruned.
        SpineAnimDrawer drawer(world, type, vec2i(x, y), vec2f(0.0f, 0.0f), animate);
        drawer.Draw();
        return drawer.GetAdapter();
    }
    static std::string SkinOf(SpineAniWrapperMulti* adapter)
    {
        const SpineSkin& skin = adapter->GetInstance()->GetSkeleton()->GetSkin();
        return skin ? skin->GetName() : "-";
    }
};

TEST_F(SpineAnimDrawerTest, EachCellKeepsItsSkeletonAndTheSkinOfItsVariant)
{
    BlockType& banner = Type("banner");
    ASSERT_NE(banner.spineSkeleton, nullptr);
    for (int32_t x = 0; x < 3; ++x)
        world.SetCellVariant(x, 1, static_cast<uint8_t>(x));
    SpineAniWrapperMulti* first = DrawCell(banner, 0, 1, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(DrawCell(banner, 0, 1, true), first) << "cached";
    EXPECT_EQ(SkinOf(first), "default");
    EXPECT_EQ(SkinOf(DrawCell(banner, 1, 1, true)), "red");
    EXPECT_EQ(SkinOf(DrawCell(banner, 2, 1, true)), "default") << "the empty last name is dropped: 2 mod 2";
    // Four draws but three entries, since the repeated draw of cell 0 added none. Entries stand in
    // the order of first drawing, so index 1 is column 1.
    ASSERT_EQ(banner.spineCells.size(), 3u);
    EXPECT_EQ(banner.spineCells[1].x, 1);
    EXPECT_EQ(SkinOf(DrawCell(Type("plain"), 3, 1, true)), "red");
    EXPECT_EQ(Type("plain").spineCells[0].adapter->GetAnimationName(), "attack");
}

TEST_F(SpineAnimDrawerTest, AnimatedCellsReplayAndColumnsRunOutOfPhase)
{
    BlockType& banner = Type("banner");
    SpineAniWrapperMulti* column3 = DrawCell(banner, 3, 0, true);
    SpineAnimationEntity* e = column3->GetInstance();
    EXPECT_TRUE(column3->IsPlaying());
    // 3 x 0.1 gives 0.3 of the 0.6 s animation, so 0.18 s.
    EXPECT_NEAR(e->GetTime(), 0.3f * 0.6f, 0.0001f) << "column 3 at 30 percent";
    EXPECT_FALSE(e->IsLooping());
    SpineAniWrapperMulti* column12 = DrawCell(banner, 12, 0, true);
    // 12 x 0.1 would be 1.2, but the share is capped at 1: the time is 0.6 s and does not wrap to
    // 0.12 s.
    EXPECT_NEAR(column12->GetInstance()->GetTime(), 0.6f, 0.0001f) << "columns from 10 on start at the end";

    // Played once; the pass that finds it finished plays it again.
    SpineAnimator::Instance()->Update(0.5f);
    // 0.18 s plus 0.5 s passes the end at 0.6 s.
    EXPECT_TRUE(e->IsAnimationFinished());
    EXPECT_EQ(DrawCell(banner, 3, 0, true), column3);
    // The replay starts from zero: the column offset counts only for the first start.
    EXPECT_FLOAT_EQ(e->GetTime(), 0.0f);
    EXPECT_FALSE(e->IsAnimationFinished());

    BlockType& lazy = Type("lazy");
    SpineAniWrapperMulti* still = DrawCell(lazy, 1, 0, false);
    EXPECT_FALSE(still->IsPlaying());
    // The result is ignored on purpose: the cache returns the same adapter for this cell, so the
    // change shows through still.
    DrawCell(lazy, 1, 0, true);
    EXPECT_TRUE(still->IsPlaying());
    DrawCell(lazy, 1, 0, false);
    EXPECT_FALSE(still->IsPlaying()) << "stopped";
}

TEST_F(SpineAnimDrawerTest, CellsOutOfViewLeaveTheCacheAndComeBackAnew)
{
    BlockType& banner = Type("banner");
    // Variant 1 selects red, so the skin comparison at the end cannot pass merely because a new
    // skeleton fell back to default.
    world.SetCellVariant(4, 2, 1);
    SpineAniWrapperMulti* kept = DrawCell(banner, 0, 0, true);
    // The Ref keeps this adapter alive after the cache lets it go, so a new one cannot reuse its
    // address and the later pointer comparison means something.
    Ref<SpineAniWrapperMulti> away(DrawCell(banner, 4, 2, true));
    ASSERT_EQ(banner.spineCells.size(), 2u);
    // 400 pixels are ten columns of 40, so columns 10 to 29 are in view: 0 and 4 are out, 11 is
    // in.
    world.SetCameraOffset(-400.0f, 0.0f);
    world.UpdateView();
    SpineAniWrapperMulti* far = DrawCell(banner, 11, 0, true);
    ASSERT_EQ(banner.spineCells.size(), 1u) << "both earlier cells left the view";
    EXPECT_EQ(banner.spineCells[0].adapter.Get(), far);
    EXPECT_NE(kept, far);
    world.SetCameraOffset(0.0f, 0.0f);
    world.UpdateView();
    SpineAniWrapperMulti* back = DrawCell(banner, 4, 2, true);
    EXPECT_NE(back, away.Get()) << "a new skeleton";
    EXPECT_EQ(SkinOf(back), SkinOf(away.Get())) << "with the same skin";
}

TEST_F(SpineAnimDrawerTest, ATypeWithoutASkeletonDrawsItsItems)
{
    BlockType& plain = Type("plain");
    Ref<Item> item(new Item());
    item->spine = String("figure");
    item->spineAni = String("idle");
    item->spineSkin = String("red");
    // With the type's own skeleton and skin removed, red can only come from the item; idle differs
    // from the type's attack for the same reason.
    plain.spineSkeleton = nullptr;
    plain.spineSkin.clear();
    plain.item = item;
    SpineAniWrapperMulti* adapter = DrawCell(plain, 2, 2, true);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->GetInstance()->GetCurrentAnimationName(), "idle");
    EXPECT_EQ(SkinOf(adapter), "red");
    plain.item.Reset();
}
} // namespace
