// The sky octopus: its movement rules, steering, targets, planning, nest building, record and the
// pasture drift.
#include "Source/Game/races/Octopus.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/AI_TaskGoto.h"
#include "Source/Game/ai/AI_TaskMessages.h"
#include "Source/Game/ai/AI_TaskWaits.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathNodeStore.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/Elfs.h"
#include "Source/Game/races/Gargoyley.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/PathFlyFree.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <cmath>

namespace
{
// Flies an octopus through the sky as an animal that also carries a task queue. Think fills the
// queue when it is empty: a nest first, then a trip from the nest to a tree, otherwise a free
// flight. Each frame, Update runs the queue, AdvancePath picks the next path cell, the animal's
// frame and the battle follow, and Steer turns the target cell into a velocity. The nest id joins
// the parts: the "create_nest" message sets it, GetNestCell clears it once the nest is gone, and
// planning and targeting read it.
[[maybe_unused]] const bool s_octopusRow = MonstersManager::RegisterSpecies(
    Octopus::kKind, [](const String& kind, World* world) -> Creature* { return new Octopus(kind, world); });

// Squared distance in cells, so callers compare it with squared radii and need no root. The
// operands are widened before the subtraction, so far apart cells cannot overflow 32 bits.
int64_t OctopusCellsSq(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Side of a cell in world units; the centre of column 3 lies at 3 * 60 + 30 = 210.
constexpr int32_t kOctopusCellSize = 60;

// Whether a placed entity stands on the cell.
bool HasItemEntityAt(const IGameWorld& world, const vec2i& cell)
{
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (entity && !entity->IsDestroyed() && entity->ContainsCell(cell))
            return true;
    return false;
}
} // namespace

// ---- The pasture drift ----

PathOctopusPasture::PathOctopusPasture(AI* owner, PathContainer* container)
    : PathOctopusPasture(owner, container, Random::Int(2) * 2 - 1)
{
}

// The direction is fixed for the whole search, so one path never doubles back sideways.
PathOctopusPasture::PathOctopusPasture(AI* owner, PathContainer* container, int32_t direction)
    : PathMaker(owner, container), m_flyer(owner), m_direction(direction)
{
}

// With no estimate, only the travelled cost can rank the nodes.
int32_t PathOctopusPasture::Heuristic(PathPoint* node, PathPoint* goal)
{
    (void)node;
    (void)goal;
    return 0;
}

// No node ever counts as the goal, so the end of the path has to come from GetPartialTarget.
PathPoint* PathOctopusPasture::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)cur;
    (void)goal;
    return nullptr;
}

bool PathOctopusPasture::AcceptCell(const vec2i& cell, const vec2i& from)
{
    if (!PathMaker::AcceptCell(cell, from))
        return false;
    const World* world = m_flyer ? m_flyer->GetMoveWorld() : nullptr;
    // Rows grow downwards, so the tests below let a standable cell pass only when it lies straight
    // above the current one.
    if (IsStandableCell(world, CellPos{cell.x, cell.y}))
    {
        if (cell.x != from.x || cell.y >= from.y || !m_flyer)
            return false;
        // At least one side neighbour of the current cell must be blocked; with both open the
        // climb is refused.
        if (!m_flyer->IsCellBlocked(from.x - 1, from.y, false, from) &&
            !m_flyer->IsCellBlocked(from.x + 1, from.y, false, from))
            return false;
    }
    // From column 10 to 9 dx is 1, which fits direction +1; to column 11 it is -1, which fits
    // direction -1. A vertical step fits both.
    const int32_t dx = from.x - cell.x;
    return dx == 0 || (dx > 0 ? 1 : -1) == m_direction;
}

PathPoint* PathOctopusPasture::GetPartialTarget()
{
    // Scans every stored node for the highest cost. The comparison is strict, so the first of
    // equal nodes stays, and the result is null when no node qualifies.
    PathPoint* best = nullptr;
    for (const PathNodeStore::Bucket& bucket : m_store.Buckets())
        for (PathPoint* node = bucket.first; node; node = node->NextInCell())
            if ((!best || node->g > best->g) && node != m_goalNode.Get() &&
                (!m_flyer || m_flyer->CanEnterCell(node->x, node->y, false, false)))
                best = node;
    return best;
}

