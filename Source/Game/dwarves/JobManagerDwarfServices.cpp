// What the job manager does with the dwarves themselves and with the attackable registry: the end
// of a build, clearing a cell before a block goes in, the counts and finds over the dwarves and
// the creatures, beds, training devices, calls for help, the alarm, the point-and-click dispatch
// and the player's creature orders. These members live beside the dwarves because they read the
// dwarf's own state (its hands, equipment, bed and attack target) and the registry of combat.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Activities.h"

#include "Source/Game/ai/IJobCreatures.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/IHero.h"
#include "Source/Game/dwarves/IPointAndclick.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/IColonyExperience.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/GlobalEvents.h"
#include "core/IArguments.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>

namespace
{
// A dwarf keeps at most this many units in hand; what a replaced block yields beyond goes to the
// ground.
constexpr size_t kHandsMax = 3;
// The registry's query of a creature standing in the cell of a build.
constexpr int32_t kBuildBlockerMask = 1072;
// The quest event of a block built.
constexpr int32_t kQuestBlockBuilt = 1;
// A click selects a dwarf within this many world units of the point.
constexpr float kClickRadius = 60.0f;
// The type code of a dwarf in the attackable registry.
constexpr int32_t kDwarfTypeCode = 1;
// Creatures whose order mark the player cannot flip.
constexpr int32_t kUnmarkableTypes[] = {8192, 1062};
// Attackers that no dwarf is called against, and the attacker kinds for which a called defender
// must be standing.
constexpr int32_t kNoHelpAttacker = 35848;
// For an attacker with one of these type codes, CallForHelp passes over a defender in any state
// but standing; for the others the state does not matter.
constexpr int32_t kDefenderStandsFor[] = {0x4000, 3081};
// Activities of a dwarf that a call for defenders leaves alone, and the activity of a sleeper.
constexpr int32_t kDefenderBusy[] = {Activities::kActivityFight, Activities::kActivityEatItem,
                                     Activities::kActivitySleep};
// A called guard stands (state 0 or 30) for at least this long.
constexpr float kGuardStandingTime = 3.0f;
constexpr int32_t kGuardStates[] = {0, 30};
// Order kinds of the creature orders, and their job types.
constexpr int32_t kOrderShear = 1;
constexpr int32_t kOrderCatch = 2;
constexpr int32_t kOrderFree = 3;

CellPos CellOf(const AI& creature) { return CellPos{creature.GetOccupiedCell().x, creature.GetOccupiedCell().y}; }

bool HoldsInHand(Worker& dwarf, int32_t resource)
{
    const std::vector<int32_t>& carried = dwarf.GetCarried();
    return std::find(carried.begin(), carried.end(), resource) != carried.end();
}

// Takes one unit of the resource out of the dwarf's hands; false when it holds none.
bool TakeFromHands(Worker& dwarf, int32_t resource)
{
    // Works on the dwarf's own list by reference. Only the first match goes, so a dwarf holding
    // two units of the resource still holds one afterwards.
    std::vector<int32_t>& carried = dwarf.GetCarried();
    const auto it = std::find(carried.begin(), carried.end(), resource);
    if (it == carried.end())
        return false;
    carried.erase(it);
    return true;
}

// Compares with the index registered under this name, looked up anew at each call; false when no
// such resource is registered. FinishBuild uses it to allow a build without a unit in hand.
bool IsSharedWarehouse(int32_t resource)
{
    const VoduvResource* shared = VoduvResource::FindByName(HashString("hearthlink_warehouse"));
    return shared && shared->index == resource;
}

// The creature part of a registry entry (its Battle part as the job system sees creatures);
// null for an entry that is no creature.
AI* CreatureOfEntry(IEnemyBase* entry) { return dynamic_cast<Battle*>(entry); }

// The cell an entry reports: its creature's cell, else the cell of its game object.
CellPos EntryCell(const IEnemyBase& entry)
{
    if (const auto* creature = dynamic_cast<const Battle*>(&entry))
        return CellOf(*creature);
    // An entry that is no creature has only its object's position to go by. Without an object, a
    // world or a positive cell size the answer is cell 0,0, which a caller cannot tell from a real
    // one.
    const GameObject* object = entry.GetGameObject();
    const World* world = CurrentWorld;
    if (!object || !world || world->GetCellSize() <= 0)
        return CellPos{0, 0};
    const vec2f at = object->GetTransform()->GetPosition();
    const float size = static_cast<float>(world->GetCellSize());
    // Floor rather than a plain cast, which would round towards zero: with cells of 32 units, a
    // position of -5 gives cell -1 and not 0.
    return CellPos{static_cast<int32_t>(std::floor(at.x / size)), static_cast<int32_t>(std::floor(at.y / size))};
}

// The identifier of the entry's game object, or 0 when it has no object or the object has no
// identity.
uint64_t EntryId(const IEnemyBase& entry)
{
    const GameObject* object = entry.GetGameObject();
    const BaseIdentifierItem* identity = object ? object->GetIdentity() : nullptr;
    return identity ? identity->GetIdentifier() : 0;
}

// Null when there is no registry at the moment, so each caller tests it first. The pointer leads
// to the registry's own list, not to a copy, and entries added or removed show through it.
const std::vector<IEnemyBase*>* Registry()
{
    const EnemyManager* registry = EnemyManager::InstanceIfExists();
    return registry ? &registry->GetActive() : nullptr;
}

// Being a hero is not a matter of the dwarf's class: one of its behaviours has to implement IHero.
bool IsHero(const Worker& dwarf)
{
    const std::vector<GameBehaviour*>& behaviours = dwarf.GetBehaviours();
    return std::any_of(behaviours.begin(), behaviours.end(),
                       [](GameBehaviour* b) { return dynamic_cast<IHero*>(b) != nullptr; });
}

// Tells the creature's object, or else the first of its behaviours that takes messages, the event.
void PostToCreature(AI& creature, const char* event)
{
    if (auto* receiver = dynamic_cast<MsgExchange*>(&creature))
    {
        receiver->Post(String(event));
        return;
    }
    for (GameBehaviour* behaviour : creature.GetBehaviours())
        if (auto* receiver = dynamic_cast<MsgExchange*>(behaviour))
        {
            receiver->Post(String(event));
            return;
        }
}
} // namespace

