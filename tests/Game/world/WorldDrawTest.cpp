// The world's drawing passes on a small world of test blocks: the grid's draw list (layer, order,
// colour and texture region of every queued item), its layers by draw level, dark cells, corner
// images and pieces, dig cracks, the two water passes, the overlay and the light of drawn things.
#include "Source/Game/app/Game.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/AtlasTool.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/BAEContainer.h"
#include "Source/Game/world/BlocksAniEffect.h"
#include "Source/Game/world/ResourceImageRect.h"
#include "Source/Game/world/WorldFrameState.h"
#include "Source/Game/world/WorldVisuals.h"
#include "core/Config.h"
#include "framework/engFontManager.h"
#include "framework/engImage.h"
#include "framework/engParticleManager.h"
#include "framework/engXml.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/framework/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
            <block name="gem" file="gfx/rock" shine="true"/>
            <block name="mossy" file="gfx/glass" draw_layer="back" under="rock"/>
            <block name="lever" file="gfx/crate" file_on="gfx/brick" properties="switch"/>
            <block name="plate" file="gfx/crate" under="nowhere"/>
            <block name="drip" file="gfx/crate" properties="sound=drip_loop"/>
            <block name="hum" file="gfx/crate" properties="sound=deep_hum,sound_underground"/>)");
        // The rock behind dug tunnels below the horizon: one picture for 2 x 2 cells.
        Templates(R"(<underground_layers><layer file="gfx/under/rock" mask="1"/></underground_layers>)");
        Picture(u"gfx/under/rock", 80, 80);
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
            for (size_t i = 0; i < type->GetAlternativeImages().size(); ++i)
                if (type->GetAlternativeImages()[i]->GetHandle() == handle)
                    return "on " + std::string(type->name.Text()) + "#" + std::to_string(i);
        }
        for (size_t i = 0; i < world.GetLayerImages().size(); ++i)
            if (world.GetLayerImages()[i].image->GetHandle() == handle)
                return "background#" + std::to_string(i);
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

