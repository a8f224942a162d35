// The rats of a colony: 10 nests of 7 rats (70 rats) on the floor of a 400 x 60 headless world
// with a wall three blocks high every 40 columns to climb, updated by the creature registry's pass
// with their own frames, think steps (hungry, so each think searches the rooms' items and the
// wheat) and wall climbs, and the nests' checks. The whole world is in view, so that the
// registry's thinning of unseen crowds keeps all 70. The figure is the time of one frame; the
// counters give what a frame allocates in the steady state (the tasks a think step queues are made
// anew, while the searches take their lists and free nodes from the searches before them), the
// rats and the mean number climbing; a run in which no rat climbs reports an error, not a figure.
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
constexpr int kWallHeight = 3;
constexpr int kNests = 10;
constexpr int kCellSize = 60;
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
        config->blocksize = kCellSize;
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
        // The whole colony is in view: the registry thins only crowds that nobody sees, and the
        // frame is to count every rat.
        world->SetScreenSize(kWidth * kCellSize, kHeight * kCellSize);
        world->SetCameraOffset(0.0f, 0.0f);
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
        const vec2i cell(6 + n * kWallEvery, kFloorRow - 1);
        auto* nest = dynamic_cast<RatNestEntity*>(
            world.CreateItemEntity(world.FindItem(HashString("rat_nest")), CellPos{cell.x, cell.y}, nullptr, -1));
        if (!nest)
            continue;
        BBox box;
        box.SetMinMax(vec2f(static_cast<float>(cell.x - 6), static_cast<float>(kFloorRow - 6)),
                      vec2f(static_cast<float>(cell.x + 12), static_cast<float>(kFloorRow - 1)));
        nest->SetRoomBox(box);
        nest->SetRatLimit(RatNestEntity::kPlacedLimit);
        // Four rats at home, three beyond the wall outside the room: they climb it on their way
        // back, and the walks that leave the room through the wall climb it again and again.
        for (int r = 0; r < RatNestEntity::kPlacedLimit; ++r)
            if (Rat* rat = nest->SpawnRat())
                rat->SetCell(cell.x + (r < 4 ? 2 * r : 12 + 2 * r), cell.y);
        nest->SetSpawnTimer(1.0e9f);
        nests.push_back(nest);
    }
    objects->FlushPending();
    const auto countClimbing = [monsters] {
        int64_t n = 0;
        for (const Creature* creature : monsters->GetCreatures())
            if (const auto* rat = dynamic_cast<const Rat*>(creature))
                n += rat->IsClimbing() ? 1 : 0;
        return n;
    };
    // The warm-up's climbs count too: the short first runs of the measurement may see none.
    int64_t climbedInWarmUp = 0;
    for (int frame = 0; frame < 600; ++frame)
    {
        PathSearchBudget::Reset();
        monsters->Update(kFrame);
        for (RatNestEntity* nest : nests)
            nest->Update(kFrame);
        climbedInWarmUp += countClimbing();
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
        climbing += countClimbing();
    }
    benchsupport::StopTracingAllocations();
    // A frame without a climbing rat is not the frame this measures.
    if (climbing + climbedInWarmUp == 0)
        state.SkipWithError("no rat climbed a wall during the measured frames");
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["climbing"] = frames ? static_cast<double>(climbing) / static_cast<double>(frames) : 0.0;
    state.counters["rats"] = static_cast<double>(monsters->GetCreatures().size());
    MonstersManager::ReleaseInstance();
    // The next run places its own nests on the same cells.
    for (RatNestEntity* nest : nests)
        world.TakeItemEntity(nest);
    EnemyManager::ReleaseInstance();
    Frustum::ReleaseInstance();
    delete objects;
}
BENCHMARK(BM_RatColonyFrame)->Unit(benchmark::kMicrosecond);
} // namespace