// ---- Build completion ----

void AIManager::TakeOutReplacedBlock(Worker* dwarf, const CellPos& cell)
{
    // Clears the layer the dwarf's job builds in and shares out what the old block yields. The job
    // itself stays, and the unit to be placed stays in the dwarf's hands.
    World* world = CurrentWorld;
    CharTask* job = dwarf ? dwarf->GetTask() : nullptr;
    // All tests come before any change. A dwarf without the unit to place leaves the old block
    // standing, so a block is not taken out for nothing.
    if (!world || !job || !world->IsInside(cell) || !HoldsInHand(*dwarf, job->placeResource))
        return;
    const BlockType* replacement = world->GetBlockTypeOfResource(job->placeResource);
    const bool front = job->layer == CharTask::kLayerFront;
    if (!replacement || !world->CanReplaceBlock(cell.x, cell.y, replacement->id, front))
        return;
    const int32_t oldIndex =
        front ? world->GetFrontBlockIndex(cell.x, cell.y) : world->GetBackBlockIndex(cell.x, cell.y);
    // An index without a block type yields nothing, but the event below is still sent and the
    // layer still cleared.
    const BlockType* old = world->GetBlockType(oldIndex);
    if (old)
    {
        const float extra = dwarf->GetMinerDropBonus();
        const bool yieldsMore = old->HasProperty(Prop_resource);
        std::vector<const BlockType::Drop*> drops;
        for (const BlockType::Drop& drop : old->drops)
            drops.push_back(&drop);
        // The base type's drops are rolled along with the block's own. They are put in the list
        // after them, so the block's own drops are first to fill the dwarf's hands.
        if (const BlockType* base = old->GetBase())
            for (const BlockType::Drop& drop : base->drops)
                drops.push_back(&drop);
        std::vector<DynamicEntity*> dropped;
        for (const BlockType::Drop* drop : drops)
        {
            // The chance is a percentage and each drop is rolled by itself. With a chance of 25, a
            // draw of 0.20 makes 20 and the drop is kept; a draw of 0.30 makes 30 and it is
            // skipped.
            if (Random::Float() * 100.0f > drop->chance)
                continue;
            int32_t units = drop->DrawCount();
            // The miner's bonus adds at most one unit to each drop that came up, and only for a
            // block with the resource property. With a bonus of 0.25, a draw of 0.20 adds the unit
            // and a draw of 0.25 does not.
            if (Random::Float() < extra && yieldsMore)
                ++units;
            for (int32_t i = 0; i < units; ++i)
            {
                // The unit to be placed already takes up room here. A dwarf holding just that one
                // and getting four units keeps two of them, which makes three in hand, and the
                // other two fall in the cell.
                if (dwarf->GetCarried().size() < kHandsMax)
                    dwarf->GetCarried().push_back(drop->resource);
                else
                    world->DropResourceAtCell(dropped, cell.x, cell.y, drop->resource);
            }
        }
    }
    // Sent before the layer is cleared, so the cell still holds the old block at this point; the
    // event carries the cell and the index that is about to go.
    SendGlobalEvent(EventName("World_CrashBlock"), Arguments2<vec2i, int32_t>(vec2i(cell.x, cell.y), oldIndex));
    if (!front)
    {
        world->SetBackBlock(cell.x, cell.y, -1);
        return;
    }
    // A front block may also have an instance in the blocks manager, which is removed along with
    // the cell's index. The back layer returned above and needs only its index cleared.
    if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
        blocks->RemoveInstance(cell, false);
    world->SetFrontBlock(cell.x, cell.y, -1, false);
}

