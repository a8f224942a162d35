// The rats of a colony: 10 nests of 7 rats (70 rats) on the floor of a 400 x 60 headless world
// with a wall every 40 columns to climb, updated by the creature registry's pass with their own
// frames, think steps (hungry, so each think searches the rooms' items and the wheat) and wall
// climbs, and the nests' checks. The figure is the time of one frame; the allocations counter shows
// what a frame allocates in the steady state: the tasks a think step queues (the walk with its path
// search and container, the waits) are made anew, while the searches take their lists and free
// nodes from the searches before them.
//   build/release/bench/bench_RatColonyBench
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/Rat.h"
#include "Source/Game/races/RatNestEntity.h"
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
void QuietRats(int, std::string_view) {}

constexpr int kWidth = 400;
constexpr int kHeight = 60;
constexpr int kFloorRow = 40;
constexpr int kWallEvery = 40;
constexpr int kWallHeight = 4;
constexpr int kNests = 10;
constexpr float kFrame = 1.0f / 60.0f;

class RatDefinitions : public IXmlDataSource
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
            doc.Parse(R"(<creatures><creature name="rat"><params><ai value="rat"/><healt value="20"/>
                <height value="16"/><width value="28"/><walk_speed value="70"/><climbs_speed value="40"/>
                <radius value="6"/><satiety value="100"/><satiety_drain_time value="1"/></params></creature>
                </creatures>)");
    }
};

World& RatWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietRats);
        Config* config = Config::Instance();
        config->blocksize = 60;
        config->doagaintime = 2.0f;
        config->workerruntotaltimelimit = 20;
        config->workerrunperpointtimelimit = 2;
        engine->files[u"data/voduv_resources.xml"] = R"(<resources><resource name="bread"/></resources>)";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/></blocks>)";
        engine->files[u"data/items.xml"] = R"(<items><item name="rat_nest" properties="rat_nest"/></items>)";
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
                const bool wall = x % kWallEvery == kWallEvery / 2 && y >= kFloorRow - kWallHeight;
                c.flags = 0;
                c.front = static_cast<int16_t>(y >= kFloorRow || x == 0 || x == kWidth - 1 || wall ? rock : -1);
                c.back = -1;
                c.water = 0;
            }
        world->SetHorizonRow(kHeight);
        world->SetScreenSize(1920, 1080);
        world->UpdateView();
        world->InitServices();
        CurrentWorld = world;
        IXmlDataSource::Install(std::make_shared<RatDefinitions>());
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        Creature::SetDwarfNearSource([](const vec2i&, int64_t) { return true; });
        Monster::SetLivingDwarvesSource([] { return 5; });
        return world;
    }();
    return *s_world;
}

void BM_RatColonyFrame(benchmark::State& state)
{
    World& world = RatWorld();
    auto* objects = new GameObjectManager();
    new Frustum(&world);
    EnemyManager::Instance();
    MonstersManager* monsters = MonstersManager::Instance();
    Random::Seed(13);
    std::vector<RatNestEntity*> nests;
    for (int n = 0; n < kNests; ++n)
    {
        const vec2i cell(8 + n * kWallEvery, kFloorRow - 1);
        auto* nest = dynamic_cast<RatNestEntity*>(
            world.CreateItemEntity(world.FindItem(HashString("rat_nest")), CellPos{cell.x, cell.y}, nullptr, -1));
        if (!nest)
            continue;
        BBox box;
        box.SetMinMax(vec2f(static_cast<float>(cell.x - 8), static_cast<float>(kFloorRow - 6)),
                      vec2f(static_cast<float>(cell.x + 28), static_cast<float>(kFloorRow - 1)));
        nest->SetRoomBox(box);
        nest->SetRatLimit(RatNestEntity::kPlacedLimit);
        // Spread along the floor: the registry culls rats that share a cell out of view.
        for (int r = 0; r < RatNestEntity::kPlacedLimit; ++r)
            if (Rat* rat = nest->SpawnRat())
                rat->SetCell(cell.x + 2 * r, cell.y);
        nest->SetSpawnTimer(1.0e9f);
        nests.push_back(nest);
    }
    objects->FlushPending();
    for (int frame = 0; frame < 600; ++frame)
    {
        PathSearchBudget::Reset();
        monsters->Update(kFrame);
        for (RatNestEntity* nest : nests)
            nest->Update(kFrame);
    }
    int64_t climbing = 0;
    int64_t frames = 0;
    const long long before = benchsupport::ThreadAllocationCount();
    benchsupport::TraceAllocationsFromHere();
    for (auto _ : state)
    {
        PathSearchBudget::Reset();
        monsters->Update(kFrame);
        for (RatNestEntity* nest : nests)
            nest->Update(kFrame);
        ++frames;
        for (const Creature* creature : monsters->GetCreatures())
            if (const auto* rat = dynamic_cast<const Rat*>(creature))
                climbing += rat->IsClimbing() ? 1 : 0;
    }
    benchsupport::StopTracingAllocations();
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["climbing"] = frames ? static_cast<double>(climbing) / static_cast<double>(frames) : 0.0;
    state.counters["rats"] = static_cast<double>(monsters->GetCreatures().size());
    MonstersManager::ReleaseInstance();
    EnemyManager::ReleaseInstance();
    Frustum::ReleaseInstance();
    delete objects;
}
BENCHMARK(BM_RatColonyFrame)->Unit(benchmark::kMicrosecond);
} // namespace
