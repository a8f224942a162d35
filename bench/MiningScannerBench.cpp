// The mine table's deposit search over a full 500 x 500 world: hidden rock with ore and gem veins
// in small clumps every few cells, a revealed band near the top. The figures are the number of
// updates a whole scan takes (1244: 201 cells an update) and the time of one update, which has to
// stay a small share of a 16.7 ms frame.
#include "Source/Game/buildings/MiningScannerBehaviour.h"
#include "Source/Game/objects/GameObject.h"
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

World& OreWorld()
{
    static World* s_world = nullptr;
    if (s_world)
        return *s_world;
    auto* engine = new PictureFileEngine();
    engSetEngine(engine);
    CoreServices::SetLog(&QuietBench);
    engine->files[u"data/voduv_resources.xml"] = R"(<resources><resource name="ore"/><resource name="gem"/>
        </resources>)";
    engine->files[u"data/resource_bind.xml"] = "<binds/>";
    engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/>
        <block name="orevein" resource="ore" properties="resource"/>
        <block name="gemvein" resource="gem" properties="resource"/></blocks>)";
    auto* world = new World();
    world->LoadVoduvResources(String("data/voduv_resources.xml"));
    world->LoadBlocks(String("data/blocks.xml"), String(), 0);
    world->Create(World::kMaxSize, World::kMaxSize);
    Random::Seed(7);
    for (int y = 0; y < World::kMaxSize; ++y)
        for (int x = 0; x < World::kMaxSize; ++x)
        {
            WorldCell& c = *world->GetCell(x, y);
            const int roll = Random::Int(100);
            c.front = static_cast<int16_t>(roll < 4 ? 1 : roll < 6 ? 2 : roll < 70 ? 0 : -1);
            if (y < 60)
                c.flags = 0;
        }
    s_world = world;
    return *world;
}

// One whole scan; items are cells looked at.
void BM_FullScan(benchmark::State& state)
{
    World& world = OreWorld();
    const int32_t ore = world.FindResourceIndex(HashString("ore"));
    int64_t updates = 0;
    size_t centres = 0;
    for (auto _ : state)
    {
        GameObject object(true, false);
        object.SetWorld(&world);
        auto* scanner = new MiningScannerBehaviour(ore);
        object.AddComponent(scanner);
        scanner->Awake();
        scanner->AddResultCallback([&](const std::vector<CellPos>& found) { centres = found.size(); });
        int64_t n = 0;
        while (!scanner->IsDestroyPending())
        {
            scanner->Update(0.016f);
            ++n;
        }
        updates = n;
    }
    state.counters["updates"] = static_cast<double>(updates);
    state.counters["centres"] = static_cast<double>(centres);
    // Inverted rate: seconds of processor time per update.
    state.counters["time_per_update"] =
        benchmark::Counter(static_cast<double>(updates) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * World::kMaxSize * World::kMaxSize);
}
BENCHMARK(BM_FullScan)->Unit(benchmark::kMillisecond);
} // namespace
