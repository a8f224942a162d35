// The start-up equipment of a dwarf.
#include "Source/Game/dwarves/StartupEquipBehaviour.h"

#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameBehaviourFactory.h"

#include <vector>

// Goes through the comma-separated names in order and reads the dwarf's slot afresh for each one
// before stocking and equipping the item.
REGISTER_GAME_BEHAVIOUR(StartupEquipBehaviour)

void StartupEquipBehaviour::Start()
{
    std::vector<String> names;
    GetParam(HashString("equip")).Split(',', names);
    if (auto* dwarf = dynamic_cast<Worker*>(GetOwner()))
        for (const String& name : names)
        {
            VoduvResource* item = VoduvResource::FindByName(HashString(name));
            if (!item)
                continue;
            const int32_t slot = item->GetEquipSlot();
            // An item that no slot takes cannot be equipped.
            if (slot < 0)
                continue;
            // Slot 6 passes even with a non-default item in it, as long as slot 7 holds -1.
            const int32_t current = dwarf->GetSlotItem(slot);
            if (current == -1 || current == dwarf->GetSlotDefault(slot) || (slot == 6 && dwarf->GetSlotItem(7) == -1))
            {
                // The unit is added to the stock first, so that it is already counted when Equip
                // is called.
                item->ChangeStock(1, true);
                dwarf->Equip(item->index, -1);
            }
        }
    GameBehaviour::Destroy(this);
}
