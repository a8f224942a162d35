// The orders of the dwarf under direct control: a click into the world digs the clicked cell,
// attacks the clicked creature or builds a resource at the clicked cell; inside a pyramid area
// direct control is refused.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/combat/MTimeredSpell.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <vector>

namespace
{
// Squared cell reach of an ordered attack: close and with a missile weapon.
constexpr int64_t kOrderCloseReach = 2;
constexpr int64_t kOrderMissileReach = 16;
// The dwarf's frame animations of an ordered strike and shot.
constexpr int32_t kOrderStrikeAnimation = 8;
constexpr int32_t kOrderShotAnimation = 23;
// The colony's side.
constexpr int32_t kOrderColonySide = 1;

World* OrderWorldOf(const Worker& dwarf) { return dwarf.GetWorld() ? dwarf.GetWorld() : CurrentWorld; }

// The cell an attackable object stands on: a creature's own grid cell, else its object's cell.
bool OrderTargetCell(const IEnemyBase& target, vec2i& cell)
{
    if (const auto* creature = dynamic_cast<const AI*>(&target))
    {
        cell = creature->GetOccupiedCell();
        return true;
    }
    const GameObject* body = target.GetGameObject();
    if (!body)
        return false;
    cell = body->GetTransform()->GetCell();
    return true;
}

int64_t OrderCellDistance(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Whether a creature (category 0x400) of the attackable registry stands at the cell.
bool IsOrderCellTaken(const CellPos& cell)
{
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return false;
    const vec2i at(cell.x, cell.y);
    return std::any_of(enemies->GetActive().begin(), enemies->GetActive().end(), [&](const IEnemyBase* entry) {
        vec2i there;
        return entry && entry->IsType(IEnemyBase::kCategoryCreature) && OrderTargetCell(*entry, there) && there == at;
    });
}
} // namespace

bool Worker::IsInNoMagicArea() const
{
    const TaskServices& services = GetTaskServices();
    const vec2i& at = GetOccupiedCell();
    return services.isInPyramidArea && services.isInPyramidArea(CellPos{at.x, at.y}, kPyramidMargin);
}

// Ends direct control inside a pyramid area (grown by 3 cells), with the hint "NoMagicPyramide";
// true when it did. Nothing unless steered or forced.
bool Worker::CheckNoMagicArea(bool force)
{
    if (!IsSteered() && !force)
        return false;
    if (!IsInNoMagicArea())
        return false;
    const World* world = OrderWorldOf(*this);
    const vec2i& at = GetOccupiedCell();
    MTimeredSpell::ShowRefusalHintAtCell("NoMagicPyramide", CellPos{at.x, at.y}, world ? world->GetCellSize() : 60);
    AbortTask();
    SetControlled(false);
    return true;
}

// Walks to the cell and, once there, digs it (draining its water first when the water's
// resource is in stock); true when a dig job was made.
bool Worker::OrderDig(const CellPos& cell)
{
    World* world = OrderWorldOf(*this);
    SetPushVelocity(vec2f(0.0f, 0.0f));
    // The path starts anew towards the cell, reached when the dwarf stands beside it.
    SetPath(std::vector<vec2i>{}, vec2i(cell.x, cell.y), kArriveBesideGoal, false);
    if (!world || !IsAtGoal() || world->CheckPlacement(cell, true, true) != World::kJobReady)
        return false;
    AIManager* jobs = AIManager::Instance();
    jobs->CancelTasksAt(cell, kDigOrderMask);
    SetActivity(kActivityDig);

    // Water is drained first while the water's resource is in stock.
    const BlockType* water = world->GetBlockType(world->GetWaterBlockId());
    if (Water::GetWaterLevel(*world, cell) > 0 && water &&
        VoduvResource::GetStockCountAt(water->firstDropResourceIndex) > 0)
    {
        Ref<CharTask> job(new CharTask(cell.x, cell.y, CharTask::kDig, -1, world->GetWaterBlockId(), nullptr));
        job->worker = this;
        m_record.task = jobs->ListTask(job);
        return true;
    }
    const int32_t front = world->GetFrontBlockIndex(cell.x, cell.y);
    const int32_t block = front >= 0 ? front : world->GetBackBlockIndex(cell.x, cell.y);
    const BlockType* type = block >= 0 ? world->GetBlockType(block) : nullptr;
    if (!type || type->firstDropResourceIndex < 0)
        return false;
    Ref<CharTask> job(new CharTask(cell.x, cell.y, CharTask::kDig, -1, block, nullptr));
    job->worker = this;
    if (front >= 0)
        job->layer = CharTask::kLayerFront;
    m_record.task = jobs->ListTask(job);
    return true;
}

// Attacks the target within reach (2 squared cells, 16 with a missile weapon) and sight.
void Worker::OrderAttack(IEnemyBase* target)
{
    if (!target || (target->IsType(kTypePrisoner) && target->GetSide() == kOrderColonySide))
        return;
    SetHeldWeapon(ChooseBestItem(Prop_attack));
    const bool ranged =
        VoduvResource::Get(GetHeldWeapon()) && VoduvResource::HasProperty(GetHeldWeapon(), Prop_missile);
    m_fight.rangedStance = ranged ? 1 : 0;
    const int64_t reach = ranged ? kOrderMissileReach : kOrderCloseReach;
    const vec2i& here = GetOccupiedCell();
    vec2i there;
    if (!OrderTargetCell(*target, there) || OrderCellDistance(here, there) > reach)
        return;
    if (!HasCellLineOfSight(OrderWorldOf(*this), CellPos{here.x, here.y}, CellPos{there.x, there.y}))
        return;
    SetState(kStateAttacking);
    SetActivity(kActivityFight);
    SetAttackTarget(target);
    ShowAndPlay(ranged ? kOrderShotAnimation : kOrderStrikeAnimation, false);
}

// Walks to the cell and, once there, builds the resource (one unit from the stock at once).
void Worker::OrderBuild(const CellPos& cell, int32_t resource)
{
    World* world = OrderWorldOf(*this);
    SetPushVelocity(vec2f(0.0f, 0.0f));
    // The path starts anew towards the cell, reached when the dwarf stands beside it.
    SetPath(std::vector<vec2i>{}, vec2i(cell.x, cell.y), kArriveBesideGoal, false);
    if (!world || !IsAtGoal() || !world->CanBuildResource(cell, resource, -1) || IsOrderCellTaken(cell))
        return;
    AIManager* jobs = AIManager::Instance();
    Ref<CharTask> job = jobs->AddBuildTask(cell.x, cell.y, resource);
    m_record.task = job ? jobs->ListTask(job) : nullptr;
    if (!m_record.task)
        return;
    m_record.task->worker = this;
    // The unit leaves the stock at once, before the dwarf reaches the cell.
    if (std::find(m_record.carried.begin(), m_record.carried.end(), resource) == m_record.carried.end())
    {
        m_record.carried.push_back(resource);
        world->ChangeResourceStock(resource, -1, true);
    }
    SetActivity(kActivityBuild);
}

// Aborts the job; a moving dwarf stops (state 24).
void Worker::StopAndAbort()
{
    const bool moving = GetPushVelocity().x != 0.0f || GetPushVelocity().y != 0.0f || IsActiveMovementState(GetState());
    AbortTask();
    if (moving)
        SetState(kStateRefusing);
}
