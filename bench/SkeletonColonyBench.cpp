// The skeletons' frame. BM_SkeletonGoalSearchFrame: 60 skeletons made by the factory on the floor
// of a 480 x 100 headless world at night, seeking goals over a colony of 24 placed entities spread
// along the floor: each skeleton collects the goal cells, queues one request per goal sorted by
// distance, steps one request a frame with the skeleton's search, walks to the nearest it reaches,
// and at the end of the walk walks around or searches again after the cool-down. They are updated
// by the creature registry's pass with the species' spawn hook (no bone blocks, so no pass
// raises anything). The figure is the time of one frame; the allocations counter shows what a
// frame allocates on average: a goal search reuses its path manager and the requests that ended
// in it, and a search's lists and free nodes come from the searches before it; what is left is the
// requests whose container became a skeleton's path and the searches' goal nodes.
//   build/release/bench/bench_SkeletonColonyBench
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/SkeletonCreature.h"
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
void QuietSkeletons(int, std::string_view) {}

constexpr int kWidth = 480;
constexpr int kHeight = 100;
constexpr int kFloorRow = 60;
constexpr int kSkeletons = 60;
constexpr int kGoals = 24;
constexpr float kFrame = 1.0f / 60.0f;

class SkeletonDefinitions : public IXmlDataSource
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
            doc.Parse(R"(<creatures><creature name="skeleton"><params><ai value="skeleton"/>
                <height value="56"/><width value="30"/><healt value="80"/><walk_speed value="50"/>
                <radius value="5"/><distance value="1-3"/><tour_distance value="3-6"/></params></creature>
                </creatures>)");
    }
};

World& ColonyWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietSkeletons);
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
        world->SetHorizonRow(kHeight);
        world->SetScreenSize(1920, 1080);
        world->UpdateView();
        world->SetDayPhase(SkeletonCreature::kPhaseNight);
        CurrentWorld = world;
        IXmlDataSource::Install(std::make_shared<SkeletonDefinitions>());
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        Monster::SetLivingDwarvesSource([] { return 5; });
        for (int g = 0; g < kGoals; ++g)
            world->CreateItemEntity(world->FindItem(HashString("crate")), CellPos{10 + g * 19, kFloorRow - 1}, nullptr,
                                    -1);
        return world;
    }();
    return *s_world;
}

void BM_SkeletonGoalSearchFrame(benchmark::State& state)
{
    World& world = ColonyWorld();
    auto* objects = new GameObjectManager();
    new Frustum(&world);
    EnemyManager::Instance();
    MonstersManager* monsters = MonstersManager::Instance();
    Random::Seed(13);
    SkeletonCreature::ResetSpecies();
    for (int s = 0; s < kSkeletons; ++s)
        monsters->CreateCreature(String(SkeletonCreature::kKind), vec2i(5 + s * 7, kFloorRow - 1), false, nullptr);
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
    state.counters["skeletons"] = static_cast<double>(monsters->GetCreatures().size());
    MonstersManager::ReleaseInstance();
    EnemyManager::ReleaseInstance();
    Frustum::ReleaseInstance();
    delete objects;
    SkeletonCreature::ResetSpecies();
}
BENCHMARK(BM_SkeletonGoalSearchFrame)->Unit(benchmark::kMicrosecond);
} // namespace
