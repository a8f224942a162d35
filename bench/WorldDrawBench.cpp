// Cost of the world's picture for one frame: DrawGrid plus DrawLayers for a 1920 x 1080 view at
// zoom 0.3 of a 500 x 500 world of 60-unit cells (about 7,000 visible cells across the surface:
// sky, dirt and stone with caves behind stone walls, pools of water, a fifth of the cells
// unexplored), with 500 static lights around the view, the water passes on, through the real
// engine and a render system that draws nothing. Goal: at most 2 ms of CPU a frame and no
// allocation.
// Beside it, the sky pass and the third layer of the same view: three background layers (the sky
// full screen, a repeated strip, clouds), ten parallax zones in view, and a third-layer block in
// every cell above the horizon. No figure of its own: it must stay a small share of the grid's
// 2 ms, and allocate nothing.
#include "Source/Game/app/Game.h"
#include "Source/Game/render/AtlasTool.h"
#include "Source/Game/render/Backgrounds.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/Parallax.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/world/BackgroundBlocksRender.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/LinuxEngine.h"
#include "bench/AllocationCount.h"
#include "bench/FrameLoop.h"
#include "bench/HeadlessBenchEngine.h"
#include "bench/NullRenderSystem.h"
#include "core/Config.h"
#include "core/CoreServices.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace
{
using benchsupport::NullRenderSystem;

constexpr int32_t kCell = 60;
constexpr float kZoom = 0.3f;
constexpr int32_t kScreenWidth = 1920, kScreenHeight = 1080;
constexpr int32_t kHorizon = 250;

void QuietBench(int, std::string_view) {}

void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// The data the world loads: three blocks and the water with its eleven tiles; every picture a
// placeholder file that the null render system decodes to one size.
void WriteData()
{
    WriteFile("data/voduv_resources.xml", "<resources/>");
    WriteFile("data/resource_bind.xml", "<binds/>");
    WriteFile("data/masks.xml", "<masks/>");
    WriteFile("data/blocks.xml", R"(<blocks>
        <block name="dirt" file="gfx/dirt"/>
        <block name="stone" file="gfx/stone"/>
        <block name="wall" file="gfx/wall" draw_layer="back"/>
        <block name="water" file="gfx/water" through="true" draw_layer="front_a1"/></blocks>)");
    for (const char* name : {"dirt", "dirt1", "stone", "stone1", "wall"})
        WriteFile(std::string("gfx/") + name + ".png", "picture");
    for (int t = 0; t < 11; ++t)
        WriteFile("gfx/water" + (t == 0 ? std::string() : std::to_string(t)) + ".png", "picture");
}

struct Scene
{
    Scene()
    {
        CoreServices::SetLog(&QuietBench);
        engine = benchsupport::StartHeadlessEngine("world_draw_bench", &WriteData);
        render = std::make_shared<NullRenderSystem>(32);
        engine->GetGraphics()->AttachRenderSystem(render);
        engine->SetVideoMode(kScreenWidth, kScreenHeight, kScreenWidth, kScreenHeight, true);
        benchsupport::UseFrameDrawing(*engine);
        new DynamicLighting();
        // The game reads its own tuning and makes a world of its own; the scene's world is made
        // the current one below.
        (new Game())->SetPointerLightOff(true);
        Config::Instance()->blocksize = kCell;
        AtlasTool::Instance();
        Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, kZoom);
        Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
        ModSystem::ClearModList();
        GameXmlDataSource::Install();
        CurrentWorld = &world;
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.LoadMasks(String("data/masks.xml"));
        world.InitServices();
        world.Reset();
        world.Create(World::kMaxSize, World::kMaxSize);
        world.SetHorizonRow(kHorizon);
        const int16_t dirt = Id("dirt"), stone = Id("stone"), wall = Id("wall");
        std::mt19937 random(7);
        std::uniform_int_distribution<int32_t> percent(0, 99);
        for (int32_t y = kHorizon + 1; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
            {
                WorldCell& cell = *world.GetCell(x, y);
                cell.flags = percent(random) < 20 ? CellFlags::kHidden : 0;
                cell.variants = static_cast<uint8_t>(percent(random) & 0x11);
                // Caves: a stone wall behind open air, some holding water.
                const bool cave = ((x / 7) + (y / 5)) % 3 == 0;
                if (cave)
                {
                    cell.back = wall;
                    if (y % 5 >= 3)
                        cell.water = 0x9F;
                }
                else
                    cell.front = y < kHorizon + 6 ? dirt : stone;
            }
        for (int32_t y = 0; y <= kHorizon; ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                world.GetCell(x, y)->flags = 0;
        world.UpdateAllNeighbourMasks();
        std::uniform_int_distribution<int32_t> column(150, 365), row(190, 320), radius(3, 6), channel(120, 255);
        for (int i = 0; i < 500; ++i)
        {
            StaticLight light;
            light.x = column(random);
            light.y = row(random);
            light.radius = radius(random);
            light.red = channel(random);
            light.green = channel(random);
            light.blue = channel(random);
            light.intensity = 0.8f;
            light.centreX = static_cast<float>(light.x * kCell + kCell / 2);
            light.centreY = static_cast<float>(light.y * kCell + kCell / 2);
            world.GetStaticLights().push_back(light);
        }
        world.RebuildStaticLightsTree();
        world.SetScreenSize(kScreenWidth, kScreenHeight);
        // The view's top-left cell is (200, 220); the horizon crosses it.
        world.SetCameraOffset(-200.0f * kCell, -220.0f * kCell);
        world.UpdateView();
    }
    // The sky's layers, the parallax zones and the third-layer blocks, made once.
    void AddScenery()
    {
        if (sceneryAdded)
            return;
        sceneryAdded = true;
        TiXmlDocument layers;
        layers.Parse(R"(<layers>
            <layer fullscreen="true"><day file="gfx/stone" /><night file="gfx/dirt" /></layer>
            <layer type="cloud" velocity="5,10"><day file="gfx/dirt" /></layer>
            <layer repeat="true" parallax_ratio="0.2,1"><day file="gfx/wall" /><sunset file="gfx/stone" /></layer>
        </layers>)");
        Backgrounds::Instance()->LoadLayers(layers.RootElement());
        TiXmlDocument sets;
        sets.Parse(
            R"(<all><item><layer file="gfx/wall" factor="0.3" /></item><item><layer file="gfx/stone" /></item></all>)");
        Parallax::Instance()->LoadSets(sets.RootElement());
        for (int i = 0; i < 10; ++i)
        {
            BBox zone;
            zone.SetMinMax(vec2f(205.0f + 10.0f * static_cast<float>(i), 255.0f),
                           vec2f(213.0f + 10.0f * static_cast<float>(i), 265.0f));
            world.GetParallaxRegions().push_back(zone);
        }
        const int16_t wall = Id("wall");
        for (int32_t y = 200; y < kHorizon; ++y)
            for (int32_t x = 190; x < 320; ++x)
                world.GetCell(x, y)->third = wall;
        world.GetRunningState().daySkyAlpha = 200;
        world.GetRunningState().sunsetSkyAlpha = 55;
    }
    ~Scene()
    {
        Backgrounds::ReleaseInstance();
        Parallax::ReleaseInstance();
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        CurrentWorld = nullptr;
        engine->Shutdown();
        engSetEngine(nullptr);
    }
    int16_t Id(const char* name) { return static_cast<int16_t>(world.FindBlockTypeByName(HashString(name))->id); }

    std::unique_ptr<Tarnex::LinuxEngine> engine;
    std::shared_ptr<NullRenderSystem> render;
    World world;
    bool sceneryAdded = false;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// The world's passes and the layers, as the game's frame draws them.
void BM_WorldGridAndLayers(benchmark::State& state)
{
    Scene& scene = TheScene();
    World& world = scene.world;
    const int64_t frames = benchsupport::RenderTimedFrames(state, *scene.engine, *scene.render, 3, [&] {
        world.DrawGrid();
        world.DrawBackWater();
        world.DrawWater();
        Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
    });
    size_t items = 0;
    world.DrawGrid();
    world.DrawBackWater();
    world.DrawWater();
    for (int32_t layer = 0; layer < Render::kLayerCount; ++layer)
        items += Render::Instance()->GetItems(layer).size();
    Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
    state.counters["items"] = static_cast<double>(items);
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_WorldGridAndLayers)->Unit(benchmark::kMicrosecond);

// The sky pass and the third layer, as the frame draws them (the third layer in its drawer).
void BM_SkyAndThirdLayer(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.AddScenery();
    World& world = scene.world;
    const int64_t frames = benchsupport::RenderTimedFrames(state, *scene.engine, *scene.render, 3, [&] {
        world.DrawSky();
        BackgroundBlocksRender::DrawThirdLayerOf(world);
    });
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_SkyAndThirdLayer)->Unit(benchmark::kMicrosecond);
} // namespace
