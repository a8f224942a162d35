// The cave goblin's think step and its nine task procedures, and its rules that ask the world
// about blocks: blocked cells, cells that must be blasted and its ladders.
#include "Source/Game/ai/CanDigs.h"
#include "Source/Game/ai/PathMan.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/ParachuteImpl.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/races/CaveGoblin.h"
#include "Source/Game/races/CaveGoblinVillages.h"
#include "Source/Game/races/PathCaveGoblin.h"
#include "Source/Game/races/Sheep.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t kSheepType = 0x4C05;
// A collected drop flies to the goblin's hand for this long, then goes.
constexpr float kCollectSeconds = 0.2f;
// The cell flag of the colony's built structures.
constexpr int32_t kBuiltCellFlag = 0x8;
// Sheep being sheared by a goblin now (their busy flag), by network id.
std::vector<uint64_t> s_busySheep;

bool IsSheepBusy(uint64_t id) { return std::find(s_busySheep.begin(), s_busySheep.end(), id) != s_busySheep.end(); }
// The id is erased before it is added, so it is never in the list twice, and clearing a sheep that
// was not busy does nothing.
void SetSheepBusy(uint64_t id, bool busy)
{
    std::erase(s_busySheep, id);
    if (busy)
        s_busySheep.push_back(id);
}

// A null object gives 0, and TaskShear likewise reads 0 as no sheep.
uint64_t IdOf(const IEnemyBase* object) { return object ? object->GetNetworkId() : 0; }

// The lists the think step and the tasks fill and read at once, kept for the next call.
std::vector<Sheep*> s_readySheep;
std::vector<CellPos> s_lightCircle;
std::vector<vec2i> s_restCells;

