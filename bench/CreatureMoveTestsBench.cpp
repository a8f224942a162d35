// The creature tests the path search asks for every neighbour of every node it expands: the stand
// test and the five direction tests over a 200 x 100 cave of rock, ladders, back walls, planks and
// water. The figure is the time of one node's whole set of tests; the goal is well under a
// microsecond and no allocation at all.
#include "Source/Game/ai/AI.h"
#include "Source/Game/world/World.h"
#include "bench/AllocationCount.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/Random.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietCave(int, std::string_view) {}

constexpr int kWidth = 200;
constexpr int kHeight = 100;

World& CaveWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietCave);
        Config::Instance()->blocksize = 60;
        engine->files[u"data/voduv_resources.xml"] = "<resources/>";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/>
            <block name="ladder" through="true" properties="ladder"/><block name="plank" through="true" stayon="true"/>
            <block name="wall" draw_layer="back"/></blocks>)";
        auto* world = new World();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        world->Create(kWidth, kHeight);
        const auto index = [world](const char* name) {
            return static_cast<int16_t>(world->FindBlockTypeIndex(HashString(name)));
        };
        const int16_t rock = index("rock"), ladder = index("ladder"), plank = index("plank"), wall = index("wall");
        Random::Seed(7);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                WorldCell& c = *world->GetCell(x, y);
                c.flags = 0;
                const int r = Random::Int(100);
                c.front = static_cast<int16_t>(r < 35 ? rock : r < 40 ? ladder : r < 43 ? plank : -1);
                c.back = static_cast<int16_t>(r >= 43 && r < 60 ? wall : -1);
                c.water = static_cast<uint8_t>(r >= 95 ? 0x1F : 0);
            }
        return world;
    }();
    return *s_world;
}

void BM_SearchMoveTests(benchmark::State& state)
{
    World& world = CaveWorld();
    AI creature(String("bench"), &world);
    creature.SetSize(30, 50);
    const vec2i goal(kWidth - 2, 2);
    int x = 1, y = 1;
    int64_t accepted = 0;
    const long long before = benchsupport::AllocationCount();
    for (auto _ : state)
    {
        x = x + 7 >= kWidth - 1 ? 1 + (x + 7) % 5 : x + 7;
        y = y + 3 >= kHeight - 1 ? 1 + (y + 3) % 4 : y + 3;
        const vec2i parent(x - 1, y);
        AI::SearchNode node;
        node.node = vec2i(x, y);
        node.parent = &parent;
        node.goal = goal;
        creature.PrepareSearchNode(node);
        accepted += creature.CanStandAt(x, y - 1, node.node) + creature.CanMoveUp(vec2i(x, y - 1), node) +
                    creature.IsNotHeld(vec2i(x, y + 1), node) + creature.CanMoveBetween(vec2i(x + 1, y), node) +
                    creature.CanMoveBetween(vec2i(x - 1, y), node) +
                    creature.CanMoveDiagonalUp(vec2i(x + 1, y - 1), node) +
                    creature.CanMoveDiagonalDown(vec2i(x + 1, y + 1), node);
    }
    benchmark::DoNotOptimize(accepted);
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(benchsupport::AllocationCount() - before),
                                                       benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SearchMoveTests);
} // namespace
