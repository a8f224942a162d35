// The grid path search over a dug colony: galleries of walkways one above the other, joined by
// ladder shafts, walked by a creature with the creature base's own neighbour rules.
// - A typical dwarf search: from one gallery to another two floors down, through a shaft, searched
//   to its end as a request would over frames; goal under 0.2 ms, and no allocation once the
//   maker is warm (the counter allocs_per_search).
// - The worst case: a goal walled in, so the search runs through the colony until the request
//   gives it up past 6000 expansions and builds the partial path; goal under 2 ms in total, and
//   within 3 times a textbook A* (BM_TextbookSearchOfTheRegion: a binary heap, a closed array, the
//   walking and climbing moves read straight from the cells) that searches the whole region the
//   creature reaches for the same walled-in goal.
// - The same dwarf search with the dwarves' strategy (PathWorker), whose costs ask for fire, the
//   jetpack, elevators and portals at every expanded node; argument 1 flies with a jetpack. No
//   allocation once warm either.
// - One frame of many searches: the frame share bounds a frame to "pathcalccount" + 1 slices;
//   argument 0 a frame after a busy one (every slice is one node), 1 a frame after a quiet one
//   (the largest frame: slices of 1507, 1015, 523, 31 and 1 nodes by the shipped values).
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/IPathStrategyWorld.h"
#include "Source/Game/ai/IWorkerPathHooks.h"
#include "Source/Game/ai/PathCalcContainer.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/ai/PathWorker.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/world/World.h"
#include "bench/AllocationCount.h"
#include "bench/PathDigest.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <queue>
#include <vector>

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

// The walkway row of a gallery (the creature stands there, on the rock of the row below).
int32_t Walkway(int32_t gallery) { return 3 + gallery * kGalleryStep; }

World& Colony()
{
    static World* s_world = nullptr;
    if (s_world)
        return *s_world;
    auto* engine = new PictureFileEngine();
    engSetEngine(engine);
    CoreServices::SetLog(&QuietBench);
    engine->files[u"data/voduv_resources.xml"] = "<resources/>";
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
        }
    for (int32_t g = 0; g < kGalleries; ++g)
        for (int32_t y = Walkway(g) - 2; y <= Walkway(g); ++y)
            for (int32_t x = 1; x < kWidth - 1; ++x)
                world->GetCell(x, y)->front = -1;
    // Shafts: a ladder from the top walkway through every floor to the bottom walkway.
    for (int32_t x = 12; x < kWidth - 1; x += kShaftStep)
        for (int32_t y = Walkway(0); y <= Walkway(kGalleries - 1); ++y)
            world->GetCell(x, y)->front = 1;
    // A pocket in the rock between two galleries, which no walkway reaches.
    world->GetCell(130, Walkway(8) + 2)->front = -1;
    s_world = world;
    return *world;
}

std::unique_ptr<AI> Dwarf(World& world, int32_t x, int32_t y)
{
    auto dwarf = std::make_unique<AI>();
    dwarf->SetWorld(&world);
    dwarf->SetCell(x, y);
    return dwarf;
}

// Runs a search to its end, one slice a frame as the requests do.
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

void BM_TypicalDwarfSearch(benchmark::State& state)
{
    World& world = Colony();
    std::unique_ptr<AI> dwarf = Dwarf(world, 30, Walkway(4));
    Ref<PathContainer> path(new PathContainer());
    Ref<PathMaker> maker(new PathMaker(dwarf.get(), path.Get()));
    const vec2i start(30, Walkway(4));
    const vec2i goal(70, Walkway(6));
    path->SetGoal(goal, PathContainer::kOnGoal);
    // Warm: the node pool and the lists reach their size.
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
        state.SkipWithError("the typical search found no path");
}
BENCHMARK(BM_TypicalDwarfSearch)->Unit(benchmark::kMicrosecond);

// A dwarf with or without a jetpack, as the dwarves' strategy asks it.
class BenchDwarf : public AI, public IWorkerPathHooks
{
public:
    bool HasJetpack() const override { return jetpack; }
    bool IsFleeing() const override { return false; }
    bool IsInColumnReach(const vec2i&, const vec2i&, float) const override { return false; }
    bool jetpack = false;
};

// Elevators in the first shaft and a portal pair between two galleries; no attackables.
class BenchStrategyWorld : public IPathStrategyWorld
{
public:
    bool HasElevatorAt(const vec2i& cell) const override { return cell.x == 12; }
    bool IsInDetectedRoom(const vec2i&) const override { return false; }
    void CollectAttackablesNear(const vec2i&, float, std::vector<PathAttackable>&) const override {}
    void CollectDwarfCells(std::vector<vec2i>&) const override {}
    const AI* FindCreatureBoundFor(const vec2i&) const override { return nullptr; }
    bool IsKindBoundFor(const vec2i&, int32_t) const override { return false; }
    void CollectPortalLinks(std::vector<PathPortalLink>& out) const override
    {
        out.push_back(PathPortalLink{vec2i(100, Walkway(2)), {vec2i(200, Walkway(10))}});
        out.push_back(PathPortalLink{vec2i(200, Walkway(10)), {vec2i(100, Walkway(2))}});
    }
};

