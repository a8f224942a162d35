// The thrower giant: its patrol, the catch search, the carry and the throw, ledge jumps, target
// choice, damage and release.
#include "Source/Game/races/ThrowerGiant.h"

#include "Source/Game/ai/AI_TaskFollowToAniPoint.h"
#include "Source/Game/ai/AI_TaskGoto.h"
#include "Source/Game/ai/AI_TaskMessages.h"
#include "Source/Game/ai/AI_TaskMoves.h"
#include "Source/Game/ai/AI_TaskSetters.h"
#include "Source/Game/ai/AI_TaskWaits.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathWalk.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/RiderMoveRules.h"
#include "Source/Game/races/Zombie.h"
#include "Source/Game/render/AniShake.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/BBox.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <cstdlib>
#include <memory>
#include <tinyxml.h>

namespace
{
// Registers the giant's species at program start and drives the giant frame by frame. Update runs
// the queued tasks, then the base creature, then the battle and UpdateCatching, which leads a
// catch from StartCatch through TakeCarried to Throw on the events of the catch animation. Two
// references carry that sequence: the target until the hand closes, then the carried zombie, whose
// id is also sent as a net parameter so that replicas can place it. Ledge steps switch collisions
// off and raise m_scriptedMove, which holds back catches, walks and releases until the step's last
// task or a standing state lowers it.
[[maybe_unused]] const bool s_giantRow = MonstersManager::RegisterSpecies(
    ThrowerGiant::kAi, [](const String& kind, World* world) -> Creature* { return new ThrowerGiant(kind, world); });

// SetCatchEnemy writes under this name and OnNetParamReceived recognises it.
const uint32_t kParamCatchEnemy = HashName("NET_PARAM_CATCH_ENEMY");
constexpr const char* kRestoreCollision = "restore_collision";
constexpr const char* kThrowSound = "catapult_shot";
// The climb take-off speeds of 1, 2 and 3 cells, and their divisor in deep water.
constexpr float kClimbSpeeds[] = {-250.0f, -300.0f, -370.0f};
constexpr float kDeepWaterDivisor = 1.5f;
constexpr int32_t kDeepWaterLevel = 2;
// How far above its feet a ledge of one cell must lie for a jump out of water, in world units.
constexpr float kHighLedge = 50.0f;
// Both lists are shared by all giants and keep their memory between calls. Their content holds
// only for the call that filled them.
std::vector<vec2i> s_swing;
std::vector<IEnemyBase*> s_nearby;

void Send(AI* receiver, const char* message, int32_t value)
{
    if (receiver)
        receiver->OnMessage(String(message), SimpleVariant(static_cast<int32_t>(value)));
}
} // namespace

ThrowerGiant::ThrowerGiant(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeGiant);
    GetPassRules().Add(new PassRightsBlockDoor());
    SetCanSwim(false);
    AddTag(HashString("dig_obstacle"));
    SetUseGoToHandling(false);
}

ThrowerGiant::~ThrowerGiant() { ReleaseCarried(); }

TiXmlElement* ThrowerGiant::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    if (!definition)
        return definition;
    std::vector<Ref<IAnimation>>& animations = GetAnimations();
    if (animations.size() < static_cast<size_t>(kAnimTableSize))
        animations.resize(static_cast<size_t>(kAnimTableSize));
    if (const TiXmlElement* list = definition->FirstChildElement("animations"))
        for (const TiXmlElement* ani = list->FirstChildElement("ani"); ani; ani = ani->NextSiblingElement("ani"))
        {
            const char* name = ani->Attribute("name");
            const char* value = ani->Attribute("ani");
            if (!name || !value)
                continue;
            const std::string own(name);
            // Names other than these two give -1, which has to be rejected before the number is
            // used as an index. A slot that is already filled also stays as it is, so the first
            // usable entry for a name wins.
            const int32_t number = own == "catch" ? kAnimCatch : (own == "block_step" ? kAnimBlockStep : -1);
            if (number < 0 || animations[static_cast<size_t>(number)])
                continue;
            animations[static_cast<size_t>(number)] = MakeListedAnimation(value);
        }
    // The carried zombie is drawn in the "zombie" slot, between the giant's body parts, turned
    // with the slot.
    auto self = std::make_shared<SafeRef<ThrowerGiant>>(this);
    for (const Ref<SpineAnimationEntity>& skeleton : GetAnimationSkeletons())
        if (skeleton)
            skeleton->AddSlotListener(
                "zombie",
                [self](SpineAnimationEntity::SlotGeom* geom) {
                    // The giant and its zombie are looked up at each draw, so one listener serves
                    // whichever zombie is carried at the moment, and the slot stays empty when
                    // there is none.
                    ThrowerGiant* giant = self->Get();
                    Zombie* carried = giant ? giant->GetCarried() : nullptr;
                    const IGameWorld* cells = giant ? IGameWorld::Of(giant->GetMoveWorld()) : nullptr;
                    if (!carried || !cells || !geom)
                        return;
                    carried->SetRotation(geom->rotation);
                    carried->Draw(cells->GetCameraOffset());
                },
                true);
    return definition;
}

