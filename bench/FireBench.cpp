// The fire at its busiest: 2,000 burning cells (a 100 x 20 block of wood over rock). A frame's
// update of the manager (the check step every 2 s, the burn step, the spread step) should stay
// under 0.5 ms and allocate nothing in the steady state (the "allocs" counter, per frame); all
// 2,000 burning out in one update should cost at most 3 times a plain pass that burns the same
// cells out one after another without the manager's bookkeeping.
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/World.h"
#include "bench/AllocationCount.h"
#include "bench/HeadlessBenchEngine.h"
#include "core/CoreServices.h"
#include "core/HashString.h"
#include "framework/engImageData.h"
#include "framework/engParticleManager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace
{
void QuietBench(int, std::string_view) {}

constexpr int32_t kWidth = 100;
constexpr int32_t kHeight = 40;
// Rows 0 to 19 wood: 2,000 cells; rock from row 20 down.
constexpr int32_t kWoodRows = 20;

const char* const kEffect =
    "<Effect LifeTime=\"0\"><Shape Type=\"point\" In=\"1\" Out=\"1\"/>"
    "<Life><Point x=\"0\" y=\"100\"/></Life><Number><Point x=\"0\" y=\"100\"/></Number>"
    "<ParticleSystem Texture=\"dot\"><Life><Point x=\"0\" y=\"20\"/></Life>"
    "<Number><Point x=\"0\" y=\"2\"/></Number><Size><Point x=\"0\" y=\"20\"/></Size></ParticleSystem></Effect>";

struct Scene
{
    Scene()
    {
        engine = benchsupport::StartHeadlessEngine("fire_bench", [] {
            std::filesystem::create_directories("gfx/particles");
            std::filesystem::create_directories("data");
            for (const char* name : {"fire", "fire_dust", "steam"})
                std::ofstream(std::string("gfx/particles/") + name + ".xml") << kEffect;
            std::ofstream("data/voduv_resources.xml") << "<resources><resource name=\"stone\"/></resources>";
            std::ofstream("data/resource_bind.xml") << "<binds/>";
            std::ofstream("data/blocks.xml") << "<blocks><block name=\"rock\"/><block name=\"wood\" "
                                                "properties=\"fire=fire\"/><block name=\"dust\"/></blocks>";
        });
        {
            engImageData dot(16, 16);
            dot.Fill({255, 255, 255, 255});
            dot.SaveToFile(u"gfx/particles/dot.png");
        }
        CoreServices::SetLog(&QuietBench);
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.Create(kWidth, kHeight);
        CurrentWorld = &world;
        rock = world.FindBlockTypeIndex(HashString("rock"));
        wood = world.FindBlockTypeIndex(HashString("wood"));
        new Effecter();
        Effecter::Instance()->SetCatalogue(&catalogue);
    }
    // The wood block again, no water, and a new manager with every wooden cell burning.
    FireManager& Light()
    {
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                WorldCell* cell = world.GetCell(x, y);
                cell->flags = 0;
                cell->water = 0;
                cell->front = static_cast<int16_t>(y < kWoodRows ? wood : rock);
            }
        FireManager& fire = *new FireManager();
        for (int32_t y = 0; y < kWoodRows; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                fire.StartFire(vec2i(x, y), false);
        if (fire.GetFireCount() != kWidth * kWoodRows)
            std::abort();
        return fire;
    }
    std::unique_ptr<Tarnex::LinuxEngine> engine;
    engParticleManager catalogue;
    World world;
    int32_t rock = -1;
    int32_t wood = -1;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// Frames of 1/60 s over 2,000 fires that do not burn out; the spread step has found no cell left
// to light after its first run.
void BM_FireUpdate(benchmark::State& state)
{
    Scene& scene = TheScene();
    FireManager& fire = scene.Light();
    for (int32_t i = 0; i < fire.GetFireCount(); ++i)
        fire.SetTimeLeft(i, 1.0e9f);
    for (int i = 0; i < 60 * 70; ++i)
        fire.Update(1.0f / 60.0f);
    const long long before = benchsupport::AllocationCount();
    for (auto _ : state)
        fire.Update(1.0f / 60.0f);
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(benchsupport::AllocationCount() - before) /
                                                  static_cast<double>(state.iterations()));
    state.counters["fires"] = fire.GetFireCount();
    FireManager::ReleaseInstance();
}
BENCHMARK(BM_FireUpdate)->Unit(benchmark::kMicrosecond);

// One update in which all 2,000 fires burn out.
void BM_FireMassBurnOut(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
    {
        state.PauseTiming();
        FireManager& fire = scene.Light();
        for (int32_t i = 0; i < fire.GetFireCount(); ++i)
            fire.SetTimeLeft(i, 0.001f);
        state.ResumeTiming();
        fire.Update(0.01f);
        state.PauseTiming();
        if (fire.GetFireCount() != 0)
            std::abort();
        FireManager::ReleaseInstance();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FireMassBurnOut)->Unit(benchmark::kMillisecond);

// The reference: the same 2,000 cells burnt out one after another, the last record first, so
// that no record after a removed one moves.
void BM_PlainBurnOutPass(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
    {
        state.PauseTiming();
        FireManager& fire = scene.Light();
        state.ResumeTiming();
        for (int32_t i = fire.GetFireCount() - 1; i >= 0; --i)
        {
            fire.BurnOut(fire.GetFires()[static_cast<size_t>(i)].cell);
            fire.StopFire(i);
        }
        state.PauseTiming();
        FireManager::ReleaseInstance();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainBurnOutPass)->Unit(benchmark::kMillisecond);
} // namespace
