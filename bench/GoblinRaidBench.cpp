// A goblin raid's frame: a band of 20 raiders made by the factory at their camp on the floor of a
// 480 x 100 headless world, raiding a colony of 40 dwarves that stand spread over the home side,
// updated by the creature registry's pass with their own frames and the raids' spawn hook, whose
// commander counts the threatening dwarves every frame (its check timer is held at 0). The figure
// is the time of one frame; the allocations counter shows what a steady frame allocates: the
// dwarf count and the target search reuse their lists, so it comes from path requests alone.
//   build/release/bench/bench_GoblinRaidBench
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/Goblin.h"
#include "Source/Game/races/GoblinCommander.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/world/World.h"
#include "bench/AllocationCount.h"
#include "bench/AllocationTrace.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/IXmlDataSource.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
// Log sink handed to CoreServices::SetLog: it drops its lines, so printing does not enter the
// measured time.
void QuietRaid(int, std::string_view) {}

constexpr int kWidth = 480;
constexpr int kHeight = 100;
// First row of rock. Walkers stand in the row above it, which is why standing cells are written as
// kFloorRow - 1, row 59.
constexpr int kFloorRow = 60;
constexpr int kBand = 20;
constexpr int kDwarves = 40;
constexpr float kFrame = 1.0f / 60.0f;

// Serves the creature definitions from a string in the program, so the benchmark needs no data
// folder. LoadFile refuses whatever path it is given, and LoadMerged fills the document for
// kCreatures alone; for another kind the document stays as it was passed in.
class RaidDefinitions : public IXmlDataSource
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
            doc.Parse(R"(<creatures><creature name="goblin"><params><ai value="goblin"/><healt value="300"/>
                <height value="34"/><width value="28"/><radius value="8"/><camp_fight_radius value="25"/>
                <wait_time value="20"/><tour_distance value="3-8"/></params></creature></creatures>)");
    }
};

// Builds the world on the first call and hands the same one to both benchmarks afterwards; it is
// not freed. The static initialiser also installs the process-wide parts (engine, log, config,
// definitions, dwarf sources), so a benchmark has to call this before it makes managers or
// creatures.
World& RaidWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietRaid);
        Config* config = Config::Instance();
        config->blocksize = 60;
        config->doagaintime = 2.0f;
        config->daytime = 400.0f;
        config->nighttime = 100.0f;
        config->risefalltime = 50.0f;
        config->workerruntotaltimelimit = 20;
        config->workerrunperpointtimelimit = 2;
        // The three definition files exist only in the engine's file table. They have to be
        // entered before the Load calls below, which ask for the same paths.
        engine->files[u"data/voduv_resources.xml"] = R"(<resources><resource name="wood"/></resources>)";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/></blocks>)";
        engine->files[u"data/items.xml"] = R"(<items><item name="goblin_camp" properties="goblins_camp"/></items>)";
        auto* world = new World();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        world->LoadItems(String("data/items.xml"));
        world->Create(kWidth, kHeight);
        const auto rock = static_cast<int16_t>(world->FindBlockTypeIndex(HashString("rock")));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                WorldCell& c = *world->GetCell(x, y);
                c.flags = 0;
                // Rock fills the rows from 60 down and the two outer columns, the other cells get
                // -1. So (5, 60) and (0, 10) are rock, while (5, 59) is open and can be stood in.
                c.front = static_cast<int16_t>(y >= kFloorRow || x == 0 || x == kWidth - 1 ? rock : -1);
                c.back = -1;
                c.water = 0;
            }
        world->SetHorizonRow(kHeight);
        world->SetScreenSize(1920, 1080);
        world->UpdateView();
        world->SetStartCell(CellPos{kWidth / 2, kFloorRow - 1});
        CurrentWorld = world;
        // The source goes in first, then a loader that may exist already is released, so the
        // loader made by Instance() starts with RaidDefinitions in place.
        IXmlDataSource::Install(std::make_shared<RaidDefinitions>());
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        // Both answers are fixed: a dwarf counts as near at whatever place is asked about, and the
        // number of living dwarves is 40 without a look at the colony.
        Creature::SetDwarfNearSource([](const vec2i&, int64_t) { return true; });
        Monster::SetLivingDwarvesSource([] { return kDwarves; });
        return world;
    }();
    return *s_world;
}

// Owns the workers of the running benchmark. It stands at namespace scope because the dwarf
// sources below are lambdas without captures that read it; they pass on bare pointers, which are
// valid only until the next clear().
std::vector<std::unique_ptr<Worker>> s_colony;

