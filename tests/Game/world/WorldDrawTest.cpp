// The world's drawing passes on a small world of test blocks: the grid's draw list (layer, order,
// colour and texture region of every queued item), its layers by draw level, dark cells, corner
// images and pieces, dig cracks, the two water passes, the overlay and the light of drawn things.
#include "Source/Game/app/Game.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/AtlasTool.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/ResourceImageRect.h"
#include "Source/Game/world/WorldFrameState.h"
#include "Source/Game/world/WorldVisuals.h"
#include "core/Config.h"
#include "framework/engImage.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <vector>

using worldtest::WorldDataTest;

namespace
{
// A 6 x 10 world of 40-unit cells, its top six rows shown at zoom 1 on a 240 x 240 screen. Every cell is
// revealed and lies in the band of daylight (the horizon is row 20), the day tinted (200, 100, 50),
// so every light is that colour unless a test changes it.
class WorldDrawTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="rock" application="block"/><resource name="chair" application="furniture"/>)");
        Blocks(R"(<block name="wall" file="gfx/wall" draw_layer="back"/>
            <block name="glass" file="gfx/glass" draw_layer="back" properties="no_fade"/>
            <block name="rock" file="gfx/rock" corner="gfx/rockc" resource="rock" crack="true"/>
            <block name="crate" file="gfx/crate" resource="rock" draw_layer="front"/>
            <block name="brick" file="gfx/brick" corner="gfx/brickc" resource="rock" draw_layer="front_a2"/>
            <block name="water" file="gfx/water" through="true" draw_layer="front_a1"/>
            <block name="ledge" file="gfx/ledge" through="true" properties="collide=up,offset=15"/>
            <block name="soil" file="gfx/rock" properties="dirt"/>
            <block name="gem" file="gfx/rock" shine="true"/>)");
        for (const char16_t* name : {u"gfx/wall", u"gfx/glass", u"gfx/rock", u"gfx/crate", u"gfx/brick", u"gfx/ledge"})
            Picture(name, 40, 40);
        for (const char16_t* name :
             {u"gfx/rockc", u"gfx/rockc1", u"gfx/brickc", u"gfx/brickc1", u"gfx/brickc2", u"gfx/brickc3"})
            Picture(name, 50, 50);
        Picture(u"gfx/water", 32, 8);
        for (int t = 1; t <= 10; ++t)
            Picture(u"gfx/water" + Utf8ToWideString(std::to_string(t)), 32, 8);
        for (int n = 1; n <= 4; ++n)
            Picture(u"gfx/level_tiles/cracks/crack" + Utf8ToWideString(std::to_string(n)), 32, 32);
        Picture(u"gfx/edge0", 32, 32);
        Picture(u"gfx/edge6", 32, 32);
        dir.Write("data/masks.xml",
                  R"(<masks><mask name="edge0" file="gfx/edge0"/><mask name="edge6" file="gfx/edge6"/></masks>)");
        LoadResourcesAndBlocks();
        world.LoadMasks(String("data/masks.xml"));
        world.InitServices();
        world.Create(6, 10);
        world.SetHorizonRow(20);
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 6; ++x)
                world.GetCell(x, y)->flags = 0;
        new DynamicLighting();
        // The light switches live on the running game, which makes a world of its own: the world
        // under test stays the current one.
        Game* game = new Game();
        game->SetPointerLightOff(true);
        CurrentWorld = &world;
        world.RebuildStaticLightsTree();
        world.SetAmbientColour(Color3i(200, 100, 50));
        world.SetScreenSize(240, 240);
        world.SetCameraOffset(0.0f, 0.0f);
        world.UpdateView();
        Scale::Instance()->SetIndex(0);
        AtlasTool::Instance();
    }
    void TearDown() override
    {
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        AtlasTool::ReleaseInstance();
        Frustum::ReleaseInstance();
        Game::ReleaseInstance();
        // The game read its tuning into a Config of its own.
        Config::ReleaseInstance();
        DynamicLighting::ReleaseInstance();
        WorldDataTest::TearDown();
    }

    // A picture the engine knows and reports as existing.
    void Picture(const std::u16string& name, int width, int height)
    {
        engine.AddPicture(name, width, height);
        Exists(name);
    }
    int32_t Id(const char* name) { return Block(name).id; }
    void Front(int32_t x, int32_t y, const char* name) { world.GetCell(x, y)->front = static_cast<int16_t>(Id(name)); }
    void Back(int32_t x, int32_t y, const char* name) { world.GetCell(x, y)->back = static_cast<int16_t>(Id(name)); }
    void Shape() { world.UpdateAllNeighbourMasks(); }

    // The name of an engine image: "<block>#<picture>", "corner <block>#<n>", "mask <name>",
    // "crack<n>", or the number.
    std::string TextureName(int32_t handle)
    {
        if (handle < 0)
            return "-";
        for (const auto& type : world.GetBlockTypes())
        {
            for (size_t i = 0; i < type->GetImages().size(); ++i)
                if (type->GetImages()[i]->GetHandle() == handle)
                    return std::string(type->name.Text()) + "#" + std::to_string(i);
            for (size_t i = 0; i < type->GetCornerImages().size(); ++i)
                if (type->GetCornerImages()[i]->GetHandle() == handle)
                    return "corner " + std::string(type->name.Text()) + "#" + std::to_string(i);
        }
        for (const World::Mask& mask : world.GetMasks())
            if (mask.image == handle)
                return "mask " + std::string(mask.name);
        for (size_t i = 0; i < world.GetCrackImages().size(); ++i)
            if (world.GetCrackImages()[i] == handle)
                return "crack" + std::to_string(i + 1);
        return std::to_string(handle);
    }
    // Every queued item of the layers, in drawing order, one line each:
    // "layer: x y w h texture [u0 v0 u1 v1] colours [rot r] [lit] [mirror]".
    std::vector<std::string> DrawList()
    {
        std::vector<std::string> lines;
        for (int32_t layer = 0; layer < Render::kLayerCount; ++layer)
            for (const DrawItem& item : Render::Instance()->GetItems(layer))
            {
                char text[256];
                std::snprintf(text, sizeof text, "%d: %g %g %g %g %s", layer, double(item.x), double(item.y),
                              double(item.width), double(item.height), TextureName(item.texture).c_str());
                std::string line = text;
                if (item.HasRegion())
                {
                    std::snprintf(text, sizeof text, " [%g %g %g %g]", double(item.regionStart.x),
                                  double(item.regionStart.y), double(item.regionEnd.x), double(item.regionEnd.y));
                    line += text;
                }
                const bool same = item.colors[0] == item.colors[1] && item.colors[0] == item.colors[2] &&
                                  item.colors[0] == item.colors[3];
                for (int k = 0; k < (same ? 1 : 4); ++k)
                {
                    std::snprintf(text, sizeof text, " %08X", unsigned(item.colors[k]));
                    line += text;
                }
                if (item.rotation != 0.0f)
                    line += " rot " + std::to_string(int(item.rotation));
                if (item.lit)
                    line += " lit";
                if (item.mirror)
                    line += " mirror";
                lines.push_back(line);
            }
        return lines;
    }
    std::vector<std::string> Grid()
    {
        world.DrawGrid();
        std::vector<std::string> list = DrawList();
        Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
        return list;
    }
};
} // namespace