// Ends a build by placing the block if that is still possible. The job is removed and the cell
// reported as changed in either case, so a failed build does not leave its job behind.
void AIManager::FinishBuild(Worker* dwarf, const CellPos& cell)
{
    CharTask* job = dwarf ? dwarf->GetTask() : nullptr;
    if (!job)
        return;
    // This reference keeps the job alive until the method returns, even when RemoveTask lets go of
    // the manager's own. CompleteBuild does the same.
    Ref<CharTask> keep(job);
    World* world = CurrentWorld;
    const int32_t resource = job->placeResource;
    // The world is asked before the unit is taken, so a refused build costs the dwarf nothing. The
    // shared warehouse may be built with empty hands.
    if (world && world->IsInside(cell) && (HoldsInHand(*dwarf, resource) || IsSharedWarehouse(resource)) &&
        world->CanBuildResource(cell, resource, -1))
    {
        // The result is ignored on purpose of the test above: for the shared warehouse there may
        // be no unit to take.
        TakeFromHands(*dwarf, resource);
        world->BuildResourceBlock(cell.x, cell.y, resource, true, true);
        world->UpdateNeighbourMasks(cell.x, cell.y);
    }
    RemoveTask(job);
    OnCellChanged(cell);
}

// Unlike FinishBuild, this does not ask the world whether the resource can be built. It serves
// both layers, requires a unit in hand for any resource, and reports a placed block to the quests.
void AIManager::CompleteBuild(Worker* dwarf, const CellPos& cell)
{
    CharTask* job = dwarf ? dwarf->GetTask() : nullptr;
    if (!job)
        return;
    Ref<CharTask> keep(job);
    World* world = CurrentWorld;
    const int32_t resource = job->placeResource;
    // Taking the unit is the last part of the condition, so it leaves the hands only when the
    // world exists and the cell lies inside it.
    if (world && world->IsInside(cell) && TakeFromHands(*dwarf, resource))
    {
        const BlockType* type = world->GetBlockTypeOfResource(resource);
        if (job->layer == CharTask::kLayerFront)
            world->BuildResourceBlock(cell.x, cell.y, resource, true, true);
        else
        {
            IColonyExperience::Report("build_block");
            world->SetBackBlockMatched(cell.x, cell.y, type ? type->id : -1);
        }
        // The quest event carries the block type's id, so a resource without a block type reports
        // nothing.
        if (type)
            ReportQuestEvent(kQuestBlockBuilt, {type->id, cell.x, cell.y});
    }
    // Done for a valid cell even when no block was placed.
    if (world && world->IsInside(cell))
        world->UpdateNeighbourMasks(cell.x, cell.y);
    RemoveTask(job);
}

