// The predator plants' spawn-cell scan, which walks the whole world below the horizon once per
// spawn period: one scan of a 500 x 300 world whose rows below the horizon are caves (every other
// cell open on a wall, a boost spot every 50 columns), into the list the sprouting keeps. Once the
// list has grown a scan allocates nothing (the "allocs" counter, per scan).
#include "Source/Game/races/PredatorPlant.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "bench/AllocationCount.h"
#include "bench/HeadlessBenchEngine.h"
#include "core/CoreServices.h"
#include "core/HashString.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
void QuietBench(int, std::string_view) {}

constexpr int32_t kWidth = 500;
constexpr int32_t kHeight = 300;
constexpr int32_t kHorizon = 40;
constexpr int32_t kBoostSpacing = 50;

struct Scene
{
    Scene()
    {
        engine = benchsupport::StartHeadlessEngine("predator_scan_bench", [] {
            std::filesystem::create_directories("data");
            std::ofstream("data/voduv_resources.xml") << "<resources><resource name=\"stone\"/></resources>";
            std::ofstream("data/resource_bind.xml") << "<binds/>";
            std::ofstream("data/blocks.xml") << "<blocks><block name=\"rock\"/><block name=\"wall\"/></blocks>";
        });
        CoreServices::SetLog(&QuietBench);
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.Create(kWidth, kHeight);
        world.SetHorizonRow(kHorizon);
        CurrentWorld = &world;
        const auto rock = static_cast<int16_t>(world.FindBlockTypeIndex(HashString("rock")));
        const auto wall = static_cast<int16_t>(world.FindBlockTypeIndex(HashString("wall")));
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                WorldCell* cell = world.GetCell(x, y);
                cell->flags = 0;
                cell->back = wall;
                cell->front = (x + y) % 2 == 0 ? int16_t(-1) : rock;
            }
        for (int32_t x = 0; x < kWidth; x += kBoostSpacing)
            world.GetBoosts().push_back(WorldBoost{CellPos{x, kHorizon + 20}});
    }
    std::unique_ptr<Tarnex::LinuxEngine> engine;
    World world;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_PredatorSpawnScan(benchmark::State& state)
{
    TheScene();
    std::vector<CellPos> cells;
    PredatorPlant::CollectSpawnCells(cells);
    const long long before = benchsupport::AllocationCount();
    for (auto _ : state)
    {
        PredatorPlant::CollectSpawnCells(cells);
        benchmark::DoNotOptimize(cells.data());
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(benchsupport::AllocationCount() - before) /
                                                  static_cast<double>(state.iterations()));
    state.counters["cells"] = static_cast<double>(cells.size());
}
BENCHMARK(BM_PredatorSpawnScan)->Unit(benchmark::kMillisecond);
} // namespace
