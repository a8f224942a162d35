// The peaceful creature: its parameters, its frame, its flight and its path tests. The population
// is in AnimalPopulation.cpp.
#include "Source/Game/creatures/Animal.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathAnimalEscape.h"
#include "Source/Game/ai/PathInstance.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/IColonyExperience.h"
#include "Source/Game/world/LevelPrism.h"
#include "core/XmlParam.h"

#include <algorithm>

namespace
{
// Seconds standing still in water before the animal looks for dry ground.
constexpr float kStillInWater = 0.5f;
} // namespace

// Each animal enters s_animals as a bare pointer and the destructor takes it out again, so the
// list holds no destroyed animal.
Animal::Animal(const String& kindName, World* world) : Creature(kindName, world)
{
    SetTypeCode(kTypeAnimal);
    SetKind(kHarmless);
    SetSide(kClan);
    SetCanSwim(true);
    SetDiving(false);
    s_animals.push_back(this);
}

Animal::~Animal()
{
    const auto found = std::find(s_animals.begin(), s_animals.end(), this);
    if (found != s_animals.end())
        s_animals.erase(found);
}

TiXmlElement* Animal::LoadParams()
{
    TiXmlElement* definition = Creature::LoadParams();
    // With or without parameters, the hearts of its kind.
    EnergyUI::Init("gfx/characters/extra/heart_yellow");
    // Without "params" the member defaults stay (1, 10000 and 0). With it, an absent key becomes
    // 0, so a definition that has "params" but no "jump_down" gets a drop limit of 0 instead of
    // 10000.
    if (XmlParam::HasChild(definition, "params"))
    {
        m_overHigh = XmlParam::ReadInt(definition, "params/over_high", 0);
        m_jumpDown = XmlParam::ReadInt(definition, "params/jump_down", 0);
        m_escapeDistance = XmlParam::ReadInt(definition, "params/escape_distance", 0);
    }
    m_healthBarImage = String(kHeartImage);
    return definition;
}

// ---- The frame ----

void Animal::Update(float dt)
{
    // 1. The creature's frame.
    Creature::Update(dt);

    // 2. Wait behind another animal in the way.
    const int32_t activity = GetActivity();
    // An animal already in a timed idle is left out, so the wait is not requested again on top of
    // it; one with a single path point left is not held up either.
    if (activity != kActivityNone && activity != kActivityTimedIdle && GetRemainingPathPoints() > 1)
        if (const MonstersManager* monsters = MonstersManager::InstanceIfExists())
            if (monsters->IsBlockedAhead(this, kTypeAnimal))
                ResetToIdle(kBlockedWait, GetActivity(), GetState(), false);

    // 3. A kill counts once.
    if ((IsDead() || GetState() == kStateDead) && !IsDeathCounted() && IsKilled())
    {
        if (IColonyExperience* colony = IColonyExperience::Get())
            colony->AddExperience("kill_animal", 1, 1.0f);
        // The flag is set even when there is no colony to credit, so the kill is not paid later.
        // The dead animal leaves the frame only after this step.
        SetDeathCounted(true);
    }
    if (IsDead() || GetState() == kStateDead)
        return;

    // 4. Out of the water.
    const int32_t state = GetState();
    const bool still = state == kStateStanding || state == kStateWaitingForPath;
    // Three cases lead out: standing or waiting for a path for over half a second at a water level
    // above 1, having arrived after more than a second in liquid, or a liquid depth of 3 or more
    // in whatever state.
    if ((still && GetStandingTime() > kStillInWater && GetWaterLevel() > 1) ||
        (state == kStateArrived && GetTimeInLiquid() > 1.0f && IsInLiquid()) || GetLiquidDepth() >= 3)
        StartEscapeFromCell(nullptr);

    // 5. An escape that has arrived is over.
    if (GetActivity() == kActivityFleeing && GetState() == kStateArrived)
    {
        SetActivity(kActivityNone);
        SetState(kStateStanding);
    }

    // 6. Jumps out of the water while floating and walking (the jump's lift scales the vertical
    // speeds).
    if (!IsSwimming() || GetState() != kStateWalking)
        return;
    const vec2i own = GetCell();
    const vec2i next = GetTargetCell();
    const vec2i after = GetNextCell();
    if (next == kNoCell)
        return;
    const bool nextSideways = next.x != own.x;
    // Rows grow downward, so a smaller y is higher up.
    const bool nextAbove = next.x == own.x && next.y < own.y;
    const World* world = GetMoveWorld();
    const int32_t depth = world ? Water::GetWaterLevel(*world, CellPos{own.x, own.y}) : 0;
    int32_t direction = 0;
    if (nextSideways)
        direction = next.x > own.x ? 1 : -1;
    else if (nextAbove && !(after == kNoCell))
        direction = after.x > next.x ? 1 : (after.x < next.x ? -1 : 0);
    if (nextAbove && !(after == kNoCell) && CanEnterCell(after.x, after.y, false, false) &&
        (depth >= 4 || CanEnterCell(next.x, own.y, false, false)))
    {
        // Negative lift is upward. Depth 3 gets the strongest jump, -190, depth 4 gets -175 and
        // any other depth -160.
        const float lift = depth == 3 ? -190.0f : (depth == 4 ? -175.0f : -160.0f);
        SetOwnJump(vec2f(30.0f, lift), direction, kJumpDelay, kStateJumpUp);
        ChangeState(kStateJumpUp);
    }
    else if (nextSideways && !nextAbove && CanEnterCell(next.x, next.y, false, false) && depth < 3)
    {
        SetOwnJump(vec2f(40.0f, -140.0f), direction, kJumpDelay, kStateJumpUp);
        ChangeState(kStateJumpUp);
    }
}

