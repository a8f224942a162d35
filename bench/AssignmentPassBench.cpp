// The job manager's assignment pass: 40 free dwarves on a 200 x 100 headless world with dig jobs
// in the rock below them and landed, known drops on the floor, 3000 in all: a dig-heavy load (2500
// jobs, 500 drops) and a drop-heavy one (500 jobs, 2500 drops). The dwarves carry as many units as
// the shipped dwarf does, so that they may collect drops. One iteration collects and sorts the
// candidates of all 40 (the pass's own work); the dwarves stay free and every iteration starts
// from the same random seed and the same previous candidate count, so every run weighs the same
// list. Each run makes its world afresh, so that drops do not pile up from run to run. The "hash"
// counter folds the sorted list of the last run (dwarf, job or drop, key), so that a faster pass
// can be checked to give the same order. The goal is under 2 ms and no allocation in the steady
// state.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/world/World.h"
#include "bench/AllocationCount.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/Random.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietColony(int, std::string_view) {}

constexpr int kWidth = 200;
constexpr int kHeight = 100;
constexpr int kFloorRow = 60;
constexpr int kDwarves = 40;
// The seed of every run's draws.
constexpr uint32_t kSeed = 1;

void StartEngine()
{
    static const bool s_started = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietColony);
        Config* config = Config::Instance();
        config->blocksize = 60;
        config->maxinseqdigcount = 8;
        config->itemscollectdistance = 20;
        engine->files[u"data/voduv_resources.xml"] = R"(<resources><resource name="stone" build="rock"/></resources>)";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/></blocks>)";
        // The skill definitions the game ships, so that skill queries find them loaded.
        engine->files[u"data/skills.xml"] =
            R"(<skills><skill name="miner" title="Miner" properties="miner=1"/><skill name="swordsman" title="Swordsman" properties="swordsman=1"/></skills>)";
        return true;
    }();
    (void)s_started;
}

// A new world of rock below the floor row, made the current one.
std::unique_ptr<World> ColonyWorld()
{
    StartEngine();
    auto world = std::make_unique<World>();
    world->LoadVoduvResources(String("data/voduv_resources.xml"));
    world->LoadBlocks(String("data/blocks.xml"), String(), 0);
    world->Create(kWidth, kHeight);
    const auto rock = static_cast<int16_t>(world->FindBlockTypeIndex(HashString("rock")));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            WorldCell& c = *world->GetCell(x, y);
            c.flags = 0;
            c.front = static_cast<int16_t>(y >= kFloorRow ? rock : -1);
            c.back = -1;
            c.water = 0;
        }
    CurrentWorld = world.get();
    return world;
}

// range(0): dig jobs; range(1): drops.
void BM_AssignmentPass40(benchmark::State& state)
{
    const auto digJobs = static_cast<int>(state.range(0));
    const auto dropCount = static_cast<int>(state.range(1));
    std::unique_ptr<World> owned = ColonyWorld();
    World& world = *owned;
    Random::Seed(kSeed);
    AIManager* manager = AIManager::Instance();
    manager->GetPresets().GetCurrent().weights = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::vector<std::unique_ptr<Worker>> colony;
    for (int i = 0; i < kDwarves; ++i)
    {
        colony.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *colony.back();
        dwarf.SetCell(2 + i * 5, kFloorRow - 1);
        // The shipped dwarf's definition gives it room for three units.
        dwarf.SetBaseCapacity(3);
        manager->AddWorker(&dwarf);
    }
    // The dig jobs: the top rows of the rock, left to right.
    for (int n = 0; n < digJobs; ++n)
        manager->AddDigTask(CellPos{n % kWidth, kFloorRow + n / kWidth});
    const int32_t stone = world.FindResourceIndex(HashString("stone"));
    for (int n = 0; n < dropCount; ++n)
    {
        Ref<DynamicEntity> drop(new DynamicEntity(stone));
        drop->SetCell(vec2i(n % kWidth, kFloorRow - 1));
        drop->SetLanded(true);
        drop->SetReady(true);
        world.AddDroppedEntity(drop.Get());
    }
    // Old drops: their fresh countdown has run out.
    for (const Ref<DynamicEntity>& drop : world.GetDroppedEntities())
    {
        drop->Update(2.0f);
        drop->SetLanded(true);
    }
    // Warm-up: the lists grow to their size once.
    for (int run = 0; run < 20; ++run)
    {
        Random::Seed(kSeed);
        manager->CollectCandidates();
    }
    const long long before = benchsupport::ThreadAllocationCount();
    for (auto _ : state)
    {
        // The same draws every run: the category of each dwarf and the shuffles.
        Random::Seed(kSeed);
        manager->CollectCandidates();
        benchmark::DoNotOptimize(manager->GetTaskCandidates().data());
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["candidates"] = static_cast<double>(manager->GetTaskCandidates().size());
    uint32_t hash = 2166136261u;
    const auto fold = [&hash](uint64_t value) {
        for (int b = 0; b < 8; ++b)
            hash = (hash ^ static_cast<uint32_t>((value >> (8 * b)) & 0xff)) * 16777619u;
    };
    // Each dwarf, job and drop by its index, looked up by its address.
    std::unordered_map<const void*, uint64_t> dwarfIndex, jobIndex, dropIndex;
    for (size_t i = 0; i < colony.size(); ++i)
        dwarfIndex.emplace(static_cast<const ITaskWorker*>(colony[i].get()), i);
    for (size_t i = 0; i < manager->GetTasks().size(); ++i)
        jobIndex.emplace(manager->GetTasks()[i].Get(), i);
    for (size_t i = 0; i < world.GetDroppedEntities().size(); ++i)
        dropIndex.emplace(world.GetDroppedEntities()[i].Get(), i);
    size_t drops = 0;
    for (const TaskCandidate& c : manager->GetTaskCandidates())
    {
        fold(dwarfIndex.at(c.dwarf));
        fold(c.task ? jobIndex.at(c.task.Get()) : ~0ull);
        fold(c.item ? dropIndex.at(c.item.Get()) : ~0ull);
        fold(static_cast<uint64_t>(static_cast<uint32_t>(c.key)));
        drops += c.item ? 1 : 0;
    }
    state.counters["hash"] = static_cast<double>(hash);
    state.counters["drop_candidates"] = static_cast<double>(drops);
    colony.clear();
    AIManager::ReleaseInstance();
    CurrentWorld = nullptr;
}
BENCHMARK(BM_AssignmentPass40)->Args({2500, 500})->Args({500, 2500})->Unit(benchmark::kMicrosecond);

// The player marks a block of rock to dig, range(0) cells wide and range(1) deep, cell by cell as
// a drag adds them: each new job joins the group of marked cells around it.
void BM_MarkDigArea(benchmark::State& state)
{
    const auto width = static_cast<int32_t>(state.range(0));
    const auto depth = static_cast<int32_t>(state.range(1));
    std::unique_ptr<World> owned = ColonyWorld();
    for (auto _ : state)
    {
        AIManager* manager = AIManager::Instance();
        for (int32_t y = 0; y < depth; ++y)
            for (int32_t x = 0; x < width; ++x)
                manager->AddDigTask(CellPos{x, kFloorRow + y});
        state.PauseTiming();
        benchmark::DoNotOptimize(manager->GetTasks().size());
        AIManager::ReleaseInstance();
        state.ResumeTiming();
    }
    state.counters["jobs"] = static_cast<double>(width * depth);
    CurrentWorld = nullptr;
}
BENCHMARK(BM_MarkDigArea)->Args({30, 20})->Args({60, 50})->Unit(benchmark::kMillisecond);
} // namespace
