// The mite: its appearance from struck trees, drop, fight, way home, record and factory row.
#include "Source/Game/races/Mite.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PassRights.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathInstance.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/dwarves/WorkerDigHooks.h"
#include "Source/Game/environment/IVegetationHost.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/LittleDragon.h"
#include "Source/Game/races/PathMite.h"
#include "Source/Game/render/AniFadeIn.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/world/BlockType.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <cmath>

namespace
{
// Brings a monster out of struck trees, lets it drop onto digging dwarves and fight, and sends it
// back to vanish. OnBlockStruck, hooked into the workers' digging, creates it under a cooldown and
// limits shared by all mites. Update then picks a dwarf, steers the fall and, after a second of
// standing idle, calls ReturnHome. The path search answers through OnHomePathDone, which sets
// kActivityLocked; from then on Update either walks the mite home and fades it out or lets it die.
// The home cell set by SetCell guides the way back and is saved with the record.
[[maybe_unused]] const bool s_miteRow = MonstersManager::RegisterSpecies(
    Mite::kKind, [](const String& kind, World* world) -> Creature* { return new Mite(kind, world); });
[[maybe_unused]] const bool s_miteSpawnReader =
    (MonstersManager::RegisterSpawnReader(Mite::kKind, &Mite::LoadSpawnParams), true);
[[maybe_unused]] const bool s_miteReset = (MonstersManager::RegisterNewGameReset(&Mite::ResetSpawning), true);
// A plain assignment to a single hook: another one made elsewhere would replace this function, not
// join it.
[[maybe_unused]] const bool s_miteTreeHook = (WorkerDigHooks::blockStruck = &Mite::OnBlockStruck, true);
[[maybe_unused]] const bool s_miteSpawnHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::Spawning, 85, &Mite::UpdateSpawning), true);

constexpr int32_t kMiteAnimAction = 8;
constexpr int32_t kMiteSoundAttack = 3;
} // namespace

Mite::Mite(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeMite);
    GetSolidRules().Add(new PassRightsBlockDoor());
    GetDenyRules().Add(new PassRightsBlockDoor());
}

Mite::~Mite() = default;

void Mite::SetCell(int32_t x, int32_t y)
{
    Monster::SetCell(x, y);
    // Each placement through SetCell also moves the home, so code that shifts a mite this way
    // changes where it later returns to.
    m_homeCell = vec2i(x, y);
}

// ---- Spawning ----

void Mite::ResetSpawning()
{
    // The cooldown and limits are static, shared by all mites, and would otherwise carry over into
    // a new game. The two limits stay 0 until LoadSpawnParams reads them.
    s_spawnCooldown = 0.0f;
    s_maxDistance = 0;
    s_treeHeight = 0;
}

void Mite::LoadSpawnParams(const TiXmlElement* spawn)
{
    // Without a spawn element the values read earlier remain.
    if (!spawn)
        return;
    s_maxDistance = XmlParam::ReadInt(spawn, "params/distance", kDefaultDistance);
    s_treeHeight = XmlParam::ReadInt(spawn, "params/tree_height", kDefaultTreeHeight);
}

bool Mite::RollBringsMite(int32_t roll, int32_t height, int32_t treeHeight)
{
    // Each cell of height adds 10 percent. With a tree_height of 5, a tree of 5 gives the limit
    // 20, so rolls 1 to 19 succeed; a tree of 6 gives 30. From nine cells above the minimum the
    // limit is 110 and each roll succeeds. The 64-bit arithmetic keeps extreme configured heights
    // from overflowing.
    return static_cast<int64_t>(roll) < (static_cast<int64_t>(height) - treeHeight + 2) * 10;
}

bool Mite::IsTreeCell(const vec2i& cell)
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    // The bounds are tested before the block is read; a cell outside the world counts as no tree.
    if (!world || !world->IsInside(cell.x, cell.y))
        return false;
    const BlockType* block = world->GetBlockAt(cell.x, cell.y);
    return block && block->HasPropertyOrBase(Prop_tree);
}

