// Sky octopuses and sheep over a frame: 30 octopuses drift in free flights in the sky band of a
// 200 x 60 headless world and 30 sheep graze and roam on its grass floor. The figure is the time of
// one frame of the creature registry; the allocations counter shows what a frame allocates in the
// steady state: a new plan's tasks and their path searches are made anew, while frames between two
// plans allocate nothing.
//   build/release/bench/bench_OctopusAndSheepBench
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/Octopus.h"
#include "Source/Game/races/Sheep.h"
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

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietFlock(int, std::string_view) {}

constexpr int kWidth = 200;
constexpr int kHeight = 60;
// The grass floor; the horizon lies on it, so the sky band ends ten rows above.
constexpr int kFloorRow = 45;
constexpr int kOctopuses = 30;
constexpr int kSheep = 30;
constexpr float kFrame = 1.0f / 60.0f;

class FlockDefinitions : public IXmlDataSource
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
            doc.Parse(R"(<creatures><creature name="octopus"><params><ai value="octopus"/><healt value="35"/>
                <height value="36"/><width value="36"/><walk_speed value="45"/><radius value="6"/>
                <attack value="4"/></params></creature>
                <creature name="sheep" class="Animal"><params><ai value="sheep"/><healt value="30"/>
                <height value="40"/><width value="44"/><walk_speed value="50"/><radius value="4"/>
                <sight value="6"/><grazing value="3"/></params></creature></creatures>)");
    }
};

World& FlockWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietFlock);
        Config* config = Config::Instance();
        config->blocksize = 60;
        config->doagaintime = 2.0f;
        config->workerruntotaltimelimit = 20;
        config->workerrunperpointtimelimit = 2;
        engine->files[u"data/voduv_resources.xml"] = R"(<resources><resource name="wool"/></resources>)";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="grass" properties="grass,dirt"/></blocks>)";
        engine->files[u"data/items.xml"] = R"(<items><item name="octopus_nest" properties="octopus_nest"/></items>)";
        auto* world = new World();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        world->LoadItems(String("data/items.xml"));
        world->Create(kWidth, kHeight);
        const auto grass = static_cast<int16_t>(world->FindBlockTypeIndex(HashString("grass")));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                WorldCell& c = *world->GetCell(x, y);
                c.flags = 0;
                c.front = static_cast<int16_t>(y >= kFloorRow || x == 0 || x == kWidth - 1 ? grass : -1);
                c.back = -1;
                c.water = 0;
            }
        world->SetHorizonRow(kFloorRow);
        world->SetScreenSize(1920, 1080);
        world->UpdateView();
        world->InitServices();
        CurrentWorld = world;
        IXmlDataSource::Install(std::make_shared<FlockDefinitions>());
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        Creature::SetDwarfNearSource([](const vec2i&, int64_t) { return true; });
        return world;
    }();
    return *s_world;
}

void BM_OctopusAndSheepFrame(benchmark::State& state)
{
    FlockWorld();
    auto* objects = new GameObjectManager();
    new Frustum(&FlockWorld());
    EnemyManager::Instance();
    MonstersManager* monsters = MonstersManager::Instance();
    Random::Seed(23);
    for (int i = 0; i < kOctopuses; ++i)
        monsters->CreateCreature(String("octopus"), vec2i(5 + 6 * i, 10 + i % 20), false, nullptr);
    for (int i = 0; i < kSheep; ++i)
        monsters->CreateCreature(String("sheep"), vec2i(6 + 6 * i, kFloorRow - 1), false, nullptr);
    objects->FlushPending();
    const auto frame = [&] {
        PathSearchBudget::Reset();
        monsters->Update(kFrame);
    };
    for (int i = 0; i < 600; ++i)
        frame();
    const long long before = benchsupport::ThreadAllocationCount();
    benchsupport::TraceAllocationsFromHere();
    for (auto _ : state)
        frame();
    benchsupport::StopTracingAllocations();
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["octopuses"] = static_cast<double>(monsters->CountCreaturesOfType(Octopus::kTypeCode));
    MonstersManager::ReleaseInstance();
    EnemyManager::ReleaseInstance();
    Frustum::ReleaseInstance();
    delete objects;
}
BENCHMARK(BM_OctopusAndSheepFrame)->Unit(benchmark::kMicrosecond);
} // namespace
