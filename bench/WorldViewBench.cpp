// The world view of the shipped pictures at 1920 x 1080: a 300 x 200 world of 60-unit cells (grass,
// edge shading, walls behind caves with water, torches, ore, sand and ice), drawn by the sky pass,
// DrawGrid, the water passes and DrawLayers, at zoom 0.5 (about 2,300 visible cells with detail)
// and at zoom 0.3 (the widest view, about 6,500 cells without detail; the argument is the zoom in
// hundredths). The batches a frame takes follow the texture changes between the queued quads,
// so they show whether the pictures come from separate textures or from the atlas pages the build
// packs (gfx_atlas), and whether the unexplored cells' black squares break up the walls' batches:
// goal, at most a tenth of the batches drawn from separate textures.
// Two figures: the CPU of the game and engine through a render system that draws nothing, and the
// draw and present of SDL's renderer (the headless software renderer here).
// Before and after: QM_NO_ATLAS=1 runs the same view from the separate pictures; run both ways
// interleaved and compare medians.
#include "Source/Game/app/Game.h"
#include "Source/Game/render/AtlasTool.h"
#include "Source/Game/render/Backgrounds.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/Parallax.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/World.h"
#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/LinuxEngine.h"
#include "Tarnex/src/Render/IRenderSystem.h"
#include "bench/AllocationCount.h"
#include "bench/FrameLoop.h"
#include "bench/HeadlessBenchEngine.h"
#include "bench/NullRenderSystem.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/ShippedWorldSetUp.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace
{
using benchsupport::NullRenderSystem;

constexpr int32_t kCell = 60;
constexpr int32_t kScreenWidth = 1920, kScreenHeight = 1080;
constexpr int32_t kWidth = 300, kHeight = 200, kHorizon = 60;

void QuietBench(int, std::string_view) {}

bool FromAtlas()
{
    const char* off = std::getenv("QM_NO_ATLAS");
    return !off || std::string(off) != "1";
}

// The shipped data and pictures, and the atlas pages of the build unless switched off.
void CopyContent()
{
    namespace fs = std::filesystem;
    const fs::path content = fs::path(QM_SOURCE_DIR) / "content";
    fs::copy(content / "gfx", "gfx", fs::copy_options::recursive);
    fs::copy(content / "data", "data", fs::copy_options::recursive);
    if (FromAtlas())
        fs::copy(fs::path(QM_BUILD_DIR) / "content_atlas" / "gfx_atlas", "gfx_atlas", fs::copy_options::recursive);
}

struct Scene
{
    explicit Scene(bool nullRenderer)
    {
        CoreServices::SetLog(&QuietBench);
        engine = benchsupport::StartHeadlessEngine("world_view_bench", &CopyContent);
        if (nullRenderer)
        {
            null = std::make_shared<NullRenderSystem>(32);
            engine->GetGraphics()->AttachRenderSystem(null);
        }
        engine->SetVideoMode(kScreenWidth, kScreenHeight, kScreenWidth, kScreenHeight, true);
        benchsupport::UseFrameDrawing(*engine);
        worldtest::LoadShippedWorld(world);
        Config::Instance()->blocksize = kCell;
        AtlasTool::Instance();
        Build();
        world.SetScreenSize(kScreenWidth, kScreenHeight);
        // The view's top-left cell is (100, 50): a strip of sky, the grassy surface, then the cave.
        world.SetCameraOffset(-100.0f * kCell, -50.0f * kCell);
        Random::Seed(5489u);
    }
    void SetZoom(float zoom)
    {
        Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, zoom);
        Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
        world.UpdateView();
    }
    ~Scene()
    {
        worldtest::ReleaseDrawingServices();
        world.ClearContents();
        world.Reset();
        CurrentWorld = nullptr;
        Backgrounds::ReleaseInstance();
        Parallax::ReleaseInstance();
        PlanetTypes::ReleaseInstance();
        XmlLoader::ReleaseInstance();
        IXmlDataSource::Install(nullptr);
        ModSystem::ClearModList();
        engine->Shutdown();
        engSetEngine(nullptr);
    }
    int16_t Id(const char* name) { return static_cast<int16_t>(world.FindBlockTypeByName(HashString(name))->id); }

    // Dirt under grass, then stone with veins of ore, pockets of sand and ice; caves with a stone
    // wall behind them, water in their lower part and a torch here and there; a tenth unexplored.
    // From row kDeep down, as in a new colony's world, the rock is unexplored around the caves
    // and no torch burns: unexplored cells show black between the cave walls.
    static constexpr int32_t kDeep = kHorizon + 30;
    void Build()
    {
        world.Reset();
        world.Create(kWidth, kHeight);
        world.SetHorizonRow(kHorizon);
        const int16_t dirt = Id("dirt"), stone = Id("stone"), sand = Id("sand"), ice = Id("ice"),
                      copper = Id("copper_vein"), wall = Id("stone_wall"), torch = Id("torch");
        std::mt19937 random(7);
        std::uniform_int_distribution<int32_t> percent(0, 99);
        for (int32_t y = kHorizon + 1; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                WorldCell& cell = *world.GetCell(x, y);
                cell.flags = percent(random) < 10 ? CellFlags::kHidden : 0;
                cell.variants = static_cast<uint8_t>(percent(random) & 0x11);
                const bool cave = ((x / 7) + (y / 5)) % 3 == 0 && y > kHorizon + 4;
                if (y >= kDeep)
                    cell.flags = cave ? 0 : CellFlags::kHidden;
                if (cave)
                {
                    cell.back = wall;
                    if (y % 5 >= 3)
                        cell.water = 0x9F;
                    else if (percent(random) < 4 && y < kDeep)
                        cell.front = torch;
                    continue;
                }
                const int32_t kind = percent(random);
                if (y < kHorizon + 6)
                    cell.front = dirt;
                else if (kind < 8)
                    cell.front = copper;
                else if (kind < 14)
                    cell.front = sand;
                else if (kind < 18)
                    cell.front = ice;
                else
                    cell.front = stone;
                if (y == kHorizon + 1)
                    cell.flags |= CellFlags::kGrass;
            }
        for (int32_t y = 0; y <= kHorizon; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                world.GetCell(x, y)->flags = 0;
        world.UpdateAllNeighbourMasks();
        world.RebuildStaticLightsTree();
        // Noon: the daylight untinted. Below the horizon a rock wall stands behind everything
        // (closed background records): the caves' walls show in the minimum light.
        world.SetAmbientColour(Color3i(255, 255, 255));
        for (int32_t y = kHorizon + 1; y < kHeight; y += 2)
            for (int32_t x = 0; x < kWidth; x += 2)
                world.GetBackgroundCell(x, y)->open = 0;
    }
    void DrawView()
    {
        world.DrawSky();
        world.DrawGrid();
        world.DrawBackWater();
        world.DrawWater();
        Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
    }
    size_t QueuedItems()
    {
        size_t items = 0;
        world.DrawGrid();
        world.DrawBackWater();
        world.DrawWater();
        for (int32_t layer = 0; layer < Render::kLayerCount; ++layer)
            items += Render::Instance()->GetItems(layer).size();
        Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
        return items;
    }

    std::unique_ptr<Tarnex::LinuxEngine> engine;
    std::shared_ptr<NullRenderSystem> null;
    World world;
};

// One scene at a time: the game's services are single instances.
std::unique_ptr<Scene>& TheScene(bool nullRenderer)
{
    static std::unique_ptr<Scene> scene;
    static bool sceneIsNull = false;
    if (!scene || sceneIsNull != nullRenderer)
    {
        scene.reset();
        scene = std::make_unique<Scene>(nullRenderer);
        sceneIsNull = nullRenderer;
    }
    return scene;
}

void Describe(benchmark::State& state, Scene& scene)
{
    state.counters["queued_items"] = static_cast<double>(scene.QueuedItems());
    state.counters["atlas"] = FromAtlas() ? 1 : 0;
}

// The CPU of the game's passes and the engine's batching, through a render system that draws
// nothing.
void BM_WorldViewCpu(benchmark::State& state)
{
    Scene& scene = *TheScene(true);
    scene.SetZoom(static_cast<float>(state.range(0)) / 100.0f);
    const int64_t frames =
        benchsupport::RenderTimedFrames(state, *scene.engine, *scene.null, 3, [&] { scene.DrawView(); });
    Describe(state, scene);
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_WorldViewCpu)->Arg(50)->Arg(30)->Unit(benchmark::kMillisecond);

// The same frames drawn and presented by SDL's renderer.
void BM_WorldViewDrawAndPresent(benchmark::State& state)
{
    Scene& scene = *TheScene(false);
    scene.SetZoom(static_cast<float>(state.range(0)) / 100.0f);
    const std::function<void()> draw = [&] { scene.DrawView(); };
    benchsupport::CurrentFrameDrawing() = &draw;
    for (int i = 0; i < 3; ++i)
        scene.engine->Render();
    Tarnex::IRenderSystem& render = *scene.engine->GetGraphics()->RenderSystem();
    uint64_t batches = 0;
    const uint64_t allocationsBefore = benchsupport::g_allocations.load();
    int64_t frames = 0;
    for (auto _ : state)
    {
        scene.engine->Render();
        batches += render.GetStats().drawCalls;
        ++frames;
    }
    state.counters["allocations_per_frame"] =
        double(benchsupport::g_allocations.load() - allocationsBefore) / double(frames);
    state.counters["batches_per_frame"] = double(batches) / double(frames);
    benchsupport::CurrentFrameDrawing() = nullptr;
    Describe(state, scene);
    state.counters["textures"] = static_cast<double>(render.GetStats().textures);
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_WorldViewDrawAndPresent)->Arg(50)->Arg(30)->Unit(benchmark::kMillisecond);
} // namespace