TEST_F(WorldDrawTest, TheRoomsViewFillsEachRoomsCellsByTheirPart)
{
    Houses* houses = world.GetHouses();
    ASSERT_NE(houses, nullptr);
    // A built room of two interior cells and a wall, and a room that is not built.
    Ref<House> built(new House());
    built->start = CellPos{1, 1};
    built->built = true;
    built->cells = {{1, 1}, {2, 1}, {3, 1}};
    built->interior = {{1, 1}, {2, 1}};
    built->walls = {{3, 1}};
    houses->AddRoom(built.Get());
    Ref<House> open(new House());
    open->start = CellPos{4, 4};
    open->cells = {{4, 4}, {5, 4}};
    open->interior = {{4, 4}};
    houses->AddRoom(open.Get());

    // Each filled square with the colour it was filled in: "r g b a @ left top".
    auto fills = [&] {
        std::vector<std::string> out;
        std::string colour;
        for (const std::string& call : engine.calls)
            if (call.rfind("SetColor ", 0) == 0)
                colour = call.substr(9);
            else if (call.rfind("DrawQuad ", 0) == 0)
            {
                float x = 0, y = 0;
                std::sscanf(call.c_str(), "DrawQuad %g %g", &x, &y);
                out.push_back(colour + " @ " + std::to_string(int(x)) + " " + std::to_string(int(y)));
            }
        return out;
    };
    world.DrawOverlay();
    EXPECT_TRUE(fills().empty()) << "the view is off at start";
    world.SetShowHouses(true);
    engine.calls.clear();
    world.DrawOverlay();
    const std::vector<std::string> expected = {
        "0 255 0 150 @ 40 40", "0 255 0 150 @ 80 40",    "0 255 0 50 @ 120 40",    "255 0 0 50 @ 120 40",
        "0 0 255 50 @ 40 40",  "255 255 0 50 @ 160 160", "255 255 0 50 @ 200 160", "0 0 255 50 @ 160 160",
    };
    EXPECT_EQ(fills(), expected);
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

TEST_F(WorldDrawTest, EffectSpotsPlayOnlyWhileTheirCellIsInView)
{
    // A catalogue that knows the spell light and the first tree area.
    engine.AddPicture(u"gfx/particles/dot", 16, 16);
    engine.existing.insert(u"gfx/particles/dot.png");
    particletest::EffectText text;
    text.systems[0].number = 10;
    for (const char* name : {"spell_light", "area_voduv_tree2"})
        dir.Write(std::string("gfx/particles/") + name + ".xml", text.Text());
    engParticleManager catalogue;
    Effecter* effects = new Effecter();
    effects->SetCatalogue(&catalogue);

    struct Names
    {
        int32_t kind;
        const char* name;
    };
    for (const Names& n : {Names{0, "area_voduv_tree2"}, Names{1, "area_voduv_tree1"}, Names{2, "area_voduv_tree5"},
                           Names{3, "area_voduv_tree4"}, Names{4, "area_voduv_tree3"}, Names{5, "spell_light"},
                           Names{-1, "spell_light"}})
        EXPECT_STREQ(World::GetEffectSpotName(n.kind), n.name) << n.kind;

    const auto& spots = world.GetFrameState().effectSpots;
    world.AddEffectSpot(CellPos{2, 3}, 0);
    world.AddEffectSpot(CellPos{4, 1}, 7);
    const size_t off = world.AddEffectSpot(CellPos{1, 1}, 7);
    world.SetEffectSpotActive(off, false);
    world.DrawGrid();
    ASSERT_GE(spots[0].effect, 0);
    ASSERT_GE(spots[1].effect, 0);
    EXPECT_EQ(spots[2].effect, -1) << "a spot that is off starts nothing";
    const Effecter::Record* tree = effects->GetRecord(spots[0].effect);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->layer, 97);
    EXPECT_TRUE(tree->looping);
    EXPECT_EQ(tree->position, vec2f(100.0f, 140.0f)) << "the cell centre";
    // A later frame keeps the running effects.
    const int32_t first = spots[0].effect;
    world.DrawGrid();
    EXPECT_EQ(spots[0].effect, first);

    // Scrolled out of view: both stop; back in view: both start again.
    world.SetCameraOffset(-1000.0f, 0.0f);
    world.UpdateView();
    world.DrawGrid();
    EXPECT_EQ(spots[0].effect, -1);
    EXPECT_EQ(spots[1].effect, -1);
    EXPECT_TRUE(effects->IsStopping(first));
    world.SetCameraOffset(0.0f, 0.0f);
    world.UpdateView();
    world.DrawGrid();
    EXPECT_GE(spots[0].effect, 0);
    EXPECT_GE(spots[1].effect, 0);

    // Switching a spot off, or emptying the world, stops what runs.
    const int32_t light = spots[1].effect;
    world.SetEffectSpotActive(1, false);
    EXPECT_EQ(spots[1].effect, -1);
    EXPECT_TRUE(effects->IsStopping(light));
    const int32_t again = spots[0].effect;
    world.ClearContents();
    EXPECT_TRUE(spots.empty());
    EXPECT_TRUE(effects->IsStopping(again));
    Effecter::ReleaseInstance();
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

TEST_F(WorldDrawTest, TunnelsBelowTheHorizonShowTheBackgroundRock)
{
    // The horizon at row 1: the background cell of cells (0..1, 2..3) holds the rock picture,
    // each cell showing its quarter in a third of its light (still daylight here: (66, 33, 16)).
    world.SetHorizonRow(1);
    ASSERT_EQ(world.GetBackgroundSets().size(), 1u) << "the underground layer is the level's background set";
    EXPECT_EQ(world.GetBackgroundSets()[0].ids, (std::vector<int16_t>{0}));
    EXPECT_EQ(world.GetBackgroundSets()[0].required, 1);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 2; ++x)
            world.GetBackgroundCell(x, y)->backgroundId = 0;
    world.GetCell(0, 2)->flags = CellFlags::kHidden; // unexplored, but the daylight reaches it
    Back(1, 2, "wall");                              // a wall covers the rock
    Front(0, 3, "crate");                            // a block hides what is behind it
    Front(1, 3, "rock");                             // a block that lets the rock show
    Back(0, 1, "wall");                              // above the horizon: no rock
    const std::vector<std::string> expected = {
        "5: 0 80 40 40 background#0 [0 0 0.5 0.5] FF422110",
        "5: 40 120 40 40 background#0 [0.5 0.5 1 1] FF422110",
        "8: 0 40 40 40 wall#0 FF643219",
        "8: 40 80 40 40 wall#0 FF643219",
        "18: 0 120 40 40 crate#0 FFC86432",
        "76: 40 120 40 40 rock#0 FFC86432",
    };
    EXPECT_EQ(Grid(), expected);
    EXPECT_FALSE(world.IsCellHidden(0, 2)) << "the daylight explored the tunnel";
    // Below the daylight band (a horizon at row 0 has none) an unexplored tunnel shows its rock
    // black, and stays unexplored.
    world.SetHorizonRow(0);
    world.GetCell(0, 2)->flags = CellFlags::kHidden;
    const std::vector<std::string> deep = Grid();
    EXPECT_NE(std::find(deep.begin(), deep.end(), "5: 0 80 40 40 background#0 [0 0 0.5 0.5] FF000000"), deep.end());
    EXPECT_TRUE(world.IsCellHidden(0, 2));
    // While the world is being reset nothing of the background shows.
    world.SetResetPending(true);
    EXPECT_EQ(Grid().front(), "8: 0 40 40 40 wall#0 FF643219");
    world.SetResetPending(false);
}

