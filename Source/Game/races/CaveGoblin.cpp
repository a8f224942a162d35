// The cave goblin: its parameters, frame, targets, alarm, ordered walks, death and record.
#include "Source/Game/races/CaveGoblin.h"

#include "Source/Game/ai/CanDigs.h"
#include "Source/Game/ai/PathMan.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/ParachuteImpl.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/CarriedBag.h"
#include "Source/Game/races/CaveGoblinVillages.h"
#include "Source/Game/races/PathCaveGoblin.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/FileUtils.h"
#include "core/QuadTree.h"
#include "core/SaveVersion.h"
#include "core/XmlParam.h"

#include "framework/engDraw.h"
#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

namespace
{
// Runs a goblin that works through tasks for its village and fights what comes near. Each frame
// digs blocked cells of the way, polls the path searches, steps the tasks, then the monster's own
// update and the battle. Walk orders become go-to tasks, and a found path sets the goblin walking.
// Fighting starts from a found target, a blow or a villager's alarm. The specialization read from
// the definition or the saved record decides tool, animations, targets and ladders, and the
// village is looked up by its id.
[[maybe_unused]] const bool s_caveGoblinRow = MonstersManager::RegisterSpecies(
    CaveGoblin::kKind, [](const String& kind, World* world) -> Creature* { return new CaveGoblin(kind, world); });

// The attackables around a looking goblin, kept so that steady frames allocate nothing.
QuadTrees::QuadTree::PointList s_goblinSight;

// The types a goblin fights: the dwarf in its three forms, larva, spider, beetle, every animal,
// cave goblins, black fluffy and the zombie form.
constexpr int32_t kTargetTypes[] = {1, 35874, 41, 35863, 35855, 35857, 0x4000, 35870, 35842, 35883};
// The narrower list for invasion goblins; its three codes also stand in kTargetTypes, as a target
// has to pass both checks.
constexpr int32_t kDwarfTypes[] = {1, 35874, 41};
// The animation in which the carried bag is drawn in front of the body, and the state in which
// none is drawn.
constexpr int32_t kAnimBagInFront = 4;
constexpr int32_t kStateNoBag = 5;
// The names of the goblin's own animation slots from 40 on.
constexpr const char* kOwnAnimationNames[] = {"attack_spear", "voduv_back", "voduv_back1", "voduv_back2", "voduv_back3",
                                              "voduv_back4",  "fly",        "landing",     "climb_idle"};

// Squares are enough to compare distances and need no root: (2,3) and (5,7) give 9 + 16 = 25. The
// widening comes before the subtraction, so far apart cells do not overflow.
int64_t SquaredCells(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}
} // namespace

CaveGoblin::CaveGoblin(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeCaveGoblin);
    // Tasks are started by their id, as in Update with kTaskDig and in WalkTo with kTaskGoto, so
    // each id needs its method bound here first.
    RegisterTask(kTaskIdle, this, &CaveGoblin::TaskIdle);
    RegisterTask(kTaskWander, this, &CaveGoblin::TaskWander);
    RegisterTask(kTaskCollect, this, &CaveGoblin::TaskCollect);
    RegisterTask(kTaskGoHome, this, &CaveGoblin::TaskGoHome);
    RegisterTask(kTaskDigTunnel, this, &CaveGoblin::TaskDigTunnel);
    RegisterTask(kTaskGoto, this, &CaveGoblin::TaskGoto);
    RegisterTask(kTaskDig, this, &CaveGoblin::TaskDig);
    RegisterTask(kTaskRestAtGrave, this, &CaveGoblin::TaskRestAtGrave);
    RegisterTask(kTaskShear, this, &CaveGoblin::TaskShear);
    SetDigAbility(new CanDigs(this));
    SetWaterImmune(false);
    SetCanSwim(true);
    // The goblin walks through its own go-to task, not the creature's go-to handling.
    SetUseGoToHandling(false);
    AddTag(HashString("dig_obstacle"));
}

CaveGoblin::~CaveGoblin() = default;

uint64_t CaveGoblin::GetOwnId() const { return GetNetworkId(); }

// The goblin keeps only the id and looks the village up each time, so callers must be ready for
// null: id 0 means no village.
CaveGoblinVillage* CaveGoblin::FindVillage() const
{
    return m_villageId != 0 ? CaveGoblinVillages::FindVillage(m_villageId) : nullptr;
}

// ---- Parameters ----

