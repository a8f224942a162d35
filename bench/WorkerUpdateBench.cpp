// The dwarves' frame: 50 dwarves of a colony run their whole update (timers, click targets,
// horns, speed and breath, the movement base, the combat step, the job start and the activity
// dispatch) once per iteration on a 200 x 100 headless world with a floor. Half of them wait for
// a job's path search that has ended, so the job start runs too. The figure is the time of one
// frame of all 50; the goal is under 0.5 ms and no allocation in the steady state. A second figure
// has the 50 dwarves each fight a creature that stands beside it, in reach of a sword: target
// choice, the walk to the side of its cell, the strike and the blows. The dwarves and their foes
// have the bodies of the game's data, whose widths the attack cycle's reach is measured by. The
// blows land on the attack marker of the dwarf's swing; the headless run has no animation data, so
// each dwarf's sword swing (the animation its attack state plays for a sword) is a bare one whose
// attack marker the bench passes every half second, as the shipped swing does. The figure counts
// the blows struck in the measured frames ("blows") and is refused when none was struck.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/AnimationEntity.h"
#include "Source/Game/world/World.h"
#include "bench/AllocationCount.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietColony(int, std::string_view) {}

constexpr int kWidth = 200;
constexpr int kHeight = 100;
constexpr int kFloorRow = 60;
constexpr int kDwarves = 50;

World& ColonyWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietColony);
        Config::Instance()->blocksize = 60;
        engine->files[u"data/voduv_resources.xml"] =
            R"(<resources><resource name="sword" class="weapon" properties="sword,attack=10"/></resources>)";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/></blocks>)";
        // The skill definitions the game ships, so that skill queries find them loaded.
        engine->files[u"data/skills.xml"] =
            R"(<skills><skill name="miner" title="Miner" properties="miner=1"/><skill name="swordsman" title="Swordsman" properties="swordsman=1"/></skills>)";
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
        CurrentWorld = world;
        return world;
    }();
    return *s_world;
}

void BM_WorkerUpdate50(benchmark::State& state)
{
    World& world = ColonyWorld();
    AIManager* manager = AIManager::Instance();
    std::vector<std::unique_ptr<Worker>> colony;
    for (int i = 0; i < kDwarves; ++i)
    {
        colony.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *colony.back();
        dwarf.SetCell(2 + i * 3, kFloorRow - 1);
        // The body's fall is the creature physics' own cost, not the dwarves' frame: held still.
        dwarf.SetGravity(false);
        dwarf.SetDiesInBlocks(false);
        manager->AddWorker(&dwarf);
        // Every dwarf runs a long timer with a tick, so that the timer list's step is counted.
        dwarf.AddTimer(1.0e9f, {}, [](float, float) {});
        if (i % 2 == 0)
            continue;
        // A delivery to a cell beside the dwarf whose search has ended without a way: each frame
        // the job start looks at it while the dwarf stays on the job road.
        Ref<AIManager::Candidate> offer(new AIManager::Candidate());
        offer->worker = &dwarf;
        offer->task = Ref<CharTask>(new CharTask(3 + i * 3, kFloorRow - 1, CharTask::kTakeToTable));
        offer->goal = offer->task->GetCell();
        dwarf.TakeTask(*offer);
    }
    constexpr float kFrame = 1.0f / 60.0f;
    // Warm-up: the first frames settle states and make what is made once.
    for (int frame = 0; frame < 120; ++frame)
        for (const auto& dwarf : colony)
            dwarf->Update(kFrame);
    const long long before = benchsupport::ThreadAllocationCount();
    for (auto _ : state)
        for (const auto& dwarf : colony)
            dwarf->Update(kFrame);
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    int living = 0;
    for (const auto& dwarf : colony)
        living += dwarf->IsAlive() && !dwarf->IsOutOfPlay() ? 1 : 0;
    state.counters["in_play"] = living;
    colony.clear();
    AIManager::ReleaseInstance();
}
BENCHMARK(BM_WorkerUpdate50)->Unit(benchmark::kMicrosecond);