TEST_F(WorldDrawTest, TheGridQueuesEachCellIntoTheLayersOfItsKind)
{
    // Walls behind a rock (draw level 1: the wall shows) and behind a crate (level 2 yielding a
    // block: the wall is hidden), a wall without and one with "no_fade", rocks whose corner
    // continues diagonally, an L of bricks (level 5) around a wall that gets its edge shading and
    // the bricks' corner piece, and a rock half dug.
    Back(1, 1, "wall");
    Back(2, 1, "glass");
    Back(1, 2, "wall");
    Front(1, 2, "rock");
    Back(2, 2, "wall");
    Front(2, 2, "crate");
    Front(1, 3, "rock");
    Front(0, 4, "rock");
    Front(1, 4, "brick");
    Back(3, 3, "wall");
    Front(3, 4, "brick");
    Front(4, 4, "brick");
    Front(4, 3, "brick");
    world.GetCell(1, 3)->flags |= CellFlags::kMarked;
    CellMark mark;
    mark.strength = 5.0f;
    mark.initialStrength = 10.0f;
    world.GetCellMarks()[world.CellToIndex(1, 3)] = mark;
    Shape();

    const std::vector<std::string> expected = {
        // Back walls in half the light, (100, 50, 25); "no_fade" in the full (200, 100, 50).
        "8: 40 40 40 40 wall#0 FF643219",
        "8: 40 80 40 40 wall#0 FF643219",
        "8: 80 40 40 40 glass#0 FFC86432",
        "8: 120 120 40 40 wall#0 FF643219",
        // Tile code 22: mask tile 6 turned three quarters (3 x 270 degrees), white at alpha 150.
        "8: 120 120 40 40 mask edge6 96FFFFFF rot 810",
        "18: 80 80 40 40 crate#0 FFC86432",
        "24: 40 160 40 40 brick#0 FFC86432",
        "24: 120 160 40 40 brick#0 FFC86432",
        "24: 160 120 40 40 brick#0 FFC86432",
        "24: 160 160 40 40 brick#0 FFC86432",
        // The bricks below and right of the wall's cell put their bottom-right corner piece (50 %
        // of the cell) on the cell's bottom-right corner, in that corner's colour.
        "75: 150 150 20 20 corner brick#3 [0 0 1 1] FFC86432",
        "76: 0 160 40 40 rock#0 FFC86432",
        "76: 40 80 40 40 rock#0 FFC86432",
        "76: 40 120 40 40 rock#0 FFC86432",
        // Half the strength gone of four crack pictures: the second.
        "81: 40 120 40 40 crack2 FFFFFFFF",
        // Corner images where a block continues diagonally down: the rock at (1, 3) to (0, 4),
        // the brick at (4, 3) to (3, 4).
        "93: 30 150 20 20 corner rock#0 FFC86432",
        "93: 150 150 20 20 corner brick#0 FFC86432",
    };
    EXPECT_EQ(Grid(), expected);
    // The next frame queues the same list.
    EXPECT_EQ(Grid(), expected);
}