TiXmlElement* CaveGoblin::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    if (!definition)
        return definition;
    m_activityRadius = XmlParam::ReadInt(definition, "params/activity_radius", kDefaultActivityRadius);
    m_digRadius = XmlParam::ReadInt(definition, "params/dig_radius", kDefaultDigRadius);
    const std::string spec = XmlParam::ReadString(definition, "params/specialization", "common").c_str();
    // Any text other than the two names, a misspelt one included, makes a common goblin.
    m_specialization = spec == "warrior" ? kSpecWarrior : spec == "invasion" ? kSpecInvasion : kSpecCommon;
    // The goblin's own animations take their slots by name from its animation list.
    std::vector<Ref<IAnimation>>& animations = GetAnimations();
    // The array only grows; a longer one is left alone, so the slots filled by Monster::LoadParams
    // stay.
    if (animations.size() < static_cast<size_t>(kAnimationSlots))
        animations.resize(static_cast<size_t>(kAnimationSlots));
    if (const TiXmlElement* list = XmlParam::FindByPath(definition, "animations"))
        for (const TiXmlElement* ani = list->FirstChildElement("ani"); ani; ani = ani->NextSiblingElement("ani"))
        {
            const char* name = ani->Attribute("name");
            const char* value = ani->Attribute("ani");
            // The place in the name table gives the slot: "fly" has index 6 and goes to kAnimSpear
            // + 6. The table's order must therefore match the slot constants. An animation that
            // cannot be made leaves its slot as it was.
            for (size_t i = 0; name && value && i < std::size(kOwnAnimationNames); ++i)
                if (std::string(name) == kOwnAnimationNames[i])
                    if (Ref<IAnimation> made = MakeListedAnimation(value))
                        animations[static_cast<size_t>(kAnimSpear) + i] = made;
        }
    // The tool list is read once.
    if (m_toolSlots.empty() && m_toolTable.empty())
        if (const TiXmlElement* tools = XmlParam::FindByPath(definition, "ani_tools"))
            for (const TiXmlElement* slot = tools->FirstChildElement("slot"); slot;
                 slot = slot->NextSiblingElement("slot"))
            {
                // A slot without a value is passed over together with its tools.
                const char* slotName = slot->Attribute("value");
                if (!slotName)
                    continue;
                m_toolSlots.emplace_back(slotName);
                for (const TiXmlElement* tool = slot->FirstChildElement("tool"); tool;
                     tool = tool->NextSiblingElement("tool"))
                {
                    const char* alias = tool->Attribute("alias");
                    const char* attachment = tool->Attribute("ani");
                    if (!alias || !attachment)
                        continue;
                    // One alias may appear under several slots. Its first use adds a row and later
                    // ones add to that row, so a tool shown in two slots has one row with two
                    // pairs.
                    auto entry = std::find_if(m_toolTable.begin(), m_toolTable.end(),
                                              [&](const auto& row) { return row.first == alias; });
                    if (entry == m_toolTable.end())
                        entry = m_toolTable.insert(m_toolTable.end(), {std::string(alias), {}});
                    entry->second.emplace_back(slotName, attachment);
                }
            }
    // The parachute exists only for invasion goblins, so every other use tests the pointer first.
    // Loading any other specialization drops one that was there.
    if (m_specialization == kSpecInvasion)
    {
        m_parachute = std::make_unique<ParachuteImpl>(this);
        m_parachute->SetActive(true);
        m_parachute->LoadParams(definition);
    }
    else
        m_parachute.reset();
    return definition;
}

// Goes through all tool slots, not just those of the wanted tool, so what the previous tool showed
// is hidden. An empty or unknown name matches no row and hides them all.
void CaveGoblin::SetTool(const String& name)
{
    // Comparing with the current name saves the pass over the skeletons when nothing changes.
    if (name == m_tool)
        return;
    const std::string wanted(name.c_str());
    const auto entry = std::find_if(m_toolTable.begin(), m_toolTable.end(),
                                    [&](const auto& row) { return !wanted.empty() && row.first == wanted; });
    std::vector<SpineAnimationEntity*> skeletons;
    CollectSkeletons(skeletons);
    for (const std::string& slot : m_toolSlots)
    {
        const std::string* attachment = nullptr;
        if (entry != m_toolTable.end())
            for (const auto& [slotName, shown] : entry->second)
                if (slotName == slot)
                {
                    attachment = &shown;
                    break;
                }
        for (SpineAnimationEntity* skeleton : skeletons)
        {
            // The attachment is changed before the slot is shown, so the old tool does not appear
            // in it.
            if (attachment)
                skeleton->SetAttachment(slot, *attachment);
            skeleton->SetSlotVisible(HashString(slot.c_str()), attachment != nullptr);
        }
    }
    m_tool = name;
}

