// The creatures' frames. BM_BeetleBroodFrame: the beetles' frame: 100 beetles made by the factory around 10 nests on the floor of a 480 x 100
// headless world, updated by the creature registry's pass with their own frame (walks that
// alternate sides with the beetle walk search, idle pauses, the target choice in the object tree)
// and the species' spawn hook (the nest upkeep every 5 s and a spawn attempt every frame, with no
// dwarf to place a nest near). Five dwarves are taken to live, so no nest breeds. Beside them lie
// 4 woken hives of the beetle biome, each with 5 eggs growing and 6 children (3 warriors and 3
// flying workers) that plan on their task queues, and the hives' frame hook (the egg raising
// every frame, the raid and wake pass once a second); the hives are full, so nothing hatches. The
// figure is the time of one frame; the goal is well under 1 ms for the 124 creatures. The
// allocations counter shows what a frame allocates after the warm-up: a creature's lists growing
// the first time it plans a longer walk or a new kind of task; a walk's request comes from kept
// storage.
// BM_NightCreaturesFrame: the night creatures' frame in the same world: 50 banshees drifting and
// swooping on their task queues at night, 20 beholders patrolling from side to side (woken, with
// the patrol search of their own), 20 black fluffies on the floor and the fluffies' spawner hook
// (a search every 5 s, at its limit of 20 so nothing is searched), with no dwarf to hunt. The
// figure is the time of one frame; the allocations counter shows what a frame allocates after the
// warm-up: nothing, as the banshees' task queues keep their lists' storage as their tasks come and
// go; now and then a beholder's kept patrol search may take room for a wider search than before.
//   build/release/bench/bench_BeetleBroodBench
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/Beetle.h"
#include "Source/Game/races/BeetleChild.h"
#include "Source/Game/races/BeetleEgg.h"
#include "Source/Game/races/BeetleHiveRegistry.h"
#include "Source/Game/races/Beholder.h"
#include "Source/Game/races/BlackFluffy.h"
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
#include <vector>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietBrood(int, std::string_view) {}

constexpr int kWidth = 480;
constexpr int kHeight = 100;
constexpr int kFloorRow = 60;
constexpr int kNests = 10;
constexpr int kBeetlesPerNest = 10;
constexpr int kHives = 4;
constexpr int kEggsPerHive = 5;
constexpr int kChildrenPerHive = 6;
constexpr float kFrame = 1.0f / 60.0f;
// Frames run before the counted ones: forty seconds of play, by which time every creature's kept
// lists, path nodes and task storage have reached their size, so the counted frames show the
// steady state.
constexpr int kWarmFrames = 2400;
// The night creatures' warm-up is two minutes: a patrol search reaches every cell on its side, and
// twenty of them share the frame's search steps, so each beholder has searched both its sides a
// few times (and its kept search holds the nodes of both) only after a minute or more.
constexpr int kNightWarmFrames = 7200;

class BroodDefinitions : public IXmlDataSource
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
            doc.Parse(R"(<creatures><creature name="beetle"><params><ai value="beetle"/>
                <height value="28"/><width value="36"/><healt value="30"/><walk_speed value="55"/>
                <radius value="5"/><brood_radius value="12"/></params></creature>
                <creature name="beetle_warrior"><params><ai value="beetle_child"/><height value="28"/><width value="36"/>
                <healt value="40"/><walk_speed value="60"/><radius value="6"/></params></creature>
                <creature name="beetle_worker"><params><ai value="beetle_child"/><specialization value="worker"/>
                <height value="24"/><width value="30"/><healt value="20"/><walk_speed value="80"/><radius value="5"/>
                </params></creature>
                <creature name="banshee"><params><ai value="banshee"/><height value="44"/><width value="40"/>
                <healt value="40"/><walk_speed value="110"/><attack_radius value="4"/></params></creature>
                <creature name="beholder"><params><ai value="beholder"/><height value="40"/><width value="40"/>
                <healt value="70"/><walk_speed value="45"/><radius value="8"/><fireball value="fireball"/>
                </params></creature>
                <creature name="black_fluffy"><params><ai value="black_fluffy"/><height value="24"/><width value="24"/>
                <healt value="25"/><walk_speed value="60"/><radius value="6"/><attack_healt value="40"/></params>
                </creature></creatures>)");
    }
};

World& BroodWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietBrood);
        Config* config = Config::Instance();
        config->blocksize = 60;
        config->doagaintime = 2.0f;
        config->workerruntotaltimelimit = 20;
        config->workerrunperpointtimelimit = 2;
        engine->files[u"data/voduv_resources.xml"] = "<resources/>";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/></blocks>)";
        engine->files[u"data/items.xml"] = R"(<items><item name="beetle_egg" properties="beetle_egg"/></items>)";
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
        world->SetHorizonRow(kHeight);
        world->SetScreenSize(1920, 1080);
        world->UpdateView();
        CurrentWorld = world;
        IXmlDataSource::Install(std::make_shared<BroodDefinitions>());
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        Creature::SetDwarfNearSource([](const vec2i&, int64_t) { return true; });
        Monster::SetLivingDwarvesSource([] { return 5; });
        return world;
    }();
    return *s_world;
}