void BM_TypicalDwarfSearchWithWorkerStrategy(benchmark::State& state)
{
    World& world = Colony();
    static BenchStrategyWorld s_services;
    IPathStrategyWorld::Install(&s_services);
    FireManager::Instance()->SetBurning(CellPos{50, Walkway(4)}, true);
    auto dwarf = std::make_unique<BenchDwarf>();
    dwarf->SetWorld(&world);
    dwarf->SetCell(30, Walkway(4));
    dwarf->jetpack = state.range(0) != 0;
    Ref<PathContainer> path(new PathContainer());
    Ref<PathMaker> maker(new PathWorker(dwarf.get(), path.Get()));
    const vec2i start(30, Walkway(4));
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
    const bool found = path->found != 0;
    IPathStrategyWorld::Install(nullptr);
    FireManager::ReleaseInstance();
    if (!found)
        state.SkipWithError("the dwarf strategy found no path");
}
BENCHMARK(BM_TypicalDwarfSearchWithWorkerStrategy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SearchToTheIterationCap(benchmark::State& state)
{
    World& world = Colony();
    std::unique_ptr<AI> dwarf = Dwarf(world, 30, Walkway(4));
    Ref<PathContainer> path(new PathContainer());
    Ref<PathMaker> maker(new PathMaker(dwarf.get(), path.Get()));
    PathCalcContainer requests;
    int64_t frames = 0;
    int64_t expansions = 0;
    for (auto _ : state)
    {
        requests.AddRequest(maker.Get(), vec2i(30, Walkway(4)), vec2i(130, Walkway(8) + 2), PathContainer::kOnGoal);
        while (!requests.GetRequests().empty())
        {
            PathSearchBudget::Reset();
            requests.Update();
            ++frames;
        }
        expansions += maker->GetIterations();
    }
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["expansions"] = static_cast<double>(expansions) / static_cast<double>(state.iterations());
    state.counters["digest"] = benchsupport::PathDigest(*path, *maker);
    if (!path->gaveUp)
        state.SkipWithError("the search was not given up at the cap");
}
BENCHMARK(BM_SearchToTheIterationCap)->Unit(benchmark::kMicrosecond);

// The same search in a furnished colony: range(0) placed item entities without properties stand
// on the walkways and in the rock (they change no move), so that the move tests' entity questions
// are asked of a long list, as in a colony at play. The expansions stay those of the bare colony.
void BM_SearchToTheIterationCapAmongEntities(benchmark::State& state)
{
    World& world = Colony();
    const auto count = static_cast<int32_t>(state.range(0));
    std::vector<Ref<ItemEntity>> placed;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<ItemEntity> entity(new ItemEntity());
        entity->SetCellXY(1 + (i * 7) % (kWidth - 2), (i * 13) % kHeight);
        world.ReturnItemEntity(entity.Get());
        placed.push_back(entity);
    }
    std::unique_ptr<AI> dwarf = Dwarf(world, 30, Walkway(4));
    Ref<PathContainer> path(new PathContainer());
    Ref<PathMaker> maker(new PathMaker(dwarf.get(), path.Get()));
    PathCalcContainer requests;
    int64_t expansions = 0;
    for (auto _ : state)
    {
        requests.AddRequest(maker.Get(), vec2i(30, Walkway(4)), vec2i(130, Walkway(8) + 2), PathContainer::kOnGoal);
        while (!requests.GetRequests().empty())
        {
            PathSearchBudget::Reset();
            requests.Update();
        }
        expansions += maker->GetIterations();
    }
    state.counters["expansions"] = static_cast<double>(expansions) / static_cast<double>(state.iterations());
    state.counters["entities"] = static_cast<double>(world.GetItemEntities().size());
    state.counters["digest"] = benchsupport::PathDigest(*path, *maker);
    const bool gaveUp = path->gaveUp != 0;
    for (const Ref<ItemEntity>& entity : placed)
        world.TakeItemEntity(entity.Get());
    if (!gaveUp)
        state.SkipWithError("the search was not given up at the cap");
}
BENCHMARK(BM_SearchToTheIterationCapAmongEntities)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A textbook A* over the colony's cells, for comparison: the moves of a walker read straight
// from the cells (along a floor, up and down a ladder, a step down off an edge), unit costs, the
// Manhattan estimate, a binary heap with stale entries skipped, and arrays for the costs and the
// closed set. The walled-in goal is never reached, so it searches the whole region it reaches.
class TextbookSearch
{
public:
    explicit TextbookSearch(const World& world)
        : m_world(world),
          m_width(world.GetWidth()),
          m_height(world.GetHeight()),
          m_cost(static_cast<size_t>(m_width * m_height)),
          m_closed(m_cost.size())
    {
    }

