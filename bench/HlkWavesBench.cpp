// The hosted game's wave controller on the host, over the small fake world of its tests grown to
// the largest world (500 by 500 cells): a frame of a running wave once every monster is out of
// its portal (about 100 monsters and a dozen open portals), which should allocate nothing; and
// the start of a wave with ten players' warehouses around the home, which plans every portal and
// spawn. The fake world answers at once, so the figures are the controller's own work.
#include "Source/Game/net/HLK_MonstersWaves.h"
#include "bench/AllocationCount.h"
#include "core/CoreServices.h"
#include "core/Random.h"
#include "tests/Game/net/HlkWavesFakeWorld.h"

#include <benchmark/benchmark.h>

#include <string_view>

namespace
{
using hlkwavestest::FakeWorld;
using hlkwavestest::Ratio;

void QuietLog(int, std::string_view) {}

// The largest world, its ground from row 150 down, ten warehouses on the ground 30 cells apart
// beside the home, and four players at level 10.
void MakeLargestWorld(FakeWorld& world)
{
    world.width = 500;
    world.height = 500;
    world.horizon = 150;
    world.groundRow = 150;
    world.home = vec2i(250, 149);
    for (int32_t i = 0; i < 10; ++i)
        world.warehouses.emplace_back(40 + 45 * i, 149);
    world.levels = {10, 10, 10, 10};
    world.workers = 20;
}

HLK_MonstersWaves* MakeController(FakeWorld& world)
{
    CoreServices::SetLog(&QuietLog);
    Random::Seed(7);
    HLK_MonstersWaves::SetWorld(&world);
    auto* waves = new HLK_MonstersWaves();
    waves->SetRatios({Ratio("bat", 1, 0), Ratio("grunt", 2, 1), Ratio("brute", 1, 1), Ratio("worm", 1, 2)});
    waves->SetStrength(3.5f, 0.0f);
    return waves;
}

void BM_RunningWaveFrame(benchmark::State& state)
{
    FakeWorld world;
    MakeLargestWorld(world);
    HLK_MonstersWaves* waves = MakeController(world);
    waves->OnNightHasCome();
    waves->ScheduleWave();
    waves->Update(waves->GetTimeLeft() + 0.01f);
    // Every portal opens and every spawn comes out; the night is kept from running out meanwhile.
    for (int i = 0; i < 4000 && !waves->GetSpawns().empty(); ++i)
    {
        waves->SetTimers(100.0f, waves->GetCountdownLength());
        waves->Update(0.1f);
    }
    int64_t portals = 0;
    for (const HLK_WavePortal& portal : waves->GetPortals())
        portals += portal.opened ? 1 : 0;
    // Steady frames: a 60th of a second each, the wave far from its end.
    long long allocations = 0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        const long long before = benchsupport::ThreadAllocationCount();
        waves->Update(1.0f / 60.0f);
        allocations += benchsupport::ThreadAllocationCount() - before;
        ++frames;
        if (waves->GetTimeLeft() < 10.0f)
        {
            state.PauseTiming();
            waves->SetTimers(100.0f, waves->GetCountdownLength());
            state.ResumeTiming();
        }
    }
    state.counters["monsters"] = static_cast<double>(waves->GetCreatureCount());
    state.counters["portals"] = static_cast<double>(portals);
    state.counters["allocations_per_frame"] =
        frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
    HLK_MonstersWaves::ReleaseInstance();
    HLK_MonstersWaves::SetWorld(nullptr);
}
BENCHMARK(BM_RunningWaveFrame)->Unit(benchmark::kMicrosecond);

void BM_StartWaveOnTheLargestWorld(benchmark::State& state)
{
    FakeWorld world;
    MakeLargestWorld(world);
    HLK_MonstersWaves* waves = MakeController(world);
    waves->OnNightHasCome();
    size_t spawns = 0;
    size_t portals = 0;
    for (auto _ : state)
    {
        waves->SetStrength(3.5f, 0.0f);
        waves->StartWave();
        spawns = waves->GetSpawns().size();
        portals = waves->GetPortals().size();
        benchmark::DoNotOptimize(spawns);
    }
    state.counters["spawns"] = static_cast<double>(spawns);
    state.counters["portals"] = static_cast<double>(portals);
    HLK_MonstersWaves::ReleaseInstance();
    HLK_MonstersWaves::SetWorld(nullptr);
}
BENCHMARK(BM_StartWaveOnTheLargestWorld)->Unit(benchmark::kMicrosecond);
} // namespace