// ---- The octopus ----

Octopus::Octopus(const String& kindName, World* world) : Animal(kindName, world)
{
    SetTypeCode(kTypeCode);
    // Its flights are tasks of its queue in activity 39: the creature frame's own go-to step, which
    // looks for a request of the creature's path manager, would stop each flight the frame it starts.
    SetUseGoToHandling(false);
}

Octopus::~Octopus() = default;

TiXmlElement* Octopus::LoadParams()
{
    TiXmlElement* definition = Animal::LoadParams();
    // It hovers: the AI base never lets it fall.
    SetGravity(false);
    return definition;
}

int32_t Octopus::HorizonRow() const
{
    // Without a world the horizon is row 0, which puts the lowest allowed row at -10, so moves
    // down into the grid are refused.
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    return world ? world->GetHorizonRow() : 0;
}

bool Octopus::IsBlockedFor(int32_t x, int32_t y, const vec2i& from) const { return IsCellBlocked(x, y, false, from); }

// ---- The frame ----

void Octopus::Update(float dt)
{
    AI_TaskManagerV2::Update(dt);
    // Must come before Steer, which flies towards the target cell chosen here.
    AdvancePath();
    Animal::Update(dt);
    // Repeated after the animal's frame, so gravity switched on during that frame does not last.
    SetGravity(false);
    if (GetState() == kStateDead || IsDead())
        return;
    UpdateBattle(dt);
    // The state is read again because UpdateBattle may have just changed it.
    if (GetState() == kStateAttacking)
    {
        std::vector<Ref<IAnimation>>& animations = GetAnimations();
        IEnemyBase* target = GetAttackTarget();
        // The bite is animation 8, so a list of eight or fewer entries gives no bite instead of an
        // access past the end.
        IAnimation* bite = animations.size() > static_cast<size_t>(kAttackAnimation)
                               ? animations[static_cast<size_t>(kAttackAnimation)].Get()
                               : nullptr;
        if (bite && target && bite->GetEvent() == "attack")
        {
            // Cleared before the damage, so one event gives one hit even if the animation stays on
            // the same frame.
            bite->ClearEvent();
            target->ApplyDamage(this, GetAttack(), 0);
        }
    }
    Steer(dt);
}

void Octopus::Steer(float dt)
{
    const int32_t state = GetState();
    if (state != kStateWalking && state != kStateClimbing)
        return;
    const vec2i target = GetTargetCell();
    const vec2f centre(static_cast<float>(target.x * kOctopusCellSize + kOctopusCellSize / 2),
                       static_cast<float>(target.y * kOctopusCellSize + kOctopusCellSize / 2));
    const vec2f at = AI::GetPosition();
    const vec2f d(centre.x - at.x, centre.y - at.y);
    const float d2 = d.x * d.x + d.y * d.y;
    // The cast drops the fraction: a squared distance of 25.9 counts as 25 and so as arrived,
    // which makes the arrival radius about 5 units.
    if (static_cast<int64_t>(d2) > 25 && dt > 0.0f)
    {
        const float distance = std::sqrt(d2);
        // The cap keeps a long frame from overshooting. At speed 100 and dt 0.1 the step would be
        // 10, but 8 units from the centre it becomes 8, giving a velocity of 80 that ends on the
        // centre.
        const float step = std::min(static_cast<float>(GetWalkSpeed()) * dt, distance);
        SetVelocity(vec2f(d.x / distance * step / dt, d.y / distance * step / dt));
        return;
    }
    // At a middle point the velocity and state stay, and the next AdvancePath picks the following
    // cell. With 5 points, index 3 flies on, while index 4 stops below.
    const PathContainer* path = GetPath();
    if (path && target != path->GetTargetCell() && static_cast<size_t>(GetPathIndex()) + 1 < path->GetPoints().size())
        return;
    SetVelocity(vec2f(0.0f, 0.0f));
    SetState(kStatePathBroken);
}