// ---- The frame ----

void ThrowerGiant::Think()
{
    // Only an empty queue gets a new round, so the four tasks below play out in order before the
    // next patrol is chosen. A catch is not among the activities ruled out here; it keeps the
    // patrol away by keeping tasks in the queue.
    const int32_t activity = GetActivity();
    if (!IsEmpty() || activity == kActivityFleeing || activity == kActivityAttack || activity == kActivityEscaping)
        return;
    Add(new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), FindPatrolCell(), kActivityWalkTo,
                        PathContainer::kOnGoal));
    Add(new AI_TaskIdle(this, 5.0f + 5.0f * Random::Float()));
    const int32_t side = Random::Int(2) == 0 ? -1 : 1;
    // The sign carries the direction, both for the path and for its goal: from column 50 with side
    // -1 and 12 cells, the giant heads for column 38.
    const int32_t reach = side * Random::Range(10, 15);
    const vec2i cell = GetCell();
    Add(new AI_TaskGoto(this, new PathWalk(this, new PathContainer(), reach), vec2i(cell.x + reach, cell.y),
                        kActivityWalkTo, PathContainer::kOnGoal));
    Add(new AI_TaskIdle(this, 1.0f + 2.0f * Random::Float()));
}

vec2i ThrowerGiant::FindPatrolCell() const
{
    const IGameWorld* cells = IGameWorld::Of(GetMoveWorld());
    if (!cells)
        return GetCell();
    // Columns are tried outward from kPatrolAway cells beside the home cell. The first one with a
    // free cell above its topmost blocked cell wins; if neither side has one, the giant's own cell
    // is returned.
    const CellPos home = cells->GetHomeCell();
    // The side of the home cell the giant stands on first, then the other.
    const int32_t first = GetCell().x >= home.x ? 1 : -1;
    for (int32_t side : {first, -first})
        for (int32_t dx = kPatrolAway; dx < cells->GetWidth(); ++dx)
        {
            const int32_t x = home.x + side * dx;
            if (x < 0 || x >= cells->GetWidth())
                break;
            for (int32_t y = 1; y < cells->GetHeight(); ++y)
                if (cells->IsCellBlockedAt(x, y))
                {
                    // Rows are scanned downward from 1, so y - 1 is never negative. This test can
                    // fail only at row 1 with row 0 blocked too, since for deeper rows the cell
                    // above was just found open; such a column is given up.
                    if (!cells->IsCellBlockedAt(x, y - 1))
                        return vec2i(x, y - 1);
                    break;
                }
        }
    return GetCell();
}

void ThrowerGiant::Update(float dt)
{
    // The tweens advance in the creature's own frame (Monster::Update).
    AI_TaskManagerV2::Update(dt);
    Monster::Update(dt);
    if (IsDead())
        return;
    UpdateBattle(dt);
    UpdateCatching();
    if (IAnimation* animation = GetCurrentAnimation())
        if (animation->GetEvent() == "step")
        {
            // Clearing the event gives one sound per step, even if the animation stays on that
            // event for several frames.
            animation->ClearEvent();
            PlayStepSound();
        }
    if (GetState() == kStateWalking)
        BreakPermeableAhead();
}

