// Madness riders and spawn cubes: 20 riders on a 400 x 60 headless world, half of them riding a
// dwarf each (glued to it and draining it), half roaming by their plans, updated by the creature
// registry's pass, and 10 spawn cubes that stand at their limit: each has released the one roaming
// rider it keeps alive and counts it again in its once-a-second prune. The figure is the time of
// one frame; the allocations counter shows what a frame allocates in the steady state: a roaming
// rider's new plan makes its tasks and path searches, while riding and full cubes allocate
// nothing. The counters give the riders riding and the cubes' living creatures; a run whose cubes
// are not full reports an error, not a figure.
//   build/release/bench/bench_RiderAndCubeBench
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/FrameRate.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/MadnessRider.h"
#include "Source/Game/races/SpawnCubeEntity.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "bench/AllocationCount.h"
#include "bench/AllocationTrace.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/IXmlDataSource.h"
#include "core/Properties.h"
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
void QuietRiders(int, std::string_view) {}

constexpr int kWidth = 400;
constexpr int kHeight = 60;
constexpr int kFloorRow = 50;
constexpr int kRiders = 20;
constexpr int kCubes = 10;
// The riders placed beside a dwarf; the cubes release the others.
constexpr int kPlacedRiders = kRiders - kCubes;
constexpr float kFrame = 1.0f / 60.0f;

class RiderDefinitions : public IXmlDataSource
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
                <creature name="madness_rider"><params><ai value="madness_rider"/><healt value="90"/>
                <height value="36"/><width value="30"/><walk_speed value="80"/><radius value="7"/>
                <attack value="0"/></params></creature>
                </creatures>)");
    }
};

World& RiderWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietRiders);
        Config* config = Config::Instance();
        config->blocksize = 60;
        config->doagaintime = 2.0f;
        config->workerruntotaltimelimit = 20;
        config->workerrunperpointtimelimit = 2;
        engine->files[u"data/voduv_resources.xml"] = R"(<resources><resource name="stone"/></resources>)";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/></blocks>)";
        engine->files[u"data/items.xml"] =
            R"(<items><item name="cube" properties="spawn_cube,spawn=madness_rider,count=1,time=30">
            <states><state name="idle" next_state="idle"/><state name="spawn" next_state="_active"/>
            <state name="_active" next_state="idle"/></states></item></items>)";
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
                // An open world above a rock floor.
                c.flags = 0;
                c.front = static_cast<int16_t>(y >= kFloorRow ? rock : -1);
                c.back = -1;
                c.water = 0;
            }
        world->SetHorizonRow(5);
        world->SetHomeCell(CellPos{kWidth / 2, kFloorRow - 2});
        world->SetDayPhase(2);
        world->SetScreenSize(1920, 1080);
        world->UpdateView();
        world->InitServices();
        CurrentWorld = world;
        IXmlDataSource::Install(std::make_shared<RiderDefinitions>());
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        Creature::SetDwarfNearSource([](const vec2i&, int64_t) { return false; });
        Monster::SetLivingDwarvesSource([] { return 20; });
        return world;
    }();
    return *s_world;
}

// A headless cube has no skeleton to play "monster_spawn": this one plays it whenever it is in
// "_active", so that it releases until it is full.
class ReleasingCube : public SpawnCubeEntity
{
protected:
    bool IsSpawnAnimationPlaying() const override { return true; }
    bool IsStateOwnerReady() override { return true; }
};

void BM_RiderAndCubeFrame(benchmark::State& state)
{
    World& world = RiderWorld();
    auto* objects = new GameObjectManager();
    new Frustum(&world);
    EnemyManager::Instance();
    MonstersManager* monsters = MonstersManager::Instance();
    Random::Seed(17);
    FrameRate::Set(0);
    std::vector<Worker*> dwarves;
    for (int i = 0; i < kPlacedRiders; ++i)
    {
        const vec2i cell(10 + 38 * i, kFloorRow - 1);
        auto* rider =
            dynamic_cast<MadnessRider*>(monsters->CreateCreature(String("madness_rider"), cell, false, nullptr));
        if (!rider)
            continue;
        // Every other rider catches a dwarf beside it at its first frame.
        auto* dwarf = new Worker();
        dwarf->SetLayerMask(8);
        dwarf->SetTypeCode(Properties::InitTypeNames("worker"));
        dwarf->SetHealth(1.0e9f, 1.0e9f);
        dwarf->SetGravity(false);
        dwarf->SetPosition(rider->GetPosition() + vec2f(20.0f, 0.0f));
        EnemyManager::Instance()->Register(dwarf);
        dwarves.push_back(dwarf);
        rider->SetAttackTarget(dwarf);
        rider->SetActivity(AI::kActivityAttack);
        rider->SetStateRaw(AI::kStateAttacking);
    }
    Item* cubeItem = world.FindItem(HashString("cube"));
    std::vector<SpawnCubeEntity*> cubes;
    for (int i = 0; i < kCubes; ++i)
    {
        auto* cube = new ReleasingCube();
        cube->SetItem(cubeItem);
        cube->SetCellXY(29 + 38 * i, kFloorRow - 1);
        cube->SetState(SpawnCubeEntity::kActiveState);
        cubes.push_back(cube);
    }
    // Every cube's frame; once a second, their prunes.
    int32_t tick = 0;
    const auto updateCubes = [&cubes, &tick] {
        const bool second = ++tick % 60 == 0;
        for (SpawnCubeEntity* cube : cubes)
        {
            cube->Update(kFrame);
            if (second)
                cube->OnSecondTick(1.0f);
        }
    };
    objects->FlushPending();
    for (int frame = 0; frame < 600; ++frame)
    {
        PathSearchBudget::Reset();
        monsters->Update(kFrame);
        updateCubes();
    }
    int64_t riding = 0;
    int64_t frames = 0;
    const long long before = benchsupport::ThreadAllocationCount();
    benchsupport::TraceAllocationsFromHere();
    for (auto _ : state)
    {
        PathSearchBudget::Reset();
        monsters->Update(kFrame);
        updateCubes();
        ++frames;
        for (const Creature* creature : monsters->GetCreatures())
            if (const auto* rider = dynamic_cast<const MadnessRider*>(creature))
                riding += rider->GetCaught() ? 1 : 0;
    }
    benchsupport::StopTracingAllocations();
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["riding"] = frames ? static_cast<double>(riding) / static_cast<double>(frames) : 0.0;
    state.counters["creatures"] = static_cast<double>(monsters->GetCreatures().size());
    size_t kept = 0;
    for (const SpawnCubeEntity* cube : cubes)
        kept += cube->GetSpawned().size();
    state.counters["cube_creatures"] = static_cast<double>(kept);
    // Cubes below their limit count down and release: not the frame this measures.
    if (kept != static_cast<size_t>(kCubes))
        state.SkipWithError("a spawn cube stands below its limit");
    for (SpawnCubeEntity* cube : cubes)
        delete cube;
    MonstersManager::ReleaseInstance();
    EnemyManager::ReleaseInstance();
    Frustum::ReleaseInstance();
    delete objects;
}
BENCHMARK(BM_RiderAndCubeFrame)->Unit(benchmark::kMicrosecond);
} // namespace
