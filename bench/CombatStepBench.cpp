// The combat layer's step with a fight: 500 creatures of the plain creature base attacking 50
// targets (ten on each side of each target, queued by the monster registry), every creature
// running the attack cycle every frame (its think interval set to 0, the worst case): target
// choice, keeping and priority, the queue position among the attackers of the same target, reach,
// facing and the hand-over to the species. The figure is the time of the whole combat step of a
// frame for all 500; the goal is 1-2 ms, and no allocation in the steady state.
// The ranged defences beside the same crowd: ten range attacks dealing their damage pass through
// their colliders, ten chain bolts searching their next target, and two cannons choosing the
// densest group within their 20 cells; the figure is one round of all of them, with no allocation
// in the steady state.
//   build/release/bench/bench_CombatStepBench
#include "Source/Game/buildings/CannonEntity.h"
#include "Source/Game/combat/CannonBehaviour.h"
#include "Source/Game/combat/ChainProjectileBehaviour.h"
#include "Source/Game/combat/RangeAttackBehaviour.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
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

void BM_RangedDefences(benchmark::State& state)
{
    FightWorld();
    auto* objects = new GameObjectManager();
    MonstersManager* monsters = MonstersManager::Instance();
    Random::Seed(7);
    // The crowd: 500 monsters in groups along the floor.
    std::vector<Creature*> crowd;
    for (int i = 0; i < kAttackers; ++i)
        if (Creature* c =
                monsters->CreateCreature(String("brawler"), vec2i(4 + (i % 100) * 4, kFloorRow - 1), false, nullptr))
        {
            c->SetTypeCode(0x8C03);
            crowd.push_back(c);
        }
    std::vector<RangeAttackBehaviour*> streams;
    std::vector<ChainProjectileBehaviour*> bolts;
    for (int i = 0; i < 10; ++i)
    {
        const vec2f at(static_cast<float>(40 + i * 36) * 60.0f, (kFloorRow - 1) * 60.0f + 30.0f);
        auto* holder = new GameObject(true, false);
        holder->GetTransform()->SetPosition(at);
        auto* stream = new RangeAttackBehaviour();
        stream->SetConfigText(String(R"(<c><damage value="0.0001"/><targets value="all"/><range value="5"/>
            <damage_collider_count value="5"/><max_count value="8"/></c>)"));
        stream->LoadConfig();
        holder->AddComponent(stream);
        stream->Awake();
        stream->SetTarget(vec2f(at.x + 300.0f, at.y));
        stream->Start();
        streams.push_back(stream);
        auto* boltHolder = new GameObject(true, false);
        boltHolder->GetTransform()->SetPosition(vec2f(at.x, at.y - 20.0f));
        auto* bolt = new ChainProjectileBehaviour();
        bolt->SetConfigText(String(R"(<c><targets value="all"/></c>)"));
        bolt->LoadConfig();
        boltHolder->AddComponent(bolt);
        bolt->Awake();
        bolts.push_back(bolt);
    }
    std::vector<Ref<CannonEntity>> cannons;
    for (int x : {100, 300})
    {
        Ref<CannonEntity> cannon(new CannonEntity());
        cannon->SetCellXY(x, kFloorRow - 1);
        auto* behaviour = new CannonBehaviour();
        cannon->AddComponent(behaviour);
        behaviour->Awake();
        behaviour->SetAmmunition(10.0f);
        cannon->Awake();
        cannon->Start();
        cannons.push_back(cannon);
    }
    objects->FlushPending();
    // Warm-up: the kept lists grow to their size.
    for (int round = 0; round < 3; ++round)
    {
        for (RangeAttackBehaviour* stream : streams)
            stream->DealDamage();
        for (ChainProjectileBehaviour* bolt : bolts)
            bolt->FindNext();
        for (const Ref<CannonEntity>& cannon : cannons)
            cannon->FindAim();
    }
    int64_t aimed = 0;
    const long long before = benchsupport::ThreadAllocationCount();
    for (auto _ : state)
    {
        for (RangeAttackBehaviour* stream : streams)
            stream->DealDamage();
        for (ChainProjectileBehaviour* bolt : bolts)
            benchmark::DoNotOptimize(bolt->FindNext());
        for (const Ref<CannonEntity>& cannon : cannons)
            cannon->FindAim();
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    for (const Ref<CannonEntity>& cannon : cannons)
        aimed += cannon->GetCannon()->HasTarget() ? 1 : 0;
    state.counters["cannons aimed"] = static_cast<double>(aimed);
    state.counters["crowd"] = static_cast<double>(crowd.size());
    MonstersManager::ReleaseInstance();
    delete objects;
}
BENCHMARK(BM_RangedDefences)->Unit(benchmark::kMicrosecond);
} // namespace
