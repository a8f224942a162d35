// The combat layer's step with a fight: 500 creatures of the plain creature base attacking 50
// targets (ten on each side of each target, queued by the monster registry), every creature
// running the attack cycle every frame (its think interval set to 0, the worst case): target
// choice, keeping and priority, the queue position among the attackers of the same target, reach,
// facing and the hand-over to the species. The figure is the time of the whole combat step of a
// frame for all 500; the goal is 1-2 ms, and no allocation in the steady state.
//   build/release/bench/bench_CombatStepBench
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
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
void QuietFight(int, std::string_view) {}

constexpr int kWidth = 480;
constexpr int kHeight = 40;
constexpr int kFloorRow = 30;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kTargets = 50;
constexpr int kAttackers = 500;

// A creature of the plain base, made by the factory from its definition.
class Brawler : public Creature
{
public:
    using Creature::Creature;
};

class FightDefinitions : public IXmlDataSource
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
            doc.Parse(R"(<creatures><creature name="brawler"><params><ai value="Brawler"/>
                <height value="40"/><width value="30"/><healt value="20"/><walk_speed value="60"/>
                </params></creature></creatures>)");
    }
};

World& FightWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietFight);
        Config* config = Config::Instance();
        config->blocksize = 60;
        config->doagaintime = 2.0f;
        config->cancelmisscount = 3;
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
        CurrentWorld = world;
        IXmlDataSource::Install(std::make_shared<FightDefinitions>());
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        GameObjectFactory::RegisterClass<Brawler>("Brawler");
        return world;
    }();
    return *s_world;
}

void BM_CombatStep(benchmark::State& state)
{
    FightWorld();
    auto* objects = new GameObjectManager();
    MonstersManager* monsters = MonstersManager::Instance();
    Random::Seed(7);
    std::vector<Creature*> targets;
    std::vector<Creature*> attackers;
    for (int i = 0; i < kTargets; ++i)
        if (Creature* t = monsters->CreateCreature(String("brawler"), vec2i(4 + i * 9, kFloorRow - 1), false, nullptr))
            targets.push_back(t);
    for (int i = 0; i < kAttackers && !targets.empty(); ++i)
    {
        Creature* target = targets[static_cast<size_t>(i) % targets.size()];
        const int side = (i / kTargets) % 2 == 0 ? 1 : -1;
        const vec2i cell = target->GetCell();
        Creature* a = monsters->CreateCreature(String("brawler"), vec2i(cell.x + side, cell.y), false, nullptr);
        if (!a)
            continue;
        // Spread over the cell, so that the queue has an order.
        a->SetPosition(vec2f(target->GetPosition().x + static_cast<float>(side * (10 + i / kTargets * 3)),
                             target->GetPosition().y));
        a->SetThinkInterval(0.0f);
        a->SetOnGround(true);
        a->SetAttackTarget(target);
        a->SetActivity(AI::kActivityAttack);
        a->SetStateRaw(AI::kStateAttacking);
        attackers.push_back(a);
    }
    objects->FlushPending();
    // Warm-up: the queue sorts itself out, the late ones give up or wait.
    for (int frame = 0; frame < 60; ++frame)
        for (Creature* a : attackers)
            a->UpdateBattle(kFrame);
    int64_t fighting = 0;
    int64_t frames = 0;
    const long long before = benchsupport::ThreadAllocationCount();
    for (auto _ : state)
    {
        for (Creature* a : attackers)
            a->UpdateBattle(kFrame);
        ++frames;
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    for (const Creature* a : attackers)
        fighting += a->GetAttackTarget() ? 1 : 0;
    state.counters["attackers"] = static_cast<double>(attackers.size());
    state.counters["with a target"] = static_cast<double>(fighting);
    MonstersManager::ReleaseInstance();
    delete objects;
}
BENCHMARK(BM_CombatStep)->Unit(benchmark::kMicrosecond);
} // namespace
