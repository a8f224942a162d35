// The black fluffy creature: its frame, bobbing, target choice, flight when hurt and back-wall
// paths.
#include "Source/Game/races/BlackFluffy.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PassRights.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/PropertyEnum.h"
#include "core/XmlParam.h"

#include <cmath>
#include <numbers>

namespace
{
// The factory's class row of the kind.
[[maybe_unused]] const bool s_blackFluffyRow = MonstersManager::RegisterSpecies(
    BlackFluffy::kKind, [](const String& kind, World* world) -> Creature* { return new BlackFluffy(world, kind); });

// Widens to 64 bits before subtracting, so far-apart cells cannot overflow. Callers compare
// squares and need no root: cells 3 and 4 apart give 25, and a result of 1 means the cells share
// an edge.
int64_t FluffySquaredCells(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}
} // namespace

BlackFluffy::BlackFluffy(World* world, const String& kindName) : Monster(kindName, world)
{
    SetTypeCode(kTypeBlackFluffy);
    // Doors stop fluffies both while they move and in their path searches.
    GetSolidRules().Add(new PassRightsBlockDoor());
    GetDenyRules().Add(new PassRightsBlockDoor());
}

BlackFluffy::~BlackFluffy() = default;

TiXmlElement* BlackFluffy::LoadParams()
{
    // The base call runs first because it supplies the definition that the two keys below are read
    // from. Without a definition both fields keep their values.
    TiXmlElement* definition = Monster::LoadParams();
    if (definition)
    {
        const float share = XmlParam::ReadFloat(definition, "params/attack_healt", 0.0f);
        // The percentage becomes an absolute health here: a share of 25 with a maximum of 80 gives
        // 20. A later change of the maximum health does not move the threshold until this method
        // runs again. A missing key gives 0.
        m_attackHealth = share * GetMaxHealth() / 100.0f;
        m_preyLimit = XmlParam::ReadInt(definition, "params/max_pray", 0);
    }
    return definition;
}

void BlackFluffy::Update(float dt)
{
    Monster::Update(dt);
    UpdateBattle(dt);
}

vec2f BlackFluffy::BobOffset(float x, int32_t state)
{
    // The phase comes from the x position, not from time, so a fluffy that stands still does not
    // bob. At 3 degrees per unit a full wave takes 120 units; x = 30 gives 90 degrees and the full
    // 5 units.
    const float swing = kBobAmplitude * std::sin(kBobRate * x * std::numbers::pi_v<float> / 180.0f);
    if (state == kStateWalking)
        return vec2f(0.0f, swing);
    if (state == kStateClimbing)
        return vec2f(swing, 0.0f);
    return vec2f(0.0f, 0.0f);
}

void BlackFluffy::Draw(const vec2f& offset)
{
    // The bob is added only to the draw offset. The position itself stays untouched, so cells and
    // paths do not see it.
    const vec2f bob = BobOffset(GetPosition().x, GetState());
    Monster::Draw(vec2f(offset.x + bob.x, offset.y + bob.y));
}

// ---- Fighting ----

IEnemyBase* BlackFluffy::FindTarget()
{
    // Cleared before the first return, so that a search without dwarves does not leave the
    // previous count behind.
    SetCandidateCount(0);
    const AIManager* dwarves = AIManager::InstanceIfExists();
    if (!dwarves)
        return nullptr;
    const vec2i own = GetCell();
    const int64_t radiusSq = static_cast<int64_t>(GetRadius()) * GetRadius();
    IEnemyBase* best = nullptr;
    // Squared as well: 10000 stands for 100 cells, so a dwarf that far away is still counted but
    // never becomes the best.
    int64_t bestDistance = kNoTargetDistance;
    int32_t candidates = 0;
    for (Worker* dwarf : dwarves->GetWorkers())
    {
        if (!dwarf || dwarf->IsDead() || dwarf->GetState() == kStateDead || dwarf->IsSheltering())
            continue;
        const vec2i at = dwarf->GetCell();
        const int64_t distance = FluffySquaredCells(at, own);
        // The radius itself is outside: with a radius of 5, a dwarf 4 cells away (16) passes and
        // one 5 cells away (25) does not.
        if (distance >= radiusSq)
            continue;
        // Only an edge neighbour (distance 1) skips the sight test; a diagonal neighbour has
        // distance 2 and still needs a clear line.
        if (distance != 1 && !HasCellLineOfSight(GetWorld(), CellPos{own.x, own.y}, CellPos{at.x, at.y}))
            continue;
        IEnemyBase* object = static_cast<IEnemyBase*>(dwarf);
        if (!object || IsRememberedAttacker(object))
            continue;
        // Counts every dwarf that passed the tests, not just those that improve on the best.
        ++candidates;
        if (distance < bestDistance)
        {
            best = object;
            bestDistance = distance;
        }
    }
    SetCandidateCount(candidates);
    return best;
}

bool BlackFluffy::CanEngage(IEnemyBase* candidate)
{
    (void)candidate;
    // The exact complement of ShouldGiveUp: at precisely the attack health a target is still taken
    // and kept. Change both comparisons together, or a fluffy could take a target and drop it at
    // once.
    return GetHealth() >= m_attackHealth;
}

bool BlackFluffy::ShouldGiveUp(IEnemyBase* target)
{
    (void)target;
    return GetHealth() < m_attackHealth;
}

void BlackFluffy::OnCannotEngage(IEnemyBase* object)
{
    (void)object;
    EscapeToDark();
}