int32_t Sign(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// The coordinates are widened to 64 bits before they are subtracted. The result stays squared, so
// callers compare it with a squared radius and need no root: cells (3, 4) and (0, 0) give 25.
int64_t SquaredCells(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Callers must test for a negative result before they use it. An empty front cell reads as -1, so
// an unknown block name could otherwise pass for a match with an empty cell.
int32_t BlockNamed(const World& world, const char* name) { return world.FindBlockTypeIndex(HashString(name)); }
} // namespace

// The inverse of CellArgument: the walking, digging and shearing code packs its cells here, and
// the task that receives one unpacks it there.
SimpleVariant CaveGoblin::CellValue(const vec2i& cell)
{
    return SimpleVariant(vec2f(static_cast<float>(cell.x), static_cast<float>(cell.y)));
}

// Only the first argument is read. On false the output cell is left as it was, so callers must
// test the answer before they use the cell.
bool CaveGoblin::CellArgument(const AI_TaskInstance& task, vec2i& cell)
{
    if (task.args.empty())
        return false;
    const SimpleVariant& value = task.args.front();
    if (value.type == SimpleVariant::Vec2)
    {
        const vec2f v = value.AsVec2f();
        // The casts drop the fraction toward zero: (7.9, 3.2) becomes cell (7, 3).
        cell = vec2i(static_cast<int32_t>(v.x), static_cast<int32_t>(v.y));
        return true;
    }
    if (value.type == SimpleVariant::Int || value.type == SimpleVariant::Float)
    {
        const auto n = static_cast<int32_t>(value.AsFloat(0.0f));
        cell = vec2i(n, n);
        return true;
    }
    return false;
}

// ---- The world's rules for goblins ----

bool CaveGoblin::IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const
{
    const World* world = GetWorld();
    if (!world || !world->IsInside(x, y))
        return true;
    // With the flag set, a path-permeable front block counts as open, so a route may lead through
    // it. MustBlast answers true for the same property, so such a cell is opened by blasting on
    // the way.
    if (flag && world->FrontBlockHasProperty(x, y, Prop_path_permeable))
        return false;
    // A second exception, for invasion goblins that are not attacking: a front block on a cell
    // with flag 0x8 is passable when the placement check answers 5. All other cases go to the
    // world's own test, which also gets the cell the step comes from.
    if (m_specialization == kSpecInvasion && flag && GetActivity() != kActivityAttack && world->HasFrontBlock(x, y) &&
        world->TestCellFlags(x, y, 0x8) && world->CheckPlacement(CellPos{x, y}, true, false) == 5)
        return false;
    return world->IsCellBlocked(x, y, false, false, CellPos{from.x, from.y});
}

// The height is judged from the cell the goblin stands on now, not from the searched cell, so the
// whole free column above it is open to one path search.
bool CaveGoblin::CanClimbBetween(const vec2i& from, const vec2i& to) const
{
    (void)from;
    const World* world = GetWorld();
    if (m_specialization != kSpecInvasion || m_laddersLeft <= 0 || !world || !world->IsInside(to.x, to.y))
        return false;
    // Water is tested before the column rule, so a deep enough cell can be climbed into from any
    // column.
    if (Water::GetWaterDepthAt(*world, CellPos{to.x, to.y}, 3) >= 3)
        return true;
    const vec2i support = GetCell();
    // Rows grow downward, so a smaller y is higher. For a goblin at (5, 20) the cell (5, 17)
    // passes when it has no front block, while (6, 17) fails.
    return to.x == support.x && to.y < support.y && world->GetFrontBlockIndex(to.x, to.y) == -1;
}

bool CaveGoblin::CanMoveUp(const vec2i& neighbour, const SearchNode& node) const
{
    return CanClimbBetween(node.node, neighbour) || Monster::CanMoveUp(neighbour, node);
}

// Tells whether a cell on the way has to be opened first. A cell outside the world never has to
// be.
bool CaveGoblin::MustBlast(const vec2i& cell) const
{
    const World* world = GetWorld();
    if (!world || !world->IsInside(cell.x, cell.y))
        return false;
    if (world->FrontBlockHasProperty(cell.x, cell.y, Prop_path_permeable))
        return true;
    // All three must hold: the cell carries flag 0x8, it really blocks, and it has no staging
    // block. A flagged cell that can be walked through is left standing.
    return world->TestCellFlags(cell.x, cell.y, 0x8) &&
           world->IsCellBlocked(cell.x, cell.y, false, false, InvalidCellPosition) &&
           !world->BlockHasAnyProperty(cell.x, cell.y, true, {Prop_staging});
}

bool CaveGoblin::FindBlastCell(const vec2i& own, const vec2i& next, const vec2i* after, vec2i& cell) const
{
    // Rows grow downward, so y - 1 is the cell above. From (5, 10) with next (5, 9) and after (6,
    // 9) this is true; with after (5, 8) the climb goes straight on and it is false.
    const bool climbsThenTurns = next.x == own.x && next.y == own.y - 1 && after && after->y == next.y &&
                                 (after->x == next.x - 1 || after->x == next.x + 1);
    // The turn cell is looked at first. If it needs no blasting, the test falls through to the
    // next point, so a blocked cell right above is still found.
    if (climbsThenTurns && MustBlast(*after))
    {
        cell = *after;
        return true;
    }
    if (!MustBlast(next))
        return false;
    cell = next;
    return true;
}

bool CaveGoblin::PlaceLadder(const vec2i& cell)
{
    World* world = GetWorld();
    // Cell (0, 0) stands for no cell here, as it does for the home cell and the move target.
    if (!world || m_laddersLeft <= 0 || cell == vec2i(0, 0) || !world->IsInside(cell.x, cell.y))
        return false;
    const int32_t ladder = BlockNamed(*world, "cave_ladder");
    // What occupies the cell is crashed first, so that the ladder is built into a cleared cell.
    world->CrashBlock(cell.x, cell.y, -1, 0, 0, false, true);
    if (ladder >= 0)
        world->BuildBlock(cell.x, cell.y, ladder, false, true);
    --m_laddersLeft;
    return true;
}

// ---- The think step ----

void CaveGoblin::Think()
{
    // A new choice is made only when no task is left, so the tasks queued below run to their end
    // before the goblin decides again.
    if (!GetInstances().empty())
        return;
    // With no task running, nothing else in this step would advance a pending search. Once none is
    // left, the goblin goes back to standing and can choose again.
    if (GetState() == kStateWaitingForPath && StepPathSearches())
    {
        SetActivity(kActivityNone);
        SetState(kStateStanding);
    }
    // Invasion goblins stop here and never reach the village work below. They set out again for
    // their remembered cell whenever they stand idle and any parachute has landed.
    if (m_specialization == kSpecInvasion)
    {
        if (GetActivity() == kActivityNone && GetState() == kStateStanding && m_moveTarget != vec2i(0, 0) &&
            (!m_parachute || m_parachute->IsLanded()))
            WalkTo(m_moveTarget, false);
        return;
    }
    CaveGoblinVillage* village = FindVillage();
    // The village centre is taken as home only while no home is set, so a home cell given earlier
    // is kept.
    if (m_homeCell == vec2i(0, 0) && village)
        m_homeCell = village->centre;
    const int32_t activity = GetActivity();
    // Fighting and fleeing goblins take no work, and neither does one without a home, because the
    // dig radius and the walks home are measured from it.
    if (activity == kActivityFleeing || activity == kActivityAttack || activity == kActivityEscaping ||
        m_homeCell == vec2i(0, 0))
        return;

    // Collecting: the first free drop within the dig radius of home.
    if (World* world = GetWorld())
    {
        // Compared with squared distances: the default radius of 50 gives 2500, so a drop 30
        // across and 40 down from home is just still in reach.
        const int64_t radiusSq = static_cast<int64_t>(m_digRadius) * m_digRadius;
        for (const Ref<DynamicEntity>& drop : world->GetDroppedEntities())
        {
            // A drop that has a claimant is already reserved, perhaps by another goblin, and one
            // with a collect state other than 0 is already being picked up.
            if (!drop || drop->GetClaimant() || !drop->IsActive() || drop->GetCollectState() != 0)
                continue;
            const CellPos at = world->PointToCell(drop->GetTransform()->GetPosition());
            const vec2i cell(at.x, at.y);
            if (SquaredCells(cell, m_homeCell) > radiusSq)
                continue;
            // The claim is made before the walk starts, so other goblins pass the drop over
            // meanwhile. TaskCollect takes only drops claimed by this goblin and gives the claims
            // back when it is cancelled.
            drop->SetClaimant(this);
            AddTask(kTaskGoto, {CellValue(cell)});
            AddTask(kTaskCollect);
            AddTask(kTaskGoHome);
            return;
        }
    }
    // Reached when no free drop was found: goods in hand are brought home before any leisure task
    // is drawn.
    if (GetState() == kStateStanding && !m_carried.empty())
    {
        AddTask(kTaskGoHome);
        return;
    }
    if (!village)
        return;
    // At most three entries are filled, since a village has one kind. A worker of a farm draws
    // among shearing, idling and wandering with equal chance; a warrior only between the last two.
    int32_t choices[4];
    int32_t n = 0;
    if (m_specialization == kSpecCommon && village->kind == CaveGoblinVillage::kFarm)
        choices[n++] = kTaskShear;
    if (m_specialization == kSpecCommon && village->kind == CaveGoblinVillage::kGrave)
        choices[n++] = kTaskRestAtGrave;
    choices[n++] = kTaskIdle;
    choices[n++] = kTaskWander;
    const int32_t pick = choices[Random::Int(n)];
    if (pick != kTaskShear)
    {
        AddTask(pick);
        return;
    }
    // Shearing: only when more than half of the village's free penned sheep are ready.
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return;
    int32_t counted = 0;
    std::vector<Sheep*>& ready = s_readySheep;
    ready.clear();
    for (IEnemyBase* object : enemies->GetActive())
    {
        if (!object || !object->IsPenned() || !object->IsType(kSheepType))
            continue;
        const vec2i at = object->GetCell();
        const auto* sheep = dynamic_cast<Sheep*>(object);
        // Sheep outside the village box or already being shorn are left out of both counts, so
        // they do not weigh in the test for more than half.
        if (!village->box.Contains(vec2f(static_cast<float>(at.x), static_cast<float>(at.y))) ||
            (sheep && IsSheepBusy(IdOf(sheep))))
            continue;
        ++counted;
        if (sheep && sheep->CanBeShorn())
            ready.push_back(const_cast<Sheep*>(sheep));
    }
    // Whole-number division: of 4 counted sheep 3 must be ready, and of 5 also 3 (5 / 2 is 2). A
    // single sheep is never shorn.
    if (static_cast<int32_t>(ready.size()) <= counted / 2 || counted <= 1)
        return;
    Sheep* chosen = ready[static_cast<size_t>(Random::Int(static_cast<int>(ready.size())))];
    // The id is passed on, not the pointer, because the sheep may be gone when the goblin gets
    // there. TaskShear looks it up again.
    m_sheepId = IdOf(chosen);
    AddTask(kTaskGoto, {CellValue(chosen->GetCell())});
    AddTask(kTaskShear, {SimpleVariant(m_sheepId)});
}

// ---- Task 0: idle ----

bool CaveGoblin::TaskIdle(AI_TaskInstance& task)
{
    // As in the other tasks, true ends the task and false keeps it for the next step.
    if (task.state == AI_TaskInstance::kCancelling)
        return true;
    if (task.state == AI_TaskInstance::kNew)
    {
        SetActivity(kActivityNone);
        SetState(kStateStanding);
        task.duration = static_cast<float>(Random::Range(10, 20));
        return false;
    }
    if (task.elapsed < task.duration)
        return false;
    SetActivity(kActivityNone);
    return true;
}

// ---- Task 1: wander, then maybe a tunnel or a torch ----

bool CaveGoblin::TaskWander(AI_TaskInstance& task)
{
    if (task.state == AI_TaskInstance::kCancelling)
        return true;
    if (task.state == AI_TaskInstance::kNew)
    {
        SetActivity(kActivityWalkTo);
        SetState(kStateWaitingForPath);
        PathMan* paths = RenewPathMan();
        auto* maker = new PathCaveGoblinPatrol(this, new PathContainer(), m_homeCell, m_digRadius, kPatrolRadius);
        paths->AddPath<PathCaveGoblinPatrol>(maker, GetCell(), vec2i(0, 0),
                                             static_cast<uint8_t>(PathContainer::kOnGoal), 0);
        return false;
    }
    const int32_t state = GetState();
    // Searches are stepped only while the goblin waits for its path. When none is left, the wander
    // ends just as on arrival, so the goblin does not wait forever.
    const bool searchFailed = state == kStateWaitingForPath && StepPathSearches();
    if (state != kStateArrived && state != kStateStanding && !searchFailed)
        return false;
    World* world = GetWorld();
    // About one wander in five is followed by a tunnel. The look for a dark place is made only in
    // the other cases.
    if (Random::Float() <= 0.2f)
        AddTask(kTaskDigTunnel);
    else if (world)
    {
        const Color3i light = world->GetLightAt(GetPosition(), 0, -1);
        // The three channels are summed: (20, 20, 19) gives 59 and counts as dark, (20, 20, 20)
        // does not.
        if (light.r + light.g + light.b < 60)
        {
            const vec2i own = GetCell();
            std::vector<CellPos>& circle = s_lightCircle;
            circle.clear();
            // A light-giving front block within 3 cells prevents a new torch, which keeps the
            // torches apart even where the measured light is low.
            RasterizeCircle(CellPos{own.x, own.y}, 3, circle);
            bool lit = false;
            for (const CellPos& c : circle)
                lit = lit || (world->IsInside(c) && world->FrontBlockHasProperty(c.x, c.y, Prop_light));
            const int32_t torch = BlockNamed(*world, "torch");
            if (!lit && torch >= 0)
            {
                vec2i candidates[3];
                int32_t n = 0;
                // A torch goes above, right or left of the goblin, never below it, and only where
                // there is no front block to replace.
                for (const vec2i& c : {vec2i(own.x, own.y - 1), vec2i(own.x + 1, own.y), vec2i(own.x - 1, own.y)})
                    if (world->IsInside(c.x, c.y) && world->GetFrontBlockIndex(c.x, c.y) == -1)
                        candidates[n++] = c;
                if (n > 0)
                {
                    const vec2i at = candidates[Random::Int(n)];
                    world->BuildBlock(at.x, at.y, torch, false, true);
                }
            }
        }
    }
    SetActivity(kActivityNone);
    SetState(kStateStanding);
    return true;
}

// ---- Task 2: collect one reserved drop ----

bool CaveGoblin::TaskCollect(AI_TaskInstance& task)
{
    World* world = GetWorld();
    if (!world)
        return true;
    if (task.state == AI_TaskInstance::kCancelling)
    {
        // Every claim of this goblin is released, not just that of one drop, so that others can
        // collect them after the task is cancelled.
        for (const Ref<DynamicEntity>& drop : world->GetDroppedEntities())
            if (drop && drop->GetClaimant() == this)
                drop->SetClaimant(nullptr);
        return true;
    }
    // A goblin that already carries something takes nothing more, so this task adds one resource
    // at most.
    if (!m_carried.empty())
        return true;
    // The drop is taken at a point beside the goblin, on the side it faces away from.
    const vec2f& position = GetPosition();
    const float side = GetFacing() < 0 ? 1.0f : -1.0f;
    // Adding 0.5 before the floor rounds to the nearest whole position. With x 100, height 40 and
    // a facing below 0 the drop flies to about x 114.
    const vec2f point(std::floor(position.x + side * 0.35f * static_cast<float>(GetHeight()) + 0.5f),
                      std::floor(position.y + 0.5f));
    for (const Ref<DynamicEntity>& drop : world->GetDroppedEntities())
    {
        if (!drop || drop->GetCollectState() != 0 || !drop->IsActive() || drop->IsAnyAnimationPlaying() ||
            drop->GetClaimant() != this)
            continue;
        const CellPos at = world->PointToCell(drop->GetTransform()->GetPosition());
        // A squared distance of 2 covers the goblin's own cell and its eight neighbours: (1, 1)
        // away gives 2, (2, 0) gives 4 and is too far.
        if (SquaredCells(vec2i(at.x, at.y), GetCell()) > 2)
            continue;
        // A resource that comes in a container is not for goblins: it is given up.
        if (VoduvResource::GetLinkedResource(drop->GetResource()))
        {
            drop->SetClaimant(nullptr);
            break;
        }
        PlaySoundHere(String("gnome_collect"));
        m_carried.push_back(drop->GetResource());
        // The resource is already in the bag here, and what still flies is only for show. The
        // state other than 0 keeps every goblin's search from taking the drop again, and its life
        // ends together with the flight.
        drop->SetCollectState(3);
        drop->Stop();
        drop->FlyTo(point, kCollectSeconds);
        drop->SetLifeTime(kCollectSeconds, 0.0f);
        break;
    }
    return true;
}

// ---- Task 3: home ----

bool CaveGoblin::TaskGoHome(AI_TaskInstance& task)
{
    // This task only queues the walk and is done at once. The goods are handed over at the end of
    // that walk, in TaskGoto.
    if (task.state != AI_TaskInstance::kCancelling && m_homeCell != vec2i(0, 0))
        AddTask(kTaskGoto, {CellValue(m_homeCell)});
    return true;
}

// ---- Task 4: dig a tunnel ----

bool CaveGoblin::TaskDigTunnel(AI_TaskInstance& task)
{
    if (task.state == AI_TaskInstance::kCancelling || m_specialization == kSpecWarrior)
        return true;
    if (task.state == AI_TaskInstance::kNew)
    {
        SetActivity(kActivityDig);
        SetState(kStateWaitingForPath);
        PathMan* paths = RenewPathMan();
        // The last argument is a random sign: a draw of 0 gives -1, a draw of 1 gives 1.
        auto* maker = new PathCaveGoblinDig(this, new PathContainer(), m_homeCell, m_activityRadius, kPatrolRadius,
                                            Random::Int(2) * 2 - 1);
        paths->AddPath<PathCaveGoblinDig>(maker, GetCell(), vec2i(0, 0), static_cast<uint8_t>(PathContainer::kOnGoal),
                                          0);
        return false;
    }
    const int32_t state = GetState();
    if (state == kStateWaitingForPath)
        return StepPathSearches();
    if (state != kStateStanding && state != kStateArrived)
        return false;
    if (PathMan* paths = GetPathMan())
        paths->Clear();
    World* world = GetWorld();
    if (!world)
        return true;
    const vec2i own = GetCell();
    // The signs point away from home, so tunnels grow outward. For home (4, 5) and own cell (10,
    // 5), dx is 1 and dy is 0.
    int32_t dx = Sign(own.x - m_homeCell.x);
    const int32_t dy = Sign(own.y - m_homeCell.y);
    int32_t v = dy;
    // On the home row the outward direction has no slope, so in 70 of 100 cases one is drawn from
    // -1, 0 and 1. Otherwise the tunnel stays level.
    if (dy == 0 && Random::Int(100) < 70)
        v = 1 - Random::Int(3);
    auto blocked = [world](int32_t x, int32_t y) {
        return world->IsCellBlocked(x, y, false, false, InvalidCellPosition);
    };
    // A diagonal dig with both side cells solid would open a cell that touches the goblin's own
    // only at a corner. One direction is dropped by an even draw: from (10, 5) toward (11, 4) it
    // digs (11, 5) or (10, 4) instead.
    if (dx != 0 && v != 0 && blocked(own.x + dx, own.y) && blocked(own.x, own.y + v))
    {
        if (Random::Int(100) > 49)
            v = 0;
        else
            dx = 0;
    }
    const vec2i t(own.x + dx, own.y + v);
    // The cell above is checked as well, because the tests below read the block standing on the
    // target.
    if (!world->IsInside(t.x, t.y) || !world->IsInside(t.x, t.y - 1))
        return true;
    const int32_t gravestone = BlockNamed(*world, "cave_gravestone");
    const bool underGrave = gravestone >= 0 && world->GetFrontBlockIndex(t.x, t.y - 1) == gravestone;
    // The cell must be solid and pass the placement check. Ground under a gravestone or a farm
    // fence is spared, so that digging does not take away what they stand on, and so are staging
    // blocks.
    if (!underGrave && !world->BlockHasAnyProperty(t.x, t.y - 1, true, {Prop_farm_fence}) &&
        !world->BlockHasAnyProperty(t.x, t.y, true, {Prop_staging}) && blocked(t.x, t.y) &&
        world->CheckPlacement(CellPos{t.x, t.y}, true, true) != 0)
        AddTask(kTaskDig, {CellValue(t)});
    return true;
}

void CaveGoblin::KeepPathStorageFor(size_t goblins)
{
    // A goblin holds the maker of its last walk while it makes the next one, and keeps one
    // queued search of each strategy as a spare.
    const size_t makers = goblins * 2;
    // Each strategy needs two pools, one for its makers and one for its queued searches. For 20
    // goblins every pool keeps 40 blocks.
    BlockPool<PathCaveGoblin>::KeepBlocks(makers);
    BlockPool<PathCaveGoblinPatrol>::KeepBlocks(makers);
    BlockPool<PathCaveGoblinDig>::KeepBlocks(makers);
    BlockPool<PathStructTyped<PathCaveGoblin>>::KeepBlocks(makers);
    BlockPool<PathStructTyped<PathCaveGoblinPatrol>>::KeepBlocks(makers);
    BlockPool<PathStructTyped<PathCaveGoblinDig>>::KeepBlocks(makers);
    PathMan::KeepStorageFor(goblins);
}

// ---- Task 5: walk to a cell ----

bool CaveGoblin::TaskGoto(AI_TaskInstance& task)
{
    if (task.state == AI_TaskInstance::kCancelling)
        return true;
    vec2i cell;
    if (task.state == AI_TaskInstance::kNew)
    {
        if (!CellArgument(task, cell))
            return true;
        SetActivity(kActivityWalkTo);
        SetState(kStateWaitingForPath);
        PathMan* paths = RenewPathMan();
        auto* maker = new PathCaveGoblin(this, new PathContainer(), m_homeCell, m_digRadius);
        paths->AddPath<PathCaveGoblin>(maker, GetCell(), cell, static_cast<uint8_t>(PathContainer::kOnGoal), 0);
        return false;
    }
    const int32_t state = GetState();
    // The walk goes on while the activity is still walking and the goblin has neither stopped nor
    // run out of searches. If something else, such as a fight, changes the activity, the task
    // ends.
    if (GetActivity() == kActivityWalkTo && state != kStateStanding && state != kStateArrived &&
        !(state == kStateWaitingForPath && StepPathSearches()))
        return false;
    // Any walk that ends on the home cell delivers the goods, not only one queued by TaskGoHome.
    // Without a village the goblin keeps what it carries.
    if (m_homeCell != vec2i(0, 0) && GetCell() == m_homeCell)
    {
        if (CaveGoblinVillage* village = FindVillage())
        {
            village->store.insert(village->store.end(), m_carried.begin(), m_carried.end());
            m_carried.clear();
        }
    }
    SetActivity(kActivityNone);
    SetState(kStateStanding);
    return true;
}

// ---- Task 6: dig a cell ----

bool CaveGoblin::TaskDig(AI_TaskInstance& task)
{
    CanDigs* dig = GetDigAbility();
    vec2i cell;
    if (task.state == AI_TaskInstance::kCancelling || !dig || !CellArgument(task, cell))
        return true;
    if (task.state == AI_TaskInstance::kNew)
    {
        SetActivity(kActivityDig);
        // The cell is handed to the dig ability once, on the first step. The later steps only
        // update the ability and strike.
        dig->AddDigCell(cell);
        return false;
    }
    if (m_specialization == kSpecCommon)
        SetTool(String("pick"));
    dig->Update(GetLastDt());
    const int32_t state = GetState();
    // While the goblin is still moving into position the task goes on. Any other state except
    // digging means the dig was broken off, and the task ends.
    if (state != kStateDigging)
        return !(state >= kStateCentring && state <= kStateToRightSide);
    IAnimation* animation = GetCurrentAnimation();
    // Blows land only on the animation's "attack" event, so the strike rate follows the animation
    // and not the frame rate.
    if (!animation || animation->GetEvent() != "attack")
        return false;
    World* world = GetWorld();
    if (!world || !world->IsInside(cell.x, cell.y))
        return true;
    // A colony building dug into out of view makes a notice, where this machine may act.
    if (world->TestCellFlags(cell.x, cell.y, kBuiltCellFlag) &&
        (GameSession::ActsAtAnyCell() || GameSession::CanActAtCellOf(world->GetCellPlayer(cell.x, cell.y))))
    {
        const Frustum* frustum = Frustum::InstanceIfExists();
        if (!frustum || !frustum->IsPointVisible(GetPosition()))
            ReportBuildingAttackAt(cell, true);
    }
    if (const BlockType* block = world->GetFrontBlock(cell.x, cell.y))
        if (Sounds* sounds = Sounds::InstanceIfExists(); sounds && block->sounds[BlockType::kSoundHit])
            sounds->PlaySound(block->sounds[BlockType::kSoundHit].Get(), GetExactPosition(), vec2f(0.0f, 0.0f));
    // Each blow counts twice the goblin's attack value, so an attack of 5 strikes with 10. False
    // keeps the task for another blow.
    if (!dig->StrikeBlock(2.0f * GetAttack()))
        return false;
    const int32_t ladder = BlockNamed(*world, "cave_ladder");
    const vec2i own = GetCell();
    // A ladder is needed only where the dug cell lies on another row, so that the goblin can get
    // up or down there.
    if (cell.y != own.y && ladder >= 0)
    {
        if (cell.y < own.y)
        {
            // For a cell dug above, the ladder goes on the goblin's own row. From (10, 5) digging
            // (11, 4) it stands at (11, 5) if (10, 4) blocks the way up, else at (10, 5).
            int32_t dx = Sign(cell.x - own.x);
            if (!world->IsCellBlocked(own.x, own.y - 1, false, false, InvalidCellPosition))
                dx = 0;
            if (world->IsInside(own.x + dx, own.y) && world->GetFrontBlockIndex(own.x + dx, own.y) == -1)
                world->BuildBlock(own.x + dx, own.y, ladder, false, true);
        }
        else if (world->GetFrontBlockIndex(cell.x, cell.y) == -1)
            world->BuildBlock(cell.x, cell.y, ladder, false, true);
    }
    SetActivity(kActivityNone);
    SetState(kStateStanding);
    return true;
}

// ---- Task 7: rest at a gravestone ----

bool CaveGoblin::IsRestCell(const vec2i& cell) const
{
    // No other cave goblin of the attackable registry stands on the cell.
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return true;
    // The goblin itself is skipped, so the stone it already stands at remains a candidate.
    for (const IEnemyBase* other : enemies->GetActive())
        if (other && other != static_cast<const IEnemyBase*>(this) && other->IsType(kTypeCaveGoblin) &&
            other->GetCell() == cell)
            return false;
    return true;
}

bool CaveGoblin::TaskRestAtGrave(AI_TaskInstance& task)
{
    if (task.state == AI_TaskInstance::kCancelling)
        return true;
    World* world = GetWorld();
    if (!world)
        return true;
    const int32_t gravestone = BlockNamed(*world, "cave_gravestone");
    if (task.state == AI_TaskInstance::kNew)
    {
        const CaveGoblinVillage* village = FindVillage();
        // A negative index is refused here, because the search below would otherwise take cells
        // without a front block for gravestones.
        if (!village || gravestone < 0)
            return true;
        std::vector<vec2i>& candidates = s_restCells;
        candidates.clear();
        const int32_t row = village->centre.y;
        // Only the row of the village centre is searched, from the truncated left edge up to but
        // not including the right one: a box from 10.5 to 14 gives columns 10 to 13.
        for (auto x = static_cast<int32_t>(village->box.GetMin().x); static_cast<float>(x) < village->box.GetMax().x;
             ++x)
            if (world->IsInside(x, row) && world->GetFrontBlockIndex(x, row) == gravestone && IsRestCell(vec2i(x, row)))
                candidates.emplace_back(x, row);
        if (candidates.empty())
            return true;
        // The walk to the stone is put in front of this task, which goes on with the resting part
        // below once it is no longer new.
        Interrupt(kTaskGoto,
                  {CellValue(candidates[static_cast<size_t>(Random::Int(static_cast<int>(candidates.size())))])});
        task.duration = static_cast<float>(Random::Range(10, 20));
        return false;
    }
    SetActivity(kWorking);
    SetState(kWorking);
    const vec2i own = GetCell();
    if (!world->IsInside(own.x, own.y) || world->GetFrontBlockIndex(own.x, own.y) != gravestone)
        return true;
    if (task.elapsed < task.duration)
        return false;
    SetActivity(kActivityNone);
    SetState(kStateStanding);
    return true;
}

// ---- Task 8: shear a sheep ----

bool CaveGoblin::TaskShear(AI_TaskInstance& task)
{
    const uint64_t id = task.args.empty() ? 0 : task.args.front().AsUInt64(0);
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    IEnemyBase* object = enemies && id != 0 ? enemies->FindById(id) : nullptr;
    if (task.state == AI_TaskInstance::kCancelling)
    {
        // This comes before the test for a missing sheep, so a cancelled task clears the busy mark
        // even when the sheep is gone.
        SetSheepBusy(id, false);
        return true;
    }
    if (!object)
        return true;
    if (task.state == AI_TaskInstance::kNew)
    {
        // Shearing needs both on the same cell. The sheep is marked busy only now, not when it was
        // chosen, so it may have moved or been taken up by another goblin during the walk.
        if (object->GetCell() == GetCell())
        {
            task.restart = 0;
            SetSheepBusy(id, true);
            task.duration = static_cast<float>(Random::Range(10, 20));
            SetActivity(kWorking);
            SetState(kWorking);
        }
        else
        {
            // The restart flag goes with the walk so that the cells are compared again on arrival.
            // If the sheep has wandered off, the goblin follows it to its new cell.
            task.restart = 1;
            Interrupt(kTaskGoto, {CellValue(object->GetCell())});
        }
        return false;
    }
    SetTool(String());
    if (task.elapsed < task.duration || GetState() != kWorking)
        return false;
    if (auto* sheep = dynamic_cast<Sheep*>(object))
    {
        // The growing stage goes back to 0 before the wool drops, and the busy mark is lifted so
        // the sheep is counted again when a goblin thinks about shearing.
        sheep->SetGrowingStage(0);
        SetSheepBusy(id, false);
        if (World* world = GetWorld())
        {
            std::vector<DynamicEntity*> dropped;
            const vec2f at = GetPosition();
            // Each entry has its own draw in percent, so one shearing can drop several resources
            // or none. With a chance of 25, a draw of 0.2 gives 20 and drops, 0.3 gives 30 and
            // does not.
            for (const DropEntry& entry : sheep->GetDrops())
                if (Random::Float() * 100.0f <= static_cast<float>(entry.chance) && entry.resource >= 0)
                {
                    dropped.clear();
                    world->DropResources(dropped, entry.resource, Random::Range(entry.minCount, entry.maxCount), at.x,
                                         at.y, 0);
                }
        }
    }
    SetActivity(kActivityNone);
    SetState(kStateStanding);
    return true;
}