void Octopus::AdvancePath()
{
    PathContainer* path = GetPath();
    if (!path)
        return;
    const auto& points = path->GetPoints();
    const BBox& box = GetBounds();
    // The size of the list stands for "no point found".
    size_t index = points.size();
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (!points[i])
            continue;
        const vec2i cell = points[i]->Cell();
        const vec2f centre(static_cast<float>(cell.x * kOctopusCellSize + kOctopusCellSize / 2),
                           static_cast<float>(cell.y * kOctopusCellSize + kOctopusCellSize / 2));
        // The search runs from the start of the path, so when the box covers two centres the
        // earlier point wins.
        if (box.Contains(centre))
        {
            index = i;
            break;
        }
    }
    // Between two centres the old target stays, and Steer keeps flying to it.
    if (index == points.size())
        return;
    // On the last point there is nothing to aim at next, so only the index moves and the target
    // cell is kept.
    if (index + 1 >= points.size())
    {
        SetPathIndex(static_cast<int32_t>(index));
        return;
    }
    // The index names the point being flown to, not the one under the box: over point 2 both the
    // index and the target move to point 3. Steer relies on this when it checks for a further
    // point.
    SetPathIndex(static_cast<int32_t>(index + 1));
    SetTargetCell(points[index + 1]->Cell());
}

// ---- The path search ----

bool Octopus::CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const
{
    (void)x;
    (void)y;
    (void)throughDoors;
    (void)flag;
    // No cell is refused here; the row limits and corner tests sit in the move checks below.
    return true;
}

bool Octopus::CanMoveUp(const vec2i& neighbour, const SearchNode& node) const
{
    (void)node;
    // Row 2 is the highest one a straight climb can enter.
    return neighbour.y > 1;
}

bool Octopus::IsNotHeld(const vec2i& neighbour, const SearchNode& node) const
{
    (void)node;
    // The lowest row for a straight descent: a horizon at row 60 allows rows down to 50.
    return neighbour.y <= HorizonRow() - kSkyMargin;
}

bool Octopus::CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const
{
    (void)neighbour;
    (void)node;
    return true;
}

bool Octopus::CanMoveDiagonalUp(const vec2i& neighbour, const SearchNode& node) const
{
    const vec2i& from = node.node;
    // Diagonal climbs end two rows above the topmost used row: with that row at 20, row 18 is the
    // last one. Think refreshes the ceiling before it queues flights.
    if (neighbour.y < m_ceilingRow - 2)
        return false;
    // Both cells beside the diagonal must be free, so it cannot cut a corner: from (5, 5) to (6,
    // 4) these are (6, 5) and (5, 4).
    return !IsBlockedFor(neighbour.x, from.y, from) && !IsBlockedFor(from.x, neighbour.y, from);
}

bool Octopus::CanMoveDiagonalDown(const vec2i& neighbour, const SearchNode& node) const
{
    const vec2i& from = node.node;
    // The same lowest row as in IsNotHeld, so a diagonal cannot slip below the band.
    if (neighbour.y > HorizonRow() - kSkyMargin)
        return false;
    return !IsBlockedFor(neighbour.x, from.y, from) && !IsBlockedFor(from.x, neighbour.y, from);
}

// ---- Fighting ----

IEnemyBase* Octopus::FindTarget()
{
    if (GetState() == kStateTimedIdle)
        return nullptr;
    const AIManager* dwarves = AIManager::InstanceIfExists();
    if (!dwarves)
        return nullptr;
    // This call also forgets a nest that no longer lives, so asking for a target can change the
    // nest id.
    const vec2i nest = GetNestCell();
    const vec2i own = GetCell();
    const int64_t r2 = static_cast<int64_t>(GetRadius()) * GetRadius();
    IEnemyBase* best = nullptr;
    // Caps the search at 100 cells: a dwarf that far away or farther is not picked by distance,
    // even with a larger radius.
    int64_t closest = 10000;
    for (Worker* dwarf : dwarves->GetWorkers())
    {
        if (!dwarf || dwarf->IsDead() || dwarf->GetState() == kStateDead || dwarf->IsOutOfPlay())
            continue;
        auto* object = static_cast<IEnemyBase*>(dwarf);
        const vec2i at = dwarf->GetCell();
        // A dwarf near the nest is taken at once, ahead of nearer ones, with no test of sight or
        // of remembered attackers. Among several, the first in the worker list wins.
        if (OctopusCellsSq(at, nest) <= r2)
            return object;
        const int64_t s = OctopusCellsSq(at, own);
        if (s > r2 || s >= closest || IsRememberedAttacker(object))
            continue;
        // A squared distance of 1 is a direct neighbour and needs no line of sight; a diagonal
        // neighbour has 2 and does.
        if (s != 1 && !HasCellLineOfSight(GetMoveWorld(), CellPos{own.x, own.y}, CellPos{at.x, at.y}))
            continue;
        best = object;
        closest = s;
    }
    return best;
}

