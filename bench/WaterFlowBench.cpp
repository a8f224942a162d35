// The flow step of block water with 10,000 active units: a woken pool of 10,000 units (200 columns
// of 50 units, as after a world is made ready), 10,000 single units falling through the air, and
// the same pool at rest. The goal: a step under 3 ms, the woken pool within 4 times a textbook
// breadth-first search of the same pool, resting water costing nothing and a steady step
// allocating nothing (the "allocs" counter, per step). Beside them, one spring step of an animated
// surface as wide as the whole world (2,521 springs).
#include "Source/Game/environment/DynamicWater.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/world/World.h"
#include "bench/AllocationCount.h"
#include "core/CoreServices.h"
#include "core/Random.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

#include <queue>
#include <vector>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietBench(int, std::string_view) {}

constexpr int32_t kWidth = 420;
constexpr int32_t kHeight = 120;
// The pool: columns 10 to 209, rows 100 to 109 full (10 cells, 50 units), on a rock floor.
constexpr int32_t kPoolLeft = 10;
constexpr int32_t kPoolRight = 209;
constexpr int32_t kPoolTop = 100;
constexpr int32_t kPoolBottom = 109;

World& MakeWorld()
{
    static PictureFileEngine* s_engine = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietBench);
        engine->files[u"data/voduv_resources.xml"] = "<resources><resource name=\"water\"/></resources>";
        engine->files[u"data/resource_bind.xml"] = "<binds/>";
        engine->files[u"data/blocks.xml"] = "<blocks><block name=\"rock\"/></blocks>";
        return engine;
    }();
    (void)s_engine;
    static World* s_world = [] {
        auto* world = new World();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        world->Create(kWidth, kHeight);
        return world;
    }();
    return *s_world;
}

// Rock walls and floor around the pool; everything else empty and dry.
void Clear(World& world)
{
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            WorldCell& c = *world.GetCell(x, y);
            c.flags = 0;
            c.water = 0;
            c.extraFlags = 0;
            const bool wall = (x == kPoolLeft - 1 || x == kPoolRight + 1) && y >= kPoolTop - 2 && y <= kPoolBottom;
            c.front = static_cast<int16_t>(wall || y > kPoolBottom ? 0 : -1);
        }
}

void FillPool(World& world)
{
    for (int32_t y = kPoolTop; y <= kPoolBottom; ++y)
        for (int32_t x = kPoolLeft; x <= kPoolRight; ++x)
            world.GetCell(x, y)->water = 0x1F;
}

void WakePool(Water& water)
{
    for (int32_t y = kPoolTop; y <= kPoolBottom; ++y)
        for (int32_t x = kPoolLeft; x <= kPoolRight; ++x)
            water.ActivateCell(CellPos{x, y});
}

// The woken pool: every unit active, the step examines them and finds the water at rest.
void BM_WokenPool(benchmark::State& state)
{
    World& world = MakeWorld();
    Clear(world);
    FillPool(world);
    Water& water = Water::For(world);
    Random::Seed(3);
    WakePool(water);
    water.FlowStep();
    long long allocations = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        WakePool(water);
        const long long before = benchsupport::ThreadAllocationCount();
        state.ResumeTiming();
        water.FlowStep();
        state.PauseTiming();
        allocations += benchsupport::ThreadAllocationCount() - before;
        state.ResumeTiming();
    }
    state.counters["units"] = 10000;
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WokenPool)->Unit(benchmark::kMillisecond);

// A textbook breadth-first search over the same pool's units: a queue, a visited table made for
// the search, four neighbours each, the world's blocking test for each neighbour.
void BM_TextbookSearch(benchmark::State& state)
{
    World& world = MakeWorld();
    Clear(world);
    FillPool(world);
    const int32_t units = kHeight * 5;
    for (auto _ : state)
    {
        std::vector<bool> visited(static_cast<size_t>(kWidth * units), false);
        std::queue<vec2i> queue;
        const vec2i seed(kPoolLeft, (kHeight - kPoolBottom - 1) * 5);
        visited[static_cast<size_t>(seed.x + seed.y * kWidth)] = true;
        queue.push(seed);
        int32_t found = 0;
        while (!queue.empty())
        {
            const vec2i p = queue.front();
            queue.pop();
            ++found;
            const vec2i next[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
            for (const vec2i& n : next)
            {
                if (n.x < 0 || n.y < 0 || n.x >= kWidth || n.y >= units ||
                    visited[static_cast<size_t>(n.x + n.y * kWidth)])
                    continue;
                const int32_t row = kHeight - n.y / 5 - 1;
                if (!((world.GetCell(n.x, row)->water >> (n.y % 5)) & 1) ||
                    world.IsCellBlocked(n.x, row, false, false, CellPos{p.x, kHeight - p.y / 5 - 1}))
                    continue;
                visited[static_cast<size_t>(n.x + n.y * kWidth)] = true;
                queue.push(n);
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_TextbookSearch)->Unit(benchmark::kMillisecond);

// 10,000 single units in the air above the floor (400 columns, every second fifth of rows 90 to
// 99): each step lets them fall and land.
void BM_FallingUnits(benchmark::State& state)
{
    World& world = MakeWorld();
    Random::Seed(5);
    for (auto _ : state)
    {
        state.PauseTiming();
        Clear(world);
        // A new simulation each time, so that the landings queued by the last step start nothing.
        Water::ForgetWorld(world);
        Water& water = Water::For(world);
        for (int32_t x = kPoolLeft; x < kPoolLeft + 400; ++x)
            for (int32_t y = 90; y < 100; ++y)
                for (int32_t f = (y & 1); f < 5; f += 2)
                {
                    const vec2i unit(x, (kHeight - y - 1) * 5 + f);
                    world.GetCell(x, y)->water = static_cast<uint8_t>(world.GetCell(x, y)->water | (1u << f));
                    water.Activate(unit);
                }
        state.ResumeTiming();
        water.FlowStep();
    }
    state.counters["units"] = 10 * 5 / 2 * 400;
}
BENCHMARK(BM_FallingUnits)->Unit(benchmark::kMillisecond);

// The settled pool with nothing woken: the step finds nothing to do.
void BM_RestingPool(benchmark::State& state)
{
    World& world = MakeWorld();
    Clear(world);
    FillPool(world);
    Water& water = Water::For(world);
    WakePool(water);
    for (int i = 0; i < 5; ++i)
        water.FlowStep();
    const long long before = benchsupport::ThreadAllocationCount();
    for (auto _ : state)
        water.FlowStep();
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(benchsupport::ThreadAllocationCount() - before),
                                                  benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RestingPool)->Unit(benchmark::kNanosecond);

// A surface across the world's width with the settings of a surface made without a configuration: one step of
// its springs (the integration, the eight spreading passes, the depth limits).
void BM_SurfaceSprings(benchmark::State& state)
{
    World& world = MakeWorld();
    CurrentWorld = &world;
    DynamicWater surface(vec2f(1.0f, 60.0f), vec2f(static_cast<float>(kWidth) * 60.0f, 180.0f), "left|right", 92);
    surface.Start();
    const long long before = benchsupport::AllocationCount();
    for (auto _ : state)
        surface.Step(1.0f / 60.0f);
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(benchsupport::AllocationCount() - before) /
                                                  static_cast<double>(state.iterations()));
    state.counters["springs"] = static_cast<double>(surface.GetHeights().size());
    CurrentWorld = nullptr;
}
BENCHMARK(BM_SurfaceSprings)->Unit(benchmark::kMicrosecond);
} // namespace