// True means that something is still in the way, not that the cell has been cleared: the occupants
// may have been told to leave, but they need time to do so. False means that nothing was found in
// the way, and is also the answer without a world.
bool AIManager::ClearCellForBuild(const CellPos& cell, Worker* dwarf)
{
    World* world = CurrentWorld;
    if (!world)
        return false;
    const float size = static_cast<float>(world->GetCellSize());
    const float left = static_cast<float>(cell.x) * size;
    const float top = static_cast<float>(cell.y) * size;
    const CellPos builderCell = dwarf ? CellOf(*dwarf) : CellPos{0, 0};
    bool inTheWay = false;
    for (size_t i = 0; i < m_workers.size(); ++i)
    {
        Worker* other = m_workers[i];
        if (other == dwarf || other->IsUnavailable())
            continue;
        const vec2f at = other->GetExactPosition();
        const float halfWidth = static_cast<float>(other->GetWidth()) * 0.5f;
        const float halfHeight = static_cast<float>(other->GetHeight()) * 0.5f;
        // Width and height of the rectangle shared by the dwarf's body, centred on its position,
        // and the cell. A body 20 wide at x 60 spans 50 to 70; a cell from 64 to 96 shares 6 units
        // with it.
        const float overlapX = std::min(at.x + halfWidth, left + size) - std::max(at.x - halfWidth, left);
        const float overlapY = std::min(at.y + halfHeight, top + size) - std::max(at.y - halfHeight, top);
        // Both sides must be positive. Otherwise a body apart from the cell on both axes, say by
        // -5 and -3, would come out with an overlap of 15.
        const float overlap = overlapX > 0.0f && overlapY > 0.0f ? overlapX * overlapY : 0.0f;
        // A dwarf whose occupied cell is another one still blocks when it reaches in far enough.
        // At a width of 20 the limit is an area of 80: an overlap of 6 by 30 makes 180 and blocks,
        // 2 by 30 makes 60 and does not.
        if (CellOf(*other) != cell && overlap <= 4.0f * static_cast<float>(other->GetWidth()))
            continue;
        inTheWay = true;
        const int32_t state = other->GetState();
        const CharTask* job = other->GetTask();
        // Only a dwarf at rest, or one in state 3 whose job lies in the builder's own cell, is
        // told to move. Any other still counts as in the way but is left to what it is doing.
        if (state == AI::kStateStanding || state == Activities::kStateArrived ||
            (state == 3 && job && job->GetCell() == builderCell))
            other->StartEscapeFromCell(nullptr);
    }
    // The creatures are looked at only once no dwarf is in the way.
    if (inTheWay)
        return true;
    const std::vector<IEnemyBase*>* registry = Registry();
    if (!registry)
        return false;
    for (IEnemyBase* entry : *registry)
    {
        AI* creature = CreatureOfEntry(entry);
        // The type code is tested as a bit mask: 1072 is 1024 + 32 + 16, and one of these bits is
        // enough. The builder is left out, as it may stand in the cell itself.
        if (!creature || creature == dwarf || !entry->IsAlive() || CellOf(*creature) != cell ||
            !(entry->GetTypeCode() & kBuildBlockerMask))
            continue;
        // One creature is told per call. A second one in the same cell is found by a later call,
        // after the first has left.
        PostToCreature(*creature, "escape");
        return true;
    }
    return false;
}

// ---- Queries over the dwarves and the creatures ----

int32_t AIManager::CountDwarvesInPlay() const
{
    return static_cast<int32_t>(std::count_if(m_workers.begin(), m_workers.end(), [](const Worker* w) {
        // A dwarf that is not alive still counts while it has an attached mob, unless its state is
        // dead or it is held.
        return (w->IsAlive() || w->FindAttachedMob()) && w->GetState() != AI::kStateDead && !w->IsHeld();
    }));
}

