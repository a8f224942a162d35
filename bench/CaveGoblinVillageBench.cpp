// The cave goblins' frame: 100 goblins made by the factory in 5 villages on the floor of a
// 480 x 100 headless world, updated by the creature registry's pass with their own frame (the
// think step every 0.5 s, the task queue with its walks, idling and wandering, the target choice
// in the object tree) and the species' spawn hook (the population scans ten cells a frame, the
// spawn check every 5 s). The villages' main buildings stand, so no village goes. The figure is
// the time of one frame; the goal is well under 1 ms for the 100 goblins. The allocations counter
// shows what a frame allocates after the warm-up: a goblin's lists and spare queue entries growing
// the first time it plans a longer walk or queues more tasks at once.
//   build/release/bench/bench_CaveGoblinVillageBench
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/CaveGoblin.h"
#include "Source/Game/races/CaveGoblinVillages.h"
#include "Source/Game/races/CaveGoblinsMainBuildingEntity.h"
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
void QuietVillages(int, std::string_view) {}

constexpr int kWidth = 480;
constexpr int kHeight = 100;
constexpr int kFloorRow = 60;
constexpr int kVillages = 5;
constexpr int kGoblinsPerVillage = 20;
constexpr float kFrame = 1.0f / 60.0f;
// Frames run before the counted ones: forty seconds of play, by which time every creature's kept
// lists, path nodes and task storage have reached their size, so the counted frames show the
// steady state.
constexpr int kWarmFrames = 2400;

class VillageDefinitions : public IXmlDataSource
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
            doc.Parse(R"(<creatures><creature name="cave_goblin"><params><ai value="cave_goblin"/>
                <height value="34"/><width value="30"/><healt value="40"/><walk_speed value="60"/>
                <radius value="7"/></params></creature>
                <creature name="cave_goblin_warrior" from="cave_goblin"><params>
                <specialization value="warrior"/></params></creature></creatures>)");
    }
};

World& VillageWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietVillages);
        Config* config = Config::Instance();
        config->blocksize = 60;
        config->doagaintime = 2.0f;
        config->workerruntotaltimelimit = 20;
        config->workerrunperpointtimelimit = 2;
        engine->files[u"data/voduv_resources.xml"] = "<resources/>";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/></blocks>)";
        engine->files[u"data/items.xml"] =
            R"(<items><item name="camp" properties="cave_goblins_camp,healt=300"/></items>)";
        auto* world = new World();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadItems(String("data/items.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        world->Create(kWidth, kHeight);
        const auto rock = static_cast<int16_t>(world->FindBlockTypeIndex(HashString("rock")));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                WorldCell& c = *world->GetCell(x, y);
                c.flags = 0;
                c.front =
                    static_cast<int16_t>(y >= kFloorRow || y < kFloorRow - 8 || x == 0 || x == kWidth - 1 ? rock : -1);
                c.back = -1;
                c.water = 0;
            }
        world->SetHorizonRow(0);
        world->SetScreenSize(1920, 1080);
        world->UpdateView();
        CurrentWorld = world;
        IXmlDataSource::Install(std::make_shared<VillageDefinitions>());
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        Creature::SetDwarfNearSource([](const vec2i&, int64_t) { return true; });
        Monster::SetLivingDwarvesSource([] { return 5; });
        return world;
    }();
    return *s_world;
}

void BM_CaveGoblinVillagesFrame(benchmark::State& state)
{
    World& world = VillageWorld();
    auto* objects = new GameObjectManager();
    new Frustum(&world);
    EnemyManager::Instance();
    MonstersManager* monsters = MonstersManager::Instance();
    Random::Seed(7);
    CaveGoblinVillages::Reset();
    Item* camp = world.FindItem(HashString("camp"));
    for (int v = 0; v < kVillages; ++v)
    {
        const vec2i centre(40 + v * 90, kFloorRow - 1);
        ItemEntity* building = world.CreateItemEntity(camp, CellPos{centre.x + 3, centre.y}, nullptr, -1);
        CaveGoblinVillage village;
        village.id = CaveGoblinVillages::MakeVillageId();
        village.mainBuildingId = building ? dynamic_cast<IEnemyBase*>(building)->GetNetworkId() : 0;
        village.centre = centre;
        village.kind = v % 3;
        village.warriorChance = CaveGoblinVillage::WarriorChanceOf(village.kind);
        village.box = BBox::FromPoints(vec2f(static_cast<float>(centre.x - 30), static_cast<float>(kFloorRow - 8)),
                                       vec2f(static_cast<float>(centre.x + 30), static_cast<float>(kFloorRow)));
        village.limit = kGoblinsPerVillage;
        village.firstFill = false;
        village.skin = 0;
        CaveGoblinVillages::GetVillages().push_back(village);
        for (int g = 0; g < kGoblinsPerVillage; ++g)
            CaveGoblinVillages::SpawnGoblin(CaveGoblinVillages::GetVillages().back());
    }
    objects->FlushPending();
    for (int frame = 0; frame < kWarmFrames; ++frame)
    {
        PathSearchBudget::Reset();
        monsters->Update(kFrame);
    }
    int64_t frames = 0;
    const long long before = benchsupport::ThreadAllocationCount();
    benchsupport::TraceAllocationsFromHere();
    for (auto _ : state)
    {
        PathSearchBudget::Reset();
        monsters->Update(kFrame);
        ++frames;
    }
    benchsupport::StopTracingAllocations();
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["goblins"] = static_cast<double>(monsters->GetCreatures().size());
    state.counters["villages"] = static_cast<double>(CaveGoblinVillages::GetVillages().size());
    MonstersManager::ReleaseInstance();
    EnemyManager::ReleaseInstance();
    Frustum::ReleaseInstance();
    delete objects;
    CaveGoblinVillages::Reset();
}
BENCHMARK(BM_CaveGoblinVillagesFrame)->Unit(benchmark::kMicrosecond);
} // namespace
