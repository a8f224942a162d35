// The passability and neighbour queries that a path search makes, over a 500 x 500 world of caves:
// solid rock, open cells, ladders, doors (some open, some mirrored), hatches and fences with a
// closed side.
// Each visited cell asks about its eight neighbours, entering each from the cell (doors counted
// closed, as the path search's frontier does); the figure is cell queries a second, with the goal
// of at least 50 million. The frontier expansion adds the neighbour collection and the visited
// bookkeeping of a real breadth-first search.
#include "Source/Game/ai/IndexQueue.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/Random.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

#include <vector>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietBench(int, std::string_view) {}

// Two worlds of the same blocks: 0 rooms and tunnels (8 x 8 patches, half of them dug out, with
// a few ladders, doors, hatches and fences in the dug ones), as dwarves leave the ground; 1 noise
// (every cell drawn on its own), the worst case for the branch predictor.
World& CaveWorld(int64_t kind)
{
    static World* s_worlds[2] = {nullptr, nullptr};
    World*& slot = s_worlds[kind != 0 ? 1 : 0];
    if (slot)
        return *slot;
    static PictureFileEngine* s_engine = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietBench);
        engine->files[u"data/voduv_resources.xml"] = "<resources/>";
        engine->files[u"data/resource_bind.xml"] = "<binds/>";
        engine->files[u"data/blocks.xml"] = R"(<blocks>
            <block name="rock"/><block name="dirt" properties="dirt"/>
            <block name="ladder" through="true" properties="ladder"/>
            <block name="door" properties="door=door_left"/>
            <block name="hatch" properties="door=hatch"/>
            <block name="fence" through="true" properties="collide=left"/>
            <block name="wall" draw_layer="back"/></blocks>)";
        return engine;
    }();
    (void)s_engine;
    auto* world = new World();
    world->LoadVoduvResources(String("data/voduv_resources.xml"));
    world->LoadBlocks(String("data/blocks.xml"), String(), 0);
    world->Create(World::kMaxSize, World::kMaxSize);
    Random::Seed(11);
    std::vector<uint8_t> dug(static_cast<size_t>((World::kMaxSize / 8 + 1) * (World::kMaxSize / 8 + 1)));
    for (uint8_t& d : dug)
        d = Random::Int(2) ? 1 : 0;
    for (int y = 0; y < World::kMaxSize; ++y)
        for (int x = 0; x < World::kMaxSize; ++x)
        {
            WorldCell& c = *world->GetCell(x, y);
            c.flags = 0;
            const int roll = Random::Int(100);
            if (kind != 0)
            {
                // Half open, a third solid, the rest ladders, doors, hatches and fences.
                c.front = static_cast<int16_t>(roll < 50   ? -1
                                               : roll < 70 ? 0
                                               : roll < 83 ? 1
                                               : roll < 88 ? 2
                                               : roll < 93 ? 3
                                               : roll < 96 ? 4
                                                           : 5);
            }
            else if (dug[static_cast<size_t>((y / 8) * (World::kMaxSize / 8 + 1) + x / 8)])
                c.front = static_cast<int16_t>(roll < 94 ? -1 : roll < 97 ? 2 : roll < 98 ? 3 : roll < 99 ? 4 : 5);
            else
                c.front = static_cast<int16_t>(roll < 70 ? 0 : 1);
            c.back = static_cast<int16_t>(roll < 40 ? 6 : -1);
            if (c.front >= 3 && roll % 3 == 0)
                c.flags |= CellFlags::kAlternate;
            if (c.front >= 3 && roll % 2 == 0)
                c.flags |= CellFlags::kMirrored;
        }
    // The searches start in an open room in the middle.
    for (int y = 248; y <= 252; ++y)
        for (int x = 248; x <= 252; ++x)
            world->GetCell(x, y)->front = -1;
    slot = world;
    return *world;
}

void BM_NeighbourPassability(benchmark::State& state)
{
    const World& world = CaveWorld(state.range(0));
    const int32_t size = World::kMaxSize;
    int64_t queries = 0;
    for (auto _ : state)
    {
        int32_t open = 0;
        for (int32_t y = 1; y < size - 1; ++y)
            for (int32_t x = 1; x < size - 1; ++x)
            {
                const CellPos from{x, y};
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx)
                        if ((dx | dy) != 0 && !world.IsCellBlocked(x + dx, y + dy, false, true, from))
                            ++open;
            }
        benchmark::DoNotOptimize(open);
        queries += static_cast<int64_t>(size - 2) * (size - 2) * 8;
    }
    state.SetItemsProcessed(queries);
}
BENCHMARK(BM_NeighbourPassability)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same cells asked without a source cell (the blocking of the cell alone).
void BM_CellBlocked(benchmark::State& state)
{
    const World& world = CaveWorld(state.range(0));
    const int32_t size = World::kMaxSize;
    for (auto _ : state)
    {
        int32_t open = 0;
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x)
                open += world.IsCellBlockedAt(x, y) ? 0 : 1;
        benchmark::DoNotOptimize(open);
    }
    state.SetItemsProcessed(state.iterations() * size * size);
}
BENCHMARK(BM_CellBlocked)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A whole breadth-first flood of the region reachable from the middle, as the finders walk it;
// items are the neighbour queries made.
void BM_FrontierExpansion(benchmark::State& state)
{
    const World& world = CaveWorld(state.range(0));
    int64_t queries = 0;
    for (auto _ : state)
    {
        IndexQueue queue;
        queue.Push(world.CellToIndex(250, 250));
        int64_t expanded = 0;
        while (!queue.Empty())
        {
            const CellPos c = world.IndexToCell(queue.Pop());
            ExpandFrontier(&world, c, queue);
            ++expanded;
        }
        benchmark::DoNotOptimize(queue.Visited().size());
        queries += expanded * 8;
        state.counters["cells"] = static_cast<double>(expanded);
    }
    state.SetItemsProcessed(queries);
}
BENCHMARK(BM_FrontierExpansion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