void Animal::UpdateMovement()
{
    // An animal never goes down through a ladder below its next point (its ladder test is false).
    Creature::UpdateMovement();
}

bool Animal::StartWalking()
{
    SetPathIndex(0);
    AI::StartWalking();
    return true;
}

// ---- Fleeing ----

vec2i Animal::Threat::GetThreatCell() const
{
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    const IGameWorld* world = IGameWorld::Of(m_owner.GetMoveWorld());
    // The search keeps a bare pointer to the attacker, which may be gone by the time it asks, so
    // the attacker is used only after the manager confirms it is active.
    if (attacker && enemies && enemies->IsActive(attacker) && world && world->GetCellSize() > 0)
        if (const GameObject* object = attacker->GetGameObject())
        {
            const vec2f at = object->GetTransform()->GetPosition();
            const float size = static_cast<float>(world->GetCellSize());
            return vec2i(static_cast<int32_t>(at.x / size), static_cast<int32_t>(at.y / size));
        }
    // This is the cell noted when the escape began; it does not follow the attacker's later moves.
    return lastCell;
}

// Requests an escape path and returns; walking starts in the request's callback once the search
// has finished. The fleeing activity is set before that, which makes further calls return early
// and also tightens CanStandAt.
void Animal::Escape(IEnemyBase* attacker)
{
    if (GetActivity() == kActivityFleeing)
        return;
    SetActivity(kActivityFleeing);
    CancelRequests();
    if (FindRequest(this))
        return;
    // The path maker gets a bare pointer to this object, so the animal owns it and reuses it for
    // later escapes.
    if (!m_threat)
        m_threat = std::make_unique<Threat>(*this);
    m_threat->attacker = attacker;
    // Cleared first, because GetThreatCell falls back on this field and would otherwise return the
    // cell of an earlier attacker.
    m_threat->lastCell = vec2i(-1, -1);
    m_threat->lastCell = m_threat->GetThreatCell();
    Ref<PathContainer> container(new PathContainer());
    Ref<PathMaker> maker(new PathAnimalEscape(this, container.Get(), m_threat.get(), m_escapeDistance));
    // The goal (0, 0) stands for none: the strategy's goal test ends the search.
    if (PathInstance* request = AddRequest(maker.Get(), GetCell(), vec2i(0, 0), PathContainer::kOnGoal))
    {
        request->requester = this;
        // The path's length decides, not the found flag: fewer than two points leave nowhere to
        // go. Fleeing then ends, so a later attack can try again.
        request->onFinishedFn = [this](bool found, PathMaker& search) {
            (void)found;
            PathContainer* path = search.GetContainer();
            if (!path || path->GetPoints().size() < 2)
            {
                SetActivity(kActivityNone);
                m_noEscape = true;
                return;
            }
            m_noEscape = false;
            SetSpeedFactor(1.0f);
            SetPath(path);
            StartWalking();
        };
    }
}

// ---- Path tests ----

bool Animal::CanStandAt(int32_t x, int32_t y, const vec2i& from) const
{
    // A fleeing animal does not pass through cells where the dwarves have a task.
    if (GetActivity() == kActivityFleeing)
        if (const AIManager* dwarves = AIManager::InstanceIfExists(); dwarves && dwarves->FindTask(CellPos{x, y}, ~0u))
            return false;
    if (const LevelPrism* prism = LevelPrism::InstanceIfExists(); prism && !prism->Contains(CellPos{x, y}))
        return false;
    if (const World* world = GetMoveWorld())
    {
        const vec2i own = GetCell();
        // The test uses the animal's present cell, not the cell the step comes from: from a level
        // below 3 it refuses cells of level 3 or more, while an animal already in deep water may
        // cross them to get out.
        if (Water::GetWaterLevel(*world, CellPos{own.x, own.y}) < 3 && Water::GetWaterLevel(*world, CellPos{x, y}) > 2)
            return false;
    }
    return Creature::CanStandAt(x, y, from);
}

bool Animal::CanClimbAt(int32_t x, int32_t y) const
{
    // Open cells above, counted up to overHigh: reaching it leaves nothing to climb onto.
    int32_t open = 0;
    while (open < m_overHigh && !IsCellBlocked(x, y - 1 - open, false, vec2i(x, y)))
        ++open;
    // With m_overHigh 2, a ceiling two cells up gives one open cell and passes, while two open
    // cells fail. A limit of 0 or 1 still follows the same count, and 0 refuses every climb.
    if (open >= m_overHigh)
        return false;
    // Climbing also needs a blocked cell to the left or right to hold on to.
    return IsCellBlocked(x - 1, y, false, vec2i(x, y)) || IsCellBlocked(x + 1, y, false, vec2i(x, y));
}

bool Animal::IsNotHeld(const vec2i& neighbour, const SearchNode& node) const
{
    (void)node;
    // The limit itself is allowed: with m_jumpDown 3, a count of 3 passes and 4 does not.
    return CountOpenCellsInColumn(neighbour, m_jumpDown) <= m_jumpDown;
}

bool Animal::CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const
{
    // An animal in liquid skips the creature's movement rules when the neighbour and the cell
    // below it both hold water, or when its own depth is above 2.
    if (const World* world = GetMoveWorld(); world && GetLiquidDepth() > 0)
        if ((Water::GetWaterLevel(*world, CellPos{neighbour.x, neighbour.y}) > 0 &&
             Water::GetWaterLevel(*world, CellPos{neighbour.x, neighbour.y + 1}) > 0) ||
            GetLiquidDepth() > 2)
            return true;
    return Creature::CanMoveBetween(neighbour, node);
}
