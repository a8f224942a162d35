// The scorpion: its home cell, targets by sight, retaliation, the walk home, its record, and the
// scorpions that come out of dug sand.
#include "Source/Game/races/Scorpion.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/AniFadeIn.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/RecordIo.h"
#include "core/XmlParam.h"

namespace
{
// Implements a small monster that is tied to a home cell, and the rule that brings it out of dug
// sand. Static initialisers register its factory, spawn parameters, cool-down tick and dig hook,
// so nothing here has to be called by hand. The spawning side works on a chance and a cool-down
// shared by the whole class, while each scorpion keeps its own home. Placement sets that home,
// FindTarget and ApplyDamage supply opponents, and ReturnHome sends it back once it is dismissed.
[[maybe_unused]] const bool s_scorpionRow = MonstersManager::RegisterSpecies(
    Scorpion::kKind, [](const String& kind, World* world) -> Creature* { return new Scorpion(kind, world); });
[[maybe_unused]] const bool s_scorpionSpawnReader =
    (MonstersManager::RegisterSpawnReader(Scorpion::kKind, &Scorpion::LoadSpawnParams), true);
// The last of the species that stay off biome levels, after the larvae.
[[maybe_unused]] const bool s_scorpionSpawnHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::NotOnBiome, 95, &Scorpion::UpdateSpawning), true);
// The dwarves' dig task tells of every block it works.
[[maybe_unused]] const bool s_scorpionSandHook = (
    Worker::GetTaskServices().onSandDug = [](const CellPos& cell) { Scorpion::OnSandDug(vec2i(cell.x, cell.y)); },
    true);

// A squared distance, so a dwarf must be less than 100 cells away to be picked, however large the
// radius is.
constexpr int64_t kScorpionNoTarget = 10000;
} // namespace

Scorpion::Scorpion(const String& kindName, World* world) : Monster(kindName, world) { SetTypeCode(kTypeScorpion); }

Scorpion::~Scorpion() = default;

void Scorpion::Update(float dt)
{
    RunFirstUpdate(dt);
    Monster::Update(dt);
    UpdateBattle(dt);
}

// Every placement through here moves the home as well, which is why LoadState puts the saved home
// back after the base has loaded.
void Scorpion::SetCell(int32_t x, int32_t y)
{
    Monster::SetCell(x, y);
    m_home = vec2i(x, y);
}

bool Scorpion::CanMoveUp(const vec2i& neighbour, const SearchNode& node) const
{
    (void)neighbour;
    (void)node;
    return false;
}

bool Scorpion::CanEnterOrHome(const vec2i& cell, bool flag) const
{
    // With the flag set, home is accepted without asking CanEnterCell, so it stays enterable even
    // where the base test would refuse it.
    if (flag && cell == m_home)
        return true;
    return CanEnterCell(cell.x, cell.y, flag, true);
}

bool Scorpion::CanClingTo(const vec2i& cell, bool flag) const
{
    (void)flag;
    return CanClimbAt(cell.x, cell.y) || IsLadderAt(cell.x, cell.y);
}

IEnemyBase* Scorpion::FindTarget()
{
    const AIManager* dwarves = AIManager::InstanceIfExists();
    // Reset before the early return, so that no count from an earlier search remains.
    SetCandidateCount(0);
    if (!dwarves)
        return nullptr;
    const vec2i own = GetCell();
    const int64_t radiusSq = static_cast<int64_t>(GetRadius()) * GetRadius();
    IEnemyBase* best = nullptr;
    int64_t bestDistance = kScorpionNoTarget;
    int32_t counted = 0;
    for (Worker* dwarf : dwarves->GetWorkers())
    {
        if (!dwarf || dwarf->IsOutOfPlay() || dwarf->IsOutOfReach() || dwarf->IsDead())
            continue;
        const vec2i at = dwarf->GetCell();
        const int64_t dx = static_cast<int64_t>(at.x) - own.x;
        const int64_t dy = static_cast<int64_t>(at.y) - own.y;
        const int64_t distance = dx * dx + dy * dy;
        // Squares are compared, and the edge is outside: with radius 5 an offset of (3, 4) gives
        // 25 and is rejected, while (2, 4) gives 20 and passes.
        if (distance >= radiusSq)
            continue;
        // A distance of 1 means a direct neighbour, which needs no line of sight. A diagonal
        // neighbour has 2 and is tested.
        if (distance != 1 && !HasCellLineOfSight(GetMoveWorld(), CellPos{own.x, own.y}, CellPos{at.x, at.y}))
            continue;
        if (IsRememberedAttacker(dwarf))
            continue;
        ++counted;
        // The strict comparison keeps the earlier dwarf in the list when two are equally near.
        if (distance < bestDistance)
        {
            best = dwarf;
            bestDistance = distance;
        }
    }
    SetCandidateCount(counted);
    return best;
}