int32_t AIManager::CountPanelDwarves() const
{
    return static_cast<int32_t>(std::count_if(m_workers.begin(), m_workers.end(), [](const Worker* w) {
        if (!(w->IsAlive() || w->FindAttachedMob()) || w->GetMonkKind() != Worker::kMonkNone)
            return false;
        // A dwarf waiting to respawn counts here even in the dead state or while held, which
        // CountDwarvesInPlay leaves out. It must have passed the test above, though, so monks do
        // not count.
        return (w->GetState() != AI::kStateDead && !w->IsHeld()) || w->IsWaitingToRespawn();
    }));
}

int32_t AIManager::CountDwarvesWithoutHero() const
{
    return static_cast<int32_t>(std::count_if(m_workers.begin(), m_workers.end(), [](const Worker* w) {
        return w->IsAlive() && !w->IsHeld() && !IsHero(*w);
    }));
}

bool AIManager::IsBedFree(const CellPos& cell) const
{
    const World* world = CurrentWorld;
    const Houses* houses = world ? world->GetHouses() : nullptr;
    // Without houses there is nothing to be taken, so the bed counts as free. The same goes for a
    // cell where no built house has a bed.
    if (!houses)
        return true;
    for (const Ref<House>& house : houses->GetRooms())
    {
        if (!house || !house->built)
            continue;
        for (const Ref<HouseItem>& bed : house->beds)
        {
            if (!bed || bed->cell != cell)
                continue;
            for (const Worker* w : m_workers)
                if (w->GetBed() == bed.Get() && w->GetActivity() != Activities::kActivitySleep)
                    return false;
        }
    }
    return true;
}

int32_t AIManager::CountDwarvesTargeting(const IEnemyBase* entry) const
{
    // Answered first, because a null entry would compare equal to the target of a dwarf that has
    // none.
    if (!entry)
        return 0;
    return static_cast<int32_t>(std::count_if(m_workers.begin(), m_workers.end(), [&](const Worker* w) {
        return !w->IsUnavailable() && w->GetAttackTarget() == entry;
    }));
}

// Finds a creature that stands in the cell or is fleeing to it, so the goal of an escape counts
// like an occupied cell. Dwarves are creatures too; a caller searching on behalf of one passes it
// as excluded.
AI* AIManager::FindCreatureBoundFor(const CellPos& cell, const AI* excluded) const
{
    const GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    if (!objects)
        return nullptr;
    // The creatures carry no object layer of their own yet: every creature object counts.
    for (GameObject* object : objects->GetObjects())
    {
        auto* creature = dynamic_cast<AI*>(object);
        if (!creature || creature == excluded || creature->IsUnavailable())
            continue;
        if (CellOf(*creature) == cell)
            return creature;
        const PathContainer* path = creature->GetPath();
        // Only an escaping creature is judged by its path, and only by the last point of a path
        // with at least two. Creatures walking for other reasons count by their present cell
        // alone.
        if (creature->GetActivity() == AI::kActivityEscaping && path && path->GetPoints().size() >= 2)
            if (const PathPoint* last = path->GetLastPoint(); last && last->Cell() == vec2i(cell.x, cell.y))
                return creature;
    }
    return nullptr;
}

AI* AIManager::FindDwarfNearPoint(const vec2f& point) const
{
    const std::vector<IEnemyBase*>* registry = Registry();
    if (!registry)
        return nullptr;
    AI* best = nullptr;
    float bestDistance = 0.0f;
    for (IEnemyBase* entry : *registry)
    {
        AI* creature = CreatureOfEntry(entry);
        if (!creature || creature->IsUnavailable() || !entry->IsType(kDwarfTypeCode))
            continue;
        const vec2f at = creature->GetExactPosition();
        const float dx = at.x - point.x;
        const float dy = at.y - point.y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        // The limit itself is still inside: offsets of 36 and 48 make a distance of exactly 60.
        if (distance > kClickRadius)
            continue;
        // The nearest dwarf wins; at equal distances the one earlier in the registry stays.
        if (!best || distance < bestDistance)
        {
            best = creature;
            bestDistance = distance;
        }
    }
    return best;
}

