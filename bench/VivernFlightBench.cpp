// The wyvern boss's flight search: a search with the boss's flight strategy from the top row of a
// 500 by 500 world to the cells above its warehouse, every expanded cell asking the boss's 150 by
// 150 flight-box test. The world is open sky over a floor with a ridge the box must clear. Goal:
// no allocation once the maker is warm (allocs_per_search); the time per search is the figure.
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/races/VivernBoss.h"
#include "Source/Game/races/VivernFlyPath.h"
#include "Source/Game/world/World.h"
#include "bench/AllocationCount.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

#include <memory>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietBench(int, std::string_view) {}

constexpr int32_t kSide = 500;
constexpr int32_t kFloor = 440;
const vec2i kWarehouse(250, kFloor - 6);

World& Sky()
{
    static World* s_world = nullptr;
    if (s_world)
        return *s_world;
    auto* engine = new PictureFileEngine();
    engSetEngine(engine);
    CoreServices::SetLog(&QuietBench);
    engine->files[u"data/voduv_resources.xml"] = "<resources/>";
    engine->files[u"data/resource_bind.xml"] = "<binds/>";
    engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/></blocks>)";
    Config::Instance()->blocksize = 60;
    auto* world = new World();
    world->LoadVoduvResources(String("data/voduv_resources.xml"));
    world->LoadBlocks(String("data/blocks.xml"), String(), 0);
    world->Create(kSide, kSide);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
        {
            WorldCell& c = *world->GetCell(x, y);
            c.flags = 0;
            c.front = y >= kFloor ? 0 : -1;
        }
    // A ridge between the start column and the warehouse that the flight must go over.
    for (int32_t y = 100; y < kFloor; ++y)
        for (int32_t x = 150; x < 153; ++x)
            world->GetCell(x, y)->front = 0;
    world->SetHomeCell(CellPos{kWarehouse.x, kFloor - 1});
    s_world = world;
    return *world;
}

bool Search(PathMaker& maker, const vec2i& start)
{
    bool done = false;
    bool found = false;
    while (!done)
    {
        PathSearchBudget::Reset();
        found = maker.Process(done, PathSearchBudget::GetIterationBudget(), start);
    }
    return found;
}

void BM_FlightFromTheTopRowToTheWarehouse(benchmark::State& state)
{
    World& world = Sky();
    auto boss = std::make_unique<VivernBoss>();
    boss->SetWorld(&world);
    const vec2i start(60, 1);
    boss->SetCell(start.x, start.y);
    Ref<PathContainer> path(new PathContainer());
    Ref<PathMaker> maker(new VivernFlyPath(boss.get(), path.Get()));
    const vec2i goal = kWarehouse;
    path->SetGoal(goal, PathContainer::kOnGoal);
    for (int i = 0; i < 3; ++i)
    {
        path->SetGoal(goal, PathContainer::kOnGoal);
        Search(*maker, start);
    }
    const long long before = benchsupport::AllocationCount();
    int64_t expansions = 0;
    for (auto _ : state)
    {
        path->SetGoal(goal, PathContainer::kOnGoal);
        benchmark::DoNotOptimize(Search(*maker, start));
        expansions += maker->GetIterations();
    }
    state.counters["allocs_per_search"] =
        static_cast<double>(benchsupport::AllocationCount() - before) / static_cast<double>(state.iterations());
    state.counters["expansions"] = static_cast<double>(expansions) / static_cast<double>(state.iterations());
    state.counters["points"] = static_cast<double>(path->points.size());
    if (!path->found)
        state.SkipWithError("the flight found no path");
}
BENCHMARK(BM_FlightFromTheTopRowToTheWarehouse)->Unit(benchmark::kMicrosecond);
} // namespace