TEST_F(WorldDrawTest, FrontBlocksGoToTheLayerOfTheirDrawLevel)
{
    struct Case
    {
        const char* attributes;
        int32_t layer;
    };
    const Case cases[] = {
        {R"(draw_layer="front")", 18},                     // level 2
        {R"(draw_layer="front_a7")", 34},                  // level 10
        {R"(draw_layer="top")", 88},                       // level 29
        {R"(draw_layer="normal")", 76},                    // level 1
        {R"(draw_layer="back")", 76},                      // level 0
        {R"(draw_layer="front" properties="layer=5")", 5}, // the property wins
    };
    for (const Case& c : cases)
    {
        auto type = ReadBlock(std::string("<block name=\"b\" ") + c.attributes + "/>");
        EXPECT_EQ(World::GetFrontLayer(*type), c.layer) << c.attributes;
    }
}

TEST_F(WorldDrawTest, DarkCellsShowBlackInsteadOfTheirWall)
{
    // Below the horizon (row 0 here) hidden cells lie in no daylight: their light is (1, 1, 1).
    world.SetHorizonRow(0);
    for (int32_t y = 2; y < 6; ++y)
        for (int32_t x = 1; x < 4; ++x)
            world.GetCell(x, y)->flags = CellFlags::kHidden;
    Back(2, 3, "wall");
    Front(2, 4, "rock");
    const std::vector<std::string> expected = {
        "8: 80 120 40 40 - FF000000",
        "8: 80 160 40 40 - FF000000",
        // A dark cell's front block is still drawn, near black.
        "76: 80 160 40 40 rock#0 FF010101",
    };
    EXPECT_EQ(Grid(), expected);
}

TEST_F(WorldDrawTest, CornerImagesOnlyWhereTheBlockTurnsDiagonally)
{
    // The rock at (1, 3) continues to (0, 4) below-left; with rock also below and to the left the
    // blocks join squarely and no corner image is drawn.
    Front(1, 3, "rock");
    Front(0, 4, "rock");
    Front(1, 4, "rock");
    Front(0, 3, "rock");
    for (const std::string& line : Grid())
        EXPECT_NE(line.substr(0, 3), "93:") << line;
}