void AIManager::ToggleCreatureMark(uint64_t id)
{
    EnemyManager* registry = EnemyManager::InstanceIfExists();
    IEnemyBase* entry = registry ? registry->FindByIdRef(id) : nullptr;
    if (!entry || !entry->IsAlive())
        return;
    // These codes are compared whole, not as bits, so a code that merely contains one of them can
    // still be marked.
    for (int32_t code : kUnmarkableTypes)
        if (entry->GetTypeCode() == code)
            return;
    // When a mark is about to be taken off, the dwarves attacking this creature drop it as their
    // target first. Setting a mark sends nobody by itself.
    if (entry->IsMarked())
        for (size_t i = 0; i < m_workers.size(); ++i)
            if (m_workers[i]->GetAttackTarget() == entry)
                m_workers[i]->ClearTarget();
    entry->SetMark(!entry->IsMarked(), entry->GetMarkKind());
}

// Despite its name this makes no test of sides: it returns the first available creature in the
// cell, which may be a dwarf, since dwarves are in the registry too.
AI* AIManager::FindEnemiesAtCell(const CellPos& cell, const GameObject* excluded, bool restingOnly) const
{
    const std::vector<IEnemyBase*>* registry = Registry();
    if (!registry)
        return nullptr;
    const vec2i wanted(cell.x, cell.y);
    for (IEnemyBase* entry : *registry)
    {
        // A creature's entry answers its occupied cell: the cheap test first, the cast only for
        // an entry at the cell.
        if (!entry || entry->GetCell() != wanted)
            continue;
        AI* creature = CreatureOfEntry(entry);
        if (!creature || creature == excluded || creature->IsUnavailable() || CellOf(*creature) != cell)
            continue;
        // At rest means one of two states, standing or arrived, the same two that let
        // ClearCellForBuild send a dwarf away.
        if (restingOnly && creature->GetState() != AI::kStateStanding &&
            creature->GetState() != Activities::kStateArrived)
            continue;
        return creature;
    }
    return nullptr;
}

void AIManager::CollectHostileCells(std::vector<CellPos>& out) const
{
    // Emptied before the registry is tested, so a caller never keeps cells of an earlier call. A
    // cell with two monsters in it is listed twice.
    out.clear();
    const std::vector<IEnemyBase*>* registry = Registry();
    if (!registry)
        return;
    for (IEnemyBase* entry : *registry)
        if (entry->IsAlive() && entry->IsType(IEnemyBase::kCategoryMonster))
            if (AI* creature = CreatureOfEntry(entry); creature && !creature->IsUnavailable())
                out.push_back(CellOf(*creature));
}

// ---- Services for the dwarves ----

void AIManager::CallDefenders(Worker* attacked, IEnemyBase* attacker, int32_t radius)
{
    CallForHelp(attacked, attacker, radius, false);
}

void AIManager::CallGuards(Worker* attacked, IEnemyBase* attacker, int32_t radius)
{
    CallForHelp(attacked, attacker, radius, true);
}