TEST_F(WorldDrawTest, UnderBlocksSwitchesAndFallingBlocks)
{
    EXPECT_EQ(Block("mossy").underIndex, Id("rock"));
    EXPECT_EQ(Block("plate").underIndex, -1) << "an under block that no block is";
    // A wall with an under block draws that block's picture beneath it, in half the light.
    Back(1, 1, "mossy");
    // A switch shows its switched-on picture while the cell is switched on, its first otherwise.
    Front(2, 1, "lever");
    Front(3, 1, "lever");
    world.GetCell(3, 1)->flags |= CellFlags::kAlternate;
    // A rock that has started to fall from (4, 1) is drawn at its current height, 70 units
    // down, and the wall behind it shows; one still waiting to fall (timer above 0) stays.
    Front(4, 1, "rock");
    Back(4, 1, "wall");
    Front(5, 1, "rock");
    Back(5, 1, "wall");
    WorldFallingBlock falling;
    falling.source = CellPos{4, 1};
    falling.target = CellPos{4, 2};
    falling.x = 160.0f;
    falling.y = 70.0f;
    falling.timer = WorldFallingBlock::kFalling;
    WorldFallingBlock waiting = falling;
    waiting.source = CellPos{5, 1};
    waiting.y = 40.0f;
    waiting.timer = 0.5f;
    world.GetFallingBlocks() = {falling, waiting};
    const std::vector<std::string> expected = {
        "8: 40 40 40 40 rock#0 FF643219",   "8: 40 40 40 40 mossy#0 FF643219",  "8: 160 40 40 40 wall#0 FF643219",
        "8: 200 40 40 40 wall#0 FF643219",  "76: 80 40 40 40 lever#0 FFC86432", "76: 120 40 40 40 on lever#0 FFC86432",
        "76: 160 70 40 40 rock#0 FFC86432", "76: 200 40 40 40 rock#0 FFC86432",
    };
    EXPECT_EQ(Grid(), expected);
    world.GetFallingBlocks().clear();
}

TEST_F(WorldDrawTest, TheCoordinatesViewWritesCellsRowsColumnsAndWater)
{
    // The shipped fonts in the working folder, their pictures known to the engine.
    const std::filesystem::path content = std::filesystem::path(std::getenv("QM_SOURCE_DIR")) / "content";
    std::filesystem::copy(content / "fonts", "fonts", std::filesystem::copy_options::recursive);
    for (const char* number : {"000", "001"})
    {
        engXml description;
        ASSERT_TRUE(description.LoadFile(std::string("fonts/font_") + number + ".fnt"));
        int32_t width = 0, height = 0;
        description.GetRoot().GetAttributeInt("imgWidth", width);
        description.GetRoot().GetAttributeInt("imgHeight", height);
        engine.AddPicture(u"fonts/font_" + std::u16string(number, number + 3), width, height);
    }
    engFontManager::Instance()->LoadFonts();
    ASSERT_NE(engFontManager::Instance()->GetDefaultFont(), nullptr);
    auto glyphs = [&] {
        size_t n = 0;
        for (const std::string& call : engine.calls)
            n += call.rfind("DrawImageRect", 0) == 0 ? 1 : 0;
        engine.calls.clear();
        return n;
    };
    // Only the background cell of (4..5, 4..5) is open, and (5, 5) has a wall: three "t" marks.
    for (int32_t y = 0; y < 10; y += 2)
        for (int32_t x = 0; x < 6; x += 2)
            world.GetBackgroundCell(x, y)->open = 0;
    world.GetBackgroundCell(4, 4)->open = 1;
    Back(5, 5, "wall");
    Water::SetCellWater(world, CellPos{2, 3}, 3);
    engine.calls.clear();
    world.DrawOverlay();
    EXPECT_EQ(glyphs(), 0u) << "nothing while the view is off";

    world.SetShowCoordinates(true);
    world.DrawOverlay();
    // Columns 0 to 5 and rows 0 to 7 are visited. "x0" to "x5" on the second row (12), the row
    // numbers 0 to 7 (8) with the two-digit water units of their fifths (49 down to 10: 80), the
    // water cell's body number (1; its counter is 0, so no sign) and the three marks.
    EXPECT_EQ(glyphs(), 12u + 8u + 80u + 1u + 3u);
    world.SetShowCoordinates(false);
}

