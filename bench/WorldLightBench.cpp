// The world's light as the block drawing asks for it: every visible cell of a 1920 x 1080 view at
// zoom 0.3 (about 7,000 cells of a 500 x 500 world of 60-unit cells, across the surface), with 64
// point lights moving in the view and 500 static lights around it, the pointer light on and a
// fifth of the cells unexplored; the lamps crowd the view and half a view around it (argument 0, a
// lamp every 56 cells) or spread over the whole world (1). Each frame moves the point lights and
// then queries every visible
// cell column by column, as the grid drawing visits them: at this zoom one light at the cell's
// centre (BM_VisibleCellLights); the four corners of each cell (BM_VisibleCellCornerLights, and
// in a corner light pass BM_VisibleCellCornerLightsInAPass) are the close-zoom and lit-item form.
// Goal: at most 0.5 ms a frame and no allocation.
#include "Source/Game/render/DLightPos.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/world/World.h"
#include "Tarnex/src/IEngine.h"
#include "bench/AllocationCount.h"
#include "core/Config.h"
#include "core/CoreServices.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietBench(int, std::string_view) {}

constexpr int32_t kCell = 60;
constexpr float kZoom = 0.3f;
constexpr int32_t kScreenWidth = 1920, kScreenHeight = 1080;

struct LitWorld
{
    World world;
    std::vector<std::unique_ptr<DLightPos>> lights;
    std::vector<vec2f> homes;
    // The visible range the grid drawing visits.
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

LitWorld* s_scenes[2] = {nullptr, nullptr};

LitWorld& MakeScene(int64_t spread)
{
    LitWorld*& s_scene = s_scenes[spread != 0 ? 1 : 0];
    if (s_scene)
        return *s_scene;
    s_scene = [spread] {
        CoreServices::SetLog(&QuietBench);
        Config* config = new Config();
        config->blocksize = kCell;
        Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, kZoom);
        Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
        auto* scene = new LitWorld();
        World& world = scene->world;
        world.Reset();
        world.Create(World::kMaxSize, World::kMaxSize);
        world.SetScreenSize(kScreenWidth, kScreenHeight);
        // The view's top-left cell is (200, 220); the horizon (row 250) crosses it.
        world.SetCameraOffset(-200.0f * kCell, -220.0f * kCell);
        world.UpdateView();
        std::mt19937 random(5);
        std::uniform_int_distribution<int32_t> percent(0, 99);
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                if (percent(random) >= 20)
                    world.GetCell(x, y)->flags &= static_cast<uint16_t>(~CellFlags::kHidden);
        const vec2f offset = world.GetCameraOffset();
        const vec2f view = world.GetViewSize();
        scene->x0 = std::max(0, -static_cast<int32_t>(offset.x / kCell) - 1);
        scene->y0 = std::max(0, -static_cast<int32_t>(offset.y / kCell) - 2);
        scene->x1 = std::min(world.GetWidth() - 1, static_cast<int32_t>(view.x / kCell + scene->x0 + 2));
        scene->y1 = std::min(world.GetHeight() - 1, static_cast<int32_t>(view.y / kCell + scene->y0 + 3));

        // 500 lamps, every one in an explored cell.
        std::uniform_int_distribution<int32_t> column(spread ? 0 : 150, spread ? World::kMaxSize - 1 : 365);
        std::uniform_int_distribution<int32_t> row(spread ? 0 : 190, spread ? World::kMaxSize - 1 : 320);
        std::uniform_int_distribution<int32_t> radius(3, 6), channel(120, 255);
        for (int i = 0; i < 500; ++i)
        {
            StaticLight light;
            light.x = column(random);
            light.y = row(random);
            world.GetCell(light.x, light.y)->flags &= static_cast<uint16_t>(~CellFlags::kHidden);
            light.radius = radius(random);
            light.red = channel(random);
            light.green = channel(random);
            light.blue = channel(random);
            light.intensity = 0.6f + 0.1f * static_cast<float>(i % 5);
            light.kind = i % 25 == 0 ? StaticLight::kDaylight : StaticLight::kNormal;
            light.centreX = static_cast<float>(light.x * kCell + kCell / 2);
            light.centreY = static_cast<float>(light.y * kCell + kCell / 2);
            world.GetStaticLights().push_back(light);
        }
        world.RebuildStaticLightsTree();

        // 64 point lights carried about the view.
        std::uniform_real_distribution<float> px(200.0f * kCell, 307.0f * kCell), py(220.0f * kCell, 280.0f * kCell);
        for (int i = 0; i < 64; ++i)
        {
            const vec2f home(px(random), py(random));
            scene->homes.push_back(home);
            auto light = std::make_unique<DLightPos>(home, radius(random), 0.5f + 0.01f * static_cast<float>(i),
                                                     Color3i(channel(random), channel(random), channel(random)), true);
            light->SetActive(true);
            scene->lights.push_back(std::move(light));
        }
        world.SetPointerPosition(kScreenWidth / 2, kScreenHeight / 2);
        return scene;
    }();
    return *s_scene;
}

