// The dwarves' own path search: a dwarf (Worker) plans its way through a dug colony of galleries
// one above the other, joined by ladder shafts, with its own neighbour rules (stand, enter and
// block tests, climbs, falls, gap jumps) and the dwarves' strategy (PathWorker).
// - A typical dwarf search: from one gallery to another two floors down, searched to its end as a
//   request would over frames; no allocation once the maker is warm (allocs_per_search).
// - The same search with a dwarf that may plan autoladders anywhere (more candidates pass).
// The digest counter sums up the answer (bench/PathDigest.h).
// Compare with BM_TypicalDwarfSearch of PathSearchBench (the creature base's rules).
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/ai/PathWorker.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/world/World.h"
#include "bench/AllocationCount.h"
#include "bench/PathDigest.h"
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

constexpr int32_t kWidth = 240;
constexpr int32_t kGalleries = 16;
constexpr int32_t kGalleryStep = 6;
constexpr int32_t kHeight = kGalleries * kGalleryStep + 4;
constexpr int32_t kShaftStep = 24;

int32_t Walkway(int32_t gallery) { return 3 + gallery * kGalleryStep; }

World& Colony()
{
    static World* s_world = nullptr;
    if (s_world)
        return *s_world;
    auto* engine = new PictureFileEngine();
    engSetEngine(engine);
    CoreServices::SetLog(&QuietBench);
    engine->files[u"data/voduv_resources.xml"] =
        R"(<resources><resource name="autoladders" properties="autoladders"/></resources>)";
    engine->files[u"data/resource_bind.xml"] = "<binds/>";
    engine->files[u"data/blocks.xml"] = R"(<blocks>
        <block name="rock"/><block name="ladder" through="true" properties="ladder"/></blocks>)";
    Config::Instance()->blocksize = 60;
    auto* world = new World();
    world->LoadVoduvResources(String("data/voduv_resources.xml"));
    world->LoadBlocks(String("data/blocks.xml"), String(), 0);
    world->Create(kWidth, kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            WorldCell& c = *world->GetCell(x, y);
            c.flags = 0;
            c.front = 0;
            c.back = -1;
            c.water = 0;
        }
    for (int32_t g = 0; g < kGalleries; ++g)
        for (int32_t y = Walkway(g) - 2; y <= Walkway(g); ++y)
            for (int32_t x = 1; x < kWidth - 1; ++x)
                world->GetCell(x, y)->front = -1;
    for (int32_t x = 12; x < kWidth - 1; x += kShaftStep)
        for (int32_t y = Walkway(0); y <= Walkway(kGalleries - 1); ++y)
            world->GetCell(x, y)->front = 1;
    CurrentWorld = world;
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

void BM_WorkerPathSearch(benchmark::State& state)
{
    World& world = Colony();
    AIManager::Instance();
    auto dwarf = std::make_unique<Worker>(String("worker"), &world);
    const vec2i start(30, Walkway(4));
    dwarf->SetCell(start.x, start.y);
    if (state.range(0) == 1)
    {
        dwarf->SetSlotItem(6, world.FindResourceIndex(HashString("autoladders")));
        dwarf->SetWideAutoladders(true);
    }
    Ref<PathContainer> path(new PathContainer());
    Ref<PathWorker> maker(new PathWorker(dwarf.get(), path.Get()));
    const vec2i goal(70, Walkway(6));
    path->SetGoal(goal, PathContainer::kOnGoal);
    for (int i = 0; i < 3; ++i)
        Search(*maker, start);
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
    state.counters["digest"] = benchsupport::PathDigest(*path, *maker);
    if (!path->found)
        state.SkipWithError("the dwarf found no path");
}
BENCHMARK(BM_WorkerPathSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