void ThrowerGiant::UpdateCatching()
{
    const int32_t activity = GetActivity();
    // The timer stands still during an attack, a catch or a ledge step, and otherwise allows one
    // search per second. The search is limited to a giant facing home, so a zombie is thrown in
    // that direction.
    if (activity != kActivityAttack && activity != kCatching && !m_scriptedMove)
    {
        m_catchTimer -= m_lastDt > 0.0f ? m_lastDt : 0.0f;
        if (m_catchTimer <= 0.0f)
        {
            m_catchTimer = 1.0f;
            if (FacesHome())
                if (Zombie* zombie = FindCatchTarget())
                    StartCatch(zombie);
        }
    }
    // Within a catch, the two references tell the phases apart: with a target the giant waits for
    // "catch", with a carried zombie it waits for "attack". After the throw both are null, and the
    // state remains until the queued tasks end it.
    if (GetState() == kCatching)
    {
        IAnimation* animation = GetCurrentAnimation();
        const String event = animation ? animation->GetEvent() : String();
        if (m_catchTarget.Get())
        {
            if (event == "catch")
            {
                animation->ClearEvent();
                TakeCarried();
            }
        }
        else if (Zombie* carried = GetCarried())
        {
            const vec2f hand = GetBonePoint(String("zombie"));
            // The grip is the offset from the zombie's position to its bone, so subtracting it
            // brings that bone onto the hand. With the hand at (500, 300) and a grip of (10, -20),
            // the zombie is placed at (490, 320).
            const vec2f grip = carried->GetBonePoint(String("zombie_CTRL")) - carried->GetPosition();
            carried->PlaceAtPoint(hand - grip);
            if (event == "attack")
            {
                animation->ClearEvent();
                Throw();
            }
        }
        return;
    }
    if (Zombie* carried = GetCarried())
        Send(carried, "cancel_catch", Facing());
    // Outside the catching state a pending target is dropped, so a catch that was broken off
    // cannot resume with an old zombie.
    m_catchTarget.Set(nullptr);
}

bool ThrowerGiant::FacesHome() const
{
    const IGameWorld* cells = IGameWorld::Of(GetMoveWorld());
    if (!cells)
        return false;
    const int32_t dx = cells->GetHomeCell().x - GetCell().x;
    // In the home column the sign is 0, which equals neither a facing of 1 nor one of -1, so no
    // catch starts there.
    const int32_t sign = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
    return sign == Facing();
}

Zombie* ThrowerGiant::FindCatchTarget() const
{
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return nullptr;
    const float d = static_cast<float>(Facing());
    const vec2f at = GetPosition();
    const float half = static_cast<float>(GetHeight() / 2);
    // The box lies 30 to 90 units ahead and reaches from the feet to 120 units above them, as y
    // grows downward. Facing left at x 1000 it spans 910 to 970. The first match in the manager's
    // order is taken, not the nearest.
    const BBox box =
        BBox::FromPoints(vec2f(at.x + d * 30.0f, at.y + half), vec2f(at.x + d * 90.0f, at.y + half - 120.0f));
    for (IEnemyBase* object : enemies->GetActive())
    {
        if (!object || !object->IsAlive() || object->GetType() != Zombie::kTypeZombie || !object->IntersectsBox(box))
            continue;
        auto* zombie = dynamic_cast<Zombie*>(object);
        if (zombie && zombie->CanBeThrown() && !zombie->IsDead())
            return zombie;
    }
    return nullptr;
}

void ThrowerGiant::StartCatch(Zombie* zombie)
{
    m_catchTarget.Set(zombie);
    SetActivity(kCatching);
    SetStateRaw(kCatching);
    CancelRequests();
    // The old tasks have to go before the new ones are added. The wait keeps the queue occupied
    // until the "catch" event; if it runs out first, the queue empties and Think may start a
    // patrol.
    Clear();
    Add(new AI_TaskSetAni(this, kAnimCatch, 0));
    Add(new AI_TaskWait(5.0f));
}

void ThrowerGiant::TakeCarried()
{
    auto* zombie = dynamic_cast<Zombie*>(m_catchTarget.Get());
    // The target is cleared even when the cast failed, so the same object is not tried again on
    // the next event.
    m_catchTarget.Set(nullptr);
    if (!zombie)
        return;
    m_carried.Set(zombie);
    Send(zombie, "catch_by_giant", -Facing());
    SetCatchEnemy(zombie->GetNetworkId());
    // This drops the rest of the wait from StartCatch. From here the end of the animation, not a
    // fixed time, returns the giant to standing, whether or not the throw has happened.
    Clear();
    Add(new AI_TaskWaitForDoneAni(this, kAnimCatch));
    Add(new AI_TaskSetState(this, kActivityNone, kStateStanding));
}