// The library may call this function several times while it settles on an iteration count, so
// everything but the shared world is made here and taken down again at the end.
void BM_GoblinRaidFrame(benchmark::State& state)
{
    World& world = RaidWorld();
    auto* objects = new GameObjectManager();
    new Frustum(&world);
    EnemyManager::Instance();
    MonstersManager* monsters = MonstersManager::Instance();
    // A fixed seed gives repeated runs the same random draws, which keeps their figures
    // comparable.
    Random::Seed(11);
    const auto floor = [](int x) { return vec2i(x, kFloorRow - 1); };
    // The colony spreads over the home side; the camp stands 120 columns away.
    s_colony.clear();
    for (int d = 0; d < kDwarves; ++d)
    {
        s_colony.push_back(std::make_unique<Worker>());
        // Two rows of 20 dwarves, three columns apart. Dwarf 0 stands at (210, 59), dwarf 19 at
        // (267, 59), and dwarf 20 begins the upper row at (210, 58).
        s_colony.back()->SetCell(kWidth / 2 + (d % 20) * 3 - 30, kFloorRow - 1 - d / 20);
        s_colony.back()->SetTypeCode(1);
    }
    // The source appends to the list it is given and does not clear it; the workers stay owned by
    // s_colony.
    GoblinCommander::SetDwarvesSource([](std::vector<Worker*>& out) {
        for (const auto& dwarf : s_colony)
            out.push_back(dwarf.get());
    });
    const vec2i camp = floor(kWidth / 2 - 120);
    world.CreateItemEntity(world.FindItem(HashString(GoblinCommander::kCampTemplate)), CellPos{camp.x, camp.y}, nullptr,
                           -1);
    // Dropping a commander left from earlier gives this run one without an old band, state or
    // timers.
    GoblinCommander::ReleaseInstance();
    GoblinCommander& commander = *GoblinCommander::Instance();
    commander.SetCampCell(camp);
    // The raiders stand two columns apart from column 150 to 188, between the camp at 120 and the
    // nearest dwarf at 210. A creature that is missing or no Goblin is skipped, so the "band"
    // counter shows how many really joined.
    for (int g = 0; g < kBand; ++g)
        if (auto* goblin = dynamic_cast<Goblin*>(
                monsters->CreateCreature(String(Goblin::kKind), floor(camp.x + 30 + g * 2), false, nullptr)))
            commander.AddToBand(goblin);
    // The raid is set up by hand instead of being waited for. The band is complete by now, so the
    // order reaches all of its members.
    commander.SetRaidState(GoblinRaidState::Raid);
    commander.SetTimer(1.0e9f);
    commander.OrderRaid();
    objects->FlushPending();
    // Four seconds of play (240 frames of 1/60 s) go by unmeasured, so that reused lists have
    // grown to their working size before allocations are counted.
    for (int frame = 0; frame < 240; ++frame)
    {
        // The path search budget belongs to one frame, and this loop stands in for the game's
        // frame, so it has to renew the budget itself.
        PathSearchBudget::Reset();
        commander.SetCheckTimer(0.0f);
        commander.Update(kFrame);
        monsters->Update(kFrame);
    }
    int64_t threats = 0;
    int64_t frames = 0;
    // Read after the warm-up, so the difference taken at the end leaves out the allocations of the
    // setup.
    const long long before = benchsupport::ThreadAllocationCount();
    benchsupport::TraceAllocationsFromHere();
    for (auto _ : state)
    {
        PathSearchBudget::Reset();
        commander.SetCheckTimer(0.0f);
        commander.Update(kFrame);
        monsters->Update(kFrame);
        // This count comes on top of the commander's own in Update, and its time is part of the
        // measured frame.
        threats += commander.CountThreateningDwarves();
        ++frames;
    }
    benchsupport::StopTracingAllocations();
    // kAvgIterations divides the total by the iterations: 30 allocations over 10 frames are
    // reported as 3.
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["threats"] = frames ? static_cast<double>(threats) / static_cast<double>(frames) : 0.0;
    // The band size has to be read before the commander is released on the next line.
    state.counters["band"] = static_cast<double>(commander.GetBandSize());
    // The commander and the dwarf source go before s_colony is cleared, since the source hands out
    // pointers to those workers. The object manager was made first and is deleted last.
    GoblinCommander::ReleaseInstance();
    GoblinCommander::SetDwarvesSource(nullptr);
    MonstersManager::ReleaseInstance();
    EnemyManager::ReleaseInstance();
    Frustum::ReleaseInstance();
    s_colony.clear();
    delete objects;
}
BENCHMARK(BM_GoblinRaidFrame)->Unit(benchmark::kMicrosecond);

// The commander's dwarf count alone: 40 dwarves against a band of 20, every frame.
void BM_GoblinDwarfCount(benchmark::State& state)
{
    // Called for its setup alone: it makes the shared world and the goblin definition that
    // CreateCreature needs below.
    RaidWorld();
    auto* objects = new GameObjectManager();
    EnemyManager::Instance();
    MonstersManager* monsters = MonstersManager::Instance();
    s_colony.clear();
    for (int d = 0; d < kDwarves; ++d)
    {
        s_colony.push_back(std::make_unique<Worker>());
        // One row of dwarves from column 200 to 278, two apart. The goblins below run from 150 to
        // 207, three apart, so the last of them stand among the first dwarves while the far
        // dwarves are 71 columns from the nearest goblin.
        s_colony.back()->SetCell(200 + d * 2, kFloorRow - 1);
        s_colony.back()->SetTypeCode(1);
    }
    GoblinCommander::SetDwarvesSource([](std::vector<Worker*>& out) {
        for (const auto& dwarf : s_colony)
            out.push_back(dwarf.get());
    });
    GoblinCommander::ReleaseInstance();
    GoblinCommander& commander = *GoblinCommander::Instance();
    for (int g = 0; g < kBand; ++g)
        if (auto* goblin = dynamic_cast<Goblin*>(
                monsters->CreateCreature(String(Goblin::kKind), vec2i(150 + g * 3, kFloorRow - 1), false, nullptr)))
            commander.AddToBand(goblin);
    objects->FlushPending();
    // One count before the measurement lets the reused lists grow, so that their first allocations
    // are not charged to the timed loop.
    commander.CountThreateningDwarves();
    int64_t threats = 0;
    const long long before = benchsupport::ThreadAllocationCount();
    benchsupport::TraceAllocationsFromHere();
    for (auto _ : state)
        benchmark::DoNotOptimize(threats += commander.CountThreateningDwarves());
    benchsupport::StopTracingAllocations();
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    GoblinCommander::ReleaseInstance();
    GoblinCommander::SetDwarvesSource(nullptr);
    MonstersManager::ReleaseInstance();
    EnemyManager::ReleaseInstance();
    s_colony.clear();
    delete objects;
}
BENCHMARK(BM_GoblinDwarfCount)->Unit(benchmark::kMicrosecond);
} // namespace
