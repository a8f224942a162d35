// The wolves' infecting bite: 20 wolves bite at once in a scene of 200 objects (the bitten, the
// infected and the rest of the colony), each wolf's behaviour rolling for an infection on every
// update of its attack, which counts the infected objects of the scene each time. The counters
// show the time of one roll and what a roll allocates (none is the aim).
//   build/release/bench/bench_WolfBiteBench
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/ILycanthropy.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/WolfAttackBehaviour.h"
#include "Source/Game/render/IAnimation.h"
#include "bench/AllocationCount.h"
#include "core/CoreServices.h"
#include "core/Random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietBites(int, std::string_view) {}

constexpr int kWolves = 20;
constexpr int kObjects = 200;
constexpr int kInfected = 6;

// An attack animation that keeps its "attack" event.
class BitingAnimation : public IAnimation
{
public:
    void Draw(const vec2f&, float, bool, int32_t) override {}
    void Update(float) override {}
    int32_t GetKind() const override { return kSkeletalAnimation; }
    const String& GetEvent() const override { return m_event; }
    void SetEvent(const String& name) override { m_event = name; }
    void ClearEvent() override { m_event.clear(); }
    void Play(bool) override {}
    void Stop() override {}
    bool IsFinished() const override { return false; }
    bool IsPlaying() const override { return true; }
    bool IsPaused() const override { return false; }
    bool IsLooping() const override { return true; }
    void SetPaused(bool) override {}
    void SetManual(bool) override {}
    bool IsManual() const override { return false; }
    void SetFrozen(bool) override {}

private:
    String m_event{"attack"};
};

class BenchDisease : public GameBehaviour, public ILycanthropy
{
public:
    void AddInfection(float delta) override { m_level = std::clamp(m_level + delta, 0.0f, 1.0f); }
    bool IsInfected() const override { return m_level > 0.0f; }
    float GetInfection() const override { return m_level; }
    void Set(float level) { m_level = level; }

private:
    float m_level = 0.0f;
};

void BM_WolfBites(benchmark::State& state)
{
    CoreServices::SetLog(&QuietBites);
    auto* objects = new GameObjectManager();
    EnemyManager::Instance();
    Random::Seed(9);
    // The bitten: one dwarf-like creature per wolf, healthy, of the dwarves' layer.
    std::vector<BenchDisease*> bitten;
    std::vector<WolfAttackBehaviour*> bites;
    for (int i = 0; i < kWolves; ++i)
    {
        auto* dwarf = new Battle(String("dwarf"), nullptr);
        dwarf->SetLayerMask(41);
        auto* disease = new BenchDisease();
        dwarf->AddComponent(disease);
        bitten.push_back(disease);

        auto* wolf = new Battle(String("wolf"), nullptr);
        wolf->GetAnimations().assign(1, Ref<IAnimation>(new BitingAnimation()));
        wolf->SetAnimationIndex(0);
        wolf->SetAttackTarget(dwarf);
        wolf->SetStateRaw(25);
        auto* bite = new WolfAttackBehaviour();
        wolf->AddComponent(bite);
        bite->Awake();
        bites.push_back(bite);
    }
    // The infected and the rest of the scene.
    for (int i = 2 * kWolves; i < kObjects; ++i)
    {
        auto* other = new GameObject(String("other"), true, false);
        if (i % 2 == 0)
        {
            other->SetLayerMask(41);
            auto* disease = new BenchDisease();
            disease->Set(i < 2 * kWolves + 2 * kInfected ? 0.5f : 0.0f);
            other->AddComponent(disease);
        }
    }
    objects->FlushPending();
    const auto frame = [&] {
        for (WolfAttackBehaviour* bite : bites)
            bite->Update(1.0f / 60.0f);
        // The bitten recover, so that the infected count stays that of the scene.
        for (BenchDisease* disease : bitten)
            disease->Set(0.0f);
    };
    for (int warm = 0; warm < 60; ++warm)
        frame();
    const long long before = benchsupport::ThreadAllocationCount();
    for (auto _ : state)
        frame();
    const double rolls = static_cast<double>(state.iterations()) * kWolves;
    state.counters["allocations_per_roll"] =
        benchmark::Counter(static_cast<double>(benchsupport::ThreadAllocationCount() - before) / rolls);
    state.counters["roll_time"] = benchmark::Counter(rolls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["infected"] = static_cast<double>(WolfAttackBehaviour::CountInfected());
    delete objects;
    EnemyManager::ReleaseInstance();
}
BENCHMARK(BM_WolfBites)->Unit(benchmark::kMicrosecond);
} // namespace
