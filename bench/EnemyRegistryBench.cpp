// The attackable registry with 500 creatures and 100 towers: look-ups by id, the point, cell and
// box queries, the attackers on a side, and a frame of the registry's own bookkeeping (a few
// objects made and gone, the index ordered again, the look-ups of the frame's network records).
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "bench/AllocationCount.h"
#include "core/BBox.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
// Creatures fill slots 0 to 499 of the scene's lists and towers slots 500 to 599; the benches
// below pick either kind by this order alone.
constexpr int kCreatures = 500;
constexpr int kTowers = 100;
constexpr float kCell = 60.0f;
constexpr float kWorld = 300 * kCell;

class Attackable final : public GameObject, public IEnemyBase
{
public:
    Attackable(int32_t type, int32_t hostility, int32_t clan)
        : GameObject(true, false), m_type(type), m_hostility(hostility), m_clan(clan)
    {
    }
    int32_t GetType() const override { return m_type; }
    int32_t GetHostility() const override { return m_hostility; }
    int32_t GetClan() const override { return m_clan; }
    IEnemyBase* GetTarget() const override { return target; }

    // Not owned, and null for towers. Creatures point only at towers, which stay in place until
    // the scene ends, so the pointer holds while creatures are replaced.
    IEnemyBase* target = nullptr;

private:
    int32_t m_type;
    int32_t m_hostility;
    int32_t m_clan;
};

struct Scene
{
    Scene()
    {
        new EnemyManager();
        std::mt19937 rng(4242);
        // Positions run from 60 up to 18,000 on both axes, so they are positive and the first row
        // and column of cells hold no object's position.
        std::uniform_real_distribution<float> where(kCell, kWorld);
        for (int i = 0; i < kCreatures + kTowers; ++i)
        {
            const bool tower = i >= kCreatures;
            // Creatures cycle through the 40 types 0x8C00 to 0x8C27, which have bit 0x8000 set;
            // 4123 is 0x101B, which has bit 0x1000 set instead. Those two bits are the last
            // arguments of the point and box queries.
            auto object = std::make_unique<Attackable>(tower ? 4123 : 0x8C00 + (i % 40), tower ? 2 : 2, tower ? 1 : 2);
            object->SetIdentity(new BaseIdentifierItem());
            object->GetTransform()->SetPosition(vec2f(where(rng), where(rng)));
            object->GetSizeRect() = BBox(vec2f(0.0f, 0.0f), vec2f(kCell, kCell), vec2f(0.5f, 0.5f));
            ids.push_back(object->GetNetworkId());
            points.push_back(object->GetTransform()->GetPosition());
            // The move empties the local pointer, so the id and position are read before it. The
            // object itself stays put when the list grows, which keeps raw target pointers valid.
            objects.push_back(std::move(object));
        }
        // Every creature attacks one of the towers.
        for (int i = 0; i < kCreatures; ++i)
            objects[static_cast<size_t>(i)]->target = objects[static_cast<size_t>(kCreatures + i % kTowers)].get();
        // Orders the index during set-up, so that the first timed look-up does not pay for it.
        EnemyManager::Instance()->SortRegistry();
    }
    ~Scene()
    {
        // The objects must go while the manager still exists; left to the members' own
        // destruction, they would outlive the release below.
        objects.clear();
        EnemyManager::ReleaseInstance();
    }
    // The three lists share one index: entry i of each belongs to the same object.
    std::vector<std::unique_ptr<Attackable>> objects;
    std::vector<uint64_t> ids;
    std::vector<vec2f> points;
};

// Call it after the loop, when the iteration count is final, with a count taken after the scene
// was built, so that set-up stays out of the figure. For example, 50 allocations over 1,000
// iterations show as 0.05.
void ReportAllocations(benchmark::State& state, long long before)
{
    state.counters["allocs/iter"] =
        benchmark::Counter(double(benchsupport::AllocationCount() - before) / double(state.iterations()));
}

