// Quadtree of a full world: insertion, relocation after small moves, and screen-sized queries.
#include "bench/AllocationCount.h"
#include "core/QuadTree.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace
{
using QuadTrees::IQuadTreePoint;
using QuadTrees::QuadTree;

constexpr int kObjects = 10000;
constexpr float kCell = 60.0f;
// The side of the square world: 500 cells of 60 units make 30000.
constexpr float kWorld = 500 * kCell;
const vec2f kScreen{800.0f, 600.0f};

struct Object : IQuadTreePoint
{
    vec2f GetQuadTreePosition() const override { return position; }
    // The 0.5 pivot centres the box on the position, so an object at (100, 100) covers 70 to 130
    // on both axes.
    BBox GetQuadTreeBounds() const override { return BBox(position, {kCell, kCell}, {0.5f, 0.5f}); }
    uint32_t GetQuadTreeMask() const override { return mask; }

    vec2f position;
    vec2f velocity;
    uint32_t mask = 1;
};

std::vector<Object> MakeObjects()
{
    // The fixed seed gives every benchmark the same objects, so their figures stay comparable from
    // run to run.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> where(0.0f, kWorld);
    std::uniform_real_distribution<float> step(-4.0f, 4.0f);
    std::vector<Object> objects(kObjects);
    for (Object& o : objects)
    {
        o.position = {where(rng), where(rng)};
        o.velocity = {step(rng), step(rng)};
        // Gives each object one of the bits 1, 2, 4 or 8; the queries pass ~0u, which has all of
        // them set.
        o.mask = 1u << (rng() % 4);
    }
    return objects;
}

std::unique_ptr<QuadTree> MakeTree()
{
    BBox world;
    world.SetMinMax({0, 0}, {kWorld, kWorld});
    return std::make_unique<QuadTree>(world, 10, nullptr, 240);
}

std::vector<vec2f> ScreenCentres()
{
    std::mt19937 rng(777);
    // The 400 unit margin is half the screen's width and also the circle's radius, so neither
    // query shape reaches past the world's edge.
    std::uniform_real_distribution<float> where(400.0f, kWorld - 400.0f);
    std::vector<vec2f> centres(256);
    for (vec2f& c : centres)
        c = {where(rng), where(rng)};
    return centres;
}

void BM_Insert(benchmark::State& state)
{
    std::vector<Object> objects = MakeObjects();
    for (auto _ : state)
    {
        // Building and destroying the tree fall inside the timed loop, so the figure covers them
        // as well as the 10000 insertions.
        auto tree = MakeTree();
        for (Object& o : objects)
            tree->Insert(&o);
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_Insert)->Unit(benchmark::kMillisecond);

void BM_RelocateAfterSmallMove(benchmark::State& state)
{
    // The tree is given pointers into this vector, so it must not grow or shrink while the tree is
    // in use.
    std::vector<Object> objects = MakeObjects();
    auto tree = MakeTree();
    for (Object& o : objects)
        tree->Insert(&o);
    auto step = [&objects] {
        for (Object& o : objects)
        {
            o.position = o.position + o.velocity;
            // The turn comes after the overshoot: from x = 29999 at speed 3 an object reaches
            // 30002, flips, and is back at 29999 one step later.
            if (o.position.x < 0 || o.position.x > kWorld)
                o.velocity.x = -o.velocity.x;
            if (o.position.y < 0 || o.position.y > kWorld)
                o.velocity.y = -o.velocity.y;
        }
    };
    // Let the leaves' lists reach their working sizes before measuring.
    for (int i = 0; i < 2000; ++i)
    {
        step();
        tree->Relocate();
    }
    // Read after the warm-up, so that filling the tree and growing its lists stay out of the
    // count.
    const long long before = benchsupport::AllocationCount();
    for (auto _ : state)
    {
        // Moving the objects is timed together with the relocation.
        step();
        tree->Relocate();
    }
    state.counters["allocs/iter"] =
        benchmark::Counter(double(benchsupport::AllocationCount() - before) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_RelocateAfterSmallMove)->Unit(benchmark::kMicrosecond);

template <bool kCircle>
void QueryBench(benchmark::State& state)
{
    std::vector<Object> objects = MakeObjects();
    auto tree = MakeTree();
    for (Object& o : objects)
        tree->Insert(&o);
    const std::vector<vec2f> centres = ScreenCentres();
    QuadTree::PointList out;
    out.reserve(256);
    size_t i = 0;
    size_t found = 0;
    for (auto _ : state)
    {
        // Clearing keeps the capacity, and makes the size added to found below that of this query
        // alone.
        out.clear();
        const vec2f& c = centres[i++ % centres.size()];
        // The circle's radius is 400, so it reaches 100 units above and below the 600 high
        // rectangle but misses its corners.
        if constexpr (kCircle)
            tree->QueryRadius(c, kScreen.x * 0.5f, out, ~0u);
        else
            tree->QueryRect(BBox(c, kScreen, {0.5f, 0.5f}), out, ~0u);
        found += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["found/query"] = benchmark::Counter(double(found) / double(state.iterations()));
}

void BM_QueryRectScreen(benchmark::State& state) { QueryBench<false>(state); }
void BM_QueryCircleScreen(benchmark::State& state) { QueryBench<true>(state); }
BENCHMARK(BM_QueryRectScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryCircleScreen)->Unit(benchmark::kMicrosecond);
} // namespace