void BM_BeetleBroodFrame(benchmark::State& state)
{
    World& world = BroodWorld();
    auto* objects = new GameObjectManager();
    new Frustum(&world);
    EnemyManager::Instance();
    MonstersManager* monsters = MonstersManager::Instance();
    Random::Seed(7);
    Beetle::ResetSpecies();
    for (int n = 0; n < kNests; ++n)
    {
        BeetleNestRecord nest;
        nest.id = Beetle::MakeNestId();
        nest.cell = vec2i(20 + n * 45, kFloorRow - 1);
        nest.radius = 6.0f;
        nest.living = kBeetlesPerNest;
        nest.total = kBeetlesPerNest;
        Beetle::GetNests().push_back(nest);
        for (int b = 0; b < kBeetlesPerNest; ++b)
            if (auto* beetle = dynamic_cast<Beetle*>(monsters->CreateCreature(
                    String(Beetle::kKind), vec2i(nest.cell.x - 5 + b, kFloorRow - 1), false, nullptr)))
                beetle->SetNestId(nest.id);
    }
    // The woken hives between the nests, full so that nothing hatches.
    BeetleHiveRegistry::Reset();
    for (int h = 0; h < kHives; ++h)
    {
        const vec2i cell(40 + h * 110, kFloorRow - 1);
        const uint64_t id =
            BeetleHiveRegistry::AddHive(vec2f(static_cast<float>(cell.x), static_cast<float>(cell.y)), false).id;
        for (int e = 0; e < kEggsPerHive; ++e)
            if (auto* egg = dynamic_cast<BeetleEgg*>(world.CreateItemEntity(
                    world.FindItem(HashString("beetle_egg")), CellPos{cell.x - 4 + 2 * e, kFloorRow - 1}, nullptr, -1)))
            {
                egg->SetHiveId(id);
                BeetleHiveRegistry::FindHive(id)->eggs.push_back(egg);
            }
        for (int c = 0; c < kChildrenPerHive; ++c)
            if (auto* child = dynamic_cast<BeetleChild*>(
                    monsters->CreateCreature(String(c % 2 == 0 ? "beetle_warrior" : "beetle_worker"),
                                             vec2i(cell.x - 3 + c, kFloorRow - 1 - c % 2 * 3), false, nullptr)))
            {
                child->SetHiveId(id);
                BeetleHiveRegistry::FindHive(id)->children.push_back(child);
            }
        BeetleHive& hive = *BeetleHiveRegistry::FindHive(id);
        hive.active = true;
        hive.livingChildren = hive.eggLimit;
    }
    objects->FlushPending();
    for (int frame = 0; frame < kWarmFrames; ++frame)
    {
        PathSearchBudget::Reset();
        monsters->Update(kFrame);
    }
    int64_t walking = 0;
    int64_t frames = 0;
    const long long before = benchsupport::ThreadAllocationCount();
    benchsupport::TraceAllocationsFromHere();
    for (auto _ : state)
    {
        PathSearchBudget::Reset();
        monsters->Update(kFrame);
        ++frames;
        for (const Creature* creature : monsters->GetCreatures())
            walking += creature->GetState() == AI::kStateWalking ? 1 : 0;
    }
    benchsupport::StopTracingAllocations();
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["walking"] = frames ? static_cast<double>(walking) / static_cast<double>(frames) : 0.0;
    state.counters["beetles"] = static_cast<double>(monsters->GetCreatures().size());
    MonstersManager::ReleaseInstance();
    BeetleHiveRegistry::Reset();
    EnemyManager::ReleaseInstance();
    Frustum::ReleaseInstance();
    delete objects;
    Beetle::ResetSpecies();
}
BENCHMARK(BM_BeetleBroodFrame)->Unit(benchmark::kMicrosecond);

constexpr int kBanshees = 50;
constexpr int kBeholders = 20;
constexpr int kFluffies = 20;

void BM_NightCreaturesFrame(benchmark::State& state)
{
    World& world = BroodWorld();
    world.SetDayPhase(3);
    auto* objects = new GameObjectManager();
    new Frustum(&world);
    EnemyManager::Instance();
    MonstersManager* monsters = MonstersManager::Instance();
    Random::Seed(11);
    BlackFluffy::ResetSpecies();
    BlackFluffy::Spawner& spawner = BlackFluffy::GetSpawner();
    spawner.spawnTime = 5.0f;
    spawner.maxCount = kFluffies;
    spawner.timer = 5.0f;
    for (int i = 0; i < kBanshees; ++i)
        monsters->CreateCreature(String("banshee"), vec2i(10 + i * 9, 20 + i % 10), false, nullptr);
    for (int i = 0; i < kBeholders; ++i)
        if (auto* beholder = dynamic_cast<Beholder*>(
                monsters->CreateCreature(String(Beholder::kKind), vec2i(15 + i * 22, kFloorRow - 3), false, nullptr)))
            beholder->SetDormant(false);
    for (int i = 0; i < kFluffies; ++i)
        monsters->CreateCreature(String(BlackFluffy::kKind), vec2i(12 + i * 23, kFloorRow - 1), false, nullptr);
    objects->FlushPending();
    for (int frame = 0; frame < kNightWarmFrames; ++frame)
    {
        PathSearchBudget::Reset();
        monsters->Update(kFrame);
    }
    const long long before = benchsupport::ThreadAllocationCount();
    benchsupport::TraceAllocationsFromHere();
    for (auto _ : state)
    {
        PathSearchBudget::Reset();
        monsters->Update(kFrame);
    }
    benchsupport::StopTracingAllocations();
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["creatures"] = static_cast<double>(monsters->GetCreatures().size());
    MonstersManager::ReleaseInstance();
    EnemyManager::ReleaseInstance();
    Frustum::ReleaseInstance();
    delete objects;
    BlackFluffy::ResetSpecies();
    world.SetDayPhase(0);
}
BENCHMARK(BM_NightCreaturesFrame)->Unit(benchmark::kMicrosecond);
} // namespace
