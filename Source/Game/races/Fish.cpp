// The fish's hooked state, bait, suffocation, idle swims, temple guarding, death, tilt and catch
// table, and its row of the creature factory.
#include "Source/Game/races/Fish.h"

#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathFishSwim.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/Piranha.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/world/WorldTypes.h"
#include "Tarnex/src/IEngine.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"
#include "framework/engBaseObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// The fish kinds' row: every kind of the "fish" class is a piranha.
[[maybe_unused]] const bool s_fishRow = MonstersManager::RegisterSpecies(
    "fish", [](const String& kind, World* world) -> Creature* { return new Piranha(world, kind); });
} // namespace

Fish::Fish(World* world, const String& kindName) : Creature(kindName, world)
{
    SetTypeCode(kTypeFish);
    SetWaterImmune(true);
    // The fish steers itself (its idle swims and its swimming paths): the walkers' path step,
    // which would end a swim without path points at once and make it jump for the surface,
    // stays out of its way, and it hangs in the water where it swims instead of sinking.
    SetFollowsPath(false);
    SetGravity(false);
}

bool Fish::LoadState(IByteStream& stream)
{
    if (!Creature::LoadState(stream))
        return false;
    // Set again after the base record is read, so the fish hangs in the water whatever that load
    // left in the flag.
    SetGravity(false);
    return true;
}

bool Fish::CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const
{
    (void)x, (void)y, (void)throughDoors, (void)flag;
    // Water is not tested here. Searched paths get that limit from CollectPathNeighbours, and idle
    // swims end through the stuck counter in Wander.
    return true;
}

bool Fish::Hook(const vec2f& point)
{
    if (IsDead() || GetState() == kStateDead)
        return false;
    // On the line the fish swims nowhere: a search still running would send it off the hook.
    CancelRequest(FindRequest(this));
    if (GetActivity() == kActivitySwimPath)
        SetActivity(kActivityNone);
    // One timer serves two purposes: time on the line while hooked, and time out of water
    // otherwise. Clearing it keeps earlier dry seconds from shortening the hooked time.
    m_dryTimer = 0.0f;
    SetState(kStateHooked);
    SetPosition(point);
    SetVelocity(vec2f(0.0f, 0.0f));
    return true;
}

void Fish::Die()
{
    // Read before the base call, which can itself change the state. Read afterwards, a first death
    // could look like a repeated one and skip the short fade.
    const bool dying = GetState() != kStateDead;
    Creature::Die();
    // Once: the corpse's slow fade of every creature gives way to the fish's short one.
    if (!dying)
        return;
    StopAll();
    AddAnimation(new AniFadeOut(kDeathFade));
}

// The angle between the velocity and the horizontal, signed by the direction of travel. A velocity
// of (3, 4) has length 5, and acos(3 / 5) is about 53 degrees, returned as -53; (3, -4) and (-3,
// 4) both return +53. Purely vertical movement gives no tilt, and that early return also avoids
// dividing by zero for a resting fish.
float Fish::TiltDegrees(const vec2f& velocity)
{
    if (velocity.x == 0.0f)
        return 0.0f;
    const float length = std::hypot(velocity.x, velocity.y);
    // The cap at 1 keeps a rounding error in the ratio from taking acos out of its domain and
    // returning NaN.
    const float degrees =
        std::acos(std::min(1.0f, std::fabs(velocity.x) / length)) * 180.0f / std::numbers::pi_v<float>;
    return velocity.x * velocity.y > 0.0f ? -degrees : degrees;
}

void Fish::Draw(const vec2f& offset)
{
    SetAngle(TiltDegrees(GetVelocity()));
    Creature::Draw(offset);
}

// Guardians use this entry too, both to chase a target and to return to their post, so the cell
// need not hold any bait.
void Fish::OnBait(const vec2i& cell)
{
    if (IsDead() || GetState() == kStateDead || GetState() == kStateHooked)
        return;
    RequestSwimPath(cell);
}