void ThrowerGiant::SwingCells(std::vector<vec2i>& out) const
{
    out.clear();
    const IGameWorld* cells = IGameWorld::Of(GetMoveWorld());
    if (!cells)
        return;
    const float d = static_cast<float>(Facing());
    const vec2f at = GetPosition();
    const float half = static_cast<float>(GetHeight() / 2);
    const float size = static_cast<float>(cells->GetCellSize());
    const vec2f a(at.x - d * 30.0f, at.y + half - 60.0f);
    const vec2f b(at.x + d * 90.0f, at.y + half - 175.0f);
    // Facing left swaps the two corners, hence the min and max. With cells of 50 units, a giant at
    // x 1000 facing right covers 970 to 1090, which is columns 19 to 21. Rounding down rather than
    // toward zero keeps a box that lies wholly left of the world from touching column 0.
    const int32_t x0 = static_cast<int32_t>(std::floor(std::min(a.x, b.x) / size));
    const int32_t x1 = static_cast<int32_t>(std::floor(std::max(a.x, b.x) / size));
    const int32_t y0 = static_cast<int32_t>(std::floor(std::min(a.y, b.y) / size));
    const int32_t y1 = static_cast<int32_t>(std::floor(std::max(a.y, b.y) / size));
    for (int32_t y = std::max(0, y0); y <= y1 && y < cells->GetHeight(); ++y)
        for (int32_t x = std::max(0, x0); x <= x1 && x < cells->GetWidth(); ++x)
            out.emplace_back(x, y);
}

void ThrowerGiant::Throw()
{
    World* world = GetMoveWorld();
    const IGameWorld* cells = IGameWorld::Of(world);
    // The blocks in the arc are broken before the zombie is let go, so they no longer stand in its
    // way when the throw message arrives.
    SwingCells(s_swing);
    if (world && cells)
        for (const vec2i& cell : s_swing)
            if (cells->GetFrontBlock(cell.x, cell.y))
                GroundShaping::CrashBlock(*world, cell, true);
    Zombie* zombie = GetCarried();
    // Unlike ReleaseCarried, the throw leaves the tasks and the state alone: the animation plays
    // to its end and the task queued by TakeCarried then sets the giant standing.
    m_carried.Set(nullptr);
    Send(zombie, "throw_by_giant", Facing());
    SetCatchEnemy(0);
    PlaySoundHere(String(kThrowSound));
}

void ThrowerGiant::ReleaseCarried()
{
    AI* carried = m_carried.Get();
    // Leaving early matters, because callers come here without knowing whether anything is held;
    // going on would wipe the task queue of a giant that carries nothing.
    if (!carried)
        return;
    carried->Post(String("catch_by_rider_free"));
    m_carried.Set(nullptr);
    SetCatchEnemy(0);
    Clear();
    SetActivity(kActivityNone);
    SetStateRaw(kStateStanding);
}

Zombie* ThrowerGiant::GetCarried() const { return dynamic_cast<Zombie*>(m_carried.Get()); }
Zombie* ThrowerGiant::GetCatchTarget() const { return dynamic_cast<Zombie*>(m_catchTarget.Get()); }

void ThrowerGiant::SetCatchEnemy(uint64_t id)
{
    // The id travels as two 32-bit halves, the low one first: 0x100000005 is sent as 5 and 1. An
    // id of 0 means that nothing is carried.
    SetIntPair(kParamCatchEnemy, static_cast<int32_t>(id & 0xFFFFFFFFu), static_cast<int32_t>(id >> 32), true);
}

void ThrowerGiant::BreakPermeableAhead()
{
    World* world = GetMoveWorld();
    if (!world)
        return;
    const vec2i cell = GetCell();
    // The cell ahead and the one above it are both cleared, in the row of the giant's own cell and
    // the row over it.
    for (const vec2i& at : {vec2i(cell.x + Facing(), cell.y), vec2i(cell.x + Facing(), cell.y - 1)})
        if (GroundShaping::BlockHasAnyProperty(*world, at, {Prop_path_permeable}))
            GroundShaping::CrashBlock(*world, at, true);
}

