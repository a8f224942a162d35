// The world's view as the engine receives it: the batches of a far view whose unexplored cells lie
// among the cave walls, and the texture coordinates of every quad of the shipped world's view
// through a sweep of zooms and scroll positions (the renderer refuses coordinates outside 0..1
// and loses the batch that holds them).
#include "Source/Game/app/Game.h"
#include "Source/Game/render/AtlasTool.h"
#include "Source/Game/render/Backgrounds.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/Parallax.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/PlanetTypes.h"
#include "core/Config.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "tests/Game/render/RecordingRenderEngine.h"
#include "tests/Game/world/ShippedWorldSetUp.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using worldtest::WorldDataTest;

class WorldViewBatchesTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        engSetEngine(&recording);
    }
    void TearDown() override
    {
        worldtest::ReleaseDrawingServices();
        Backgrounds::ReleaseInstance();
        Parallax::ReleaseInstance();
        world.ClearContents();
        world.Reset();
        WorldDataTest::TearDown();
    }
    void Picture(const std::u16string& name, int width, int height)
    {
        recording.AddPicture(name, width, height);
        recording.existing.insert(name + u".png");
    }
    void SetZoom(float zoom)
    {
        Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, zoom);
        Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
        world.UpdateView();
    }
    // The world's passes and the layers, as the game's frame draws them.
    void DrawView(bool sky)
    {
        if (sky)
            world.DrawSky();
        world.DrawGrid();
        world.DrawBackWater();
        world.DrawWater();
        Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
    }

    RecordingRenderEngine recording;
};
} // namespace