// A foe that stands still and takes every blow without falling: the fight goes on for the whole
// run. Its body is a cell-sized creature's, as the foes of the dwarves' fight tests are.
class Dummy : public Battle
{
public:
    Dummy()
    {
        SetSize(40, 40);
        SetGravity(false);
        SetLayerMask(8);
        SetTypeCode(0x8C01);
        SetSide(2);
        SetKind(2);
        SetAttack(1.0f, 1.0f);
        SetMaxHealth(1.0e9f);
        SetCurrentHealth(1.0e9f);
    }
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override
    {
        Battle::ApplyDamage(attacker, amount, kind);
        SetCurrentHealth(1.0e9f);
    }
};

void BM_WorkerFight50(benchmark::State& state)
{
    World& world = ColonyWorld();
    GameObjectManager* objects = GameObjectManager::Instance();
    AIManager* manager = AIManager::Instance();
    const int32_t sword = world.FindResourceIndex(HashString("sword"));
    std::vector<std::unique_ptr<Worker>> colony;
    std::vector<std::unique_ptr<Dummy>> foes;
    // Each dwarf's sword swing, whose attack marker lands its blows.
    std::vector<AnimationEntity*> swings;
    const auto swingSlot = static_cast<size_t>(Worker::AnimationSlot("attack_sword"));
    for (int i = 0; i < kDwarves; ++i)
    {
        colony.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *colony.back();
        dwarf.SetCell(2 + i * 3, kFloorRow - 1);
        // The body of the shipped dwarf definition (its width and height).
        dwarf.SetSize(30, 50);
        dwarf.SetGravity(false);
        dwarf.SetDiesInBlocks(false);
        dwarf.SetTypeCode(1);
        dwarf.SetSide(1);
        dwarf.SetSlotItem(5, sword);
        manager->AddWorker(&dwarf);
        Ref<AnimationEntity> swing(new AnimationEntity(nullptr));
        if (dwarf.GetAnimations().size() <= swingSlot)
            dwarf.GetAnimations().resize(swingSlot + 1);
        dwarf.GetAnimations()[swingSlot] = Ref<IAnimation>(swing.Get());
        swings.push_back(swing.Get());
        foes.push_back(std::make_unique<Dummy>());
        foes.back()->SetCell(3 + i * 3, kFloorRow - 1);
    }
    objects->FlushPending();
    constexpr float kFrame = 1.0f / 60.0f;
    // The swing passes its attack marker every half second.
    constexpr int kSwingFrames = 30;
    int frame = 0;
    const auto fightFrame = [&] {
        if (++frame % kSwingFrames == 0)
            for (size_t i = 0; i < colony.size(); ++i)
                if (colony[i]->GetState() == AI::kStateAttacking)
                    swings[i]->SetEvent(String("attack"));
        for (const auto& dwarf : colony)
            dwarf->Update(kFrame);
    };
    // Warm-up: the dwarves take their targets, walk to the side of their cells and stand in the
    // attack, playing their swings. It ends just before a marker, so that every run, even of one
    // frame, strikes blows.
    for (int warm = 0; warm < 4 * kSwingFrames - 1; ++warm)
        fightFrame();
    int64_t blowsBefore = 0;
    for (const auto& foe : foes)
        blowsBefore += foe->GetHitCount();
    const long long before = benchsupport::ThreadAllocationCount();
    for (auto _ : state)
        fightFrame();
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    int fighting = 0;
    for (const auto& dwarf : colony)
        fighting += dwarf->GetActivity() == Worker::kActivityFight ? 1 : 0;
    state.counters["fighting"] = fighting;
    int64_t blows = -blowsBefore;
    for (const auto& foe : foes)
        blows += foe->GetHitCount();
    state.counters["blows"] = static_cast<double>(blows);
    state.counters["blows_per_frame"] = static_cast<double>(blows) / static_cast<double>(state.iterations());
    colony.clear();
    foes.clear();
    AIManager::ReleaseInstance();
    CharLevels::ReleaseInstance();
    delete GameObjectManager::InstanceIfExists();
    if (blows == 0)
        state.SkipWithError("the dwarves struck no blow in the measured frames");
}
BENCHMARK(BM_WorkerFight50)->Unit(benchmark::kMicrosecond);
} // namespace
