// The dwarf's construction, its own behaviours and destruction, the orders of the key commands
// and small answers of its state.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/TimedDamageBehaviour.h"
#include "Source/Game/dwarves/LimitationBehaviour.h"
#include "Source/Game/dwarves/WorkerLinks.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/DebugDraw.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "core/Config.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>

namespace
{
// The carried units a dwarf's load has room for from the start (a load seldom holds more).
constexpr size_t kCarriedRoom = 16;
// The safe references to a dwarf it has room for from the start.
constexpr size_t kDwarfRefsRoom = 32;
} // namespace

// A dwarf of the definition (not read here: the job system calls LoadParams next) in the
// world (null: the world in use).
Worker::Worker(const String& definitionName, World* world)
    : Battle(definitionName, world), DLight(1, 1.0f, Color3i(255, 255, 255), true)
{
    SetLayerMask(kLayerMask);
    SetCanSwim(true);
    SetDiving(false);
    SetThinkInterval(kThinkInterval);
    m_record.pathPlanner = Ref<PathMan>(new PathMan(this));
    // Room for the ways to every storage the dwarf searches at once, so that a refresh of them in
    // a later frame allocates nothing (a dwarf made without the settings makes none of them).
    if (const Config* config = Config::InstanceIfExists())
        m_record.storagePaths.reserve(static_cast<size_t>(std::max(config->pathcalcwarehousesmax, 0)));
    // Room for a full load and its containers from the start, so that the pick-ups of a dwarf at
    // work allocate nothing.
    m_record.carried.reserve(kCarriedRoom);
    m_carry.packs.reserve(kCarriedRoom);
    // Room for the safe references of the items it claims or waits for besides its foes'.
    ReserveRefs(kDwarfRefsRoom);
    m_links = std::make_unique<WorkerLinks>(*this);
    m_pastimes.SetHost(m_links.get());
    m_care.SetHost(m_links.get());
    m_fight.SetHost(m_links.get());
    m_needs.SetHost(m_links.get());
    m_carry.SetHost(m_links.get());
    m_move.SetHost(m_links.get());
    m_look.SetHost(m_links.get());
    m_steering.SetHost(m_links.get());
    m_creatureJobs.SetHost(m_links.get());
    // A client of the second network layer owns its dwarves as its own player.
    if (NetworkHelper::HlkClientExists())
        SetOwnerPlayerIndex(NetworkHelper::GetLocalPlayerIndex());
}

// The dwarf's own behaviours beside those of its definition: an empty limitation record (a
// hero fills it) and the damage log of 30 seconds; one of each, also when instantiated again
// after a load.
void Worker::Instantiate()
{
    Battle::Instantiate();
    if (!LimitationBehaviour::Find(this))
        AddComponent(new LimitationBehaviour());
    if (!GetComponent<TimedDamageBehaviour>())
        AddComponent(new TimedDamageBehaviour(kDamageKeepWindow));
}

// Leaves the job manager's lists (no entry names the dwarf afterwards).
Worker::~Worker()
{
    m_record.wishes.clear();
    for (const Ref<SpineAnimationEntity>& skeleton : m_body.skeletons)
        if (skeleton)
            skeleton->ClearSlotListeners();
    m_record.ownedObjects.clear();
    if (AIManager* manager = AIManager::InstanceIfExists())
        manager->RemoveWorker(this);
}

vec2f Worker::GetPosition(int32_t cellSize) const
{
    (void)cellSize;
    return GetExactPosition();
}

vec2i Worker::GetCell(int32_t cellSize) const
{
    (void)cellSize;
    return GetOccupiedCell();
}

// While steered from outside, a squared cell distance below 6 to the path's last point counts
// as reached.
bool Worker::HasArrived() const
{
    if (!IsPlayerControlled())
        return AI::HasArrived();
    const PathContainer* path = GetPath();
    if (!path || path->GetPoints().empty())
        return AI::HasArrived();
    const vec2i last = path->GetPoints().back()->Cell();
    const vec2i& at = GetOccupiedCell();
    const int64_t dx = static_cast<int64_t>(at.x) - last.x;
    const int64_t dy = static_cast<int64_t>(at.y) - last.y;
    return dx * dx + dy * dy < 6;
}

// Not while working at a block (states 2 and 3) or turning towards it (18 to 20).
bool Worker::CanBeInterrupted() const
{
    const int32_t state = GetState();
    if (state == kStateWorking || state == kStateCrafting)
        return false;
    if (IsMovementState18To20(state))
        return GetPendingState() != kStateWorking && GetPendingState() != kStateCrafting;
    return true;
}

