// The dwarf's equipment queries: its speed factor and the ammunition of its weapons.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldCell.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <bit>

namespace
{
// The skill values the speed factor reads, from the dwarf's skill list.
// Deep water for the speed factor: more than three fifths of a cell.
constexpr int32_t kSwimSpeedWaterLevel = 3;

bool ItemHas(int32_t resource, int32_t property) { return VoduvResource::HasProperty(resource, property); }

float ItemValue(int32_t resource, PropertyEnum property)
{
    const VoduvResource* item = VoduvResource::Get(resource);
    return item ? item->properties.GetFloat(property, 1.0f, 0.0f) : 0.0f;
}
} // namespace

// The creature speed times the dwarf's factor: 1.3 on a long click path, plus the "speed" of
// the accessories; on a ladder the ladder's speed and the climbing skill; in deep water the
// swimming skill; less the summed "slowdown" of the equipment.
float Worker::GetSpeedFactor() const
{
    float factor = m_record.clickFlags[2] ? 1.3f : 1.0f;
    for (size_t slot : {size_t{6}, size_t{7}})
        if (ItemHas(m_record.slotItems[slot], Prop_speed))
            factor += ItemValue(m_record.slotItems[slot], Prop_speed);

    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    const vec2i& cell = GetOccupiedCell();
    if (GetState() == kStateClimbing && world)
        if (const BlockType* block = world->GetFrontBlock(cell.x, cell.y);
            block && block->properties.HasFlag(Prop_ladder))
        {
            factor *= block->properties.GetFloat(Prop_ladder, 1.0f, 1.0f);
            if (const float skill = GetSkillValue(Prop_climber); skill > 0.0f)
                factor *= 1.0f + skill / 100.0f;
        }
    if (const WorldCell* here = world ? world->GetCell(cell.x, cell.y) : nullptr;
        here && std::popcount(static_cast<unsigned>(here->water & 0x1F)) > kSwimSpeedWaterLevel)
        if (const float skill = GetSkillValue(Prop_swimmer); skill > 0.0f)
            factor *= 1.0f + skill / 100.0f;

    float slowdown = 0.0f;
    for (int32_t item : m_record.slotItems)
        if (ItemHas(item, Prop_slowdown))
            slowdown += ItemValue(item, Prop_slowdown);
    return Battle::GetSpeedFactor() * factor * (1.0f - slowdown);
}

// The resource indices of the ammunition that belongs with a weapon; empty for anything that
// is not a missile weapon.
std::vector<int32_t> Worker::GetAmmunitionGroup(int32_t weapon)
{
    std::vector<int32_t> group;
    const VoduvResource* item = VoduvResource::Get(weapon);
    if (!item || item->itemClass != VoduvResource::kClassWeapon || !item->HasProperty(Prop_missile) ||
        item->HasProperty(Prop_magic_staff))
        return group;
    std::vector<std::string> names;
    const std::string list = item->GetParam("ammo").c_str();
    for (size_t start = 0; start <= list.size();)
    {
        const size_t end = std::min(list.find(',', start), list.size());
        if (end > start)
            names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    const bool gun = item->HasProperty(Prop_pistol) || item->HasProperty(Prop_rifle);
    for (const VoduvResource* ammo : VoduvResource::ListWithProperty(gun ? Prop_bullet : Prop_arrow))
        if (names.empty() ||
            std::find(names.begin(), names.end(), std::string(ammo->name.Text().c_str())) != names.end())
            group.push_back(ammo->index);
    return group;
}

// Adds or removes the ammunition the player picked; false when no equipped item takes it.
bool Worker::ToggleAmmunition(int32_t resource)
{
    if (auto at = std::find(m_record.chosenAmmunition.begin(), m_record.chosenAmmunition.end(), resource);
        at != m_record.chosenAmmunition.end())
    {
        m_record.chosenAmmunition.erase(at);
        // The last one may not go: the first ammunition of its group that never runs out comes
        // back in its place.
        if (m_record.chosenAmmunition.empty())
            for (int32_t member : GetAmmunitionGroup(resource))
                if (ItemHas(member, Prop_infinity_count))
                {
                    m_record.chosenAmmunition.push_back(member);
                    break;
                }
        return true;
    }
    bool taken = false;
    for (int32_t item : m_record.slotItems)
    {
        const std::vector<int32_t> group = GetAmmunitionGroup(item);
        if (std::find(group.begin(), group.end(), resource) != group.end())
        {
            m_record.chosenAmmunition.push_back(resource);
            taken = true;
        }
    }
    return taken;
}

int32_t Worker::GetSlotItem(int32_t slot) const
{
    return ValidSlot(slot) ? m_record.slotItems[static_cast<size_t>(slot)] : -1;
}

int32_t Worker::GetSlotDefault(int32_t slot) const
{
    return ValidSlot(slot) ? m_record.slotDefaults[static_cast<size_t>(slot)] : -1;
}

void Worker::SetSlotItem(int32_t slot, int32_t resource)
{
    if (!ValidSlot(slot))
        return;
    m_record.slotItems[static_cast<size_t>(slot)] = resource;
    RefreshEquipmentFlags();
}

void Worker::SetSlotDefault(int32_t slot, int32_t resource)
{
    if (ValidSlot(slot))
        m_record.slotDefaults[static_cast<size_t>(slot)] = resource;
}

void Worker::SetEquipped(size_t slot, int32_t resource)
{
    if (slot < kEquipSlots)
        m_record.slotItems[slot] = resource;
}

void Worker::RefreshAfterEquip()
{
    RefreshEquipmentFlags();
    RefreshAttachments();
}