TEST_F(WorldDrawTest, MovingBlocksGrowInOrSlideClippedToTheirTarget)
{
    // A rock appearing at (1, 5), a quarter of its time gone, and a rock on its way from (2, 4)
    // to (2, 5), halfway, clipped to its target cell; both in the light of their cell.
    WorldMovingBlock appearing;
    appearing.from = appearing.to = CellPos{1, 5};
    appearing.elapsed = 0.5f;
    appearing.duration = 2.0f;
    appearing.blockIndex = Id("rock");
    WorldMovingBlock sliding;
    sliding.from = CellPos{2, 4};
    sliding.to = CellPos{2, 5};
    sliding.elapsed = 0.5f;
    sliding.duration = 1.0f;
    sliding.shownY = 180.0f;
    sliding.clip = 1;
    sliding.blockIndex = Id("rock");
    world.GetMovingBlocks() = {appearing, sliding};
    world.DrawGrid();
    const std::vector<std::string> expected = {"76: 40 200 10 10 rock#0 FFC86432", "76: 80 180 40 40 rock#0 FFC86432"};
    EXPECT_EQ(DrawList(), expected);
    const DrawItem& slide = Render::Instance()->GetItems(76)[1];
    EXPECT_EQ(std::vector<int32_t>(slide.clip, slide.clip + 4), (std::vector<int32_t>{80, 200, 40, 40}));
    EXPECT_FALSE(Render::Instance()->GetItems(76)[0].HasClip());
    Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
    world.GetMovingBlocks().clear();
}

TEST_F(WorldDrawTest, BlockEffectsGoWithTheirBlockOrTheirSwitch)
{
    dir.Write("gfx/particles/sparks.xml", R"(<Effect Name="sparks" LifeTime="0"><Shape Type="point"/>
        <ParticleSystem Name="dots" Texture="dot.png"><Life><Point x="0" y="10"/></Life>
        <Number><Point x="0" y="5"/></Number></ParticleSystem></Effect>)");
    Blocks(R"(<block name="forge" file="gfx/crate" effect="sparks" effect_offset="0.5,0" effect_scale="2"/>
        <block name="anvil" file="gfx/crate" effect="sparks" properties="draw_effect_with_block"/>
        <block name="lamp" file="gfx/crate" effect="sparks" effect1="sparks" properties="switch"/>)");
    LoadResourcesAndBlocks();
    Front(1, 4, "forge");
    Front(2, 4, "anvil");
    Front(3, 4, "lamp");
    Front(4, 4, "lamp");
    world.GetCell(4, 4)->flags |= CellFlags::kAlternate;
    world.DrawGrid();
    // The forge's effect half a cell right of its cell, twice its size, on the block's layer; the
    // anvil's with its picture on layer 81; a lamp's own effect while off and its second while on.
    const auto effects = [](int32_t layer) {
        std::vector<std::string> out;
        for (const DrawItem& item : Render::Instance()->GetItems(layer))
            if (item.emitter)
                out.push_back(std::to_string(int(item.x)) + " " + std::to_string(int(item.y)) + " x" +
                              std::to_string(int(item.scale)));
        return out;
    };
    EXPECT_EQ(effects(76), (std::vector<std::string>{"60 160 x2", "120 160 x1", "160 160 x1"}));
    EXPECT_EQ(effects(81), (std::vector<std::string>{"80 160 x1"}));
    const auto& layer76 = Render::Instance()->GetItems(76);
    const BlockType& lamp = Block("lamp");
    std::vector<const engParticleEmitterRef*> lampEffects;
    for (const DrawItem& item : layer76)
        if (item.emitter && item.x >= 120.0f)
            lampEffects.push_back(item.emitter);
    EXPECT_EQ(lampEffects,
              (std::vector<const engParticleEmitterRef*>{lamp.GetEffectEmitter(), lamp.GetEffect1Emitter()}));
    Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);

    // In the dark no effect of a block's own shows; the one drawn with the picture still does.
    world.SetHorizonRow(0);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 6; ++x)
            world.GetCell(x, y)->flags |= CellFlags::kHidden;
    world.DrawGrid();
    EXPECT_EQ(effects(76), std::vector<std::string>());
    EXPECT_EQ(effects(81).size(), 1u);
    Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
}

