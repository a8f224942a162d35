// The cave crawlers' frame: 60 slugs crawl over the floors, walls and ceilings of a row of small
// caves in a 500 x 300 headless world while 40 spiders sit in three web clusters; a frame updates
// every crawler, the slugs' spawn hook (with its pocket check every 5 s, each flood fill bounded
// by the pocket volume) and the spiders' cluster upkeep and tunnel spawning. The allocations
// counter shows what a frame allocates on average once everything is warm (none is the aim).
//   build/release/bench/bench_CaveCrawlerBench
#include "Source/Game/buildings/CrashVisitHistory.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/races/Slug.h"
#include "Source/Game/races/SlugSpawning.h"
#include "Source/Game/races/Spider.h"
#include "Source/Game/races/SpiderWebs.h"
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
void QuietCrawlers(int, std::string_view) {}

constexpr int kWidth = 500;
constexpr int kHeight = 300;
constexpr int kSlugs = 60;
constexpr int kSpiders = 40;
constexpr int kClusters = 3;
constexpr float kFrame = 1.0f / 60.0f;

class CrawlerDefinitions : public IXmlDataSource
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
            doc.Parse(R"(<creatures>
                <creature name="slug"><params><ai value="slug"/><healt value="6"/><width value="40"/><height value="20"/>
                    <climbs_speed value="30"/><tour_time value="5-20"/><dont_use_speed_events value="true"/></params></creature>
                <creature name="spider"><params><ai value="spider"/><healt value="30"/><width value="40"/><height value="40"/>
                    <walk_speed value="60"/><healt_restore value="2"/><web_max value="10"/></params></creature>
                <spawn name="slug"><params><spawn_time value="1000000"/><volume_kill value="9"/></params></spawn>
                </creatures>)");
    }
};

World& CrawlerWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietCrawlers);
        Config::Instance()->blocksize = 60;
        engine->files[u"data/voduv_resources.xml"] = "<resources/>";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/><block name="wall" draw_layer="back"/>
            <block name="web" through="true" properties="web"/></blocks>)";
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
        IXmlDataSource::Install(std::make_shared<CrawlerDefinitions>());
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        return world;
    }();
    return *s_world;
}

void BM_CaveCrawlersFrame(benchmark::State& state)
{
    World& world = CrawlerWorld();
    const auto rock = static_cast<int16_t>(world.FindBlockTypeIndex(HashString("rock")));
    const auto wall = static_cast<int16_t>(world.FindBlockTypeIndex(HashString("wall")));
    const auto web = static_cast<int16_t>(world.FindBlockTypeIndex(HashString("web")));
    // Rock everywhere; caves of 6 x 3 open cells with a back wall along row 50, one per 8 columns.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            WorldCell& c = *world.GetCell(x, y);
            c.flags = 0;
            c.water = 0;
            const bool open = y >= 50 && y < 53 && x % 8 >= 1 && x % 8 <= 6 && x < 8 * 62;
            c.front = open ? -1 : rock;
            c.back = wall;
        }
    auto* objects = new GameObjectManager();
    new Frustum(&world);
    EnemyManager::Instance();
    CrashVisitHistory::Instance();
    MonstersManager* monsters = MonstersManager::Instance();
    Random::Seed(5);
    SlugSpawning::Reset();
    SpiderWebs::Reset();
    monsters->LoadSpawnTables();
    // 60 slugs, one per cave, on the floor, a wall or the ceiling.
    std::vector<Slug*> slugs;
    for (int i = 0; i < kSlugs; ++i)
    {
        auto* slug =
            dynamic_cast<Slug*>(monsters->CreateCreature(String("slug"), vec2i(8 * i + 3, 51), false, nullptr));
        if (slug)
        {
            slug->SetSurface(i % 4);
            slugs.push_back(slug);
        }
    }
    // Three web clusters of six cells in caves beyond the slugs', with their spiders.
    for (int k = 0; k < kClusters; ++k)
        for (int x = 1; x <= 6; ++x)
        {
            const vec2i cell(8 * (62 - kClusters + k) + x, 52 - (x % 2));
            world.GetCell(cell.x, cell.y)->front = web;
            SpiderWebs::OnWebCreated(cell);
        }
    std::vector<Spider*> spiders;
    for (int i = 0; i < kSpiders; ++i)
    {
        const int k = i % kClusters;
        auto* spider = dynamic_cast<Spider*>(monsters->CreateCreature(
            String("spider"), vec2i(8 * (62 - kClusters + k) + 1 + (i / kClusters) % 6, 51), false, nullptr));
        if (spider)
            spiders.push_back(spider);
    }
    objects->FlushPending();
    auto frame = [&] {
        WorldClock += kFrame;
        for (Slug* slug : slugs)
            slug->Update(kFrame);
        for (Spider* spider : spiders)
            spider->Update(kFrame);
        SlugSpawning::Update(kFrame);
        SpiderWebs::UpdateSpawning(kFrame);
    };
    for (int warm = 0; warm < 900; ++warm)
        frame();
    const long long before = benchsupport::ThreadAllocationCount();
    benchsupport::TraceAllocationsFromHere();
    for (auto _ : state)
        frame();
    benchsupport::StopTracingAllocations();
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["slugs"] = static_cast<double>(slugs.size());
    state.counters["spiders"] = static_cast<double>(spiders.size());
    state.counters["clusters"] = static_cast<double>(SpiderWebs::GetClusters().size());
    SpiderWebs::Reset();
    MonstersManager::ReleaseInstance();
    CrashVisitHistory::ReleaseInstance();
    EnemyManager::ReleaseInstance();
    Frustum::ReleaseInstance();
    delete objects;
}
BENCHMARK(BM_CaveCrawlersFrame)->Unit(benchmark::kMicrosecond);
} // namespace