// Sends the dwarves within reach against the attacker. Guards and defenders share the first tests
// and the engagement at the end; only the rules on state, standing time and activity between them
// differ.
void AIManager::CallForHelp(Worker* attacked, IEnemyBase* attacker, int32_t radius, bool guards)
{
    if (!attacked || !attacker || attacker->GetTypeCode() == kNoHelpAttacker)
        return;
    const vec2i from = attacked->GetOccupiedCell();
    // Compared with a squared distance, so no root is needed: at a radius of 5, a squared distance
    // of 25 is in reach and 26 is not. The product is made in 64 bits, as a radius of 50000 would
    // already overflow 32.
    const int64_t reach = static_cast<int64_t>(radius) * radius;
    for (size_t i = 0; i < m_workers.size(); ++i)
    {
        Worker* dwarf = m_workers[i];
        if (dwarf == attacked || dwarf->IsPlayerControlled() || dwarf->IsUnavailable() || !dwarf->CanFight() ||
            dwarf->CellDistanceSquared(from) > reach)
            continue;
        const int32_t state = dwarf->GetState();
        if (guards)
        {
            // A guard must be in one of the listed states and have stood for the full time; at
            // exactly 3 seconds it is called.
            if (std::find(std::begin(kGuardStates), std::end(kGuardStates), state) == std::end(kGuardStates) ||
                dwarf->GetStandingTime() < kGuardStandingTime)
                continue;
        }
        else
        {
            const bool standsFor = std::any_of(std::begin(kDefenderStandsFor), std::end(kDefenderStandsFor),
                                               [&](int32_t code) { return attacker->GetTypeCode() == code; });
            if (state != AI::kStateStanding && standsFor)
                continue;
            const int32_t activity = dwarf->GetActivity();
            if (std::find(std::begin(kDefenderBusy), std::end(kDefenderBusy), activity) != std::end(kDefenderBusy))
                continue;
        }
        // The target is set first, as EngageTarget is given none of its own.
        dwarf->SetAttackTarget(attacker);
        dwarf->EngageTarget();
    }
}

void AIManager::RelinkBeds(House* house)
{
    if (!house || !house->built)
        return;
    // Dwarves hold their bed by pointer, so after a house's items are made anew the links are
    // matched by cell and pointed at the present item.
    for (const Ref<HouseItem>& bed : house->beds)
        for (Worker* dwarf : m_workers)
        {
            if (dwarf->GetBed() && dwarf->GetBed()->cell == bed->cell)
                dwarf->SetBed(bed.Get());
            else if (!dwarf->GetBed() && dwarf->GetPendingBedCell() == bed->cell)
            {
                // The noted cell now becomes a real link, and the note is reset to 0,0 so that it
                // is not used again.
                dwarf->SetBed(bed.Get());
                dwarf->SetPendingBedCell(CellPos{0, 0});
            }
        }
}

void AIManager::RelinkAllBeds()
{
    const World* world = CurrentWorld;
    const Houses* houses = world ? world->GetHouses() : nullptr;
    if (!houses)
        return;
    // Goes by the dwarves rather than by one house, and leaves the noted cells of RelinkBeds
    // alone. A dwarf whose cell has no house item keeps the link it had.
    for (Worker* dwarf : m_workers)
        if (dwarf->GetBed())
            if (HouseItem* bed = houses->FindHouseItemAt(dwarf->GetBed()->cell))
                dwarf->SetBed(bed);
}

void AIManager::OnBedRemoved(const CellPos& cell)
{
    for (size_t i = 0; i < m_workers.size(); ++i)
    {
        Worker* dwarf = m_workers[i];
        if (!dwarf->GetBed() || dwarf->GetBed()->cell != cell)
            continue;
        // The link is cut before the dwarf wakes, so that waking up does not find the removed bed
        // still assigned.
        dwarf->SetBed(nullptr);
        if (dwarf->GetState() == Activities::kStateSleeping)
            dwarf->WakeUp();
    }
}

void AIManager::AlarmDwarves()
{
    for (size_t i = 0; i < m_workers.size(); ++i)
        if (!m_workers[i]->IsUnavailable())
            AlarmWorker(m_workers[i]);
}

ItemEntity* AIManager::FindTrainingDevice(int32_t skill, const CellPos& cell, const Worker* dwarf) const
{
    // One rule for both: the dwarves' choice over the listed devices.
    return dynamic_cast<ItemEntity*>(Worker::FindTrainingDevice(skill, cell.x, cell.y, dwarf));
}