// True from the accepted request until the swim ends, so it covers the search as well as the
// movement.
bool Fish::HasBait() const { return FindRequest(this) || GetActivity() == kActivitySwimPath; }

bool Fish::RequestSwimPath(const vec2i& cell)
{
    // One search at a time: a newer cell is refused while the old search runs, and m_baitCell
    // keeps the accepted one.
    if (FindRequest(this))
        return false;
    Ref<PathContainer> container(new PathContainer());
    Ref<PathMaker> maker(new PathFishSwim(this, container.Get()));
    PathInstance* request = AddRequest(maker.Get(), GetCell(), cell, PathContainer::kOnGoal);
    if (!request)
        return false;
    m_baitCell = cell;
    request->requester = this;
    // The callback holds a bare pointer to the fish, so the request must not outlive it.
    request->onFinishedFn = [this](bool found, PathMaker& search) { OnSwimPathDone(found, search.GetContainer()); };
    return true;
}

void Fish::OnSwimPathDone(bool found, PathContainer* path)
{
    // A fish on the line or dead swims nowhere, whatever its search found.
    if (IsDead() || GetState() == kStateDead || GetState() == kStateHooked)
        return;
    const size_t points = path ? path->GetPoints().size() : 0;
    // A failed search with more than one point is still followed, which takes the fish along the
    // part of the way that was found. With one point or none there is nowhere to go.
    if (!found && points <= 1)
        return;
    if (path)
    {
        SetPath(path);
        SetPathIndex(0);
    }
    SetActivity(kActivitySwimPath);
    // FollowSwimPath drops the activity in any state but walking, so both have to be set together.
    SetState(kStateWalking);
}

void Fish::CollectPathNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal, PathMaker& maker)
{
    (void)goal;
    const World* world = GetMoveWorld() ? GetMoveWorld() : CurrentWorld;
    const IGameWorld* grid = IGameWorld::Of(world);
    if (!grid || !cur)
        return;
    const vec2i node = cur->Cell();
    // Only the four straight neighbours are offered, so a path has no diagonal steps. The current
    // cell itself is not tested for water, which lets a search start from a cell too shallow to
    // swim into.
    for (const vec2i step : {vec2i(-1, 0), vec2i(1, 0), vec2i(0, -1), vec2i(0, 1)})
    {
        const vec2i cell(node.x + step.x, node.y + step.y);
        if (!grid->IsInside(cell.x, cell.y) || !Water::HasWater(*world, CellPos{cell.x, cell.y}, kSwimWater))
            continue;
        // Cells are numbered row by row: in a world 100 cells wide, (3, 2) is 3 + 2 × 100 = 203.
        if (PathPoint* next = maker.ExpandNode(cell, cell.x + cell.y * grid->GetWidth(), cur))
            out.push_back(next);
    }
}

void Fish::FollowSwimPath(float dt)
{
    // Something else changed the state during the swim, so the path is given up instead of pulling
    // the fish back onto it.
    if (GetState() != kStateWalking)
    {
        SetActivity(kActivityNone);
        SetState(kStateStanding);
        return;
    }
    const IGameWorld* grid = IGameWorld::Of(GetMoveWorld() ? GetMoveWorld() : CurrentWorld);
    const float size = grid ? static_cast<float>(grid->GetCellSize()) : 1.0f;
    const vec2i next = GetTargetCell();
    const vec2f centre((static_cast<float>(next.x) + 0.5f) * size, (static_cast<float>(next.y) + 0.5f) * size);
    const vec2f d(centre.x - GetPosition().x, centre.y - GetPosition().y);
    const float lengthSq = d.x * d.x + d.y * d.y;
    // A frame without positive time also takes this branch, which keeps the division by dt below
    // away from zero.
    if (static_cast<int64_t>(lengthSq) <= kPathPointReachSq || !(dt > 0.0f))
    {
        // The swim ends in the target cell or at the last point, whichever comes first. The second
        // test also ends partial paths, which never reach the target, and keeps the index inside
        // the list.
        if (GetCell() == GetPath()->GetTargetCell() ||
            GetPathIndex() + 1 >= static_cast<int32_t>(GetPath()->GetPoints().size()))
        {
            SetVelocity(vec2f(0.0f, 0.0f));
            ResetToIdle(kRestAfterSwim, kActivityNone, kStateStanding, false);
        }
        else
            SetPathIndex(GetPathIndex() + 1);
        return;
    }
    const float length = std::sqrt(lengthSq);
    // The step is cut to the distance left so the fish does not overshoot the point. At speed 60
    // and dt 0.1 a full step is 6; with 4 left, the velocity becomes 4 / 0.1 = 40 for that frame.
    const float step = std::min(static_cast<float>(GetWalkSpeed()) * dt, length);
    SetVelocity(vec2f(d.x / length * step / dt, d.y / length * step / dt));
    if (d.x != 0.0f)
        SetFacing(d.x > 0.0f ? 1 : -1);
}