// The scene with its point lights on, the other scene's off (they share the one registry).
LitWorld& Scene(int64_t spread)
{
    LitWorld& scene = MakeScene(spread);
    for (LitWorld* other : s_scenes)
        if (other)
            for (auto& light : other->lights)
                light->SetActive(other == &scene);
    return scene;
}

// The point lights walk a little each frame, as carried torches do.
void MoveLights(LitWorld& scene, int64_t frame)
{
    for (size_t i = 0; i < scene.lights.size(); ++i)
    {
        const float phase = static_cast<float>(frame) * 0.05f + static_cast<float>(i);
        scene.lights[i]->SetPosition(
            vec2f(scene.homes[i].x + 90.0f * std::sin(phase), scene.homes[i].y + 30.0f * std::cos(phase)));
    }
}

// Frames of the scene: the point lights move, then query(world, x, y) runs for every visible cell,
// column by column; the figures are the time of a frame and the allocations a frame made.
template <class Query>
void RunFrames(benchmark::State& state, Query query, bool cornerPass = false)
{
    LitWorld& scene = Scene(state.range(0));
    World& world = scene.world;
    int64_t frame = 0;
    long long allocations = 0;
    for (auto _ : state)
    {
        MoveLights(scene, frame++);
        const long long before = benchsupport::AllocationCount();
        int32_t sum = 0;
        if (cornerPass)
            world.BeginCornerLightPass();
        for (int32_t x = scene.x0; x <= scene.x1; ++x)
            for (int32_t y = scene.y0; y <= scene.y1; ++y)
                sum += query(world, x, y);
        if (cornerPass)
            world.EndCornerLightPass();
        allocations += benchsupport::AllocationCount() - before;
        benchmark::DoNotOptimize(sum);
    }
    const int64_t cells = static_cast<int64_t>(scene.x1 - scene.x0 + 1) * (scene.y1 - scene.y0 + 1);
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frame);
    state.SetItemsProcessed(state.iterations() * cells);
}

void BM_VisibleCellLights(benchmark::State& state)
{
    RunFrames(state, [](World& world, int32_t x, int32_t y) {
        return world.GetLightAtCell(CellPos{x, y}, world.GetCellFlags(x, y), -1).g;
    });
}
BENCHMARK(BM_VisibleCellLights)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_VisibleCellCornerLights(benchmark::State& state)
{
    RunFrames(state, [](World& world, int32_t x, int32_t y) {
        Color3i corners[4];
        world.GetCellCornerLights(CellPos{x, y}, world.GetCellFlags(x, y), corners);
        return corners[0].g + corners[2].b;
    });
}
BENCHMARK(BM_VisibleCellCornerLights)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same in a corner light pass, as a drawing pass asks: the cells meeting at a corner share
// its dynamic light.
void BM_VisibleCellCornerLightsInAPass(benchmark::State& state)
{
    RunFrames(
        state,
        [](World& world, int32_t x, int32_t y) {
            Color3i corners[4];
            world.GetCellCornerLights(CellPos{x, y}, world.GetCellFlags(x, y), corners);
            return corners[0].g + corners[2].b;
        },
        true);
}
BENCHMARK(BM_VisibleCellCornerLightsInAPass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
