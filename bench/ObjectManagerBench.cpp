// The object manager's frame over a full scene: 10,000 objects (also 1,000 and 50,000, to show how
// it scales) with three behaviours each run the awake, start, fixed-step, update and late-update
// passes; finds by position through the
// manager's quadtree; and the object section of a save written and read back.
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/SaveableGameObject.h"
#include "Source/Game/objects/TimeStampBehaviour.h"
#include "Source/Game/world/World.h"
#include "bench/AllocationCount.h"
#include "core/Config.h"
#include "tests/support/MemoryByteStream.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace
{
constexpr int kObjects = 10000;
constexpr int kWorldCells = 500;
constexpr int kCell = 60;
constexpr float kFrame = 1.0f / 60.0f;

// Hovers: half a pixel up and down in turn, so positions, cells and matrices keep changing.
class Hover : public GameBehaviour
{
public:
    void Update(float) override
    {
        m_up = !m_up;
        GetTransform()->Translate(vec2f(0.0f, m_up ? -0.5f : 0.5f));
    }
    bool m_up = false;
};

class FixedCounter : public GameBehaviour
{
public:
    void FixedUpdate(float step) override { m_time += step; }
    float m_time = 0.0f;
};

class LateCounter : public GameBehaviour
{
public:
    void LateUpdate(float) override { ++m_frames; }
    int m_frames = 0;
};

// A full world with its objects, spread at random, in steady state (every object awoken and
// started); or the world alone, empty.
class Scene
{
public:
    explicit Scene(bool populated = true, int objects = kObjects)
    {
        m_config = new Config();
        m_config->blocksize = kCell;
        m_world.Reset();
        m_world.Resize(kWorldCells, kWorldCells);
        CurrentWorld = &m_world;
        m_manager = new GameObjectManager();
        if (!populated)
            return;
        std::mt19937 rng(2024);
        std::uniform_real_distribution<float> where(kCell, static_cast<float>((kWorldCells - 1) * kCell));
        const HashString tag("ore");
        for (int i = 0; i < objects; ++i)
        {
            auto* object = new GameObject(true, false);
            object->GetTransform()->SetPosition(where(rng), where(rng));
            if (i % 10 == 0)
                object->AddTag(tag);
            object->AddComponent(new Hover());
            object->AddComponent(new FixedCounter());
            object->AddComponent(new LateCounter());
        }
        for (int frame = 0; frame < 200; ++frame)
            m_manager->Update(kFrame);
    }
    ~Scene()
    {
        delete m_manager;
        CurrentWorld = nullptr;
        Config::ReleaseInstance();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    GameObjectManager* m_manager;

private:
    Config* m_config;
    World m_world;
};

// The argument is the count of objects.
void BM_ManagerFrame(benchmark::State& state)
{
    Scene scene(true, static_cast<int>(state.range(0)));
    const long long before = benchsupport::AllocationCount();
    long long frames = 0;
    for (auto _ : state)
    {
        scene.m_manager->Update(kFrame);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(benchsupport::AllocationCount() - before) / static_cast<double>(frames));
    state.counters["objects"] = static_cast<double>(scene.m_manager->GetObjects().size());
}
// Repeated, with the fastest repetition next to the median: on a shared machine the fastest run is
// the one least disturbed by other work.
BENCHMARK(BM_ManagerFrame)
    ->Arg(1000)
    ->Arg(kObjects)
    ->Arg(50000)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5)
    ->Repetitions(10)
    ->DisplayAggregatesOnly(true)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

// One cell's test for a tagged object, at random cells of the world.
void BM_TagInCell(benchmark::State& state)
{
    Scene scene;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> cell(0, kWorldCells - 1);
    const HashString tag("ore");
    long long hits = 0;
    const long long before = benchsupport::AllocationCount();
    for (auto _ : state)
        hits += scene.m_manager->HasObjectWithTagInCell(vec2i(cell(rng), cell(rng)), tag, ~0u) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
    state.counters["allocs_per_query"] = benchmark::Counter(
        static_cast<double>(benchsupport::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TagInCell)->Unit(benchmark::kNanosecond);

// Every object within three cells of a random point.
void BM_RadiusQuery(benchmark::State& state)
{
    Scene scene;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> where(0.0f, static_cast<float>(kWorldCells * kCell));
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    QuadTrees::QuadTree::PointList found;
    found.reserve(256);
    size_t total = 0;
    for (auto _ : state)
    {
        found.clear();
        tree->QueryRadius(vec2f(where(rng), where(rng)), 3.0f * kCell, found, ~0u);
        total += found.size();
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_RadiusQuery)->Unit(benchmark::kNanosecond);

// A saved scene: 10,000 saveable objects, each named and tagged, with a saved time stamp and two
// behaviours that are not saved.
void MakeSavedScene()
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> where(kCell, static_cast<float>((kWorldCells - 1) * kCell));
    const HashString tag("crate");
    for (int i = 0; i < kObjects; ++i)
    {
        auto* object = new SaveableGameObject();
        object->SetName("crate");
        object->AddTag(tag);
        object->GetTransform()->SetPosition(where(rng), where(rng));
        object->AddComponent(new TimeStampBehaviour());
        object->AddComponent(new Hover());
        object->AddComponent(new LateCounter());
    }
}

void BM_SaveObjects(benchmark::State& state)
{
    Scene scene(false);
    MakeSavedScene();
    scene.m_manager->Update(kFrame);
    size_t bytes = 0;
    // One stream for every run, as a file's write buffer is one.
    testsupport::MemoryByteStream out;
    for (auto _ : state)
    {
        out.Clear();
        scene.m_manager->SaveState(out);
        bytes = out.Bytes().size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveObjects)->Unit(benchmark::kMillisecond);

void BM_LoadObjects(benchmark::State& state)
{
    std::vector<uint8_t> saved;
    {
        Scene scene(false);
        MakeSavedScene();
        testsupport::MemoryByteStream out;
        scene.m_manager->SaveState(out);
        saved = out.Bytes();
    }
    Scene scene(false);
    for (auto _ : state)
    {
        state.PauseTiming();
        delete scene.m_manager;
        scene.m_manager = new GameObjectManager();
        testsupport::MemoryByteStream in(saved);
        state.ResumeTiming();
        if (!scene.m_manager->LoadState(in))
            state.SkipWithError("the saved scene did not load");
    }
    state.SetBytesProcessed(static_cast<int64_t>(saved.size()) * state.iterations());
    state.counters["objects"] = static_cast<double>(scene.m_manager->GetObjects().size());
}
BENCHMARK(BM_LoadObjects)->Unit(benchmark::kMillisecond);
} // namespace