void Fish::Update(float dt)
{
    m_bubbleTimer -= dt;
    if (IsDead() || GetState() == kStateDead)
    {
        Creature::Update(dt);
        return;
    }
    // A hooked fish skips the base update, suffocation and wandering. Once kHookedTime is exceeded
    // it frees itself and is idle again from the next frame.
    if (GetState() == kStateHooked)
    {
        m_dryTimer += dt;
        if (m_dryTimer > kHookedTime)
        {
            m_dryTimer = 0.0f;
            SetState(kStateStanding);
            SetActivity(kActivityNone);
        }
        return;
    }
    if (Suffocate(dt))
        return;
    Creature::Update(dt);
    // A guardian looks for targets only while not walking, so a swim in progress is finished
    // before it picks again.
    if (m_guardian && GetState() != kStateWalking)
        UpdateGuardian(dt);
    // The base update can end the fish's life, so the state is checked again before it is given
    // any movement.
    if (IsDead() || GetState() == kStateDead)
        return;
    if (GetActivity() == kActivitySwimPath)
        FollowSwimPath(dt);
    else if (GetActivity() == kActivityNone)
    {
        Wander(dt);
        UpdateBubbles();
    }
}

void Fish::UpdateBubbles()
{
    Effecter* effects = Effecter::InstanceIfExists();
    const vec2f at = GetPosition();
    if (m_bubbleTimer < 0.0f && Frustum::IsPointVisibleNow(at))
    {
        // The effect plays only if the timer ran out less than a second ago. A fish that comes
        // into view with the timer at -4 just gets a new wait of 5 to 15 s, so fish do not all
        // bubble as the view reaches them.
        if (m_bubbleTimer > -1.0f && effects)
            m_bubbleEffect = effects->Play("bubbles", &at, false, false, Random::Float() * 2.0f + 1.0f, kBubbleLayer,
                                           0.0f, false, false, 0.0f, kBubbleEnd);
        m_bubbleTimer = Random::Float() * 10.0f + 5.0f;
    }
    if (m_bubbleEffect < 0)
        return;
    // The handle is dropped once the effect is over, so its position is no longer set; -1 means no
    // effect.
    if (!effects || effects->IsFinished(m_bubbleEffect))
    {
        m_bubbleEffect = -1;
        return;
    }
    // The bubbles rise from its mouth, at the front of the way it swims.
    const float half = static_cast<float>(GetWidth()) * 0.5f;
    effects->SetPositionStatic(m_bubbleEffect, vec2f(at.x + (GetVelocity().x < 0.0f ? -half : half), at.y));
}

