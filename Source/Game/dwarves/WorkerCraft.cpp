// Crafting at a workplace (activity 43): on arrival the work time of the job's crafting order,
// shortened by the workplace's efficiency, the colony's library and the dwarf's skill; the work
// itself; and at its end the product at the dwarf's feet (or, for an order of the second kind, a
// random part of the product's recipe list), the skill growth and the end of the job.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>

namespace
{
// The seconds a wish's crafting job takes when its order gives none.
constexpr float kWishWorkTime = 30.0f;
// The quest event of a device used, with the workplace kind.
constexpr int32_t kQuestDeviceUsed = 11;
constexpr const char* kSmithyEffect = "work_eff";
constexpr int32_t kEffectLayer = 97;

// The workplace an entity at the job's cell gives: the job's own entity, else the first placed
// entity on the cell with a workplace kind.
ItemEntity* FindWorkplace(const World& world, const CharTask& job)
{
    if (ItemEntity* entity = job.GetEntity())
        return entity;
    const vec2i cell(job.GetCell().x, job.GetCell().y);
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (!entity->IsDestroyed() && entity->ContainsCell(cell) && Worker::WorkplaceKindOf(entity.Get()) != 0)
            return entity.Get();
    return nullptr;
}

// Whether a food resource of the world is still waiting for its first craft: its recipe open,
// listed and never crafted.
bool AnyFoodNeverCrafted(const World& world)
{
    for (const VoduvResource& resource : world.GetResources())
    {
        if (resource.application != VoduvResource::kAppFood || !resource.recipe)
            continue;
        const Recipe& recipe = *resource.recipe;
        if (recipe.enabled && recipe.craftedCount == 0 && recipe.known)
            return true;
    }
    return false;
}
} // namespace

// Crafting at a workplace.
// Activity 43 after arrival: the work time, the work and the product at the dwarf's feet.
void Worker::DoVoduvAtWorkplace(float dt)
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    AIManager* manager = AIManager::Instance();
    const vec2i& at = GetOccupiedCell();
    if (GetState() == kStateArrived)
    {
        if (IsWaterImmune())
            SetDiving(true);
        if (!m_record.task || !m_record.task->active || !world)
        {
            AbortTask();
            return;
        }
        if (GetPathGoal() != at)
        {
            SetActivity(kActivityNone);
            SetState(kStateStanding);
            return;
        }
        m_record.workTime = 0.0f;
        if (const AIManager::VoduvOrder* order = manager->FindVoduvOrder(m_record.task->objectId))
            m_record.workTime = order->time;
        m_record.workTimeTotal = m_record.workTime;
        if (m_record.workTime == 0.0f && m_carry.wishJob)
            m_record.workTime = m_record.workTimeTotal = kWishWorkTime;
        if (!m_carry.workplace.Get())
            m_carry.workplace.Set(FindWorkplace(*world, *m_record.task));
        ItemEntity* workplace = m_carry.workplace.Get();
        if (!workplace)
        {
            AbortTask();
            return;
        }
        const float efficiency = workplace->GetParam(HashString("efficiency"), 1.0f);
        const float e = efficiency != 0.0f ? 1.0f / efficiency : 1.0f;
        const int32_t skill = SkillOfWorkplace(WorkplaceKindOf(workplace));
        const float library = 1.0f + Blackboard::GetValue(HashString("library_voduv")).AsFloat(0.0f) / 100.0f;
        // The order's time divided by the workplace's efficiency, the library and the skill.
        if (m_record.workTime > 0.0f)
        {
            m_record.workTime = e / ScaleBySkill(skill, library / m_record.workTime);
            m_record.workTimeTotal = e / ScaleBySkill(skill, library / m_record.workTimeTotal);
        }
        SetState(kStateTimedWork);
        StopWorkSound();
        return;
    }
    if (GetState() != kStateTimedWork || !world)
        return;

    Effecter* effects = Effecter::InstanceIfExists();
    if (effects && effects->IsFinished(m_record.workEffect))
    {
        m_record.workEffect = -1;
        if (WorkplaceKindOf(m_carry.workplace.Get()) == Prop_smithy)
        {
            const vec2f position = GetExactPosition();
            m_record.workEffect =
                effects->Play(kSmithyEffect, &position, false, true, 1.5f, kEffectLayer, 0.0f, true, true, 0.0f, 4.5f);
        }
    }
    if (world->IsInside(at.x, at.y) && !(world->GetCellFlags(at.x, at.y) & CellFlags::kAlternate))
        world->SetCellFlags(at.x, at.y, CellFlags::kAlternate);
    m_record.workTime -= dt;
    if (m_record.workTime > 0.0f)
        return;
    FinishCraft();
}

