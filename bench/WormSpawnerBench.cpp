// The giant worm's answer to a dig: a colony digs 20 cells a second along its tunnels in a
// 200 x 160 headless world, the world keeps 300 s of dig history (6000 digs), and every dig runs
// World::RecordDig with the spawner's OnDig. "no_patch" asks for more digs in one patch than a
// patch may hold, so every dig walks all recent digs without ever raising a worm (the worst case);
// "worm_alive" is the steady state while a worm lives (the check stops before the walk). The
// allocations counter shows what one dig allocates on average: nothing once the history is full.
//   build/release/bench/bench_WormSpawnerBench
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/races/Worm.h"
#include "Source/Game/races/WormSpawner.h"
#include "Source/Game/world/World.h"
#include "bench/AllocationCount.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/IXmlDataSource.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

#include <memory>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietDigs(int, std::string_view) {}

constexpr int kWidth = 200;
constexpr int kHeight = 160;
constexpr float kDigInterval = 1.0f / 20.0f;
constexpr int kHistoryDigs = 6000;

class DigDefinitions : public IXmlDataSource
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
            doc.Parse(R"(<creatures><creature name="worm"><params><ai value="worm"/><healt value="300"/>
                <height value="100"/><width value="100"/><walk_speed value="60"/></params></creature></creatures>)");
    }
};

World& DigWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietDigs);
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
        CurrentWorld = world;
        IXmlDataSource::Install(std::make_shared<DigDefinitions>());
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        return world;
    }();
    return *s_world;
}

// The n-th dig of the colony: tunnels of 40 cells, one row after the other, deep underground.
vec2i DigCell(int64_t n)
{
    const int64_t tunnel = (n / 40) % 100;
    return vec2i(static_cast<int32_t>(20 + n % 40 + (tunnel % 3) * 50), static_cast<int32_t>(40 + (tunnel / 3) % 100));
}

void RunDigs(benchmark::State& state, bool wormAlive)
{
    World& world = DigWorld();
    world.ClearDigHistory();
    auto* objects = new GameObjectManager();
    EnemyManager::Instance();
    MonstersManager* monsters = MonstersManager::Instance();
    Random::Seed(5);
    WormSpawner::Reset();
    WormSpawner::State& spawner = WormSpawner::GetState();
    spawner.recentWindow = 300.0f;
    spawner.crashCount = wormAlive ? 5 : WormSpawner::kPatchLimit + 1;
    spawner.depthPercent = 10;
    if (wormAlive)
        monsters->CreateCreature(String(Worm::kKind), vec2i(100, 150), true, nullptr);
    WorldClock = 0.0f;
    int64_t n = 0;
    for (; n < kHistoryDigs; ++n)
    {
        WorldClock += kDigInterval;
        const vec2i cell = DigCell(n);
        world.RecordDig(cell.x, cell.y, 0);
    }
    const long long before = benchsupport::ThreadAllocationCount();
    int64_t digs = 0;
    for (auto _ : state)
    {
        WorldClock += kDigInterval;
        const vec2i cell = DigCell(n++);
        world.RecordDig(cell.x, cell.y, 0);
        ++digs;
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["history"] = static_cast<double>(world.GetDigHistory().size());
    state.counters["worms"] = static_cast<double>(monsters->CountCreaturesOfType(Worm::kTypeWorm));
    (void)digs;
    MonstersManager::ReleaseInstance();
    EnemyManager::ReleaseInstance();
    delete objects;
    WormSpawner::Reset();
    WorldClock = 0.0f;
}

void BM_OnDigNoPatch(benchmark::State& state) { RunDigs(state, false); }
void BM_OnDigWormAlive(benchmark::State& state) { RunDigs(state, true); }
BENCHMARK(BM_OnDigNoPatch)->Name("OnDig/no_patch")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OnDigWormAlive)->Name("OnDig/worm_alive")->Unit(benchmark::kMicrosecond);
} // namespace