// ---- The frame ----

void CaveGoblin::OnAnimationEvent(float dt)
{
    // The branches go by rank: flying, landing, attack, timed work, idling on a ladder, and last
    // the return from the goblin's own slots. A lower one acts only when those above do not apply,
    // and Monster's handling follows in each case.
    IAnimation* current = GetCurrentAnimation();
    const int32_t index = GetAnimationIndex();
    const int32_t state = GetState();
    if (m_parachute)
    {
        // Compares with the previous frame, so the landing is asked for once, on the frame of
        // touching down, and not for as long as the goblin stands there.
        if (m_parachute->IsLanded() && !m_parachuteWasLanded)
            m_landingPending = true;
        m_parachuteWasLanded = m_parachute->IsLanded();
    }
    if (m_specialization == kSpecInvasion && m_parachute && !m_parachute->IsLanded() && !IsOnGround() &&
        GetAnimation(kAnimFly))
    {
        if (index != kAnimFly)
            SetAnimation(kAnimFly);
    }
    else if (m_parachute && m_parachute->IsActive() && m_landingPending && GetAnimation(kAnimLanding))
    {
        if (index != kAnimLanding)
        {
            SetAnimation(kAnimLanding);
            PlayCurrentAnimation(false);
        }
        else if (!current || current->IsFinished())
            m_landingPending = false;
    }
    else if (state == kStateAttacking)
    {
        if (m_specialization == kSpecCommon && GetAnimation(kAnimSpear))
        {
            if (index != kAnimSpear)
                SetAnimation(kAnimSpear);
        }
        else if (index >= kAnimSpear)
            SetAnimationIndex(kAnimStop);
    }
    else if (state == kStateTimedWork)
    {
        // A craft animation under way is left to finish; only then is the next one drawn.
        const bool crafting = index >= kAnimCraftFirst && index <= kAnimCraftLast && current && !current->IsFinished();
        if (!crafting)
        {
            // Collects the slots that hold an animation, so the draw cannot hit an empty one. With
            // three filled slots the remainder is 0 to 2; the check on the count also avoids a
            // division by zero.
            int32_t present[kAnimCraftLast - kAnimCraftFirst + 1];
            int32_t count = 0;
            for (int32_t slot = kAnimCraftFirst; slot <= kAnimCraftLast; ++slot)
                if (GetAnimation(slot))
                    present[count++] = slot;
            if (count > 0)
            {
                SetAnimation(present[std::rand() % count]);
                PlayCurrentAnimation(false);
            }
            else if (index >= kAnimSpear)
                SetAnimationIndex(kAnimStop);
        }
    }
    else if (state == kStateTimedIdle && IsOnLadder() && GetAnimation(kAnimClimbIdle))
    {
        if (index != kAnimClimbIdle)
        {
            SetAnimation(kAnimClimbIdle);
            PlayCurrentAnimation(true);
        }
    }
    else if (index >= kAnimSpear)
        SetAnimationIndex(kAnimStop);
    Monster::OnAnimationEvent(dt);
}