void Worker::FinishCraft()
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    AIManager* manager = AIManager::Instance();
    const vec2i& at = GetOccupiedCell();
    Ref<CharTask> job = m_record.task;
    const AIManager::VoduvOrder* order = job ? manager->FindVoduvOrder(job->objectId) : nullptr;
    int32_t kind = order ? order->workplace : 0;
    int32_t product = order ? order->resource : -1;
    if (!order && job && m_carry.wishJob)
    {
        kind = job->workplace;
        product = job->placeResource;
    }
    const VoduvResource* definition = VoduvResource::Get(product);
    if (definition && world)
    {
        if (kind != 0)
        {
            Reciper::Services().OnQuestEvent(kQuestDeviceUsed, {kind});
            GrowSkill(SkillOfWorkplace(kind), 1.0f);
        }
        const Recipe* recipe = definition->GetRecipe();
        if (job && job->GetType() == CharTask::kCraftStarted)
        {
            // A random part of the recipe list comes back.
            std::vector<Recipe::Ingredient> list = recipe ? recipe->ingredients : std::vector<Recipe::Ingredient>{};
            const int32_t n = static_cast<int32_t>(list.size());
            const int32_t m = recipe ? std::max(1, recipe->produceCount) : 1;
            const int32_t lost = std::max(1, static_cast<int32_t>(static_cast<float>(n) * 30.0f / 100.0f + 0.5f));
            std::vector<DynamicEntity*> dropped;
            for (int32_t r = n / m - lost; r > 0 && !list.empty(); --r)
            {
                const size_t pick = static_cast<size_t>(Random::Int(static_cast<int32_t>(list.size())));
                const int32_t resource = list[pick].resource;
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(pick));
                world->DropResourceAtCell(dropped, at.x, at.y, resource);
            }
        }
        else
        {
            if (Recipe* own = definition->GetRecipe())
                own->OnCrafted(true);
            // The match statistic of crafted items is counted by the multiplayer layer once it hears
            // of dwarves' crafts.
            ++m_carry.craftedItems;
            if (!definition->HasProperty(Prop_library_book))
            {
                std::vector<DynamicEntity*> made;
                world->DropResourceAtCell(made, at.x, at.y, product);
                for (DynamicEntity* item : made)
                    item->SetCollectGuard(2.0f * Config::Instance()->collectguardtime);
                SendGlobalEvent(EventName("RefreshResourceCount"), product);
            }
            if (definition->application == VoduvResource::kAppFood && !AnyFoodNeverCrafted(*world))
                StoreAchievements::SetAchievement("ACH_GOURMET");
        }
    }
    if (order)
        manager->RemoveVoduvOrder(order->group);
    if (job)
        manager->RemoveTask(job.Get());
    // A dwarf whose ground gave way while it worked grabs the edge.
    SetGrab(vec2i(at.x, at.y + 1));
    ReleaseTask();
    if (world && world->IsInside(at.x, at.y))
        world->ClearCellFlags(at.x, at.y, CellFlags::kAlternate);
    StopWorkSound();
    if (Effecter* effects = Effecter::InstanceIfExists(); effects && m_record.workEffect != -1)
        effects->Stop(m_record.workEffect);
    m_record.workEffect = -1;
    m_carry.workplace.Set(nullptr);
    SetActivity(kActivityNone);
    SetState(kStateStanding);
}
