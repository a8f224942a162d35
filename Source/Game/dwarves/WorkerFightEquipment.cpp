// The dwarf's equipment slots: putting an item into a slot and taking it out with the slot rules
// (accessories that exclude each other, weapons against shields, bags and the load), the carry
// capacity and the equipment flags.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"

#include <algorithm>

namespace
{
constexpr int32_t kFirstAccessorySlot = 6;
constexpr int32_t kSecondAccessorySlot = 7;

bool EquipIsHandKind(int32_t kind) { return kind >= 3 && kind <= 5; }
} // namespace

// The capacity plus the "capacity" of the bags in the accessory slots.
int32_t Worker::GetCarryCapacity() const
{
    int32_t capacity = GetBaseCapacity();
    for (int32_t slot : {kFirstAccessorySlot, kSecondAccessorySlot})
        if (const VoduvResource* item = VoduvResource::Get(m_record.slotItems[static_cast<size_t>(slot)]);
            item && item->HasProperty(Prop_capacity))
            capacity += static_cast<int32_t>(item->properties.GetFloat(Prop_capacity, 0.0f, 0.0f));
    return capacity;
}

// The parachute, autoladder and jetpack flags from the equipment.
void Worker::RefreshEquipmentFlags()
{
    m_equipmentFlags = {0, 0, 0};
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        const int32_t item = m_record.slotItems[static_cast<size_t>(slot)];
        if (VoduvResource::HasProperty(item, Prop_parachute))
            m_equipmentFlags[0] = 1;
        if (VoduvResource::HasProperty(item, Prop_autoladders))
            m_equipmentFlags[1] = 1;
        if (slot >= kFirstAccessorySlot && VoduvResource::HasProperty(item, Prop_jetpack))
            m_equipmentFlags[2] = 1;
    }
}

// Empties the slot back to its extra; false when it held its extra already.
bool Worker::EmptySlot(int32_t slot)
{
    const auto index = static_cast<size_t>(slot);
    const int32_t item = m_record.slotItems[index];
    if (item == m_record.slotDefaults[index])
        return false;
    if (VoduvResource* old = VoduvResource::Get(item))
        old->ChangeStock(1, true);
    m_record.slotItems[index] = m_record.slotDefaults[index];
    if (VoduvResource::HasProperty(item, Prop_capacity))
    {
        // What the dwarf can no longer carry falls at its cell, the last picked up first.
        World* world = GetWorld() ? GetWorld() : CurrentWorld;
        const int32_t capacity = std::max(0, GetCarryCapacity());
        const vec2i& cell = GetOccupiedCell();
        std::vector<DynamicEntity*> dropped;
        while (static_cast<int32_t>(m_record.carried.size()) > capacity)
        {
            const int32_t resource = m_record.carried.back();
            m_record.carried.pop_back();
            if (world && world->IsInside(cell.x, cell.y))
                world->DropResourceAtCell(dropped, cell.x, cell.y, resource);
        }
    }
    return true;
}

