// The dwarf's capacity, collecting rule, drawn load, skill scale, workplace kinds and edible load.
#include "Source/Game/dwarves/WorkerCarry.h"

#include "Source/Game/ai/Activities.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "core/PropertyEnum.h"

// Answers questions about a dwarf's load and work from values asked of the host at each call. The
// room check is the base of the collecting check, which adds the machine's permission. The
// workplace lookups chain: an entity gives a property, the property gives a skill, and the skill's
// efficiency scales a work time. A 0 for "none" passes through that chain and leaves the base
// unchanged.
int32_t WorkerCarry::GetBaseCapacity() const
{
    if (baseCapacity >= 0)
        return baseCapacity;
    return m_host ? m_host->GetCreatureCapacity() : 0;
}

bool WorkerCarry::HasRoomForMore() const
{
    return m_host && static_cast<int32_t>(m_host->GetCarriedCount()) < m_host->GetCarryCapacity() &&
           !m_host->HasCreatureInTow();
}

bool WorkerCarry::CanCollectMore() const { return HasRoomForMore() && m_host->MayCollectOnThisMachine(); }

size_t WorkerCarry::CountDrawnUnits() const
{
    // A resource pack is picked up whole and can push the load past the capacity; then nothing is
    // drawn, not even a part.
    if (!m_host || m_host->GetState() == Activities::kStateSleeping || m_host->HasCreatureInTow() ||
        static_cast<int32_t>(m_host->GetCarriedCount()) > m_host->GetCarryCapacity())
        return 0;
    return m_host->GetCarriedCount();
}

float WorkerCarry::ScaleBySkill(int32_t skill, float base) const
{
    const float efficiency = skill != 0 && m_host ? m_host->GetSkillEfficiency(skill) : 0.0f;
    // An efficiency of 0.5 turns a base of 10 into 15.
    return efficiency == 0.0f ? base : base * (1.0f + efficiency);
}

int32_t WorkerCarry::WorkplaceKindOf(const ItemEntity* workplace)
{
    const Item* item = workplace ? workplace->GetItem() : nullptr;
    if (!item)
        return 0;
    // The order decides for an item with several of these properties: smithy and kitchen together
    // give smithy.
    for (int32_t kind : {Prop_smithy, Prop_kitchen, Prop_workbench, Prop_millstone, Prop_workshop, Prop_lab})
        if (item->HasProperty(kind))
            return kind;
    return 0;
}

int32_t WorkerCarry::SkillOfWorkplace(int32_t kind)
{
    switch (kind)
    {
    case Prop_kitchen: return Prop_cook;
    case Prop_lab:
    case Prop_library: return Prop_mage;
    case Prop_workshop: return Prop_stonecutter;
    case Prop_smithy: return Prop_smith;
    case Prop_workbench: return Prop_carpenter;
    case Prop_millstone: return Prop_miller;
    default: return 0;
    }
}

bool WorkerCarry::IsEdibleFromLoad(int32_t resource)
{
    const VoduvResource* food = VoduvResource::Get(resource);
    return food && food->application == VoduvResource::kAppFood &&
           food->properties.GetFloat(Prop_satiety, 0.0f, 0.0f) > 0.0f && !food->HasProperty(Prop_elixir);
}
