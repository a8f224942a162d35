// The worm's slime overlay: the resources a slimed cell hands out once, its saved state (size,
// byte layout, a load into records of another size, damaged states), the picture each variant
// shows, cells outside the grid, and a slime without pictures.
#include "Source/Game/races/WormSlimeRenderer.h"
#include "Source/Game/items/ResourceDropBehaviour.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/world/World.h"
#include "core/GlobalEvents.h"
#include "core/IArguments.h"
#include "framework/engImage.h"
#include "tests/Game/render/RenderTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The tests put a slime behaviour on a worm in a 100 x 80 world and watch it from three sides.
// Destroyed blocks reach it as a global event, and the drop list on the same object counts what it
// hands out. Saved states are written and read as raw bytes, some of them built by hand, and
// drawing is read back from the calls the fake engine records. The world must be current before a
// slime awakes, because its records take the world's size then.
void CrashAt(int32_t x, int32_t y)
{
    SendGlobalEvent(HashString("World_CrashBlock"), Arguments2<vec2i, int>(vec2i(x, y), 3));
}

struct Bytes
{
    std::vector<uint8_t> v;
    // The cast to unsigned makes the shifts plain byte picks for negative numbers too: 1 becomes
    // 01 00 00 00 and -1 four FF bytes.
    Bytes& I32(int32_t x)
    {
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<uint8_t>(static_cast<uint32_t>(x) >> (8 * i)));
        return *this;
    }
    Bytes& U8(uint8_t x)
    {
        v.push_back(x);
        return *this;
    }
    // One cell is 13 bytes: the clean flag and three 32-bit numbers. A flag of 0 means slimed.
    Bytes& Cell(uint8_t clean, int32_t x, int32_t y, int32_t variant) { return U8(clean).I32(x).I32(y).I32(variant); }
};

// A 100 x 80 world of the configured cell size without fog of war (every corner white), shown at zoom 1 on
// a 240 x 240 screen from its top-left corner, and the worm's object in it.
class WormSlimeTest : public rendertest::RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        world.Reset();
        world.Create(100, 80);
        world.SetFogOfWar(false);
        world.SetScreenSize(240, 240);
        world.SetCameraOffset(0.0f, 0.0f);
        world.UpdateView();
        CurrentWorld = &world;
        SetZoom(1.0f);
        for (const char16_t* name : {u"gfx/slime/a", u"gfx/slime/b", u"gfx/slime/c"})
        {
            engine.AddPicture(name, 8, 8);
            // The picture is registered without an extension, but the file that must exist carries
            // .png.
            engine.existing.insert(std::u16string(name) + u".png");
        }
        worm = std::make_unique<GameObject>(String("worm"), true, true);
    }
    void TearDown() override
    {
        // The worm and its behaviours go while the world is still current.
        worm.reset();
        CurrentWorld = nullptr;
        RenderTest::TearDown();
    }

    // A slime behaviour on the worm, configured and awake.
    WormSlimeRenderer* AddSlime(const std::string& images = "a, b,c")
    {
        // Parameters are set before Awake(), which reads the picture list. The default list has a
        // space after a comma on purpose: it still has to give three pictures. Start() is left to
        // the tests that need the drop list.
        auto* slime = new WormSlimeRenderer();
        slime->GetParams().Get(HashString("image_path")) = String("gfx/slime");
        slime->GetParams().Get(HashString("images")) = String(images);
        slime->GetParams().Get(HashString("resources")) = String("slime_ball:2");
        worm->AddComponent(slime);
        slime->Awake();
        return slime;
    }
    // The textures of the slime quads drawn now, in drawing order.
    std::vector<std::string> DrawnQuads(WormSlimeRenderer* slime)
    {
        // Earlier calls are dropped so that only the quads of this one draw are returned.
        engine.calls.clear();
        slime->DrawSlime();
        return engine.Calls("DrawQuadTexturedColored");
    }

    World world;
    std::unique_ptr<GameObject> worm;
};

TEST_F(WormSlimeTest, ASlimedCellHandsOutItsResourcesOnceWhenItsBlockIsDestroyed)
{
    WormSlimeRenderer* slime = AddSlime();
    // The drop list is there once the slime has started, and it carries the slime's own resources
    // setting.
    slime->Start();
    auto* drops = worm->GetComponent<ResourceDropBehaviour>();
    ASSERT_NE(drops, nullptr);
    EXPECT_EQ(std::string(drops->GetResources()), "slime_ball:2");

    CrashAt(4, 4); // a clean cell
    EXPECT_EQ(drops->GetDropCount(), 0);
    slime->SetSlime(vec2i(4, 4));
    EXPECT_TRUE(slime->HasSlime(vec2i(4, 4)));
    CrashAt(4, 4);
    EXPECT_EQ(drops->GetDropCount(), 1);
    EXPECT_FALSE(slime->HasSlime(vec2i(4, 4)));
    // The first destruction cleaned the cell, so a second one at the same place must not pay
    // again.
    CrashAt(4, 4);
    EXPECT_EQ(drops->GetDropCount(), 1);
    // Both cells lie one column outside. Records are kept row by row, so unchecked (-1, 4) would
    // land on index 399, the record of (99, 3), and (100, 79) on 8000, just past the end.
    CrashAt(-1, 4);
    CrashAt(100, 79);
    EXPECT_EQ(drops->GetDropCount(), 1);

    // A second slime uses the drop list that is there.
    WormSlimeRenderer* other = AddSlime();
    other->Start();
    EXPECT_EQ(worm->GetComponent<ResourceDropBehaviour>(), drops);
}