void Fish::Wander(float dt)
{
    // This timer lives in the spawner state rather than in the fish. Any fish using the same state
    // count it down together, and the one that starts a swim puts it back to 1 s for them all.
    SpawnerState& shared = Spawner();
    shared.wanderTimer -= dt;
    switch (GetState())
    {
    case kStateStanding:
        if (shared.wanderTimer <= 0.0f)
        {
            shared.wanderTimer = 1.0f;
            const float side = Random::Int(2) ? 1.0f : -1.0f;
            const int32_t ws = GetWalkSpeed();
            // The speed varies by about 10 around the walk speed, with a random side. A draw of 0
            // is possible for slow fish, and the check at the end of this method then puts them
            // back to standing.
            SetVelocity(vec2f(static_cast<float>(Random::Range(ws - 10, ws + 10)) * side, GetVelocity().y));
            const IGameWorld* grid = IGameWorld::Of(GetMoveWorld() ? GetMoveWorld() : CurrentWorld);
            m_wanderDistance = Random::Range(2, 6) * (grid ? grid->GetCellSize() : 1);
            m_wanderStart = GetPosition();
            SetState(kStateWalking);
        }
        break;
    case kStateWalking:
    {
        // Against a bank the swim ends after a few frames without headway.
        if (GetStuckFramesX() > kWanderStuckFrames)
        {
            SetState(kStateStanding);
            // Without the reset, the old count would end the next swim as soon as it began.
            ResetStuckFrames();
            break;
        }
        // Only horizontal distance counts, so drifting up or down does not shorten the swim.
        if (std::fabs(GetPosition().x - m_wanderStart.x) >= static_cast<float>(m_wanderDistance))
        {
            SetState(kStateStanding);
            break;
        }
        // A drift up or down now and then, by the engine's per-frame chance.
        IEngine* engine = engGetEngine();
        const int n = engine ? engine->GetState(ENG_APP_FLAG) : 0;
        const World* world = GetMoveWorld() ? GetMoveWorld() : CurrentWorld;
        // One value out of n starts a drift, so a larger n makes it rarer; the n > 0 test also
        // keeps the random range from being empty.
        if (n > 0 && world && Random::Int(n) == n / 2)
        {
            const vec2f above(GetPosition().x, GetPosition().y - 1.0f);
            const float drift = static_cast<float>(Random::Range(10, std::max(10, GetWalkSpeed()))) * 0.1f;
            // Y grows downwards. With water just above, the drift goes either way; at the surface
            // it is only positive, so the fish turns down and not out of the water. A walk speed
            // of 40 gives a drift of about 1 to 4.
            if (Water::HasWaterUnitAt(*world, Water::PointToUnit(*world, above)))
                SetVelocity(vec2f(GetVelocity().x, drift * (Random::Int(2) ? 1.0f : -1.0f)));
            else
                SetVelocity(vec2f(GetVelocity().x, drift));
        }
        break;
    }
    case kStateArrived: SetState(kStateStanding); break;
    default: break;
    }
    if (GetVelocity().x == 0.0f)
        SetState(kStateStanding);
}

void Fish::Post(const String& message)
{
    Creature::Post(message);
    // The first message makes the cell where the fish is at that moment its post. The second sends
    // it back there and does nothing for a fish that was never made a guardian.
    if (message == String("TempleGuardian"))
    {
        m_guardian = true;
        m_guardCell = GetCell();
    }
    else if (message == String("GuardTemple") && m_guardian)
        OnBait(m_guardCell);
}

