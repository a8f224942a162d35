// The level-up window's rewards.
#include "Source/Game/menus/LevelUpDialog.h"

#include "Source/Game/dwarves/InitialEquipmentManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/world/World.h"

LevelUpDialog::LevelUpDialog(int32_t level) : Dialog(String("level_up")), m_level(level)
{
    m_rewards = GiveLevelRewards(level);
}

std::vector<LevelUpDialog::Reward> LevelUpDialog::GiveLevelRewards(int32_t level)
{
    std::vector<Reward> given;
    World* world = CurrentWorld;
    if (!world)
        return given;
    for (const InitialEquipmentEntry* entry : InitialEquipmentManager::Instance()->GetForLevel(level))
    {
        const int32_t index = world->FindResourceIndex(HashString(String(entry->name.c_str())));
        const VoduvResource* resource = world->GetResource(index);
        if (!resource)
            continue;
        if (entry->enableRecipe)
            Reciper::EnableRecipe(resource->recipeIndex);
        world->ChangeResourceStock(index, entry->count, true);
        // A test on the unsigned value: -1 is no slot.
        if (static_cast<uint32_t>(entry->slot) < static_cast<uint32_t>(FastPanelDialog::kSlotCount))
            if (FastPanelDialog* hud = FastPanelDialog::Current())
                hud->SetSlot(entry->slot, index);
        given.push_back(Reward{entry->name, index, 1});
    }
    return given;
}