void ThrowerGiant::UpdateReplica(float dt)
{
    // A replica gets its zombie from the net parameter and only places it; the events that catch
    // and throw are not handled here.
    if (Zombie* carried = GetCarried())
    {
        const vec2f hand = GetBonePoint(String("zombie"));
        const vec2f grip = carried->GetBonePoint(String("zombie_CTRL")) - carried->GetPosition();
        carried->PlaceAtPoint(hand - grip);
    }
    Monster::UpdateReplica(dt);
}

// ---- Movement and animation ----

int32_t ThrowerGiant::MeasureClimb() const
{
    const PathContainer* path = GetPath();
    if (!path)
        return 0;
    const vec2i cell = GetCell();
    int32_t climb = 0;
    // Counts the path points after the current one that rise straight up in the giant's column,
    // one row each. From cell (10, 20), the points (10, 19), (10, 18), (11, 18) give 2. A negative
    // path index counts as 0.
    for (size_t i = static_cast<size_t>(std::max(0, GetPathIndex())) + 1; i < path->points.size(); ++i)
    {
        const PathPoint* point = path->points[i].Get();
        if (!point || point->x != cell.x || point->y != cell.y - climb - 1)
            break;
        ++climb;
    }
    return climb;
}

bool ThrowerGiant::JumpsClimb(int32_t climb, bool inWater, bool highLedge)
{
    if (climb > kMaxClimb || climb < 1)
        return false;
    // Climbs of two cells or more are always jumped, up to kMaxClimb. A single cell is jumped only
    // out of water below a high ledge; otherwise UpdateMovement leaves it to the ledge step.
    return climb > 1 || (inWater && highLedge);
}

float ThrowerGiant::ClimbSpeed(int32_t climb, bool deepWater)
{
    if (climb < 1 || climb > kMaxClimb)
        return 0.0f;
    // kMaxClimb must not exceed the number of entries in the table. Two cells in deep water give
    // -300 / 1.5 = -200, then times kJumpLift; negative is upward.
    float speed = kClimbSpeeds[climb - 1];
    if (deepWater)
        speed /= kDeepWaterDivisor;
    return speed * kJumpLift;
}

void ThrowerGiant::UpdateMovement()
{
    if (GetState() == kStateWalking && IsOnGround())
    {
        const int32_t climb = MeasureClimb();
        if (climb > 0)
        {
            const vec2i cell = GetCell();
            const float size = CellSize();
            const float feet = GetPosition().y + static_cast<float>(GetHeight() / 2);
            // This is the floor of the cell the climb ends in. With cells of 50 units, row 20 and
            // a climb of 1, it is 1000; feet on the floor of row 20 are at 1050, and that
            // difference of exactly 50 is not yet a high ledge.
            const float ledge = static_cast<float>(cell.y - climb + 1) * size;
            if (JumpsClimb(climb, IsInLiquid(), feet - ledge > kHighLedge))
            {
                // The side the path takes after the climb.
                int32_t side = Facing();
                const PathContainer* path = GetPath();
                // The first point after the climb: with path index 3 and a climb of 2, points 4
                // and 5 go up and point 6 shows the side. Without such a point, or with one
                // straight above, the giant keeps its facing.
                const size_t after = static_cast<size_t>(std::max(0, GetPathIndex())) + 1 + climb;
                if (path && after < path->points.size() && path->points[after])
                    side = path->points[after]->x > cell.x ? 1 : (path->points[after]->x < cell.x ? -1 : side);
                SetFacing(static_cast<int8_t>(side));
                const bool deep = GetWaterLevel() > kDeepWaterLevel;
                // ClimbSpeed already contains kJumpLift, so it is divided out again before the
                // speed is handed over.
                SetOwnJump(vec2f(20.0f * static_cast<float>(side), ClimbSpeed(climb, deep) / kJumpLift), side,
                           kJumpDelay, kStateJumpUp);
                return;
            }
        }
    }
    if (GetState() == kStateStanding)
    {
        // A ledge step whose tasks were cleared never sends its closing message. Reaching the
        // standing state restores the collisions in that case too.
        SetCollides(true);
        m_scriptedMove = false;
    }
    // This also returns while the giant waits below a blocked ledge, so the base movement does not
    // push it on in the meantime.
    if (GetState() == kStateWalking && IsOnGround() && !m_scriptedMove && TryLedgeStep())
        return;
    Monster::UpdateMovement();
}