void CaveGoblin::Update(float dt)
{
    m_alarmTimer -= dt;
    // A cell of the way that must be blasted is dug before the walk goes on.
    if (IsOnGround() && (GetState() == kStateWalking || GetState() == kStateClimbing))
        if (const PathContainer* path = GetPath(); path && GetPathIndex() >= 0)
        {
            const auto next = static_cast<size_t>(GetPathIndex() + 1);
            // The cell stays blocked for as long as the digging lasts, so without this check each
            // frame would interrupt again with another dig task.
            const bool digging =
                !GetPending().empty() || (!GetInstances().empty() && GetInstances().front().id == kTaskDig);
            vec2i cell;
            if (!digging && next < path->points.size())
            {
                // The point after next is optional: on the last step of the path a null pointer is
                // passed instead of the placeholder cell.
                const vec2i after = next + 1 < path->points.size() ? path->points[next + 1]->Cell() : vec2i();
                if (FindBlastCell(GetCell(), path->points[next]->Cell(),
                                  next + 1 < path->points.size() ? &after : nullptr, cell))
                    Interrupt(kTaskDig, {CellValue(cell)});
            }
        }
    if (m_parachute)
        m_parachute->UpdateFall(dt);
    // Searches are polled before the tasks, so a task sees a path found in this frame at once.
    StepPathSearches();
    AI_TaskManager::Update(dt);
    Monster::Update(dt);

    // Unstacking: a goblin standing still on the cell of another standing goblin steps away.
    const int32_t state = GetState();
    if ((state == kStateStanding || state == kStateWaitingForPath) && GetStandingTime() > 0.3f)
        if (const MonstersManager* creatures = MonstersManager::InstanceIfExists())
            for (Creature* other : creatures->GetCreatures())
                if (other && other != this && (other->GetTypeCode() & kTypeCaveGoblin) != 0 &&
                    other->GetState() == kStateStanding && other->GetCell() == GetCell())
                {
                    // The tasks are cleared first, so that none of them goes on with its walk
                    // against the step away. One neighbour is enough, so the loop ends here.
                    AI_TaskManager::Clear();
                    StartEscapeFromCell(other);
                    break;
                }

    // Invasion goblins climb on ladders of their own.
    if (m_specialization == kSpecInvasion && m_laddersLeft > 0 &&
        (GetState() == kStateWalking || GetState() == kStateClimbing))
    {
        const PathContainer* path = GetPath();
        const auto next = static_cast<size_t>(GetPathIndex() + 1);
        // The index is tested before the computed position is used: a negative path index ends the
        // check before any point is read. Two more points must exist, as both are looked at.
        if (path && GetPathIndex() >= 0 && next + 1 < path->points.size())
        {
            const vec2i own = GetCell();
            const vec2i a = path->points[next]->Cell();
            const vec2i b = path->points[next + 1]->Cell();
            // Only a straight climb of two cells calls for a ladder: from (4,9) the next points
            // must be (4,8) and (4,7).
            if (a.x == own.x && a.y == own.y - 1 && b.x == own.x && b.y == own.y - 2)
            {
                // The own cell comes first and the one above only when the own has a ladder or
                // platform, so a frame places at most one ladder and they rise from below.
                if (!IsLadderAt(own.x, own.y) && !HasPlatformAt(own.x, own.y))
                    PlaceLadder(own);
                else if (!IsLadderAt(a.x, a.y) && !HasPlatformAt(a.x, a.y))
                    PlaceLadder(a);
            }
        }
    }
    UpdateBattle(dt);
}

void CaveGoblin::Draw(const vec2f& offset)
{
    // The parachute's displacement goes into the same shift that body and bag use, so the bag
    // stays at its bone while the goblin hangs.
    vec2f shift = offset;
    if (m_parachute && !m_parachute->IsIdle())
    {
        engDraw* draw = engDraw::Instance();
        const Color4i before = draw ? draw->GetColor() : Color4i();
        const vec2f end = GetBonePoint(String("end")) - GetPosition();
        shift = shift + m_parachute->GetAnchorPosition(shift.x + end.x, shift.y + end.y, GetPosition());
        if (draw)
            draw->SetColor(before);
    }
    const bool carries = !m_carried.empty() && GetState() != kStateDead;
    // The fraction is cut off: a width of 50 gives 27.5 and an icon size of 27.
    const auto iconSize = static_cast<int32_t>(0.55f * static_cast<float>(GetWidth()));
    // Drawn before the body, the bag lies behind it; in the one animation that shows it in front
    // it is drawn after. The two conditions exclude each other, so it is not drawn twice.
    if (carries && !IsSwimming() && GetAnimationIndex() != kAnimBagInFront && GetState() != kStateNoBag)
        DrawCarriedBag(*this, m_carried, iconSize, shift);
    Monster::Draw(shift);
    if (carries && GetAnimationIndex() == kAnimBagInFront)
        DrawCarriedBag(*this, m_carried, iconSize, shift);
}

void CaveGoblin::PlayStepEffect(float dt)
{
    Monster::PlayStepEffect(dt);
    if (m_parachute)
        m_parachute->Update(dt);
}

// Takes at most one finished search per call, so several finished ones are spread over frames.
// True means that no search is left waiting.
bool CaveGoblin::StepPathSearches()
{
    PathMan* paths = GetPathMan();
    if (!paths || paths->Count() == 0)
        return true;
    bool taken = false;
    PathStruct* found = paths->PopFinished(taken);
    if (found)
    {
        // The popped search is ours to delete. OnPathFound does not need it, as it reads the path
        // from the goblin.
        delete found;
        OnPathFound();
    }
    return paths->Count() == 0;
}

