// The zombies' frame. BM_ZombieColonyFrame: 100 zombies and 5 thrower giants made by the factory on
// the floor of a 480 x 100 headless world at night, around a colony of 30 placed entities spread
// along the floor (the goals of the goal search: one path request per goal), updated by the
// creature registry's pass with the species' spawn hooks. Each zombie collects its goals, queues
// one request per goal sorted by distance, steps them, walks to the nearest it reaches and walks
// around after its arrival; each giant walks the enemy list once a second for a zombie to pick up
// and patrols through its task queue. The figure is the time of one frame; the allocations counter
// shows what a frame allocates on average: outside the path requests (the search's containers and
// nodes, and a giant's patrol tasks) a steady frame allocates nothing.
//   build/release/bench/bench_ZombieColonyBench
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/ThrowerGiant.h"
#include "Source/Game/races/Zombie.h"
#include "Source/Game/races/ZombieSpawner.h"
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

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietZombies(int, std::string_view) {}

constexpr int kWidth = 480;
constexpr int kHeight = 100;
constexpr int kFloorRow = 60;
constexpr int kZombies = 100;
constexpr int kGiants = 5;
constexpr int kGoals = 30;
constexpr float kFrame = 1.0f / 60.0f;

class ZombieDefinitions : public IXmlDataSource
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
            doc.Parse(R"(<creatures><creature name="zombie"><params><ai value="zombie"/>
                <height value="56"/><width value="30"/><healt value="80"/><walk_speed value="40"/>
                <radius value="5"/><tour_distance value="3-6"/><can_be_throwed/><can_save_others/></params>
                </creature><creature name="thrower_giant"><params><ai value="thrower_giant"/>
                <height value="150"/><width value="70"/><healt value="700"/><walk_speed value="35"/>
                <radius value="8"/></params></creature></creatures>)");
    }
};

World& ColonyWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietZombies);
        Config* config = Config::Instance();
        config->blocksize = 60;
        config->doagaintime = 2.0f;
        config->workerruntotaltimelimit = 20;
        config->workerrunperpointtimelimit = 2;
        engine->files[u"data/voduv_resources.xml"] = "<resources/>";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/></blocks>)";
        engine->files[u"data/items.xml"] = R"(<items><item name="crate"/></items>)";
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
                c.front = static_cast<int16_t>(y >= kFloorRow || x == 0 || x == kWidth - 1 ? rock : -1);
                c.back = -1;
                c.water = 0;
            }
        world->SetHorizonRow(kFloorRow);
        world->SetHomeCell(CellPos{kWidth / 2, kFloorRow - 1});
        world->SetScreenSize(1920, 1080);
        world->UpdateView();
        world->SetDayPhase(Zombie::kPhaseNight);
        CurrentWorld = world;
        IXmlDataSource::Install(std::make_shared<ZombieDefinitions>());
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        Monster::SetLivingDwarvesSource([] { return 5; });
        for (int g = 0; g < kGoals; ++g)
            world->CreateItemEntity(world->FindItem(HashString("crate")), CellPos{10 + g * 15, kFloorRow - 1}, nullptr,
                                    -1);
        return world;
    }();
    return *s_world;
}

void BM_ZombieColonyFrame(benchmark::State& state)
{
    World& world = ColonyWorld();
    auto* objects = new GameObjectManager();
    new Frustum(&world);
    EnemyManager::Instance();
    MonstersManager* monsters = MonstersManager::Instance();
    Random::Seed(17);
    ZombieSpawner::Reset();
    // Well into the night: the spawner has armed and spawned already, nothing more rises.
    ZombieSpawner::GetServices().timeInDayPhase = [] { return 100.0f; };
    Zombie::GetServices().timeInDayPhase = [] { return 100.0f; };
    for (int z = 0; z < kZombies; ++z)
        monsters->CreateCreature(String(Zombie::kKind), vec2i(5 + z * 4, kFloorRow - 1), false, nullptr);
    for (int g = 0; g < kGiants; ++g)
        monsters->CreateCreature(String(ThrowerGiant::kAi), vec2i(40 + g * 90, kFloorRow - 1), false, nullptr);
    objects->FlushPending();
    for (int frame = 0; frame < 240; ++frame)
    {
        PathSearchBudget::Reset();
        monsters->Update(kFrame);
    }
    int64_t searching = 0;
    int64_t frames = 0;
    const long long before = benchsupport::ThreadAllocationCount();
    benchsupport::TraceAllocationsFromHere();
    for (auto _ : state)
    {
        PathSearchBudget::Reset();
        monsters->Update(kFrame);
        ++frames;
        for (const Creature* creature : monsters->GetCreatures())
            searching += creature->GetState() == AI::kStateWaitingForPath ? 1 : 0;
    }
    benchsupport::StopTracingAllocations();
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["searching"] = frames ? static_cast<double>(searching) / static_cast<double>(frames) : 0.0;
    state.counters["creatures"] = static_cast<double>(monsters->GetCreatures().size());
    MonstersManager::ReleaseInstance();
    EnemyManager::ReleaseInstance();
    Frustum::ReleaseInstance();
    delete objects;
    ZombieSpawner::Reset();
}
BENCHMARK(BM_ZombieColonyFrame)->Unit(benchmark::kMicrosecond);
} // namespace