bool ThrowerGiant::IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const
{
    // The rider rules can only open cells; whatever they do not open is decided by the base
    // creature.
    if (RiderMoveRules::CountsAsOpen(*this, x, y, flag))
        return false;
    return Monster::IsCellBlocked(x, y, flag, from);
}

bool ThrowerGiant::CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const
{
    return RiderMoveRules::CanMoveBetween(*this, neighbour, node);
}

bool ThrowerGiant::CanMoveUp(const vec2i& neighbour, const SearchNode& node) const
{
    return RiderMoveRules::CanMoveUp(*this, neighbour, node);
}

bool ThrowerGiant::CanJumpGap(const vec2i& next) const
{
    (void)next;
    return false;
}

bool ThrowerGiant::TryLedgeStep()
{
    const PathContainer* path = GetPath();
    if (!path)
        return false;
    const vec2i cell = GetCell();
    const size_t index = static_cast<size_t>(std::max(0, GetPathIndex()));
    // The step needs two more path points, one straight up and then one to the side at that
    // height, such as (10, 19) and (11, 19) from cell (10, 20). Any other shape is left to the
    // normal movement.
    if (index + 2 >= path->points.size() || !path->points[index + 1] || !path->points[index + 2])
        return false;
    const PathPoint& up = *path->points[index + 1];
    const PathPoint& side = *path->points[index + 2];
    if (up.x != cell.x || up.y != cell.y - 1 || side.y != up.y || side.x == up.x)
        return false;
    const int32_t d = side.x > up.x ? 1 : -1;
    // The cell above-in-front must be free; until it is, the giant waits.
    if (IsCellBlocked(cell.x + d, cell.y - 1, false, cell))
        return true;
    SetFacing(static_cast<int8_t>(d));
    SetCollides(false);
    m_scriptedMove = true;
    // Activity and state are read before the queue is cleared, so that the third task can put back
    // what the giant was doing.
    const int32_t activity = GetActivity();
    const int32_t state = GetState();
    const float size = CellSize();
    // The upper corner, on the giant's side, of the block it steps onto. From cell (10, 20) with
    // cells of 50 units, that is (550, 1000) to the right and (500, 1000) to the left.
    const vec2f edge(static_cast<float>(cell.x + (d > 0 ? 1 : 0)) * size, static_cast<float>(cell.y) * size);
    Clear();
    Add(new AI_TaskGotoEdge(this, d > 0 ? 1 : 0, state));
    Add(new AI_TaskFollowToAniPoint(this, edge, edge, String("edge"), kAnimBlockStep));
    Add(new AI_TaskSetState(this, activity, state));
    // This has to be the last task: collisions stay off until the giant is on top, and OnMessage
    // then turns them on and ends the step.
    Add(new AI_TaskSendMessage(this, String(kRestoreCollision)));
    return true;
}

void ThrowerGiant::OnAnimationEvent(float dt)
{
    const int32_t state = GetState();
    if (state == kCatching || state == 1)
    {
        // The base is skipped in these states, so it cannot replace the animation whose events the
        // catch depends on.
        RefreshEquipmentSlots(false);
        return;
    }
    if (GetAnimationIndex() >= 40)
        SetAnimation(kAnimStop);
    Monster::OnAnimationEvent(dt);
}

// ---- Fighting ----

bool ThrowerGiant::AcceptsTarget(const IEnemyBase* candidate) const
{
    if (!candidate || !candidate->IsAlive() || candidate == this || IsRememberedAttacker(candidate))
        return false;
    // The main warehouse only for a giant the waves sent to attack it.
    if (candidate->GetType() == kTypeMainWarehouse)
        return IsPortalMarchDone();
    // Devices and buildings of the dwarfs are targets only for a giant that attacks devices; other
    // attackables of that side are not affected.
    if (candidate->GetSide() == kClanDwarfs && !AttacksDevices() &&
        (candidate->GetType() == kTypeDevice || candidate->IsType(kCategoryBuilding)))
        return false;
    return true;
}