TEST_F(WormSlimeTest, CellsOutsideTheGridNeitherTakeNorReportSlime)
{
    WormSlimeRenderer* slime = AddSlime();
    const std::vector<WormSlimeRenderer::Cell> before = slime->GetCells();
    // One step over each edge. Unchecked, (100, 0) would fold onto index 100, the first cell of
    // the next row, so all records are checked below, not just the answers.
    for (const vec2i cell : {vec2i(-1, 0), vec2i(0, -1), vec2i(100, 0), vec2i(0, 80)})
    {
        slime->SetSlime(cell);
        EXPECT_FALSE(slime->HasSlime(cell));
    }
    ASSERT_EQ(slime->GetCells().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(slime->GetCells()[i].clean, 1) << i;
    // Before its awake a slime has no records: nothing to set, nothing queued.
    auto* sleeping = new WormSlimeRenderer();
    worm->AddComponent(sleeping);
    sleeping->SetSlime(vec2i(1, 1));
    EXPECT_FALSE(sleeping->HasSlime(vec2i(1, 1)));
    sleeping->Render();
    EXPECT_TRUE(render.GetItems(WormSlimeRenderer::kLayer).empty());
}

TEST_F(WormSlimeTest, TheSavedStateRestoresEveryCellAtItsSavedSize)
{
    WormSlimeRenderer* slime = AddSlime();
    slime->SetSlime(vec2i(0, 0));
    slime->SetSlime(vec2i(99, 79));
    slime->SetSlime(vec2i(42, 17));
    testsupport::MemoryByteStream saved;
    slime->SaveState(saved);
    // Two 32-bit sizes make 8 bytes, followed by 13 for each of the 8000 cells: 104008 in all.
    EXPECT_EQ(saved.Bytes().size(), 8u + 13u * 100u * 80u);

    // A slime made for a smaller world takes the saved size.
    world.Create(30, 20);
    WormSlimeRenderer* loaded = AddSlime();
    ASSERT_EQ(loaded->GetWidth(), 30);
    saved.Rewind();
    ASSERT_TRUE(loaded->LoadState(saved));
    EXPECT_EQ(loaded->GetWidth(), 100);
    EXPECT_EQ(loaded->GetHeight(), 80);
    for (const vec2i cell : {vec2i(0, 0), vec2i(99, 79), vec2i(42, 17)})
        EXPECT_TRUE(loaded->HasSlime(cell));
    EXPECT_FALSE(loaded->HasSlime(vec2i(1, 0)));
    // Variants must come from the stream; a load that picked them anew would change the look of
    // the slime.
    for (size_t i = 0; i < slime->GetCells().size(); ++i)
        ASSERT_EQ(loaded->GetCells()[i].variant, slime->GetCells()[i].variant) << i;
    testsupport::MemoryByteStream again;
    loaded->SaveState(again);
    EXPECT_EQ(again.Bytes(), saved.Bytes());
}

TEST_F(WormSlimeTest, TheSavedStateIsLittleEndianFieldByField)
{
    WormSlimeRenderer* slime = AddSlime();
    // The first cell stores position 7, 8 though it is the first record of a 2 x 1 grid, so the
    // fields must be kept as read and not worked out from the index. The variant has four
    // different bytes, which shows up any wrong byte order.
    const Bytes state = Bytes().I32(2).I32(1).Cell(0, 7, 8, 0x01020304).Cell(1, 0, 0, 0);
    testsupport::MemoryByteStream in(state.v);
    ASSERT_TRUE(slime->LoadState(in));
    ASSERT_EQ(slime->GetCells().size(), 2u);
    EXPECT_EQ(slime->GetCells()[0].clean, 0);
    EXPECT_EQ(slime->GetCells()[0].x, 7);
    EXPECT_EQ(slime->GetCells()[0].y, 8);
    EXPECT_EQ(slime->GetCells()[0].variant, 0x01020304);
    testsupport::MemoryByteStream out;
    slime->SaveState(out);
    EXPECT_EQ(out.Bytes(), state.v);
}

TEST_F(WormSlimeTest, ADamagedStateFailsToLoad)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // The sizes promise more than follows: two cells with bytes for one, or 5 of a cell's 13
    // bytes. Two sizes of -1 multiply to 1, which looks like a valid count, so the sign has to be
    // checked before the product.
    const Case cases[] = {
        {"no size", Bytes().I32(2)},
        {"a cell short", Bytes().I32(2).I32(1).Cell(0, 1, 0, 0)},
        {"a field short", Bytes().I32(1).I32(1).U8(0).I32(1)},
        {"a size larger than the stream", Bytes().I32(0x7FFFFFFF).I32(0x7FFFFFFF)},
        {"a negative size", Bytes().I32(-1).I32(-1)},
    };
    for (const Case& c : cases)
    {
        WormSlimeRenderer* slime = AddSlime();
        testsupport::MemoryByteStream in(c.bytes.v);
        EXPECT_FALSE(slime->LoadState(in)) << c.what;
        // A refused size must not have grown the records past the 8000 they had.
        EXPECT_LE(slime->GetCells().size(), 100u * 80u) << c.what;
    }
}