TEST_F(WorldDrawTest, CloseZoomCornersTakeTheLightAtTheirOwnPoint)
{
    // A red lamp makes every corner's light different; the pass shares corners between cells
    // through its row cache, and each must still be the light at that corner.
    dir.Write("data/blocks.xml", "");
    auto lamp = ReadBlock(R"(<block name="lamp" properties="light=2,color=255|0|0"/>)");
    world.AddBlockLight(CellPos{2, 2}, *lamp);
    world.RebuildStaticLightsTree();
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x)
            Back(x, y, "glass");
    world.DrawGrid();
    std::span<const DrawItem> items = Render::Instance()->GetItems(8);
    ASSERT_EQ(items.size(), 36u);
    size_t i = 0;
    bool someDiffer = false;
    for (int32_t x = 0; x < 6; ++x)
        for (int32_t y = 0; y < 6; ++y, ++i)
        {
            const float s = 40.0f;
            const vec2f corners[4] = {{x * s - 1, y * s - 1},
                                      {x * s + s - 1, y * s - 1},
                                      {x * s + s - 1, y * s + s - 1},
                                      {x * s - 1, y * s + s - 1}};
            for (int k = 0; k < 4; ++k)
            {
                const Color3i light = world.GetLightAt(corners[k], 0, -1);
                EXPECT_EQ(items[i].colors[k], Render::PackColor(light)) << x << "," << y << " corner " << k;
            }
            someDiffer |= items[i].colors[0] != items[i].colors[2];
        }
    EXPECT_TRUE(someDiffer);
    Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
}

TEST_F(WorldDrawTest, WaterStripsTakeSurfaceAndBodyTiles)
{
    struct Case
    {
        const char* description;
        const char* left;
        const char* right;
        const char* surfaceTile;
    };
    const Case cases[] = {
        {"open on both sides", nullptr, nullptr, "water#7"},
        {"a pool between two rocks", "rock", "rock", "water#5"},
        {"a rock on the left", "rock", nullptr, "water#8"},
        {"a rock on the right", nullptr, "rock", "water#6"},
    };
    for (const Case& c : cases)
    {
        for (int32_t x = 1; x <= 3; ++x)
            world.GetCell(x, 2)->front = -1;
        if (c.left)
            Front(1, 2, c.left);
        if (c.right)
            Front(3, 2, c.right);
        world.GetCell(2, 2)->water = 0x9F;
        world.DrawWater();
        const std::vector<std::string> expected = {
            std::string("92: 80 80 40 8 ") + c.surfaceTile + " FFFFFFFF lit",
            "92: 80 88 40 8 water#3 FFFFFFFF lit",
            "92: 80 96 40 8 water#2 FFFFFFFF lit",
            "92: 80 104 40 8 water#1 FFFFFFFF lit",
            "92: 80 112 40 8 water#0 FFFFFFFF lit",
        };
        EXPECT_EQ(DrawList(), expected) << c.description;
        Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
    }
}

TEST_F(WorldDrawTest, WaterBelowAHalfBlockStartsBelowItsOffset)
{
    // "collide=up" with "offset=15" (sixtieths of the cell): the water's top moves down 10 units.
    Front(2, 2, "ledge");
    world.GetCell(2, 2)->water = 0x9F;
    world.DrawWater();
    const std::vector<std::string> expected = {
        "92: 80 90 40 6 water#3 FFFFFFFF lit",
        "92: 80 96 40 8 water#2 FFFFFFFF lit",
        "92: 80 104 40 8 water#1 FFFFFFFF lit",
        "92: 80 112 40 8 water#0 FFFFFFFF lit",
    };
    EXPECT_EQ(DrawList(), expected);
}