void Scorpion::ReturnHome()
{
    if (GetActivity() == kActivityHome)
        return;
    StopAll();
    SetVelocity(vec2f(0.0f, 0.0f));
    CancelRequests();
    // The old movement and requests are cleared before the search. If no path is found, the
    // activity is not set to home, so a later call gets past the guard above and tries again.
    if (RunPathSearchNow(m_home, kArriveOnGoal))
    {
        SetActivity(kActivityHome);
        SetState(kStateWalking);
    }
    else
        SetState(kStateStanding);
}

void Scorpion::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    Creature::ApplyDamage(attacker, damage, kind);
    // Tested after the damage is applied, so a scorpion killed by this hit starts no chase. One
    // that is walking home does turn and fight.
    if (!attacker || GetActivity() == kActivityFight || attacker == GetAttackTarget() || IsDying())
        return;
    SetAttackTarget(attacker);
    SetActivity(kActivityFight);
    ChaseTarget();
}

void Scorpion::SaveState(IByteStream& stream)
{
    RecordIo::Writer(stream).Int(m_home.x).Int(m_home.y);
    Monster::SaveState(stream);
}

bool Scorpion::LoadState(IByteStream& stream)
{
    vec2i home = m_home;
    // The home is read first, as SaveState wrote it; if that fails, the base's record is not read
    // at all.
    if (!RecordIo::Reader(stream).Int(home.x).Int(home.y).Ok() || !Monster::LoadState(stream))
        return false;
    // The base's record places the creature; the saved home stays its home.
    m_home = home;
    return true;
}

// ---- Sand ----

void Scorpion::LoadSpawnParams(const TiXmlElement* definition)
{
    // A definition without the parameter sets the chance to 0, which stops the spawning; a null
    // definition leaves the chance as it was.
    if (definition)
        s_chance = XmlParam::ReadFloat(definition, "params/chance", 0.0f);
}

void Scorpion::UpdateSpawning(float dt) { s_cooldown -= dt; }

void Scorpion::OnSandDug(const vec2i& cell)
{
    MonstersManager* monsters = MonstersManager::InstanceIfExists();
    const IGameWorld* grid = IGameWorld::Of(CurrentWorld);
    // Rows grow downwards, so a larger y than the horizon row lies below it and is refused.
    if (s_cooldown > 0.0f || !monsters || !grid || cell.y > grid->GetHorizonRow() ||
        !monsters->IsCreatureEnabled(HashString(kKind)))
        return;
    // The front block is looked up now, so the hook has to be called while the sand is still in
    // the cell.
    const BlockType* block = grid->IsInside(cell.x, cell.y) ? grid->GetFrontBlock(cell.x, cell.y) : nullptr;
    if (!block || !block->HasPropertyOrBase(Prop_sand))
        return;
    const int32_t r = Random::Int(100) + 1;
    // The draw runs from 1 to 100 and must lie below the chance: at 30, draws of 1 to 29 pass and
    // 30 does not. A failed draw starts no cool-down, so the next dig of sand may try at once.
    if (s_chance > static_cast<float>(r))
    {
        if (Creature* made = monsters->CreateCreature(String(kKind), cell, true, nullptr))
        {
            made->StopAll();
            made->AddAnimation(new AniFadeIn(kFadeIn));
        }
        s_cooldown = kSpawnCooldown;
    }
}
