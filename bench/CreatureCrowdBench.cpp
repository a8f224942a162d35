// The creature registry's frame with a crowd: 500 or 1000 creatures of the plain creature base,
// made by the factory from a definition, spread over the floor of a 480 x 100 headless world,
// updated by the registry's pass (sleep, frame skipping of far creatures, the density cull, the
// creature base's update with its movement and physics) and drawn by the registry's draw pass for
// every layer the render pass asks it for, with a view of 1920 x 1080 over the middle of the
// floor. Every creature counts as near a dwarf, so that nobody dozes. The species' own logic is
// not part of it: the creatures stand (the first figure) or walk three cells to one side with the
// base's go-to activity (the second; the frame's path-search budget lets only a few searches run
// a frame, so many of them wait for their path). The figure is the time of one whole frame
// (update and drawing); the goal is under 2 ms a frame for 500 to 1000 creatures and no
// allocation in the steady state of the standing crowd (a walk's path request allocates when it
// starts). On a shared machine read the CPU column: it is the thread's own processor time.
//   build/release/bench/bench_CreatureCrowdBench
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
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

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietCrowd(int, std::string_view) {}

constexpr int kWidth = 480;
constexpr int kHeight = 100;
constexpr int kFloorRow = 60;
constexpr float kFrame = 1.0f / 60.0f;
// The layers whose passes draw creatures.
constexpr std::array<int32_t, 9> kCreatureLayers{4, 16, 20, 73, 78, 79, 83, 84, 97};

// A creature of the base that counts how often its drawing is reached.
class CrowdCreature : public Creature
{
public:
    using Creature::Creature;
    void Draw(const vec2f& offset) override
    {
        ++s_draws;
        Creature::Draw(offset);
    }
    static inline int64_t s_draws = 0;
};

// The creature definitions of the crowd.
class CrowdDefinitions : public IXmlDataSource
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
            doc.Parse(R"(<creatures><creature name="crawler"><params><ai value="CrowdCreature"/>
                <height value="40"/><width value="30"/><healt value="20"/><walk_speed value="60"/>
                </params></creature></creatures>)");
    }
};

World& CrowdWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietCrowd);
        Config* config = Config::Instance();
        config->blocksize = 60;
        config->doagaintime = 2.0f;
        // The shipped limits of a walk toward its path points.
        config->workerruntotaltimelimit = 20;
        config->workerrunperpointtimelimit = 2;
        engine->files[u"data/voduv_resources.xml"] = "<resources/>";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/></blocks>)";
        auto* world = new World();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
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
        const float size = static_cast<float>(world->GetCellSize());
        world->SetCameraOffset(-(kWidth / 2) * size + 960.0f, -(kFloorRow - 9) * size);
        world->UpdateView();
        CurrentWorld = world;
        IXmlDataSource::Install(std::make_shared<CrowdDefinitions>());
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        GameObjectFactory::RegisterClass<CrowdCreature>("CrowdCreature");
        Creature::SetDwarfNearSource([](const vec2i&, int64_t) { return true; });
        return world;
    }();
    return *s_world;
}

// A creature that stands still walks three cells to one side, the side by its column.
void SendWalks(const std::vector<Creature*>& crowd)
{
    for (Creature* creature : crowd)
        if (creature->GetActivity() == AI::kActivityNone)
        {
            const vec2i cell = creature->GetCell();
            const int32_t side = (cell.x / 3) % 2 == 0 ? 3 : -3;
            creature->WalkTo(vec2i(std::clamp(cell.x + side, 1, kWidth - 2), cell.y), false);
        }
}

void RunCrowd(benchmark::State& state, bool walk)
{
    World& world = CrowdWorld();
    auto* objects = new GameObjectManager();
    new Frustum(&world);
    MonstersManager* monsters = MonstersManager::Instance();
    Random::Seed(99);
    const auto count = static_cast<int32_t>(state.range(0));
    std::vector<Creature*> crowd;
    for (int32_t i = 0; i < count; ++i)
    {
        const vec2i cell(1 + static_cast<int32_t>((static_cast<int64_t>(i) * (kWidth - 2)) / count), kFloorRow - 1);
        Creature* creature = monsters->CreateCreature(String("crawler"), cell, false, nullptr);
        if (!creature)
            continue;
        creature->SetTypeCode(0x8001);
        crowd.push_back(creature);
    }
    objects->FlushPending();
    // Warm-up: the bodies settle on the floor, the first walks start, what is made once is made.
    // Each frame starts with the path search's frame budget, as the game's update does.
    for (int frame = 0; frame < 240; ++frame)
    {
        if (walk)
            SendWalks(crowd);
        PathSearchBudget::Reset();
        monsters->Update(kFrame);
    }
    CrowdCreature::s_draws = 0;
    int64_t frames = 0;
    int64_t walking = 0;
    const long long before = benchsupport::ThreadAllocationCount();
    benchsupport::TraceAllocationsFromHere();
    for (auto _ : state)
    {
        if (walk)
            SendWalks(crowd);
        PathSearchBudget::Reset();
        monsters->Update(kFrame);
        for (const int32_t layer : kCreatureLayers)
            monsters->DrawCreatures(layer);
        monsters->DrawCreatureOverlays();
        ++frames;
        // A count of the walkers of the frame (a few microseconds at most).
        for (const Creature* creature : crowd)
            walking += creature->GetState() == AI::kStateWalking ? 1 : 0;
    }
    benchsupport::StopTracingAllocations();
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    const double perFrame = frames ? 1.0 / static_cast<double>(frames) : 0.0;
    state.counters["drawn"] = static_cast<double>(CrowdCreature::s_draws) * perFrame;
    state.counters["walking"] = static_cast<double>(walking) * perFrame;
    state.counters["creatures"] = static_cast<double>(monsters->GetCreatures().size());
    MonstersManager::ReleaseInstance();
    Frustum::ReleaseInstance();
    delete objects;
}

void BM_CreatureCrowdStanding(benchmark::State& state) { RunCrowd(state, false); }
void BM_CreatureCrowdWalking(benchmark::State& state) { RunCrowd(state, true); }
BENCHMARK(BM_CreatureCrowdStanding)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreatureCrowdWalking)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);
} // namespace
