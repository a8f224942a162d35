// The digging-worm spawner's configuration, countdown, spawn attempts and record.
#include "Source/Game/races/DigWormSpawner.h"

#include "Source/Game/buildings/CrashVisitHistory.h"
#include "Source/Game/creatures/BehaviourParams.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/DigWorm.h"
#include "Source/Game/render/Sounds.h"
#include "core/Config.h"
#include "core/PropertyEnum.h"
#include "core/RecordIo.h"

#include <vector>

// Places digging worms in cells from the crash visit history at intervals counted in game days.
// Awake reads the limits, Start sets up a repeating attempt, and Update runs the scheduler before
// counting down m_timer. Both sides share that timer: TrySpawn does nothing while it is positive,
// and every attempt that gets past it sets a new wait. The countdown stands still until an attempt
// has found the colony at the required level, so the first such attempt opens the gate for Update
// too.
REGISTER_GAME_BEHAVIOUR(DigWormSpawner)

namespace
{
// Zero counts as unset, so a configured 0 cannot switch a distance or limit off; negative values
// pass through.
int32_t SpawnerValueOr(const GameBehaviour& behaviour, const char* name, int32_t fallback)
{
    const int32_t value = BehaviourParamInt(behaviour, name);
    return value != 0 ? value : fallback;
}

// Squared distance needs no root, so callers compare it with a squared limit. Widening to 64 bits
// before subtracting keeps far-apart cells from overflowing.
int64_t SpawnerDistanceSq(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}
} // namespace

DigWormSpawner::DigWormSpawner() { SetSaveable(true); }

void DigWormSpawner::Awake()
{
    m_spawnPeriod = SpawnerValueOr(*this, "spawn_period", 5);
    m_requiredLevel = SpawnerValueOr(*this, "required_level", 6);
    m_neighbourDistance = SpawnerValueOr(*this, "neighbour_distance", 40);
    m_warehouseDistance = SpawnerValueOr(*this, "warehouse_distance", 30);
    m_maxPopulation = SpawnerValueOr(*this, "max_population", 3);
    m_depth = SpawnerValueOr(*this, "depth", 15);
}

void DigWormSpawner::Start()
{
    // The task runs once unless it calls Repeat, which arms the next attempt.
    GetScheduler().Schedule([] { return DelayOfSeconds(kTryPeriodSeconds); },
                            [this](tsc::TaskContext context) {
                                TrySpawn();
                                context.Repeat();
                            });
}

void DigWormSpawner::Update(float dt)
{
    TaskBehaviour::Update(dt);
    if (m_levelReached)
        m_timer -= dt;
}

// The rise/fall time counts twice: 300 day, 200 night and 20 rise/fall give 540 seconds. Without a
// config the length is 0, which makes the wait after a spawn 0 as well.
float DigWormSpawner::DayLength()
{
    const Config* config = Config::InstanceIfExists();
    return config ? config->daytime + config->nighttime + 2.0f * config->risefalltime : 0.0f;
}

bool DigWormSpawner::IsSpawnCell(const vec2i& cell) const
{
    const IGameWorld* world = IGameWorld::Of(GetOwner() ? GetOwner()->GetWorld() : CurrentWorld);
    if (!world)
        return false;
    // Rows grow downward and both bounds are inclusive: with the horizon at 100, depth 15 and
    // height 500, rows 115 to 400 pass.
    if (cell.y < world->GetHorizonRow() + m_depth ||
        static_cast<float>(cell.y) > kDeepestShare * static_cast<float>(world->GetHeight()))
        return false;
    const int64_t warehouseSq = static_cast<int64_t>(m_warehouseDistance) * m_warehouseDistance;
    const CellPos& start = world->GetStartCell();
    if (SpawnerDistanceSq(cell, vec2i(start.x, start.y)) < warehouseSq)
        return false;
    // The comparison is strict, so a cell exactly at the distance passes: offsets of 24 and 32
    // give 1600, which is not below 40 squared.
    const int64_t neighbourSq = static_cast<int64_t>(m_neighbourDistance) * m_neighbourDistance;
    for (const DigWorm* worm : DigWorm::GetLiveWorms())
        if (!worm->IsDestroyed() && SpawnerDistanceSq(cell, worm->GetTransform()->GetCell()) < neighbourSq)
            return false;
    if (world->GetFrontBlockIndex(cell.x, cell.y) != -1 || world->TestCellFlags(cell.x, cell.y, kNoSpawnCellFlag))
        return false;
    for (const ItemEntity* totem : world->CollectItemEntities(Prop_totem))
        if (totem && SpawnerDistanceSq(cell, totem->GetCellPos()) < warehouseSq)
            return false;
    return true;
}

void DigWormSpawner::TrySpawn()
{
    // The level is latched: once reached, it is not asked for again, even if it later drops.
    if (!m_levelReached)
    {
        const CharLevels* levels = CharLevels::InstanceIfExists();
        if (!levels || levels->GetLevel() < m_requiredLevel)
            return;
        m_levelReached = true;
    }
    if (m_timer > 0.0f)
        return;
    int32_t population = 0;
    for (const DigWorm* worm : DigWorm::GetLiveWorms())
        if (!worm->IsDestroyed())
            ++population;
    if (population >= m_maxPopulation)
    {
        m_timer = kRetrySeconds;
        return;
    }
    const IGameWorld* world = IGameWorld::Of(GetOwner() ? GetOwner()->GetWorld() : CurrentWorld);
    const CrashVisitHistory* history = CrashVisitHistory::InstanceIfExists();
    if (world && history)
        for (const CrashVisitHistory::Entry& entry : history->GetEntries())
        {
            // Entries are tried in history order and the first acceptable one ends the attempt.
            const CellPos at = world->IndexToCell(entry.index);
            const vec2i cell(at.x, at.y);
            if (!IsSpawnCell(cell))
                continue;
            if (MonstersManager* monsters = MonstersManager::InstanceIfExists())
                monsters->CreateCreature(String(kWormKind), cell, true, nullptr);
            const String& sound = GetParam(HashString("sound"));
            // The sound plays at the spawner's own position, not at the worm's cell.
            if (Sounds* sounds = Sounds::InstanceIfExists(); sounds && !sound.empty() && GetOwner())
                sounds->Play(sound, GetOwner()->GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
            // With a period of 5 and a 540-second day the wait is 2700 seconds, ending in practice
            // at the next 30-second attempt.
            m_timer = static_cast<float>(m_spawnPeriod) * DayLength();
            return;
        }
    // Reached when no entry fits, or when the world or the history is absent.
    m_timer = kRetrySeconds;
}

// m_levelReached is not stored; a newly created spawner finds it again at its first attempt, and
// the loaded timer stays frozen until then.
void DigWormSpawner::SaveState(IByteStream& stream) { RecordIo::Writer(stream).Float(m_timer); }

bool DigWormSpawner::LoadState(IByteStream& stream) { return RecordIo::Reader(stream).Float(m_timer).Ok(); }