void CaveGoblin::OnPathFound()
{
    SetVelocity(vec2f(0.0f, 0.0f));
    SetPathIndex(0);
    // A path of a single point has nowhere to go, so the state stays as it was.
    if (GetPath() && GetPath()->points.size() > 1)
        SetState(kStateWalking);
}

void CaveGoblin::SetActivity(int32_t code)
{
    // The weapon is drawn only on the change into the attack; a repeated call during a fight
    // leaves the tool alone.
    if (code == kActivityAttack && code != GetActivity())
        SetTool(String("weapon"));
    Monster::SetActivity(code);
}

void CaveGoblin::ApplySkin()
{
    Monster::ApplySkin();
    // The tool is set after the skin, and only for common goblins; the others keep the tool they
    // have.
    if (m_specialization == kSpecCommon)
        SetTool(String("pick"));
}

void CaveGoblin::Die()
{
    // The village is told before Monster::Die, while the goblin still counts as alive, and the
    // flag keeps a second call from removing it again.
    if (!m_leftVillage && !IsDead() && GetState() != kStateDead)
        if (CaveGoblinVillage* village = FindVillage())
        {
            village->RemoveGoblin(GetOwnId());
            m_leftVillage = true;
        }
    Monster::Die();
}

// ---- Fighting ----

IEnemyBase* CaveGoblin::FindTarget()
{
    SetCandidateCount(0);
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (!tree)
        return nullptr;
    const vec2i own = GetCell();
    const CaveGoblinVillage* ownVillage = FindVillage();
    s_goblinSight.clear();
    tree->QueryCellRadius(own, static_cast<float>(GetRadius()), s_goblinSight, kAttackableLayer);
    IEnemyBase* best = nullptr;
    // The starting distance is a limit as well: even the first candidate must be nearer than it to
    // be taken.
    int64_t bestDistance = kNoTargetDistance;
    for (QuadTrees::IQuadTreePoint* point : s_goblinSight)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        IEnemyBase* object = IEnemyBase::Of(transform ? transform->GetOwner() : nullptr);
        // The cheap tests come first and the line of sight last, so that it is traced only for
        // candidates that pass the others.
        if (!object || object == static_cast<IEnemyBase*>(this) || !object->IsAlive() || object->IsOutOfReach() ||
            IsRememberedAttacker(object) || object->IsPenned())
            continue;
        // A goblin the game placed out of a portal on its march leaves the colony to the march.
        if (IsPortalSpawned() && (object->IsType(Monster::kTypeWorker) || object->GetSide() == kClanDwarfs))
            continue;
        if (m_specialization == kSpecInvasion &&
            !object->IsAnyTypeInRange(std::begin(kDwarfTypes), std::end(kDwarfTypes)))
            continue;
        if (!object->IsAnyTypeInRange(std::begin(kTargetTypes), std::end(kTargetTypes)))
            continue;
        const vec2i at = object->GetCell();
        const int64_t distance = SquaredCells(at, own);
        if (object->IsType(kTypeCaveGoblin))
        {
            // Goblins fight only goblins of a village with another skin.
            const auto* other = dynamic_cast<const CaveGoblin*>(object);
            const CaveGoblinVillage* theirs = other ? other->FindVillage() : nullptr;
            // A goblin without a village, on either side, is left in peace, because there is no
            // skin to compare.
            if (!ownVillage || !theirs || ownVillage->skin == theirs->skin)
                continue;
        }
        // Side neighbours, at a squared distance of 1, need no line of sight; a diagonal one has 2
        // and does.
        if (distance != 1 && !HasCellLineOfSight(GetWorld(), CellPos{own.x, own.y}, CellPos{at.x, at.y}))
            continue;
        if (distance < bestDistance)
        {
            best = object;
            bestDistance = distance;
        }
    }
    return best;
}

// Goblins fight each other only while both have at least half their health: with a maximum of 100,
// 50 still fights and 49 does not. Other candidates are taken at any health.
bool CaveGoblin::CanEngage(IEnemyBase* candidate)
{
    if (!candidate)
        return false;
    if (!candidate->IsType(kTypeCaveGoblin))
        return true;
    return candidate->GetHealth() >= candidate->GetMaxHealth() * 0.5f && GetHealth() >= GetMaxHealth() * 0.5f;
}

