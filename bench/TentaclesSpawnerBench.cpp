// The tentacle spawner's run. BM_TentaclesSpawnerRun: one Spawn on a 500 x 500 headless world with
// 15 tentacles and 20 death places, every cell visited within the interval at a later time than
// the cell before it, so that each cell passes the time test and is checked against every tentacle
// and place; no floor is dirt, so nothing grows and each run scans the whole grid again. The
// allocations counter shows what a run allocates on average after the first (nothing: the scan
// reads the object manager's index of tentacles and the kept lists).
//   build/release/bench/bench_TentaclesSpawnerBench
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/races/Tentacles.h"
#include "Source/Game/races/TentaclesSpawner.h"
#include "Source/Game/world/World.h"
#include "bench/AllocationCount.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"

#include <benchmark/benchmark.h>

#include <string>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietSpawner(int, std::string_view) {}

constexpr int kSide = 500;
constexpr int kTentacles = 15;
constexpr int kPlaces = 20;

void BM_TentaclesSpawnerRun(benchmark::State& state)
{
    CoreServices::SetLog(&QuietSpawner);
    auto* world = new World();
    world->Create(kSide, kSide);
    WorldClock = 1000.0f;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            WorldCell& c = *world->GetCell(x, y);
            c.front = -1;
            c.visitTime = 800.0f + 199.0f * static_cast<float>(y * kSide + x) / (kSide * kSide);
        }
    CurrentWorld = world;
    auto* objects = new GameObjectManager();
    for (int i = 0; i < kTentacles; ++i)
    {
        auto* tentacle = new Tentacles();
        tentacle->GetTransform()->SetPosition(vec2f(static_cast<float>(i * 30 * 60 + 30), 200.0f * 60.0f + 30.0f));
    }
    objects->FlushPending();
    auto* owner = new GameObject(true, false);
    auto* spawner = new TentaclesSpawner();
    owner->AddComponent(spawner);
    objects->FlushPending();
    spawner->SetMaxPopulation(kTentacles + 1);
    spawner->SetDistance(5);
    spawner->GetTentacleInfos().push_back(TentaclesSpawner::TentacleInfo{String("tentacles"), 0.0f, 500.0f});
    for (int i = 0; i < kPlaces; ++i)
        spawner->AddPlace(vec2i(i * 20, 300));
    spawner->Spawn();

    const long long before = benchsupport::ThreadAllocationCount();
    for (auto _ : state)
        spawner->Spawn();
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["tentacles"] = static_cast<double>(objects->FindGameObjectsOfType(typeid(Tentacles)).size());

    delete objects;
    CurrentWorld = nullptr;
    delete world;
    CoreServices::SetLog(nullptr);
}
BENCHMARK(BM_TentaclesSpawnerRun)->Unit(benchmark::kMillisecond);
} // namespace