void BlackFluffy::CheckPathBlocker()
{
    const int32_t activity = GetActivity();
    const int32_t state = GetState();
    if ((activity != kActivityFleeing && activity != kActivityAttack) ||
        (state != kStateWalking && state != kStateClimbing))
        return;
    const PathContainer* path = GetPath();
    const int32_t next = GetPathIndex() + 1;
    // The negative test must come before the cast, since a negative index would turn into a huge
    // unsigned one. On the last path point there is no next cell and nothing is done.
    if (!path || next < 0 || static_cast<size_t>(next) >= path->points.size())
        return;
    const vec2i cell = path->points[static_cast<size_t>(next)]->Cell();
    MonstersManager* registry = MonstersManager::InstanceIfExists();
    Creature* blocker = registry ? registry->FindCreatureAt(cell, this) : nullptr;
    if (!blocker)
        return;
    if (activity == kActivityFleeing)
    {
        // The argument is unused by OnCannotEngage, so null is enough; the call starts a new
        // escape into the dark.
        OnCannotEngage(nullptr);
        return;
    }
    // The blocker becomes the target directly, without CanEngage or the checks of FindTarget. Its
    // cell is stored along with it, and the walk stops so that the fluffy does not carry on into
    // the occupied cell.
    SetAttackTarget(blocker);
    SetTargetCell(cell);
    SetActivity(kActivityAttack);
    StopMoving();
}

bool BlackFluffy::ResumeWalk()
{
    SetVelocity(vec2f(0.0f, GetVelocity().y));
    return true;
}

// ---- Paths ----

void BlackFluffy::CollectPathNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal, PathMaker& maker)
{
    (void)goal;
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    if (!world || !cur)
        return;
    const vec2i n = cur->Cell();
    const int32_t width = world->GetWidth();
    const int32_t height = world->GetHeight();
    const PathPoint* startNode = maker.GetStartNode();
    // Without a start node the fluffy's own cell stands in for it in the comparisons below.
    const vec2i start = startNode ? startNode->Cell() : GetCell();
    // A node that is its own parent counts as having none, so the tests on the direction of
    // arrival are skipped for it.
    const bool hasParent = cur->parent && cur->parent != cur;
    const vec2i parent = hasParent ? cur->parent->Cell() : vec2i(0, 0);
    const bool held = CanEnterCell(n.x, n.y, true, true);
    const bool climbable = CanClimbAt(n.x, n.y);
    const PathContainer* container = maker.GetContainer();
    const uint8_t flags = container ? container->arrival : PathContainer::kOnGoal;
    const auto blocked = [this](int32_t x, int32_t y) { return IsCellBlocked(x, y, false, vec2i(0, 0)); };
    const auto enterable = [this](int32_t x, int32_t y) { return CanEnterCell(x, y, true, true); };
    // True when the cell below (x, y) is blocked for something coming from (x, y), that is, when
    // there is ground to stand on. Rows grow downwards.
    const auto footing = [&](int32_t x, int32_t y) { return IsCellBlocked(x, y + 1, false, vec2i(x, y)); };
    MonstersManager* registry = MonstersManager::InstanceIfExists();

    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
        {
            if (dx == 0 && dy == 0)
                continue;
            const vec2i m(n.x + dx, n.y + dy);
            if (m.x < 0 || m.y < 0 || m.x >= width || m.y >= height)
                continue;
            // Only a fleeing fluffy plans around other creatures. Otherwise they stay in the path
            // and CheckPathBlocker deals with them on the way; dying ones do not block either way.
            if (GetActivity() == kActivityFleeing && registry)
                if (Creature* other = registry->FindCreatureAt(m, this); other && !other->IsDying())
                    continue;
            if (world->FrontBlockHasProperty(m.x, m.y, Prop_door))
                continue;
            if (!CanClimbAt(m.x, m.y))
                continue;
            if (dx != 0 && dy != 0)
                continue;
            bool add = false;
            // A step down needs nothing beyond the climbable test above.
            if (dy > 0)
                add = true;
            else if (dy < 0)
            {
                // A step up is allowed onto the start from a cell the fluffy can enter, or from a
                // climbable cell. Failing both, it needs a ledge beside it: from (5, 8), either
                // (4, 8) blocked with (4, 7) free, or the same on the right.
                if (m == start && held)
                    add = true;
                else if (climbable)
                    add = true;
                else if (held || (hasParent && parent.y == n.y && parent.x != n.x && !blocked(parent.x, parent.y - 1)))
                    add = (blocked(n.x - 1, n.y) && !blocked(n.x - 1, n.y - 1)) ||
                          (blocked(n.x + 1, n.y) && !blocked(n.x + 1, n.y - 1));
            }
            else if (m == start)
                add = ((flags & PathContainer::kOnGoal) && enterable(m.x, m.y)) ||
                      (held && ((flags & PathContainer::kBesideGoal) || blocked(m.x, m.y)));
            else if (enterable(m.x, m.y))
                add = true;
            else if (held)
            {
                // Tells a climb from below apart from an arrival from the side or from above. The
                // latter may go on sideways freely; a climb, or a node without a parent, needs the
                // ledge test.
                const bool fromBelow = hasParent && parent.x == n.x && parent.y > n.y;
                if (hasParent && !fromBelow)
                    add = true;
                else
                    add = footing(n.x + 2 * dx, n.y) && !footing(n.x + 2 * dx, n.y - 1);
            }
            if (!add)
                continue;
            // The key numbers cells row by row: in a world 100 wide, (5, 8) gives 805. The bounds
            // test above keeps keys unique. A null result means there is no node to add.
            if (PathPoint* next = maker.ExpandNode(m, m.x + m.y * width, cur))
                out.push_back(next);
        }
}