void Mite::OnBlockStruck(const vec2i& cell)
{
    MonstersManager* monsters = MonstersManager::InstanceIfExists();
    if (s_spawnCooldown > 0.0f || !monsters || !monsters->IsCreatureEnabled(HashString(kKind)))
        return;
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    const IVegetationHost* vegetation = IVegetationHost::Get();
    if (!world || !vegetation || !world->IsInside(cell.x, cell.y))
        return;
    const BlockType* block = world->GetFrontBlock(cell.x, cell.y);
    if (!block || !block->HasPropertyOrBase(Prop_tree))
        return;
    int32_t top = 0;
    int32_t bottom = 0;
    if (!vegetation->GetColumnSpan(*CurrentWorld, cell.x, cell.y, top, bottom))
        return;
    // Both ends belong to the column: top 10 and bottom 14 make a height of 5.
    const int32_t height = bottom - top + 1;
    if (height < s_treeHeight)
        return;
    const int32_t roll = Random::Int(100) + 1;
    if (!RollBringsMite(roll, height, s_treeHeight))
        return;
    // Set before the creation, so an attempt that yields no creature also uses up the cooldown.
    s_spawnCooldown = kSpawnCooldown;
    // The mite appears at the top of the column, whichever of its cells was struck.
    Creature* made = monsters->CreateCreature(String(kKind), vec2i(cell.x, top), true, nullptr);
    if (!made)
        return;
    if (SoundInstance* sound = made->GetSound(kMiteSoundAttack))
        sound->Start(made->GetPosition(), -1.0f, false);
    made->StopAll();
    made->AddAnimation(new AniFadeIn(kFadeInTime));
    if (MonstersWaves::GetServices().showTutorial)
        MonstersWaves::GetServices().showTutorial(kTutorial);
}

// ---- The frame ----

void Mite::Update(float dt)
{
    // 1. A dwarf at work within one column, at any height: drop onto it.
    if (GetState() == kStateStanding && !GetAttackTarget())
        if (const AIManager* dwarves = AIManager::InstanceIfExists())
            for (Worker* dwarf : dwarves->GetWorkers())
            {
                if (!dwarf || dwarf->IsOutOfPlay())
                    continue;
                if (dwarf->GetState() != kStateWorking || dwarf->GetActivity() != kActivityDig)
                    continue;
                // Columns are compared, rows are not: for a mite at column 10, dwarves at 9, 10
                // and 11 qualify at any depth.
                if (std::abs(static_cast<int64_t>(dwarf->GetCell().x) - GetCell().x) >= 2)
                    continue;
                SetAttackTarget(static_cast<IEnemyBase*>(dwarf));
                SetStateBeforeFall(kStateWalking);
                SetState(kStateFalling);
                SetActivity(kActivityAttack);
                // The first dwarf that qualifies is taken, not the nearest; going on would replace
                // the target with a later one.
                break;
            }
    // 2. Falling onto the target: the column follows it; the landing itself does no harm.
    if (GetState() == kStateFalling)
        if (IEnemyBase* target = GetAttackTarget())
        {
            vec2f at = GetExactPosition();
            const float tx = target->GetPosition().x;
            // Close to the target the mite takes its column exactly; fixed steps alone would carry
            // it past and back again from frame to frame.
            if (std::fabs(tx - at.x) < kDropSnap)
                at.x = tx;
            else
                at.x += tx > at.x ? kDropSpeed * dt : -kDropSpeed * dt;
            SetExactPosition(at);
            if (GetCell() == target->GetCell())
                Strike();
        }
    // 3. Idle for a second: home.
    if (GetState() == kStateStanding && GetStandingTime() > 1.0f)
        ReturnHome();
    // 4. Going home: dies when the way ends or was not found; fades out in its tree.
    if (GetActivity() == kActivityLocked)
    {
        // OnHomePathDone leaves a mite without a path standing, and that mite ends here in the
        // next update.
        if (GetState() == kStateMoveAnimation || GetState() == kStateStanding)
            Monster::Die();
        // Activity and state are tested again because the death just above may have changed them.
        // Only the column has to match the home; in height, any tree cell of that column will do.
        if (GetActivity() == kActivityLocked && GetState() != kStateDead && GetCell().x == m_homeCell.x &&
            IsTreeCell(GetCell()))
        {
            // The end takes several frames: the first one that finds nothing playing starts the
            // fade-out, the frames while it plays do nothing, and the mite dies once it is
            // emptied.
            if (IsEmptied())
                AI::Die();
            else if (!IsAnyPlaying())
            {
                StopAll();
                AddAnimation(new AniFadeOut(kFadeOutTime));
            }
        }
    }
    Monster::Update(dt);
    // Read after the base update, so a mite that lands in this frame fights at once, while one
    // still falling is only steered by the steps above.
    if (GetState() != kStateFalling)
        UpdateBattle(dt);
    // The action animation every 2 or 3 s while fighting.
    if (GetState() == kStateAttacking)
    {
        m_attackTimer -= dt;
        if (m_attackTimer <= 0.0f)
        {
            if (GetAnimation(kMiteAnimAction))
            {
                SetAnimation(kMiteAnimAction);
                PlayCurrentAnimation(false);
            }
            // Set again even if the animation is missing, so that the lookup is not repeated in
            // every frame.
            m_attackTimer = static_cast<float>(Random::Range(2, 3));
        }
    }
}