// ---- Planning ----

void Octopus::Think()
{
    const int32_t activity = GetActivity();
    // Plans only with an empty queue, so the tasks of an earlier plan run to their end first.
    if (!IsEmpty() || activity == 21 || activity == 25 || activity == 41)
        return;
    // The diagonal climb's ceiling, for the flights this think may queue.
    m_ceilingRow = Gargoyley::TopmostUsedRow(GetMoveWorld());
    if (TryBuildNest())
        return;
    if (m_nestId != 0)
    {
        const vec2i nest = GetNestCell();
        // The trip starts only from the nest cell itself; anywhere else the octopus goes on to the
        // free flight below.
        if (nest != vec2i(0, 0) && GetCell() == nest)
        {
            const vec2i tree = FindTreeCellNear(nest, kTreeRadius);
            if (tree != vec2i(0, 0))
            {
                // Queued in flying order: to the tree, two drifts from wherever the last flight
                // ended, then home. The drifts get no cell because their search picks its own end.
                Add(new AI_TaskGoto(this, new FlyPath(this, new PathContainer()), tree, kActivityFlight, 1));
                Add(new AI_TaskGoto(this, new PathOctopusPasture(this, new PathContainer()), kNoCell, kActivityFlight,
                                    1));
                Add(new AI_TaskGoto(this, new PathOctopusPasture(this, new PathContainer()), kNoCell, kActivityFlight,
                                    1));
                Add(new AI_TaskGoto(this, new FlyPath(this, new PathContainer()), nest, kActivityFlight, 1));
                return;
            }
        }
    }
    // Maps the draw to a signed angle in degrees: 90 gives 90, 270 gives -90.
    const float heading = 180.0f - static_cast<float>(Random::Range(0, 360));
    Add(new AI_TaskGoto(this, new PathFlyFree(this, new PathContainer(), 6, 8, vec2i(0, 0), 0, heading), kNoCell,
                        kActivityFlight, 1));
}

std::vector<vec2i> Octopus::NestSites(const vec2i& from) const
{
    std::vector<vec2i> sites;
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    if (!world)
        return sites;
    // The cells of all living nests are gathered once, before the scan compares each candidate
    // with them.
    std::vector<vec2i> nests;
    if (const EnemyManager* enemies = EnemyManager::InstanceIfExists())
    {
        std::vector<IEnemyBase*> found;
        enemies->CollectOfType(kNestType, found);
        for (const IEnemyBase* nest : found)
            if (nest && nest->IsAlive())
                nests.push_back(nest->GetCell());
    }
    const int32_t lowest = world->GetHorizonRow() - kSkyMargin;
    // Row -1 means not yet fixed. The scan goes from the top down, and the first row with a
    // fitting cell becomes the only one used.
    int32_t row = -1;
    for (int32_t dy = -kNestScan; dy <= kNestScan; ++dy)
        for (int32_t dx = -kNestScan; dx <= kNestScan; ++dx)
        {
            if (dx == 0 && dy == 0)
                continue;
            const int32_t x = from.x + dx;
            const int32_t y = from.y + dy;
            if (y <= kTopRow || y > lowest || !world->IsInside(x, y) || !world->IsInside(x, y + 1))
                continue;
            if (world->GetFrontBlockIndex(x, y) != -1 || HasItemEntityAt(*world, vec2i(x, y)))
                continue;
            // A site needs something solid right below it, as seen by a step down from the site.
            if (!world->IsCellBlocked(x, y + 1, false, false, CellPos{x, y}))
                continue;
            // The row is fixed before the spacing test. If all its fitting cells are too near a
            // nest, the list comes back empty even when a lower row has room.
            if (row == -1)
                row = y;
            else if (y != row)
                return sites;
            bool near = false;
            // Exactly 10 cells apart is far enough: offset (6, 8) gives 100 and passes, (6, 7)
            // gives 85 and is too near.
            for (const vec2i& nest : nests)
                near = near || OctopusCellsSq(nest, vec2i(x, y)) < kNestSpacingSq;
            if (!near)
                sites.emplace_back(x, y);
        }
    return sites;
}