TEST_F(WorldViewBatchesTest, AFarViewOfUnexploredRockAroundCaveWallsTakesABatchATexture)
{
    // Cave walls behind every cell of a 20 x 12 world, below the horizon (row 0), most of them
    // unexplored: those lie in no daylight and show as black squares, which the grid pushes
    // column by column between the walls of the explored cells (apart from each other, each lit
    // by the minimum light).
    Picture(u"gfx/wall", 40, 40);
    Resources("");
    Blocks(R"(<block name="wall" file="gfx/wall" draw_layer="back"/>)");
    LoadResourcesAndBlocks();
    world.InitServices();
    world.Create(20, 12);
    world.SetHorizonRow(0);
    const int16_t wall = static_cast<int16_t>(Block("wall").id);
    int explored = 0;
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 20; ++x)
        {
            WorldCell* cell = world.GetCell(x, y);
            cell->back = wall;
            cell->flags = y == 0 || (x % 3 == 1 && y % 3 == 1 && x < 19) ? 0 : CellFlags::kHidden;
            explored += cell->flags == 0 ? 1 : 0;
        }
    new DynamicLighting();
    (new Game())->SetPointerLightOff(true);
    CurrentWorld = &world;
    world.RebuildStaticLightsTree();
    world.SetAmbientColour(Color3i(255, 255, 255));
    world.SetScreenSize(240, 144);
    world.SetCameraOffset(0.0f, 0.0f);
    AtlasTool::Instance();
    // Zoom 0.3: far, no details; the whole world is in view.
    SetZoom(0.3f);

    world.DrawGrid();
    const std::span<const DrawItem> items = Render::Instance()->GetItems(8);
    ASSERT_EQ(items.size(), 240u);
    int changes = 0, pushedBlack = 0;
    for (size_t i = 0; i < items.size(); ++i)
    {
        changes += i > 0 && items[i].texture != items[i - 1].texture ? 1 : 0;
        pushedBlack += items[i].texture < 0 ? 1 : 0;
    }
    EXPECT_EQ(pushedBlack, 240 - explored);
    EXPECT_GT(changes, 60) << "pushed, the walls and the black squares alternate";
    recording.calls.clear();
    recording.batches = 0;
    Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
    // The first quad alone (the frame clears the clip it found after it), then the black squares,
    // then the walls.
    EXPECT_EQ(recording.batches, 3);
    int black = 0, walls = 0;
    for (const std::string& call : recording.calls)
    {
        black += call.rfind("DrawQuadColored", 0) == 0 ? 1 : 0;
        walls += call.rfind("DrawQuadTexturedColored", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(black, 240 - explored);
    EXPECT_EQ(walls, explored);
}

TEST_F(WorldViewBatchesTest, EveryTextureCoordinateOfTheViewStaysInsideItsPictureWhileItZoomsAndScrolls)
{
    // The shipped world's data and pictures, each picture of its own size.
    const char* source = std::getenv("QM_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::filesystem::path content = std::filesystem::path(source) / "content";
    std::filesystem::copy(content / "gfx", "gfx", std::filesystem::copy_options::recursive);
    std::filesystem::copy(content / "data", "data",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    int pictures = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("gfx"))
    {
        if (entry.path().extension() != ".png")
            continue;
        // The size from the picture's header.
        std::ifstream in(entry.path(), std::ios::binary);
        unsigned char header[24] = {};
        in.read(reinterpret_cast<char*>(header), sizeof header);
        const auto big = [&](int at) {
            return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
        };
        std::string name = entry.path().generic_string();
        name.resize(name.size() - 4);
        Picture(Utf8ToWideString(name), big(16), big(20));
        ++pictures;
    }
    ASSERT_GT(pictures, 50);
    worldtest::LoadShippedWorld(world);
    Config::Instance()->blocksize = 60;
    AtlasTool::Instance();

    // Grass over dirt and stone, caves with the stone wall (from its atlas) and water, a torch,
    // unexplored rock below; the sky above the horizon (row 8) with its hills and clouds.
    world.Reset();
    world.Create(60, 40);
    world.SetHorizonRow(8);
    const auto id = [&](const char* name) { return static_cast<int16_t>(Block(name).id); };
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 60; ++x)
        {
            WorldCell& cell = *world.GetCell(x, y);
            cell.flags = y > 25 && (x + y) % 3 != 0 ? CellFlags::kHidden : 0;
            cell.variants = static_cast<uint8_t>((x * 7 + y * 3) & 0x11);
            if (y <= 8)
                continue;
            if (((x / 6) + (y / 4)) % 3 == 0)
            {
                cell.back = id("stone_wall");
                if (y % 4 == 3)
                    cell.water = 0x9F;
                else if ((x + y) % 11 == 0)
                    cell.front = id("torch");
                continue;
            }
            cell.front = y < 13 ? id("dirt") : id("stone");
            if (y == 9)
                cell.flags |= CellFlags::kGrass;
            if (x % 5 == 0)
                cell.flags |= CellFlags::kMirrored;
        }
    world.UpdateAllNeighbourMasks();
    world.RebuildStaticLightsTree();
    world.SetScreenSize(800, 600);
    Random::Seed(5489u);

    // Zooms across the wheel's range; at each, scroll positions that put the horizon at quarter
    // pixels from just above the screen's top edge to a few pixels below it (a strip of sky a
    // pixel or less high), at fractional columns.
    int frames = 0, quads = 0;
    for (float zoom = 0.3f; zoom <= 1.8f; zoom += 0.07f)
        for (int step = -2; step <= 12; ++step)
        {
            SetZoom(zoom);
            const float horizon = 0.25f * static_cast<float>(step);
            const float cell = static_cast<float>(world.GetCellSize());
            world.SetCameraOffset(-37.3f * static_cast<float>(step) - 123.7f, horizon / zoom - 9.0f * cell);
            world.UpdateView();
            recording.calls.clear();
            DrawView(true);
            ++frames;
            // Every textured quad, with its corner colours or without.
            for (const std::string& call : recording.calls)
            {
                std::istringstream in(call);
                std::string name;
                int image = -1;
                in >> name >> image;
                if (name != "DrawQuadTexturedColored" && name != "DrawQuadTextured")
                    continue;
                ++quads;
                for (int k = 0; k < 4; ++k)
                {
                    float x = 0, y = 0, u = -1, v = -1;
                    in >> x >> y >> u >> v;
                    ASSERT_TRUE(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f)
                        << "zoom " << zoom << ", horizon at " << horizon << " px: " << call;
                }
            }
        }
    EXPECT_GT(frames, 300);
    EXPECT_GT(quads, 100000);
}