// Riding a lift (mode 5), seated (mode 9) or climbing (state 9).
bool Worker::IsRidingOrClimbing() const
{
    return m_record.moveMode == 5 || m_record.moveMode == 9 || GetState() == kStateClimbing;
}

// One hit: capped at half the maximum health and logged in the dwarf's damage log (made on
// the first hit); ignored, health unchanged and false, when the damage logged in the last 5
// seconds is then above half the maximum health. Otherwise the capped amount is taken off the
// health.
bool Worker::TakeDamage(float amount)
{
    auto* log = GetComponent<TimedDamageBehaviour>();
    if (!log)
    {
        log = new TimedDamageBehaviour(kDamageKeepWindow);
        AddComponent(log);
    }
    const float half = m_maxHealth * 0.5f;
    const float hit = std::min(amount, half);
    log->AddDamage(hit);
    if (log->SumRecent(kDamageWindow) > half)
        return false;
    m_health -= hit;
    return true;
}

void Worker::AddAura(int32_t effectIndex, float remaining)
{
    TimedEffectRecord record;
    record.effectIndex = effectIndex;
    record.remaining = remaining;
    m_record.timedEffects.push_back(record);
}

void Worker::Order(const char* name, bool force) { m_orders.push_back(std::string(name) + (force ? "!" : "")); }

void Worker::GoSleep(bool force)
{
    Order("bed", force);
    GoSleep();
}

void Worker::GoTrain(bool force, GameObject* target)
{
    (void)target;
    Order("train", force);
    GoTrain(true, false);
}

// True while the dwarf's object, one of its behaviours, or any object below it carries the
// invulnerability marker.
bool Worker::IsInvulnerable() const { return FindInvulnerable(const_cast<Worker*>(this)) != nullptr; }

// The debug view: a line along the flight direction (60 units per unit of the direction) when
// there is one, and a cross at the "edge" bone of the dwarf's skeleton.
void Worker::DebugDraw()
{
    const vec2f position = GetPosition();
    if (m_record.flightDirection.x != 0.0f || m_record.flightDirection.y != 0.0f)
        DebugDrawLine(position, position + m_record.flightDirection * 60.0f);
    if (SpineAnimationEntity* skeleton = GetSpineEntity())
        DebugDrawCross(WorldToScreenPoint(position + skeleton->GetBonePosition("edge", GetFacing(), 1.0f)),
                       kDebugCrossHalfSize);
}

// The movement state of a walking dwarf.
// The dwarf's dance at fireworks and when the colony grows: an idle dwarf (state 0) out of
// water saves its state and activity and dances (state 46) for 3 to 8 seconds, then stands
// idle with activity 0 (EndCheer).
void Worker::Dance()
{
    if (GetState() != kStateStanding || IsInLiquid())
        return;
    m_record.savedCombat[0] = GetState();
    m_record.savedCombat[1] = GetActivity();
    // The dwarf's timer list ends the dance (EndCheer).
    AddTimer(
        3.0f + 5.0f * Random::Float(), [this] { EndCheer(); }, {}, kCheerTimerTag);
    SetState(kStateDancing);
}

// Stand-in until the dwarves keep their own distance measure: the squared cell distance from
// the dwarf's position cell.
int32_t Worker::TaskDistance(const CellPos& cell) const
{
    const vec2i& at = GetPositionCell();
    const int32_t dx = cell.x - at.x;
    const int32_t dy = cell.y - at.y;
    return dx * dx + dy * dy;
}

bool Worker::HoldsResource(int32_t resource) const
{
    return std::find(m_record.carried.begin(), m_record.carried.end(), resource) != m_record.carried.end();
}

void Worker::SetHealth(float health, float maximum)
{
    m_health = health;
    m_maxHealth = maximum;
}

void Worker::SetControlled(bool controlled)
{
    m_controlled = controlled;
    SetPlayerControlled(controlled);
}

void Worker::SetSoulState(int32_t state, float countdown)
{
    m_record.soulState = state;
    m_record.soulCountdown = countdown;
}

void Worker::SetFallFlags(bool falling, bool offClimb, bool offRock)
{
    m_record.fallFlags = {static_cast<uint8_t>(falling), static_cast<uint8_t>(offClimb), static_cast<uint8_t>(offRock)};
}

bool Worker::IsGoingToWarehouse() const
{
    return GetActivity() == kActivityGoToWarehouse || GetActivity() == kActivityUnload;
}

void Worker::SetAppearanceChoice(size_t group, int32_t chosen)
{
    if (group < m_record.appearanceGroups.size())
        m_record.appearanceGroups[group].chosen = chosen;
}