void BM_FindById(benchmark::State& state)
{
    Scene scene;
    const EnemyManager* registry = EnemyManager::Instance();
    size_t i = 0;
    const long long before = benchsupport::AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(registry->FindById(scene.ids[i++ % scene.ids.size()]));
    ReportAllocations(state, before);
}
BENCHMARK(BM_FindById);

void BM_FindAtPoint(benchmark::State& state)
{
    Scene scene;
    const EnemyManager* registry = EnemyManager::Instance();
    size_t i = 0;
    const long long before = benchsupport::AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(registry->FindAtPoint(scene.points[i++ % scene.points.size()], 0, 0, 0x8000));
    ReportAllocations(state, before);
}
BENCHMARK(BM_FindAtPoint);

void BM_FindAtCell(benchmark::State& state)
{
    Scene scene;
    const EnemyManager* registry = EnemyManager::Instance();
    size_t i = 0;
    const long long before = benchsupport::AllocationCount();
    for (auto _ : state)
    {
        // The casts cut towards zero, which finds the right cell because positions are positive: x
        // = 130 gives 130 / 60, cell 2.
        const vec2f& at = scene.points[i++ % scene.points.size()];
        benchmark::DoNotOptimize(registry->FindAtCell(
            vec2i(static_cast<int32_t>(at.x / kCell), static_cast<int32_t>(at.y / kCell)), 0, 0, 0));
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_FindAtCell);

void BM_FindInBox(benchmark::State& state)
{
    Scene scene;
    const EnemyManager* registry = EnemyManager::Instance();
    size_t i = 0;
    const long long before = benchsupport::AllocationCount();
    for (auto _ : state)
    {
        // The box measures 180 by 180, three cells a side, and is placed by an object's own
        // position.
        const BBox box(scene.points[i++ % scene.points.size()], vec2f(3 * kCell, 3 * kCell), vec2f(0.5f, 0.5f));
        benchmark::DoNotOptimize(registry->FindInBox(box, 2, 1, 0x1000));
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_FindInBox);

void BM_CountAttackersOnSide(benchmark::State& state)
{
    Scene scene;
    const EnemyManager* registry = EnemyManager::Instance();
    size_t i = 0;
    const long long before = benchsupport::AllocationCount();
    for (auto _ : state)
    {
        // The remainder binds before the sum, so this walks slots 500 to 599 and wraps. Each tower
        // has five attackers: slot 500 is the target of creatures 0, 100, 200, 300 and 400.
        const IEnemyBase* tower = scene.objects[static_cast<size_t>(kCreatures) + i++ % kTowers].get();
        benchmark::DoNotOptimize(registry->CountAttackersOnSide(tower, vec2f(0.0f, 0.0f)));
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_CountAttackersOnSide);

// One frame of the registry's own work: two creatures gone and two made (their ids drawn, so the
// index orders itself again at the next look-up), then a look-up by id for each object, as the
// network records of a busy frame ask.
void BM_FrameUpkeep(benchmark::State& state)
{
    Scene scene;
    EnemyManager* registry = EnemyManager::Instance();
    std::mt19937 rng(99);
    size_t next = 0;
    for (auto _ : state)
    {
        for (int k = 0; k < 2; ++k)
        {
            // Wraps at 500, so only creatures are replaced and no tower that others target is
            // destroyed.
            const size_t slot = next++ % kCreatures;
            // The new object is built before the assignment destroys the old one, so both exist
            // for a moment. It gets no position, box or target, since only look-ups by id follow.
            scene.objects[slot] = std::make_unique<Attackable>(0x8C0B, 2, 2);
            scene.objects[slot]->SetIdentity(new BaseIdentifierItem());
            // Keeps the list in step with the new object; otherwise the loop below would ask for
            // the id of one already gone.
            scene.ids[slot] = scene.objects[slot]->GetNetworkId();
        }
        for (uint64_t id : scene.ids)
            benchmark::DoNotOptimize(registry->FindById(id));
    }
}
BENCHMARK(BM_FrameUpkeep)->Unit(benchmark::kMicrosecond);
} // namespace