IEnemyBase* Fish::FindGuardTarget() const
{
    const World* world = GetMoveWorld() ? GetMoveWorld() : CurrentWorld;
    const IGameWorld* grid = IGameWorld::Of(world);
    if (!m_guardian || !grid)
        return nullptr;
    const EnemyManager* registry = EnemyManager::InstanceIfExists();
    if (!registry)
        return nullptr;
    static const int32_t kDwarfCodes[] = {1, 35874, 41};
    // Held in 64 bits so that squaring it for the comparison cannot overflow.
    const int64_t radius = GetRadius();
    IEnemyBase* best = nullptr;
    int64_t bestDistance = 0;
    const vec2i at = GetCell();
    for (IEnemyBase* candidate : registry->GetActive())
    {
        // Candidates must be alive, within the radius, within reach and of a listed type, and must
        // not be a remembered attacker.
        if (!candidate || candidate == this || candidate->CellDistanceSqTo(at) > radius * radius ||
            !candidate->IsAnyTypeInRange(std::begin(kDwarfCodes), std::end(kDwarfCodes)) || !candidate->IsAlive() ||
            candidate->IsOutOfReach() || IsRememberedAttacker(candidate))
            continue;
        const vec2i cell = candidate->GetCell();
        if (!Water::HasWater(*world, CellPos{cell.x, cell.y}, 3))
            continue;
        const int64_t distance = candidate->CellDistanceSqTo(at);
        // The strict comparison keeps the earlier candidate when two are equally near.
        if (!best || distance < bestDistance)
        {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

void Fish::UpdateGuardian(float dt)
{
    IEnemyBase* target = FindGuardTarget();
    if (!target)
        return;
    if (CellDistanceSquared(target->GetCell()) < kBiteDistanceSq)
    {
        // The first bite lands at once if the timer has run out, then about a second passes
        // between bites. The timer runs only in frames spent here with a target close enough, not
        // while the fish is swimming.
        if (m_biteTimer <= 0.0f)
        {
            target->ApplyDamage(nullptr, kBite, 0);
            m_biteTimer = 1.0f;
        }
        else
            m_biteTimer -= dt;
        return;
    }
    // The chase goes through the normal swim request, so it is ignored while a search is already
    // running.
    OnBait(target->GetCell());
}

bool Fish::IsInWaterCell() const
{
    const World* world = GetMoveWorld() ? GetMoveWorld() : CurrentWorld;
    // Without a world there is no water to measure, so the fish counts as wet and does not
    // suffocate.
    if (!world)
        return true;
    const CellPos cell = IGameWorld::Of(world)->PointToCell(GetPosition());
    return Water::GetWaterLevel(*world, cell) > 0;
}

bool Fish::Suffocate(float dt)
{
    if (IsInWaterCell())
    {
        m_dryTimer = 0.0f;
        return false;
    }
    // The first dry frame starts the count at 1 s whatever dt is; with dt 0.1 it then goes 1.1,
    // 1.2 and so on. A single frame in water sets it back to 0.
    m_dryTimer = m_dryTimer <= 0.0f ? 1.0f : m_dryTimer + dt;
    if (m_dryTimer <= kSuffocation)
        return false;
    Die();
    // True means the fish died in this call, and Update then skips the rest of the frame.
    return true;
}

// Reads the creature definitions afresh on each call, in document order. Without a loader or a
// root element the table is empty.
std::vector<Fish::CatchKind> Fish::LoadCatchTable()
{
    std::vector<CatchKind> table;
    XmlLoader* loader = XmlLoader::InstanceIfExists();
    TiXmlElement* root = loader ? loader->creatures.RootElement() : nullptr;
    for (TiXmlElement* creature = root ? root->FirstChildElement("creature") : nullptr; creature;
         creature = creature->NextSiblingElement("creature"))
    {
        // The element's presence is enough to leave the kind out; its content is not read.
        if (creature->FirstChildElement("disabled"))
            continue;
        // A name defined twice counts once: by the definition its lookups find.
        const String name = XmlParam::GetString(creature, "name", String());
        if (name.empty() || loader->creatureIndex[HashString(name)] != creature)
            continue;
        if (XmlParam::ReadString(creature, "params/ai", String()) != "fish")
            continue;
        table.push_back(CatchKind{name, XmlParam::ReadBool(creature, "params/deep", false)});
    }
    return table;
}

void Fish::CollectCatchKinds(bool deep, std::vector<String>& out)
{
    // Names are appended without clearing the list, so a caller can gather both depths by calling
    // twice. Each call matches one depth exactly: asking for shallow kinds does not return deep
    // ones.
    for (const CatchKind& kind : LoadCatchTable())
        if (kind.deep == deep)
            out.push_back(kind.name);
}
