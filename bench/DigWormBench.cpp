// The digging worms' frame: 10 worms of 12 segments tunnel through the dirt of a 200 x 160
// headless world, each in its own corner far from the others, through the object manager's frame
// (the fixed steps that steer the heads and pull the bodies along, the update with its cell work
// when a head enters a new cell, the leave check every 2 s). The segments carry no skeletons here
// (the skeletons' own stepping is SpineCrowdBench's), so the figure is the worm's own cost. The
// allocations counter shows what a frame allocates on average after the warm-up: the cell work of
// a head entering a new cell allocates nothing of its own; what remains is growth, where the
// worms first reach a part of the world (the object tree makes its nodes there) and where a
// worm's track outgrows the room it was given.
//   build/release/bench/bench_DigWormBench
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/DigWorm.h"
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
void QuietWorms(int, std::string_view) {}

constexpr int kWidth = 200;
constexpr int kHeight = 160;
constexpr int kWorms = 10;
constexpr float kFrame = 1.0f / 60.0f;
// Frames run before the counted ones: forty seconds of play, by which time every creature's kept
// lists, path nodes and task storage have reached their size, so the counted frames show the
// steady state.
constexpr int kWarmFrames = 2400;

class WormDefinitions : public IXmlDataSource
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
            doc.Parse(R"(<creatures><creature name="worm_dig"><params><ai value="DigWorm"/><healt value="120"/>
                <attack value="12"/><walk_speed value="60"/><dig_speed value="40"/><base_length value="12"/>
                <max_length value="12"/><habitat_radius value="15"/><go_away_process value="100"/>
                <enrichment_chance value="0.3"/></params></creature></creatures>)");
    }
};

World& WormWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietWorms);
        Config* config = Config::Instance();
        config->blocksize = 60;
        engine->files[u"data/voduv_resources.xml"] = "<resources/>";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="dirt" properties="dirt"/></blocks>)";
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
        IXmlDataSource::Install(std::make_shared<WormDefinitions>());
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        return world;
    }();
    return *s_world;
}

void FillWithDirt(World& world)
{
    const auto dirt = static_cast<int16_t>(world.FindBlockTypeIndex(HashString("dirt")));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            WorldCell& c = *world.GetCell(x, y);
            c.flags = 0;
            c.front = static_cast<int16_t>(y >= 15 ? dirt : -1);
            c.back = -1;
            c.water = 0;
        }
}

void BM_DigWormFrame(benchmark::State& state)
{
    World& world = WormWorld();
    FillWithDirt(world);
    auto* objects = new GameObjectManager();
    new Frustum(&world);
    EnemyManager::Instance();
    MonstersManager* monsters = MonstersManager::Instance();
    Random::Seed(11);
    for (int w = 0; w < kWorms; ++w)
    {
        const vec2i cell(25 + (w % 5) * 38, 50 + (w / 5) * 60);
        monsters->CreateCreature(String("worm_dig"), cell, true, nullptr);
    }
    for (int frame = 0; frame < kWarmFrames; ++frame)
        objects->Update(kFrame);
    int64_t frames = 0;
    int64_t segments = 0;
    const long long before = benchsupport::ThreadAllocationCount();
    benchsupport::TraceAllocationsFromHere();
    for (auto _ : state)
    {
        objects->Update(kFrame);
        ++frames;
    }
    for (const DigWorm* worm : DigWorm::GetLiveWorms())
        segments += static_cast<int64_t>(worm->GetSegments().size());
    benchsupport::StopTracingAllocations();
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["worms"] = static_cast<double>(DigWorm::GetLiveWorms().size());
    state.counters["segments"] = static_cast<double>(segments);
    (void)frames;
    MonstersManager::ReleaseInstance();
    EnemyManager::ReleaseInstance();
    Frustum::ReleaseInstance();
    delete objects;
}
BENCHMARK(BM_DigWormFrame)->Unit(benchmark::kMicrosecond);
} // namespace
