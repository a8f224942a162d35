// The lurkers' hot paths. Visits: 100 walkers change cells every frame over the underground of a
// 500 x 300 headless world, each change a "lurker_step" cell event into the colony spawner's two
// flat per-cell arrays, with the spawner's frame (its once-a-second decay over the live cells and
// its colony attempt every 10 s). Larvae: 50 awake larvae crawl along a long floor, turning at its
// walls. The allocations counter shows what a frame allocates on average once the walkers' cells
// are all known (none is the aim).
//   build/release/bench/bench_LurkerBench
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/races/Larva.h"
#include "Source/Game/races/LurkerSpawner.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/world/World.h"
#include "bench/AllocationCount.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/GlobalEvents.h"
#include "core/IXmlDataSource.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietLurkers(int, std::string_view) {}

constexpr int kWidth = 500;
constexpr int kHeight = 300;
// The start cells computed in BM_LurkerVisits fit at most 120 walkers: the twelfth group of ten
// lands on row 20 + 11 * 25 = 295, and one more would leave the 300 rows.
constexpr int kWalkers = 100;
// Larvae start nine cells apart from column 10, so 55 is the most that stay left of the wall at
// column 499.
constexpr int kLarvae = 50;
constexpr float kFrame = 1.0f / 60.0f;

// Serves creature definitions from memory: single files are reported as not loaded, and a merged
// request of another kind leaves the document as it came.
class LarvaDefinitions : public IXmlDataSource
{
public:
    bool LoadFile(const String& path, TiXmlDocument& doc) override
    {
        (void)path;
        (void)doc;
        return false;
    }
    void LoadMerged(int kind, TiXmlDocument& doc) override
    {
        if (kind == kCreatures)
            doc.Parse(R"(<creatures><creature name="larva"><params><ai value="larva"/><healt value="25"/>
                <width value="40"/><height value="20"/><walk_speed value="40"/><tour_time value="60-300"/>
                <dig_interval value="20"/></params></creature></creatures>)");
    }
};

// Built on the first call and then shared by both benchmarks for the life of the process, so
// changes one of them makes to cells are still there for the next.
World& LurkerWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietLurkers);
        Config::Instance()->blocksize = 60;
        engine->files[u"data/voduv_resources.xml"] = "<resources/>";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/></blocks>)";
        engine->files[u"data/items.xml"] = "<items/>";
        auto* world = new World();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        world->LoadItems(String("data/items.xml"));
        world->Create(kWidth, kHeight);
        world->SetHorizonRow(10);
        world->SetScreenSize(1920, 1080);
        world->UpdateView();
        CurrentWorld = world;
        // The source goes in before the loader is dropped and made again, so the new loader starts
        // with these definitions available.
        IXmlDataSource::Install(std::make_shared<LarvaDefinitions>());
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        return world;
    }();
    return *s_world;
}

void BM_LurkerVisits(benchmark::State& state)
{
    LurkerWorld();
    auto* objects = new GameObjectManager();
    // The benchmark library may call this function several times, so the clock goes back to zero
    // for each call.
    WorldClock = 0.0f;
    auto* holder = new GameObject(String("spawner"), true, true);
    auto* spawner = new LurkerSpawner();
    // The event name here must match the one the walkers send below, or their steps would not
    // count as visits.
    spawner->SetConfigText(String(R"(<c><event_position_change value="lurker_step"/><visit_freq value="0.02"/>
        <visit_duration_min value="10"/><active_duration_min value="20"/><spawn_interval_min value="15"/>
        <distance value="20"/><distance_to_warehouse value="25"/><level value="99"/></c>)"));
    holder->AddComponent(spawner);
    objects->Update(0.0f);
    // Each walker paces a row of its own, one cell a frame, back and forth over 40 cells.
    std::vector<vec2i> walkers;
    std::vector<int> steps;
    for (int w = 0; w < kWalkers; ++w)
    {
        // Ten walkers share a row, 45 columns apart, so their 40-cell stretches never overlap.
        // Walker 37 starts at column 20 + 7 * 45 = 335, row 20 + 3 * 25 = 95.
        walkers.emplace_back(20 + (w % 10) * 45, 20 + (w / 10) * 25);
        steps.push_back(1);
    }
    const HashString event("lurker_step");
    auto frame = [&] {
        for (size_t w = 0; w < walkers.size(); ++w)
        {
            vec2i& at = walkers[w];
            // The remainder is the walker's offset in its stretch, 0 to 39. The turn is decided
            // before the step: at offset 39 the direction flips and the walker moves to 38, so it
            // never leaves the stretch.
            if ((at.x - 20) % 45 == 39 && steps[w] > 0)
                steps[w] = -1;
            else if ((at.x - 20) % 45 == 0 && steps[w] < 0)
                steps[w] = 1;
            at.x += steps[w];
            SendGlobalEvent(event, Arguments1<vec2i>(at));
        }
        WorldClock += kFrame;
        objects->Update(kFrame);
    };
    // A round trip takes 78 frames, so 600 frames bring every walker over all its cells several
    // times before counting starts.
    for (int warm = 0; warm < 600; ++warm)
        frame();
    const long long before = benchsupport::ThreadAllocationCount();
    for (auto _ : state)
        frame();
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    // The walkers tread 100 * 40 = 4000 different cells at most.
    state.counters["live_cells"] = static_cast<double>(spawner->GetVisitedCells().size());
    delete objects;
}
BENCHMARK(BM_LurkerVisits)->Unit(benchmark::kMicrosecond);

void BM_LarvaeCrawl(benchmark::State& state)
{
    World& world = LurkerWorld();
    const auto rock = static_cast<int16_t>(world.FindBlockTypeIndex(HashString("rock")));
    // Every cell is rewritten because the world is shared. Rows from 100 down and the two outer
    // columns become rock, the rest open: (250, 99) is empty, (250, 100) is floor.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            WorldCell& c = *world.GetCell(x, y);
            c.flags = 0;
            c.front = static_cast<int16_t>(y >= 100 || x == 0 || x == kWidth - 1 ? rock : -1);
            c.back = -1;
            c.water = 0;
        }
    auto* objects = new GameObjectManager();
    new Frustum(&world);
    EnemyManager::Instance();
    // A fixed seed repeats the same random draws in each call.
    Random::Seed(5);
    std::vector<std::unique_ptr<Larva>> larvae;
    for (int i = 0; i < kLarvae; ++i)
    {
        larvae.push_back(std::make_unique<Larva>(String("larva"), &world));
        Larva* larva = larvae.back().get();
        larva->LoadParams();
        // Row 99 is the open row directly above the floor.
        larva->SetCell(10 + i * 9, 99);
        larva->SetDormant(false);
        larva->SetState(Larva::kStateCrawl);
    }
    for (int warm = 0; warm < 600; ++warm)
        for (auto& larva : larvae)
            larva->Update(kFrame);
    const long long before = benchsupport::ThreadAllocationCount();
    // One iteration moves all 50 larvae, so the time is for the whole group.
    for (auto _ : state)
        for (auto& larva : larvae)
            larva->Update(kFrame);
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    // Teardown runs in the reverse order of creation, so the larvae go while the managers and the
    // frustum still exist.
    larvae.clear();
    EnemyManager::ReleaseInstance();
    Frustum::ReleaseInstance();
    delete objects;
}
BENCHMARK(BM_LarvaeCrawl)->Unit(benchmark::kMicrosecond);
} // namespace