TEST_F(WormSlimeTest, EachVariantShowsThePictureOfItsPlaceInTheList)
{
    WormSlimeRenderer* slime = AddSlime();
    ASSERT_EQ(slime->GetImageCount(), 3u);
    // Cells (0..4, 0) slimed with variants 0, 1, 2, 3 and -1 (damaged); the view shows them all.
    Bytes state = Bytes().I32(5).I32(1);
    // Three pictures are loaded, so variant 3 wraps round to picture 0, while -1 draws nothing:
    // five slimed cells give four quads.
    const int32_t variants[5] = {0, 1, 2, 3, -1};
    for (int32_t x = 0; x < 5; ++x)
        state.Cell(0, x, 0, variants[x]);
    testsupport::MemoryByteStream in(state.v);
    ASSERT_TRUE(slime->LoadState(in));
    const std::vector<std::string> quads = DrawnQuads(slime);
    ASSERT_EQ(quads.size(), 4u);
    const std::string expected[4] = {
        std::to_string(slime->GetImage(0)->GetHandle()), std::to_string(slime->GetImage(1)->GetHandle()),
        std::to_string(slime->GetImage(2)->GetHandle()), std::to_string(slime->GetImage(0)->GetHandle())};
    for (size_t i = 0; i < 4; ++i)
    {
        // A search from the end limited to position 0 is a test for the beginning of the text.
        EXPECT_EQ(quads[i].rfind("DrawQuadTexturedColored " + expected[i] + " ", 0), 0u) << quads[i];
        // Without fog all four corners are white.
        EXPECT_NE(quads[i].find("FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF"), std::string::npos) << quads[i];
    }
    const std::string left = " " + std::to_string(world.GetCellSize()) + " 0 ";
    // The call's name takes 23 characters and a space, so the handle starts at 24 and the next
    // space ends it. The position must follow right there: one cell to the right, at the top.
    EXPECT_EQ(quads[1].find(left), quads[1].find(' ', 24)) << quads[1];
}

TEST_F(WormSlimeTest, OnlyTheCellsAroundTheViewAreDrawn)
{
    WormSlimeRenderer* slime = AddSlime();
    // The view covers columns and rows 0..3; up to two more beyond each edge are drawn.
    const float c = static_cast<float>(world.GetCellSize());
    world.SetScreenSize(4 * world.GetCellSize(), 4 * world.GetCellSize());
    world.UpdateView();
    for (const vec2i cell : {vec2i(0, 0), vec2i(5, 5), vec2i(6, 0), vec2i(0, 6), vec2i(60, 40)})
        slime->SetSlime(cell);
    // Columns and rows up to 5 are drawn, so (0, 0) and (5, 5) count while the two cells at 6 do
    // not.
    EXPECT_EQ(DrawnQuads(slime).size(), 2u);
    // The view now covers columns 58 to 61 and rows 38 to 41, which leaves only (60, 40).
    world.SetCameraOffset(-c * 58, -c * 38);
    world.UpdateView();
    EXPECT_EQ(DrawnQuads(slime).size(), 1u);

    slime->Render();
    // Render() queues one item for the whole overlay, not one for each cell.
    EXPECT_EQ(render.GetItems(WormSlimeRenderer::kLayer).size(), 1u);
}

TEST_F(WormSlimeTest, WithoutPicturesSlimeIsKeptButNotDrawn)
{
    WormSlimeRenderer* slime = AddSlime("");
    EXPECT_EQ(slime->GetImageCount(), 0u);
    slime->SetSlime(vec2i(1, 1));
    EXPECT_TRUE(slime->HasSlime(vec2i(1, 1)));
    // Index 101 is row 1 times 100 plus column 1. With no pictures to choose from, the variant
    // stays 0.
    EXPECT_EQ(slime->GetCells()[101].variant, 0);
    EXPECT_TRUE(DrawnQuads(slime).empty());
}
} // namespace