TEST_F(WorldDrawTest, HiddenOrDarkWaterIsNotDrawn)
{
    world.GetCell(2, 2)->water = 0x9F;
    world.GetCell(2, 2)->flags = CellFlags::kHidden;
    // In the dark: below the horizon, revealed, but no light reaches it.
    world.SetHorizonRow(0);
    world.GetCell(3, 4)->water = 0x9F;
    world.GetCell(3, 4)->flags = CellFlags::kHidden;
    world.DrawWater();
    world.DrawBackWater();
    EXPECT_TRUE(DrawList().empty());
    // Without its change mark a cell's water is not drawn either.
    world.GetCell(2, 2)->flags = 0;
    world.GetCell(2, 2)->water = 0x1F;
    world.SetHorizonRow(20);
    world.DrawWater();
    EXPECT_TRUE(DrawList().empty());
}

TEST_F(WorldDrawTest, BackWaterDeepensFromTheSurfaceDown)
{
    // Two full cells under open air: the upper one takes the five rows of the near backdrop, the
    // lower one the five rows of the deep one.
    world.GetCell(2, 2)->water = 0x9F;
    world.GetCell(2, 3)->water = 0x9F;
    world.DrawBackWater();
    const std::vector<std::string> expected = {
        "7: 80 80 40 8 water#9 [0 0 1 0.2] FFFFFFFF lit",     "7: 80 88 40 8 water#9 [0 0.2 1 0.4] FFFFFFFF lit",
        "7: 80 96 40 8 water#9 [0 0.4 1 0.6] FFFFFFFF lit",   "7: 80 104 40 8 water#9 [0 0.6 1 0.8] FFFFFFFF lit",
        "7: 80 112 40 8 water#9 [0 0.8 1 1] FFFFFFFF lit",    "7: 80 120 40 8 water#10 [0 0 1 0.2] FFFFFFFF lit",
        "7: 80 128 40 8 water#10 [0 0.2 1 0.4] FFFFFFFF lit", "7: 80 136 40 8 water#10 [0 0.4 1 0.6] FFFFFFFF lit",
        "7: 80 144 40 8 water#10 [0 0.6 1 0.8] FFFFFFFF lit", "7: 80 152 40 8 water#10 [0 0.8 1 1] FFFFFFFF lit",
    };
    EXPECT_EQ(DrawList(), expected);
    // A cell with a back wall has no backdrop.
    Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
    Back(2, 3, "wall");
    world.DrawBackWater();
    EXPECT_EQ(Render::Instance()->GetItems(7).size(), 5u);
}

TEST_F(WorldDrawTest, TheOverlayOutlinesCellsAndTheStartCell)
{
    world.DrawOverlay();
    EXPECT_TRUE(engine.Calls("DrawLine").empty()) << "nothing while the views are off";
    world.SetStartCell(CellPos{2, 3});
    world.SetShowGrid(true);
    world.DrawOverlay();
    // 6 columns of 8 rows (the visible ones and one more) of four sides each, column by column,
    // and two more outlines inside the start cell.
    const std::vector<std::string> lines = engine.Calls("DrawLine");
    ASSERT_EQ(lines.size(), 48u * 4 + 8);
    EXPECT_EQ(lines[0], "DrawLine 0 0 40 0");
    const std::vector<std::string> start(lines.begin() + 19 * 4, lines.begin() + 22 * 4);
    const std::vector<std::string> expected = {
        "DrawLine 80 120 120 120", "DrawLine 120 120 120 160", "DrawLine 120 160 80 160", "DrawLine 80 160 80 120",
        "DrawLine 81 121 119 121", "DrawLine 119 121 119 159", "DrawLine 119 159 81 159", "DrawLine 81 159 81 121",
        "DrawLine 82 122 119 122", "DrawLine 119 122 119 159", "DrawLine 119 159 82 159", "DrawLine 82 159 82 122",
    };
    EXPECT_EQ(start, expected);
}

TEST_F(WorldDrawTest, DrawnThingsTakeTheWorldLight)
{
    EXPECT_EQ(world.GetRenderLight(vec2f(100.0f, 100.0f)), Color3i(200, 100, 50));
    Game::Instance()->SetFullLight(true);
    EXPECT_EQ(world.GetRenderLight(vec2f(100.0f, 100.0f)), Color3i(255, 255, 255));
}