IEnemyBase* ThrowerGiant::FindTarget()
{
    if (GetState() == kCatching)
        return nullptr;
    s_nearby.clear();
    CollectAttackablesNear(GetCell(), GetRadius(), s_nearby);
    IEnemyBase* best = nullptr;
    int64_t bestSq = 0;
    for (IEnemyBase* candidate : s_nearby)
    {
        if (!AcceptsTarget(candidate) || candidate->GetHostility() == Monster::kHostile)
            continue;
        // A warehouse in range is taken at once.
        if (candidate->GetType() == kTypeMainWarehouse)
            return candidate;
        // Squared cell distances are enough to find the nearest. The strict comparison keeps the
        // first of two equally near candidates.
        const int64_t sq = candidate->CellDistanceSqTo(GetCell());
        if (!best || sq < bestSq)
        {
            best = candidate;
            bestSq = sq;
        }
    }
    return best;
}

void ThrowerGiant::ChaseTarget()
{
    // A chase during a catch would take the giant away from the animation that finishes it.
    if (GetState() == kCatching)
        return;
    Monster::ChaseTarget();
}

void ThrowerGiant::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    Monster::ApplyDamage(attacker, damage, kind);
    ++m_hitCount;
    // Releasing clears the task queue, which during a ledge step would also remove the message
    // that restores collisions. The release therefore waits for a hit after the step.
    if (m_hitCount >= kReleaseHits && !m_scriptedMove)
        ReleaseCarried();
    if (!attacker || IsDead())
        return;
    // The giant does not switch targets in the middle of an attack, except while it is digging,
    // nor for an attacker it already fights or remembers.
    if ((GetActivity() == kActivityAttack && GetState() != kStateDigging) || GetAttackTarget() == attacker ||
        IsRememberedAttacker(attacker))
        return;
    SetAttackTarget(attacker);
    ChaseTarget();
}

void ThrowerGiant::Die()
{
    // The release comes first because it sets the giant standing; after the base's death handling
    // it would overwrite the state set there.
    ReleaseCarried();
    Monster::Die();
}

void ThrowerGiant::OnMessage(const String& message, const SimpleVariant& value)
{
    if (message == kRestoreCollision)
    {
        SetCollides(true);
        m_scriptedMove = false;
        return;
    }
    Monster::OnMessage(message, value);
}

void ThrowerGiant::OnNetParamReceived(uint32_t nameHash, const NetParamValue& value)
{
    if (nameHash != kParamCatchEnemy)
    {
        Monster::OnNetParamReceived(nameHash, value);
        return;
    }
    // The halves pass through unsigned 32-bit values first. A low half of 0x80000000 arrives as a
    // negative number, and direct widening would fill the upper half with ones.
    const uint64_t id =
        value.kind == NetParamValue::kIntPair
            ? (static_cast<uint64_t>(static_cast<uint32_t>(value.b)) << 32) | static_cast<uint32_t>(value.a)
            : static_cast<uint64_t>(static_cast<uint32_t>(value.a));
    AI* found = nullptr;
    if (id != 0)
        if (const EnemyManager* enemies = EnemyManager::InstanceIfExists())
            found = dynamic_cast<Zombie*>(enemies->FindById(id));
    // An id of 0, or one that finds no zombie, clears the reference, and the replica then stops
    // placing anything in the hand.
    m_carried.Set(found);
}

bool ThrowerGiant::GoToWaveTarget()
{
    // A portal target of (0, 0) counts as none.
    if (!IsBornInPortal() || GetPortalTarget() == vec2i(0, 0))
        return false;
    return WalkTo(GetPortalTarget(), true);
}

bool ThrowerGiant::WalkTo(const vec2i& cell, bool force)
{
    (void)force;
    // The giant walks through its task queue; a ledge step under way is not cut short.
    if (m_scriptedMove)
        return false;
    Clear();
    Add(new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), cell, kActivityWalkTo, PathContainer::kOnGoal));
    // True means that the walk was queued, not that a path to the cell exists.
    return true;
}

void ThrowerGiant::PlayStepSound()
{
    Monster::PlayStepSound();
    const Frustum* frustum = Frustum::InstanceIfExists();
    IGameCamera* camera = IGameCamera::Get();
    if (!frustum || !camera || !frustum->IsPointVisible(GetPosition()))
        return;
    AnimationContainer& view = camera->GetCameraAnimation();
    // A shake already running on the camera is not joined by another, so several giants walking in
    // view do not add up their shaking.
    for (const Ref<AnimationBase>& tween : view.GetAnimations())
        if (dynamic_cast<const AniShake*>(tween.Get()))
            return;
    view.AddAnimation(new AniShake(5.0f, 2.0f, 0.3f, 0));
}