// Resource -1 empties the slot back to its extra (the item to the stock; a bag's excess load
// falls at the dwarf's cell). Otherwise one unit comes from the stock into the slot of the
// item's kind, or the slot asked for when that is its kind (or slot 7 for an accessory): then
// two bags, two shields or the same item are not worn in both accessory slots, and a bow and a
// shield exclude each other. The replaced item goes back to the stock. False, nothing
// changed, for a dead dwarf, a resource without a slot or an empty stock.
bool Worker::Equip(int32_t resource, int32_t slot)
{
    if (m_record.soulState != 0 || GetState() == kStateDead || IsDead())
    {
        RefreshAfterEquip();
        return false;
    }
    if (slot == kWeaponSlot && GetActivity() == kActivityFight)
        AbortTask();
    const bool digging = GetActivity() == kActivityDig || GetState() == kStateWorking;

    if (resource == -1)
    {
        if (!ValidSlot(slot))
        {
            RefreshAfterEquip();
            return false;
        }
        const VoduvResource* old = VoduvResource::Get(m_record.slotItems[static_cast<size_t>(slot)]);
        const bool changed = EmptySlot(slot);
        const bool handItem = old && EquipIsHandKind(old->GetEquipSlot());
        if (changed && handItem)
            UpdateHeldItem();
        RefreshAfterEquip();
        // The slot shows its new item (a sleeping dwarf keeps its hands as they are).
        if (changed && !(handItem && GetState() == kStateSleeping))
            SetEquipmentAnimation(slot, m_record.slotItems[static_cast<size_t>(slot)]);
        return changed;
    }

    VoduvResource* item = VoduvResource::Get(resource);
    const int32_t kind = item ? item->GetEquipSlot() : -1;
    if (!item || kind < 0)
    {
        RefreshAfterEquip();
        return false;
    }
    if (item->HasProperty(Prop_missile))
        m_record.rangedList.clear();
    if (item->HasProperty(Prop_jetpack))
        StoreAchievements::SetAchievement("ACH_CAN_DIG_CAN_FLY");
    item->newMark = 0;

    const bool direct = slot == kind || (kind == kFirstAccessorySlot && slot == kSecondAccessorySlot);
    const int32_t target = direct ? slot : kind;
    if (direct && (target == kFirstAccessorySlot || target == kSecondAccessorySlot))
    {
        // Two of a kind, two bags or two shields are never worn together.
        const int32_t other = target == kFirstAccessorySlot ? kSecondAccessorySlot : kFirstAccessorySlot;
        const int32_t worn = m_record.slotItems[static_cast<size_t>(other)];
        const bool bothBags = item->HasProperty(Prop_capacity) && VoduvResource::HasProperty(worn, Prop_capacity);
        const bool bothArmour = item->HasProperty(Prop_armor) && VoduvResource::HasProperty(worn, Prop_armor);
        if (worn >= 0 && (worn == resource || bothBags || bothArmour))
            EmptySlot(other);
    }

    if (!item->ChangeStock(-1, true))
    {
        RefreshAfterEquip();
        return false;
    }
    const auto index = static_cast<size_t>(target);
    const int32_t old = m_record.slotItems[index];
    if (VoduvResource* previous = VoduvResource::Get(old))
        previous->ChangeStock(1, true);
    for (int32_t ammunition : GetAmmunitionGroup(old))
        std::erase(m_record.chosenAmmunition, ammunition);
    for (int32_t ammunition : GetAmmunitionGroup(resource))
        m_record.chosenAmmunition.push_back(ammunition);
    m_record.slotItems[index] = resource;
    if (item->HasProperty(Prop_base_cloth) || item->HasProperty(Prop_base_weapon))
        m_record.slotDefaults[index] = resource;

    if (direct)
    {
        // Weapons that shoot and shields exclude each other.
        if (item->HasProperty(Prop_missile))
            for (int32_t accessory : {kFirstAccessorySlot, kSecondAccessorySlot})
                if (VoduvResource::HasProperty(m_record.slotItems[static_cast<size_t>(accessory)], Prop_armor))
                    EmptySlot(accessory);
        if ((target == kFirstAccessorySlot || target == kSecondAccessorySlot) && item->HasProperty(Prop_armor) &&
            VoduvResource::HasProperty(m_record.slotItems[kWeaponSlot], Prop_missile))
        {
            EmptySlot(kWeaponSlot);
            if (!digging)
                SetHeldWeapon(-1);
        }
        if (target == kWeaponSlot && !digging)
            SetHeldWeapon(resource);
        UpdateHeldItem();
    }
    RefreshAfterEquip();
    // A tool or weapon is not taken in hand while the dwarf sleeps, fights or digs.
    if (!(EquipIsHandKind(kind) && (GetState() == kStateSleeping || GetActivity() == kActivityFight || digging)))
        SetEquipmentAnimation(kind, resource);
    return true;
}