bool AIManager::DispatchPointAndClick(const vec2f& point)
{
    const GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    if (!objects)
        return false;
    const World* world = CurrentWorld;
    // Without a world a cell counts as one unit, so the divisions below still work.
    const float size = world ? static_cast<float>(world->GetCellSize()) : 1.0f;
    // The radius is given in cells.
    const float radius = static_cast<float>(Config::Instance()->pointandclickradius) * size;
    const CellPos cell{static_cast<int32_t>(std::floor(point.x / size)),
                       static_cast<int32_t>(std::floor(point.y / size))};
    // Copied: a click may make or remove objects.
    const std::vector<GameObject*> found = objects->GetObjects();
    bool result = false;
    for (GameObject* object : found)
    {
        // A creature's place is its body's centre; any other object's its transform's.
        const auto* creature = dynamic_cast<const AI*>(object);
        const vec2f at = creature ? creature->GetExactPosition() : object->GetTransform()->GetPosition();
        const float dx = at.x - point.x;
        const float dy = at.y - point.y;
        // Both sides are squared. With a radius of 2 cells of 32 units the limit is 4096: offsets
        // of 40 and 50 make 4100 and fall just outside.
        if (dx * dx + dy * dy > radius * radius)
            continue;
        // The object itself is preferred; only when it takes no clicks is the first of its
        // behaviours that does used.
        IPointAndclick* receiver = dynamic_cast<IPointAndclick*>(object);
        if (!receiver)
            for (GameBehaviour* behaviour : object->GetBehaviours())
                if ((receiver = dynamic_cast<IPointAndclick*>(behaviour)) != nullptr)
                    break;
        if (receiver)
        {
            // Receivers get the clicked cell, not the exact point. The loop goes on, so one click
            // reaches each receiver within the radius.
            receiver->SetClickTarget(cell);
            result = true;
        }
    }
    return result;
}

// ---- Creature orders ----

void AIManager::OrderShear(uint64_t id) { OrderCreature(id, kOrderShear); }

void AIManager::OrderCatch(uint64_t id) { OrderCreature(id, kOrderCatch); }

void AIManager::OrderFree(uint64_t id) { OrderCreature(id, kOrderFree); }

// Works as a switch: an order on a marked creature withdraws the job and the mark, one on an
// unmarked creature sets both. The order kind is also stored as the mark's kind.
void AIManager::OrderCreature(uint64_t id, int32_t kind)
{
    EnemyManager* registry = EnemyManager::InstanceIfExists();
    IEnemyBase* entry = registry ? registry->FindByIdRef(id) : nullptr;
    if (!entry)
        return;
    const CellPos cell = EntryCell(*entry);
    const uint64_t entryId = EntryId(*entry);
    if (entry->IsMarked())
    {
        if (kind == kOrderShear)
            CancelTasksAt(cell, CharTask::kShear);
        else if (kind == kOrderCatch)
            CancelTasksAt(cell, CharTask::kCatch);
        else
        {
            // Taken out in place, the others keeping their order; a dwarf already on its way keeps
            // its reference.
            const auto it = std::find_if(m_tasks.begin(), m_tasks.end(), [&](const Ref<CharTask>& job) {
                // Shearing and catching are cancelled by cell, but a free job is found by the
                // creature's identifier, so it is found even when the creature has moved since the
                // order.
                return job->Matches(CharTask::kFree) && job->objectId == entryId;
            });
            if (it != m_tasks.end())
            {
                // Must come before the erase, which destroys the list's reference that this
                // iterator leads to.
                m_taskCells.Remove(it->Get());
                // Each job stores its own place in the list, so those behind the gap move down by
                // one: with the job at 2 removed from five, those at 3 and 4 become 2 and 3.
                for (auto later = m_tasks.erase(it); later != m_tasks.end(); ++later)
                    --(*later)->listIndex;
            }
        }
        entry->SetMark(false, IEnemyBase::kMarkTarget);
        return;
    }
    entry->SetMark(true, kind);
    if (kind == kOrderShear)
    {
        AI* creature = CreatureOfEntry(entry);
        IJobCreatures* creatures = IJobCreatures::Get();
        if (!creature || !creatures || !creatures->CanBeSheared(*creature))
            return;
        // The job carries the identifier besides the cell, and the creature is held only after the
        // checks have passed and the job is made.
        AddCreatureJob(cell, CharTask::kShear, entryId);
        creatures->HoldForShearing(*creature);
        return;
    }
    AddCreatureJob(cell, kind == kOrderCatch ? CharTask::kCatch : CharTask::kFree, entryId);
}
