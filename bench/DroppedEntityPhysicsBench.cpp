// The physics of dropped resources in the object manager's fixed step: a thousand drops (or the
// given number) thrown over a 200 x 100 world with a rock floor and scattered rock, stepped at
// 60 steps a second. The figure is one fixed step over all drops: the cost per drop is constant
// (the nine cells around it), so a step grows linearly with the drops; the steady state (flying,
// bouncing and resting drops) allocates nothing, which the "allocations" counter shows.
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "bench/AllocationCount.h"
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

constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 100;
constexpr float kStep = 1.0f / 60.0f;

World& DropWorld()
{
    static World* s_world = nullptr;
    if (s_world)
        return *s_world;
    auto* engine = new PictureFileEngine();
    engSetEngine(engine);
    CoreServices::SetLog(&QuietBench);
    engine->files[u"data/voduv_resources.xml"] = R"(<resources><resource name="stone"/></resources>)";
    engine->files[u"data/resource_bind.xml"] = "<binds/>";
    engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock" resource="stone"/></blocks>)";
    s_world = new World();
    s_world->LoadVoduvResources(String("data/voduv_resources.xml"));
    s_world->LoadBlocks(String("data/blocks.xml"), String(), 0);
    // Drops take the current world when they are made, and touch its blocks only through it.
    CurrentWorld = s_world;
    return *s_world;
}

// The grid of a run: a rock floor three rows deep and scattered rock below row 20, the same
// every run. Clearing the world's contents drops its grid, so each run lays it again.
void LayCells(World& world)
{
    world.Create(kWidth, kHeight);
    const int16_t rock = static_cast<int16_t>(world.FindBlockTypeIndex(HashString("rock")));
    Random::Seed(5);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            WorldCell* cell = world.GetCell(x, y);
            cell->flags = 0;
            const bool floor = y >= kHeight - 3;
            const bool scattered = y > 20 && Random::Int(40) == 0;
            cell->front = floor || scattered ? rock : -1;
        }
}

void BM_DroppedEntityFixedStep(benchmark::State& state)
{
    World& world = DropWorld();
    world.ClearContents();
    LayCells(world);
    const float s = static_cast<float>(world.GetCellSize());
    const int32_t stone = world.FindResourceIndex(HashString("stone"));
    std::vector<DynamicEntity*> drops;
    std::vector<vec2f> starts;
    Random::Seed(9);
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        const vec2f at((static_cast<float>(Random::Int(kWidth - 2)) + 1.5f) * s,
                       (static_cast<float>(Random::Int(15)) + 1.5f) * s);
        DynamicEntity* e = world.SpawnDroppedResource(stone, at, -1);
        e->SetSize(20.0f, 20.0f);
        drops.push_back(e);
        starts.push_back(at);
    }
    // Every eight seconds of steps the drops are thrown again from where they started, so that
    // the measured steps keep a mix of flying, bouncing and resting drops.
    const auto throwAll = [&drops, &starts]() {
        for (size_t i = 0; i < drops.size(); ++i)
        {
            drops[i]->SetPosition(starts[i]);
            drops[i]->SetLanded(false);
            drops[i]->SetRandomSpeed();
        }
    };
    constexpr int64_t kStepsPerThrow = 480;
    throwAll();
    // Half a second of flight first, so that the run sees every state.
    for (int i = 0; i < 30; ++i)
        for (DynamicEntity* e : drops)
            e->FixedUpdate(kStep);
    const long long before = benchsupport::ThreadAllocationCount();
    int64_t steps = 0;
    size_t landedBeforeThrow = 0;
    for (auto _ : state)
    {
        for (DynamicEntity* e : drops)
            e->FixedUpdate(kStep);
        if (++steps % kStepsPerThrow == 0)
        {
            state.PauseTiming();
            landedBeforeThrow = 0;
            for (DynamicEntity* e : drops)
                landedBeforeThrow += e->IsLanded() ? 1 : 0;
            throwAll();
            state.ResumeTiming();
        }
    }
    size_t landed = 0;
    for (DynamicEntity* e : drops)
        landed += e->IsLanded() ? 1 : 0;
    state.counters["allocations"] = static_cast<double>(benchsupport::ThreadAllocationCount() - before);
    state.counters["landed"] = static_cast<double>(landed);
    state.counters["landed_per_throw"] = static_cast<double>(landedBeforeThrow);
    state.counters["steps"] = static_cast<double>(steps);
    state.SetItemsProcessed(steps * state.range(0));
    world.ClearContents();
}
BENCHMARK(BM_DroppedEntityFixedStep)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
} // namespace