TEST_F(WorldDrawTest, SoundingBlocksKeepOneAnchorEachAndTheDeepOnesWaitForTheSurfaceToGo)
{
    const auto& anchors = world.GetFrameState().soundAnchors;
    Front(1, 4, "drip");
    Front(2, 4, "hum");
    Grid();
    Grid();
    // The horizon (row 20) lies below the first visible row: only the drip sounds.
    ASSERT_EQ(anchors.size(), 1u);
    EXPECT_EQ(vec2i(anchors[0].x, anchors[0].y), vec2i(1, 4));
    // Scrolled down past a horizon at row 0, the hum starts too, once.
    world.SetHorizonRow(0);
    world.SetCameraOffset(0.0f, -160.0f);
    world.UpdateView();
    Grid();
    Grid();
    ASSERT_EQ(anchors.size(), 2u);
    EXPECT_EQ(vec2i(anchors[1].x, anchors[1].y), vec2i(2, 4));
    EXPECT_EQ(anchors[1].release, 0);
    // With the surface back in view the hum's anchor is released.
    world.SetHorizonRow(3);
    Grid();
    EXPECT_EQ(anchors[1].release, 1);
    EXPECT_EQ(anchors[0].release, 0);
}

namespace
{
// A shake that holds the front block at a fixed offset.
class FixedFrontShake : public BlocksAniEffect
{
public:
    explicit FixedFrontShake(const vec2f& offset) : BlocksAniEffect(kMovesFront)
    {
        m_offset = offset;
        m_remaining = 1.0f;
    }
};
} // namespace

TEST_F(WorldDrawTest, GrassBordersAndEdgeShadingGoWithTheirBlocksInTheirLight)
{
    Picture(u"gfx/strip", 40, 10);
    dir.Write("data/borders.xml", R"(<borders>
        <border name="turf"><layers><layer align="1" align_back="1"><file path="gfx/strip"/></layer></layers></border>
        <border name="snow_surface"><layers><layer align="1"><file path="gfx/strip"/></layer></layers></border>
        </borders>)");
    Blocks(R"(<block name="wall" file="gfx/wall" draw_layer="back"/>
        <block name="brick" file="gfx/brick" draw_layer="front_a2"/>
        <block name="lawn" file="gfx/rock" grass_border="turf"/>
        <block name="sod" file="gfx/wall" draw_layer="back" grass_border="turf"/>)");
    LoadResourcesAndBlocks();
    world.LoadImages();
    ASSERT_NE(world.GetSnowSurfaceBorder(), nullptr);
    // Grass on a wall that shows, grass on a front block, and the special border on a front block
    // (which takes the place of its grass).
    Back(1, 1, "sod");
    Front(2, 1, "lawn");
    Front(4, 1, "lawn");
    for (const CellPos cell : {CellPos{1, 1}, CellPos{2, 1}, CellPos{4, 1}})
        world.GetCell(cell.x, cell.y)->flags |= CellFlags::kGrass;
    world.GetCell(4, 1)->flags |= CellFlags::kGenerated;
    // A grassy wall in an L of bricks that shades it, its (empty) front shaken by (3, 5).
    Back(3, 3, "sod");
    world.GetCell(3, 3)->flags |= CellFlags::kGrass;
    Front(3, 4, "brick");
    Front(4, 4, "brick");
    Front(4, 3, "brick");
    Shape();
    world.GetBlockEffects().AddEffect(CellPos{3, 3}, Ref<BlocksAniEffect>(new FixedFrontShake(vec2f(3.0f, 5.0f))));

    world.DrawGrid();
    const auto drawers = [](int32_t layer) {
        std::vector<std::string> out;
        for (const DrawItem& item : Render::Instance()->GetItems(layer))
        {
            char text[64];
            std::snprintf(text, sizeof text, "%s %08X", item.drawer ? "drawer" : "quad", unsigned(item.colors[0]));
            out.push_back(text);
        }
        return out;
    };
    // The wall's grass on layer 12 in the wall's half light; the grass of the wall whose front
    // is shaken is left out that frame.
    EXPECT_EQ(drawers(12), (std::vector<std::string>{"drawer FF643219"}));
    // On layer 87 the front block's grass in its full light, then the special border's strip
    // along the open top of its cell, in the cell's light.
    EXPECT_EQ(drawers(87), (std::vector<std::string>{"drawer FFC86432", "quad FFC86432"}));
    // The edge shading of the shaken cell moves with its front.
    bool shaded = false;
    for (const std::string& line : DrawList())
        if (line.find("mask edge6") != std::string::npos)
        {
            EXPECT_EQ(line, "8: 123 125 40 40 mask edge6 96FFFFFF rot 810");
            shaded = true;
        }
    EXPECT_TRUE(shaded);
    Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
}
