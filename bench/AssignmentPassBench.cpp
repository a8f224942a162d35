// The job manager's assignment pass: 40 free dwarves on a 200 x 100 headless world with 2500 dig
// jobs in the rock below them and 500 landed, known drops on the floor. One iteration collects
// and sorts the candidates of all 40 (the pass's own work); the dwarves stay free and every
// iteration starts from the same random seed and the same previous candidate count, so every run
// weighs the same list. The "hash" counter folds the sorted list of the last run (dwarf, job or
// drop, key), so that a faster pass can be checked to give the same order. The goal is under
// 2 ms and no allocation in the steady state.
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
constexpr int kDigJobs = 2500;
constexpr int kDrops = 500;
// The seed of every run's draws.
constexpr uint32_t kSeed = 1;

World& ColonyWorld()
{
    static World* s_world = [] {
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
        auto* world = new World();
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
        CurrentWorld = world;
        return world;
    }();
    return *s_world;
}

void BM_AssignmentPass40x3000(benchmark::State& state)
{
    World& world = ColonyWorld();
    Random::Seed(kSeed);
    AIManager* manager = AIManager::Instance();
    manager->GetPresets().GetCurrent().weights = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::vector<std::unique_ptr<Worker>> colony;
    for (int i = 0; i < kDwarves; ++i)
    {
        colony.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *colony.back();
        dwarf.SetCell(2 + i * 5, kFloorRow - 1);
        manager->AddWorker(&dwarf);
    }
    // The dig jobs: the top rows of the rock, left to right.
    for (int n = 0; n < kDigJobs; ++n)
        manager->AddDigTask(CellPos{n % kWidth, kFloorRow + n / kWidth});
    const int32_t stone = world.FindResourceIndex(HashString("stone"));
    for (int n = 0; n < kDrops; ++n)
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
    const std::vector<Ref<CharTask>>& jobs = manager->GetTasks();
    const std::vector<Ref<DynamicEntity>>& drops = world.GetDroppedEntities();
    for (const TaskCandidate& c : manager->GetTaskCandidates())
    {
        const auto dwarf = std::find_if(colony.begin(), colony.end(),
                                        [&](const std::unique_ptr<Worker>& w) { return w.get() == c.dwarf; });
        fold(static_cast<uint64_t>(dwarf - colony.begin()));
        const auto job = std::find_if(jobs.begin(), jobs.end(), [&](const Ref<CharTask>& j) { return j == c.task; });
        fold(c.task ? static_cast<uint64_t>(job - jobs.begin()) : ~0ull);
        const auto drop =
            std::find_if(drops.begin(), drops.end(), [&](const Ref<DynamicEntity>& d) { return d == c.item; });
        fold(c.item ? static_cast<uint64_t>(drop - drops.begin()) : ~0ull);
        fold(static_cast<uint64_t>(static_cast<uint32_t>(c.key)));
    }
    state.counters["hash"] = static_cast<double>(hash);
    colony.clear();
    AIManager::ReleaseInstance();
}
BENCHMARK(BM_AssignmentPass40x3000)->Unit(benchmark::kMicrosecond);
} // namespace