TEST(ResourceImageRectTest, SizeAndPlaceFollowTheProperties)
{
    struct Case
    {
        const char* properties;
        vec2f image;
        bool mirrored;
        vec2f offset, size;
    };
    const Case cases[] = {
        {"max_image=64", {32, 32}, false, {22, 22}, {16, 16}},
        {"", {20, 40}, false, {0, 0}, {60, 60}},
        {"scale_yaxis", {20, 40}, false, {15, 0}, {30, 60}},
        {"scale_xaxis,draw_align=down", {40, 20}, false, {0, 30}, {60, 30}},
        {"scale=0.5,align=up|right", {10, 10}, false, {30, 0}, {30, 30}},
        {"scale=0.5,align=up|right", {10, 10}, true, {0, 0}, {30, 30}},
        {"scale=0.5,align=left", {10, 10}, false, {0, 15}, {30, 30}},
        {"draw_offset_x=6,draw_offset_y=-12", {10, 10}, false, {6, -12}, {60, 60}},
    };
    for (const Case& c : cases)
    {
        Properties properties;
        properties.ParseText(String(c.properties));
        vec2f offset, size;
        ComputeResourceImageRect(&properties, c.image, c.mirrored, 60.0f, offset, size, 1.0f);
        EXPECT_EQ(offset, c.offset) << c.properties << (c.mirrored ? " mirrored" : "");
        EXPECT_EQ(size, c.size) << c.properties << (c.mirrored ? " mirrored" : "");
    }
    // Without properties nothing is written.
    vec2f offset(1, 2), size(3, 4);
    ComputeResourceImageRect(nullptr, {10, 10}, false, 60.0f, offset, size, 1.0f);
    EXPECT_EQ(offset, vec2f(1, 2));
    EXPECT_EQ(size, vec2f(3, 4));
}

TEST_F(WorldDrawTest, ABlinkingCellShowsRedWhileItsBlinksLeftAreEven)
{
    Back(1, 1, "wall");
    Front(2, 1, "rock");
    Config* config = Config::Instance();
    config->blinktime = 0.25f;
    config->blinkcount = 3;
    WorldBlink& blink = world.BlinkCell(CellPos{1, 1}, 2);
    EXPECT_EQ(blink.toggles, 6);
    EXPECT_FLOAT_EQ(blink.time, 0.25f);
    world.BlinkCell(CellPos{2, 1}, 0).toggles = 5;
    // Both colour sets red: the wall is red, not half red; the rock with an odd count is not.
    EXPECT_EQ(Grid(), (std::vector<std::string>{"8: 40 40 40 40 wall#0 FFFF0000", "76: 80 40 40 40 rock#0 FFC86432"}));
    world.GetBlinks()[0].flag = 1;
    EXPECT_EQ(Grid(), (std::vector<std::string>{"8: 40 40 40 40 wall#0 FF643219", "76: 80 40 40 40 rock#0 FFC86432"}));
    Config::ReleaseInstance();
}

TEST_F(WorldDrawTest, ABlockDrawsItsPictureLayersUpToItsLayerCount)
{
    // Three layer records and a count of two: two pictures, each chosen by the cell's variants.
    Picture(u"gfx/a", 20, 20);
    Picture(u"gfx/a1", 20, 20);
    Picture(u"gfx/b", 40, 40);
    Picture(u"gfx/c", 40, 40);
    auto type = ReadBlock(R"(<block name="deco"><layers count="2">
        <layer file="gfx/a" properties="max_image=40"/><layer file="gfx/b" properties="layer=30"/>
        <layer file="gfx/c"/></layers></block>)");
    world.GetCell(2, 2)->variants = 0x11;
    EXPECT_EQ(world.DrawBlockImages(CellPos{2, 2}, vec2f(80, 80), type.get(), Color4i(255, 255, 255, 255)), 2);
    const std::vector<std::string> expected = {
        // Variants 17: the second picture of two; "max_image" 40 takes a 20-wide picture to
        // 20 / 40 x 20 = 10, centred.
        "30: 80 80 40 40 " + std::to_string(type->GetLayers()[1].images[0]->GetHandle()) + " FFFFFFFF",
        "88: 95 95 10 10 " + std::to_string(type->GetLayers()[0].images[1]->GetHandle()) + " FFFFFFFF",
    };
    EXPECT_EQ(DrawList(), expected);
    EXPECT_EQ(world.DrawBlockImages(CellPos{2, 2}, vec2f(80, 80), nullptr, Color4i(255, 255, 255, 255)), 0);
}

