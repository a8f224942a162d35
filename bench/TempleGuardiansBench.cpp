// Temple guardians and little dragons: 30 wild gargoyles at night flying home across a 400 x 60
// headless world through a wall the colony built (they dig through it) and 20 little dragons of a
// founded population growing, updated by the creature registry's pass with the population's hook.
// The figure is the time of one frame; the allocations counter shows what a frame allocates in
// the steady state: a flight request (the path container, the search and its request) is made
// anew for each search a gargoyle starts, while steady flight, digging and growth allocate nothing.
//   build/release/bench/bench_TempleGuardiansBench
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/Gargoyley.h"
#include "Source/Game/races/LittleDragon.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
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
void QuietGuardians(int, std::string_view) {}

constexpr int kWidth = 400;
constexpr int kHeight = 60;
constexpr int kFloorRow = 50;
constexpr int kWallColumn = 200;
constexpr int kGargoyles = 30;
constexpr int kDragons = 20;
constexpr float kFrame = 1.0f / 60.0f;

class GuardianDefinitions : public IXmlDataSource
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
                <creature name="gargoyley"><params><ai value="gargoyley"/><healt value="140"/><height value="40"/>
                <width value="30"/><walk_speed value="90"/><radius value="5"/><attack value="10"/>
                <petrifaction_resource value="stone"/></params></creature>
                <creature name="little_dragon"><params><ai value="little_dragon"/><healt value="40"/>
                <height value="30"/><width value="30"/><walk_speed value="70"/><radius value="7"/>
                <rise_time value="100000"/><home_center_radius value="10"/></params></creature>
                </creatures>)");
    }
};

World& GuardianWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietGuardians);
        Config* config = Config::Instance();
        config->blocksize = 60;
        config->doagaintime = 2.0f;
        config->workerruntotaltimelimit = 20;
        config->workerrunperpointtimelimit = 2;
        engine->files[u"data/voduv_resources.xml"] = R"(<resources><resource name="stone"/></resources>)";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/><block name="planks"/></blocks>)";
        engine->files[u"data/items.xml"] = R"(<items/>)";
        auto* world = new World();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        world->LoadItems(String("data/items.xml"));
        world->Create(kWidth, kHeight);
        const auto rock = static_cast<int16_t>(world->FindBlockTypeIndex(HashString("rock")));
        const auto planks = static_cast<int16_t>(world->FindBlockTypeIndex(HashString("planks")));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                WorldCell& c = *world->GetCell(x, y);
                // A wall the colony built from the top to the floor, still unexplored: the searches lead
                // through it and the gargoyles dig when they reach it.
                const bool wall = x == kWallColumn && y < kFloorRow;
                c.flags = wall ? CellFlags::kBuilt | CellFlags::kHidden : 0;
                c.front = static_cast<int16_t>(y >= kFloorRow ? rock : (wall ? planks : -1));
                c.back = -1;
                c.water = 0;
            }
        world->SetHorizonRow(5);
        world->SetHomeCell(CellPos{kWallColumn + 40, kFloorRow - 2});
        world->SetDayPhase(2);
        world->SetScreenSize(1920, 1080);
        world->UpdateView();
        world->InitServices();
        CurrentWorld = world;
        IXmlDataSource::Install(std::make_shared<GuardianDefinitions>());
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        Creature::SetDwarfNearSource([](const vec2i&, int64_t) { return false; });
        Monster::SetLivingDwarvesSource([] { return 5; });
        return world;
    }();
    return *s_world;
}

void BM_TempleGuardiansFrame(benchmark::State& state)
{
    World& world = GuardianWorld();
    auto* objects = new GameObjectManager();
    new Frustum(&world);
    EnemyManager::Instance();
    MonstersManager* monsters = MonstersManager::Instance();
    Random::Seed(17);
    for (int i = 0; i < kGargoyles; ++i)
        monsters->CreateCreature(String("gargoyley"), vec2i(20 + 5 * i, 12 + (i % 6) * 5), false, nullptr);
    for (int i = 0; i < kDragons; ++i)
        monsters->CreateCreature(String("little_dragon"), vec2i(10 + 19 * i, kFloorRow - 5), false, nullptr);
    LittleDragon::SetPlaced(true);
    LittleDragon::SetEggTimer(1.0e9f);
    objects->FlushPending();
    for (int frame = 0; frame < 600; ++frame)
    {
        PathSearchBudget::Reset();
        monsters->Update(kFrame);
    }
    int64_t digging = 0;
    int64_t frames = 0;
    const long long before = benchsupport::ThreadAllocationCount();
    benchsupport::TraceAllocationsFromHere();
    for (auto _ : state)
    {
        PathSearchBudget::Reset();
        monsters->Update(kFrame);
        ++frames;
        for (const Creature* creature : monsters->GetCreatures())
            if (const auto* gargoyle = dynamic_cast<const Gargoyley*>(creature))
                digging += gargoyle->GetState() == AI::kStateDigging ? 1 : 0;
    }
    benchsupport::StopTracingAllocations();
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["digging"] = frames ? static_cast<double>(digging) / static_cast<double>(frames) : 0.0;
    state.counters["creatures"] = static_cast<double>(monsters->GetCreatures().size());
    MonstersManager::ReleaseInstance();
    EnemyManager::ReleaseInstance();
    Frustum::ReleaseInstance();
    LittleDragon::ResetPopulation();
    delete objects;
}
BENCHMARK(BM_TempleGuardiansFrame)->Unit(benchmark::kMicrosecond);
} // namespace
