// The behaviour trees of 100 battle toads and 100 cave orcs on the floor of a 480 x 100 headless
// world, ticked once each per frame as their owners tick them. The toads have a target, so their
// tree runs its idle branch (the state check, the jump-phase variable and the idle animation)
// beside the failing follow, patrol and jump branches under the service; the orcs weigh only
// idling, so their tree goes round idle, decision and the weighted switch. The figure is the time
// of one frame of all 200 trees; the allocations counter shows what a frame allocates: nothing
// (the composites, the switch and the leaves keep no per-tick containers).
//   build/release/bench/bench_BehaviourTreesBench
#include "Source/Game/ai/BehaviourTree.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/BattleToad.h"
#include "Source/Game/races/CaveOrcLogic.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/world/World.h"
#include "bench/AllocationCount.h"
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
void QuietTrees(int, std::string_view) {}

constexpr int kWidth = 480;
constexpr int kHeight = 100;
constexpr int kFloorRow = 60;
constexpr int kEach = 100;
constexpr float kFrame = 1.0f / 60.0f;

class TreeDefinitions : public IXmlDataSource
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
                <creature name="toad"><params><ai value="BattleToad"/><height value="28"/><width value="30"/>
                    <healt value="10"/><radius value="6"/><targets value="worker"/></params></creature>
                <creature name="orc"><params><ai value="BaseMob"/><height value="40"/><width value="30"/>
                    <healt value="40"/><radius value="4"/></params></creature></creatures>)");
    }
};

World& TreesWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietTrees);
        Config* config = Config::Instance();
        config->blocksize = 60;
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
                c.front = static_cast<int16_t>(y >= kFloorRow ? rock : -1);
                c.back = -1;
                c.water = 0;
            }
        world->SetHorizonRow(kHeight);
        world->SetScreenSize(1920, 1080);
        world->UpdateView();
        CurrentWorld = world;
        IXmlDataSource::Install(std::make_shared<TreeDefinitions>());
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        return world;
    }();
    return *s_world;
}

void BM_BehaviourTreesFrame(benchmark::State& state)
{
    World& world = TreesWorld();
    auto* objects = new GameObjectManager();
    EnemyManager::Instance();
    Random::Seed(7);
    std::vector<BattleToad*> toads;
    for (int i = 0; i < kEach; ++i)
    {
        auto* toad = new BattleToad(String("toad"), &world);
        toad->LoadParams();
        toad->SetCell(4 + i * 4, kFloorRow - 1);
        toads.push_back(toad);
    }
    for (int i = 0; i < kEach; ++i)
        toads[static_cast<size_t>(i)]->SetAttackTarget(toads[static_cast<size_t>((i + 1) % kEach)]);
    std::vector<CaveOrcLogic*> orcs;
    for (int i = 0; i < kEach; ++i)
    {
        auto* mob = new BaseMob(String("orc"), &world);
        mob->LoadParams();
        mob->SetCell(6 + i * 4, kFloorRow - 1);
        mob->AddComponent(new AnimationBehaviour());
        auto* logic = new CaveOrcLogic();
        logic->SetConfigText(String(R"(<c><weight_idle value="1"/></c>)"));
        mob->AddComponent(logic);
        orcs.push_back(logic);
    }
    objects->FlushPending();
    objects->Update(0.0f);
    for (CaveOrcLogic* orc : orcs)
        orc->SetState(CaveOrcLogic::StateIdle);
    const auto frame = [&] {
        for (BattleToad* toad : toads)
            toad->GetTree()->Tick(Behaviour::TickContext{kFrame, nullptr, nullptr});
        for (CaveOrcLogic* orc : orcs)
            orc->GetTreeRoot()->Tick(Behaviour::TickContext{kFrame, nullptr, nullptr});
    };
    // Past the first draws of every wait, so that each list has grown to its size.
    for (int i = 0; i < 900; ++i)
        frame();
    const long long before = benchsupport::ThreadAllocationCount();
    for (auto _ : state)
        frame();
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["trees"] = static_cast<double>(toads.size() + orcs.size());
    EnemyManager::ReleaseInstance();
    delete objects;
}
BENCHMARK(BM_BehaviourTreesFrame)->Unit(benchmark::kMicrosecond);
} // namespace