TEST_F(WorldDrawTest, GrassGrowsBackFiveSecondsAfterTheCellWasStamped)
{
    Front(2, 3, "soil");
    world.StampCellTime(world.CellToIndex(2, 3), 10.0f);
    WorldClock = 15.0f;
    world.DrawGrid();
    EXPECT_FALSE(world.TestCellFlags(2, 3, CellFlags::kGrass)) << "5 s: not yet";
    WorldClock = 15.5f;
    world.DrawGrid();
    EXPECT_TRUE(world.TestCellFlags(2, 3, CellFlags::kGrass));
    // A cell under a filled one (here: one with a wall) does not qualify.
    Front(4, 3, "soil");
    Back(4, 2, "wall");
    world.StampCellTime(world.CellToIndex(4, 3), 10.0f);
    world.DrawGrid();
    EXPECT_FALSE(world.TestCellFlags(4, 3, CellFlags::kGrass));
    WorldClock = 0.0f;
    Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
}

TEST_F(WorldDrawTest, GlowingBlocksKeepASparkleWhileTheyAreDrawn)
{
    // Two glowing blocks drawn in one frame: the cooldown lets only the first make its glow.
    Front(1, 1, "gem");
    Front(3, 2, "gem");
    Grid();
    const auto& glows = world.GetFrameState().resourceGlows;
    ASSERT_EQ(glows.size(), 1u);
    EXPECT_EQ(vec2i(glows[0].x, glows[0].y), vec2i(1, 1));
    // Half a second later the second gets its own; each frame asks again for both.
    world.Update(0.5f);
    Grid();
    ASSERT_EQ(glows.size(), 2u);
    world.Update(0.1f);
    Grid();
    EXPECT_EQ(glows.size(), 2u);

    // A glow that no frame asks for any more goes, and so does one whose cell left the view.
    world.GetCell(1, 1)->front = -1;
    world.Update(0.1f);
    Grid();
    ASSERT_EQ(glows.size(), 1u);
    EXPECT_EQ(vec2i(glows[0].x, glows[0].y), vec2i(3, 2));
    world.SetCameraOffset(-400.0f, 0.0f);
    world.UpdateView();
    world.Update(0.1f);
    world.RequestResourceGlow(vec2f(3.2f, 1.6f));
    Grid();
    EXPECT_TRUE(glows.empty());
}

TEST_F(WorldDrawTest, ResourceMarkersShowOnlyFromFarOut)
{
    WorldResourceMarker marker;
    marker.x = 2;
    marker.y = 3;
    marker.resourceIndex = world.FindResourceIndex(HashString("rock"));
    world.GetFrameState().resourceMarkers.push_back(marker);
    marker.x = 4;
    marker.removed = 1;
    world.GetFrameState().resourceMarkers.push_back(marker);
    struct Case
    {
        float zoom;
        size_t items;
    };
    for (const Case& c : {Case{0.36f, 1u}, Case{0.40f, 0u}, Case{0.46f, 0u}})
    {
        Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, c.zoom);
        Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
        world.UpdateView();
        world.DrawGrid();
        const auto items = Render::Instance()->GetItems(98);
        ASSERT_EQ(items.size(), c.items) << c.zoom;
        if (c.items)
        {
            // 1.3 x 40 pixels, centred on the cell's centre (100, 140).
            const float side = 1.3f * 40.0f / c.zoom;
            EXPECT_FLOAT_EQ(items[0].width, side);
            EXPECT_FLOAT_EQ(items[0].x, 100.0f - side / 2);
            EXPECT_FLOAT_EQ(items[0].y, 140.0f - side / 2);
            EXPECT_EQ(items[0].texture, world.GetMarkerImages()[2]);
        }
        Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
    }
}