    // The number of cells expanded; found is set when the goal was reached.
    int32_t Run(const vec2i& start, const vec2i& goal, bool& found)
    {
        std::fill(m_cost.begin(), m_cost.end(), INT32_MAX);
        std::fill(m_closed.begin(), m_closed.end(), 0);
        m_open = {};
        found = false;
        int32_t expanded = 0;
        const auto estimate = [&goal](int32_t x, int32_t y) { return std::abs(x - goal.x) + std::abs(y - goal.y); };
        m_cost[Index(start.x, start.y)] = 0;
        m_open.push(Entry{estimate(start.x, start.y), 0, start.x, start.y});
        while (!m_open.empty())
        {
            const Entry e = m_open.top();
            m_open.pop();
            const size_t at = Index(e.x, e.y);
            if (m_closed[at] || e.g != m_cost[at])
                continue;
            m_closed[at] = 1;
            ++expanded;
            if (e.x == goal.x && e.y == goal.y)
            {
                found = true;
                break;
            }
            const int32_t moves[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& m : moves)
            {
                const int32_t nx = e.x + m[0];
                const int32_t ny = e.y + m[1];
                if (!CanMove(e.x, e.y, nx, ny))
                    continue;
                const size_t to = Index(nx, ny);
                const int32_t g = e.g + 1;
                if (m_closed[to] || g >= m_cost[to])
                    continue;
                m_cost[to] = g;
                m_open.push(Entry{g + estimate(nx, ny), g, nx, ny});
            }
        }
        return expanded;
    }

private:
    struct Entry
    {
        int32_t f, g, x, y;
        bool operator<(const Entry& other) const { return f > other.f; }
    };
    size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(x + y * m_width); }
    const WorldCell& Cell(int32_t x, int32_t y) const { return m_world.GetCells()[Index(x, y)]; }
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    // The colony's blocks: 0 rock, 1 ladder (passable).
    bool Open(int32_t x, int32_t y) const { return Inside(x, y) && Cell(x, y).front != 0; }
    bool Ladder(int32_t x, int32_t y) const { return Inside(x, y) && Cell(x, y).front == 1; }
    bool Stands(int32_t x, int32_t y) const { return Ladder(x, y) || (Inside(x, y + 1) && Cell(x, y + 1).front == 0); }
    bool CanMove(int32_t x, int32_t y, int32_t nx, int32_t ny) const
    {
        if (!Open(nx, ny))
            return false;
        if (ny < y)
            return Ladder(x, y) || Ladder(nx, ny);
        if (ny > y)
            return true;
        return Stands(x, y) && (Stands(nx, ny) || Open(nx, ny + 1));
    }

    const World& m_world;
    const int32_t m_width;
    const int32_t m_height;
    std::vector<int32_t> m_cost;
    std::vector<uint8_t> m_closed;
    std::priority_queue<Entry> m_open;
};

void BM_TextbookSearchOfTheRegion(benchmark::State& state)
{
    World& world = Colony();
    TextbookSearch search(world);
    int64_t expansions = 0;
    bool found = false;
    for (auto _ : state)
        expansions += search.Run(vec2i(30, Walkway(4)), vec2i(130, Walkway(8) + 2), found);
    state.counters["expansions"] = static_cast<double>(expansions) / static_cast<double>(state.iterations());
    if (found)
        state.SkipWithError("the walled-in goal was reached");
}
BENCHMARK(BM_TextbookSearchOfTheRegion)->Unit(benchmark::kMicrosecond);

// Twelve creatures searching for walled-in goals at once: a frame's work stays within the share.
// Every search is made anew before the frame, outside the timing.
void BM_FrameOfManySearches(benchmark::State& state)
{
    World& world = Colony();
    std::vector<std::unique_ptr<AI>> dwarves;
    std::vector<Ref<PathMaker>> makers;
    for (int32_t i = 0; i < 12; ++i)
    {
        dwarves.push_back(Dwarf(world, 20 + 15 * i, Walkway(i % kGalleries)));
        makers.emplace_back(new PathMaker(dwarves.back().get(), new PathContainer()));
        makers.back()->GetContainer()->SetGoal(vec2i(130, Walkway(8) + 2), PathContainer::kOnGoal);
    }
    const bool afterQuietFrame = state.range(0) != 0;
    int64_t expansions = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (Ref<PathMaker>& maker : makers)
            maker->Reset();
        // The frame before: quiet, or busy up to the cap.
        PathSearchBudget::Reset();
        PathSearchBudget::Reset();
        if (!afterQuietFrame)
        {
            for (int32_t i = 0; i <= PathSearchBudget::GetSearchCap(); ++i)
                PathSearchBudget::CountSearch();
            PathSearchBudget::Reset();
        }
        state.ResumeTiming();
        for (Ref<PathMaker>& maker : makers)
        {
            bool done = false;
            maker->Process(done, PathSearchBudget::GetIterationBudget(), vec2i(0, 0));
            expansions += maker->GetIterations();
        }
    }
    state.counters["expansions_per_frame"] = static_cast<double>(expansions) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameOfManySearches)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