bool Octopus::TryBuildNest()
{
    if (m_nestId != 0)
        return false;
    // Returning true with nothing queued makes Think stop for this call, so no other flight is
    // planned during such a movement.
    if (IsMovementState18To20(GetState()))
        return true;
    const std::vector<vec2i> sites = NestSites(GetCell());
    if (sites.empty())
        return false;
    const vec2i site = sites[static_cast<size_t>(Random::Int(static_cast<int>(sites.size())))];
    Add(new AI_TaskGoto(this, new FlyPath(this, new PathContainer()), site, kActivityFlight, 1));
    // Queued behind the flight, because OnMessage builds at the cell where the octopus is when the
    // message arrives.
    Add(new AI_TaskSendMessageAtPos(this, String("create_nest"), site));
    Add(new AI_TaskIdle(this, 2.0f + 2.0f * Random::Float()));
    return true;
}

vec2i Octopus::GetNestCell()
{
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    const IEnemyBase* nest = enemies && m_nestId != 0 ? enemies->FindById(m_nestId) : nullptr;
    // The type is checked as well as life, so an id that leads to something else is dropped too.
    // Clearing it lets TryBuildNest look for a new site.
    if (!nest || !nest->IsType(kNestType) || !nest->IsAlive())
    {
        m_nestId = 0;
        return vec2i(0, 0);
    }
    return nest->GetCell();
}

vec2i Octopus::FindTreeCellNear(const vec2i& cell, int32_t radius) const
{
    World* grid = GetMoveWorld();
    const IGameWorld* world = IGameWorld::Of(grid);
    if (!world)
        return vec2i(0, 0);
    std::vector<vec2i> trees;
    // The area is a square, not a circle: radius 10 covers 21 by 21 cells, less the centre.
    for (int32_t dy = -radius; dy <= radius; ++dy)
        for (int32_t dx = -radius; dx <= radius; ++dx)
        {
            const vec2i at(cell.x + dx, cell.y + dy);
            if ((dx == 0 && dy == 0) || at.y <= kTopRow || !world->IsInside(at.x, at.y))
                continue;
            if (!GroundShaping::BlockHasAnyProperty(*grid, at, {Prop_tree}))
                continue;
            if (IsStandableCell(grid, CellPos{at.x, at.y}))
                trees.push_back(at);
        }
    if (trees.empty())
        return vec2i(0, 0);
    // Each cell found has the same chance, so a tree with more standable cells is chosen more
    // often.
    return trees[static_cast<size_t>(Random::Int(static_cast<int>(trees.size())))];
}

void Octopus::OnMessage(const String& message, const SimpleVariant& value)
{
    if (message != String("create_nest"))
    {
        Animal::OnMessage(message, value);
        return;
    }
    World* grid = GetMoveWorld();
    IGameWorld* world = IGameWorld::OfMutable(grid);
    Item* item = grid ? GroundShaping::FindItemWithProperty(*grid, Prop_octopus_nest) : nullptr;
    if (!world || !item)
        return;
    const vec2i at = GetCell();
    // The nest goes to the octopus's present cell; the message value is not read.
    ItemEntity* entity = world->CreateItemEntity(item, CellPos{at.x, at.y}, nullptr, -1);
    // The cast gives null for a missing entity or one that is no enemy, and the id then stays as
    // it was, so a later think can try again.
    if (const auto* nest = dynamic_cast<const IEnemyBase*>(entity))
        m_nestId = nest->GetNetworkId();
}

// ---- The record ----

void Octopus::SaveState(IByteStream& stream)
{
    // The id comes before the animal's part; LoadState must read in the same order.
    FileUtils::WriteRaw64(stream, m_nestId);
    Animal::SaveState(stream);
}

bool Octopus::LoadState(IByteStream& stream)
{
    uint64_t id = 0;
    // A failed read returns before anything is changed, so the old nest id stays.
    if (!FileUtils::ReadId64(stream, id))
        return false;
    m_nestId = id;
    return Animal::LoadState(stream);
}