void CaveGoblin::RaiseAlarm(IEnemyBase* target)
{
    // Set before the checks below, so the wait begins even when there is no village or the target
    // is outside it.
    m_alarmTimer = kAlarmSeconds;
    CaveGoblinVillage* village = FindVillage();
    if (!village)
        return;
    const vec2i at = target->GetCell();
    // The box is compared in cells, not in world units.
    if (!village->box.Contains(vec2f(static_cast<float>(at.x), static_cast<float>(at.y))))
        return;
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return;
    for (uint64_t id : village->goblins)
    {
        auto* other = dynamic_cast<CaveGoblin*>(enemies->FindById(id));
        // A villager already in a fight keeps its own target; ids that lead to no cave goblin are
        // passed over.
        if (!other || other == this || other->GetActivity() == kActivityAttack)
            continue;
        other->SetAttackTarget(target);
        other->SetActivity(kActivityAttack);
        // Calls Monster's version directly. The goblin's own StartAttack would let each alerted
        // villager raise the alarm again and run this loop once more.
        other->Monster::StartAttack();
    }
}

void CaveGoblin::StartAttack()
{
    IEnemyBase* target = GetAttackTarget();
    // Only a target of type 1 raises the alarm, and only after the timer has run out, so a long
    // fight does not call the village on every attack.
    if (target && target->IsType(1) && m_alarmTimer <= 0.0f)
        RaiseAlarm(target);
    Monster::StartAttack();
}

// The damage is applied first, so the checks see its result and a goblin that is gone does not
// strike back. A goblin already attacking stays with its target.
void CaveGoblin::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    Monster::ApplyDamage(attacker, damage, kind);
    if (!attacker || attacker == static_cast<IEnemyBase*>(this) || GetActivity() == kActivityAttack ||
        attacker == GetAttackTarget() || IsRememberedAttacker(attacker) || IsGone())
        return;
    SetAttackTarget(attacker);
    SetActivity(kActivityAttack);
    // This is the goblin's own StartAttack, so a blow from a type 1 attacker can alert the
    // village.
    StartAttack();
}

Ref<PathMaker> CaveGoblin::CreatePathMaker()
{
    return Ref<PathMaker>(new PathCaveGoblin(this, GetPath(), m_homeCell, m_digRadius));
}

// An order replaces the running tasks only when forced or when there are none. Otherwise, and
// before an invasion goblin has landed, only the target is noted, and true comes back all the
// same; it does not mean that the walk has begun.
bool CaveGoblin::WalkTo(const vec2i& cell, bool force)
{
    const bool landed = !m_parachute || m_parachute->IsLanded();
    if (landed && (GetInstances().empty() || force))
    {
        AI_TaskManager::Clear();
        AddTask(kTaskGoto, {CellValue(cell)});
    }
    m_moveTarget = cell;
    return true;
}

// ---- Saving ----

void CaveGoblin::SaveState(IByteStream& stream)
{
    // The order is the format: LoadState reads id, specialization, tool, count and resources in
    // the same sequence, with Monster's record last. A change here needs the same change there and
    // a version check for older saves.
    FileUtils::WriteRaw64(stream, m_villageId);
    FileUtils::WriteInt(stream, m_specialization);
    FileUtils::WriteString(stream, std::string(m_tool.c_str()));
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_carried.size()));
    for (int32_t resource : m_carried)
        FileUtils::WriteInt(stream, resource);
    Monster::SaveState(stream);
}

bool CaveGoblin::LoadState(IByteStream& stream)
{
    const int32_t version = FileUtils::GetLoadVersion();
    // The project's own files written before the species carry the framework's record only.
    if (version >= SaveVersion::kCaveGoblinStateMissing && version < SaveVersion::kCaveGoblinSpawnState)
        return Monster::LoadState(stream);
    // The values are read into locals and taken over only when all of them are there, so a stream
    // that ends early leaves the goblin's own fields unchanged.
    uint64_t village = 0;
    int32_t spec = 0;
    std::string tool;
    int32_t count = 0;
    if (!FileUtils::ReadId64(stream, village, version) || !FileUtils::ReadInt(stream, spec) ||
        !FileUtils::ReadString(stream, tool) || !FileUtils::ReadInt(stream, count) ||
        !FileUtils::CountFits(stream, count, 4))
        return false;
    std::vector<int32_t> carried(static_cast<size_t>(count));
    for (int32_t& resource : carried)
        if (!FileUtils::ReadInt(stream, resource))
            return false;
    m_villageId = village;
    m_specialization = spec;
    // Set through SetTool rather than straight into the field, so that the skeletons show the
    // loaded tool as well.
    SetTool(String(tool.c_str()));
    m_carried = std::move(carried);
    return Monster::LoadState(stream);
}