// ---- Going home ----

void Mite::ReturnHome()
{
    // The activity becomes locked only when the search answers. A repeated call before that gets
    // past this check, and CancelRequests drops the older search.
    if (GetActivity() == kActivityLocked)
        return;
    StopAll();
    ResetMovementTimers();
    CancelRequests();
    Ref<PathContainer> container(new PathContainer());
    Ref<PathMaker> maker(new PathMite(this, container.Get(), s_maxDistance, m_homeCell));
    // The search runs from the present cell to the home cell; the distance limit from the spawn
    // parameters was handed to the path maker.
    PathInstance* request = AddRequest(maker.Get(), GetPositionCell(), m_homeCell, PathContainer::kOnGoal);
    if (!request)
        return;
    request->requester = this;
    // The callback holds a bare pointer to the mite, so the request must not outlive it.
    request->onFinishedFn = [this](bool found, PathMaker& search) { OnHomePathDone(found, search); };
}

void Mite::OnHomePathDone(bool found, PathMaker& search)
{
    // Locked in both outcomes, since Update's last step handles the walk home as well as the
    // failed search.
    SetActivity(kActivityLocked);
    PathContainer* path = search.GetContainer();
    // An empty path counts as no path, so index 0 set below always refers to an existing point.
    if (found && path && !path->GetPoints().empty())
    {
        SetPath(path);
        SetPathIndex(0);
        SetState(kStateWalking);
    }
    else
        SetState(kStateStanding);
}

// ---- Fighting ----

IEnemyBase* Mite::FindTarget() { return LittleDragon::FindNearestDwarf(*this); }

void Mite::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    Monster::ApplyDamage(attacker, damage, kind);
    // Damage without an attacker only hurts, and a mite already attacking keeps its target. One on
    // its way home does turn round: its activity changes from locked to attack, which ends the
    // return.
    if (!attacker || GetActivity() == kActivityAttack || attacker == GetAttackTarget() || IsGone())
        return;
    SetAttackTarget(attacker);
    SetActivity(kActivityAttack);
    ApproachTarget();
}

// ---- The record ----

void Mite::SaveState(IByteStream& stream)
{
    // The home and the marker come before the base record, and LoadState reads them in the same
    // order; a change here must be made there too.
    FileUtils::WriteInt(stream, m_homeCell.x);
    FileUtils::WriteInt(stream, m_homeCell.y);
    FileUtils::WriteInt(stream, kRecordMarker);
    Monster::SaveState(stream);
}

bool Mite::LoadState(IByteStream& stream)
{
    vec2i home;
    // Read into a local first, so a record that breaks off here leaves the present home untouched.
    if (!FileUtils::ReadInt(stream, home.x) || !FileUtils::ReadInt(stream, home.y))
        return false;
    m_homeCell = home;
    int32_t marker = 0;
    // The marker is dropped whatever the read gives.
    (void)FileUtils::ReadInt(stream, marker);
    return Monster::LoadState(stream);
}
