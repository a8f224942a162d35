// The shop's purchases: the price taken from the money stock, the bought units listed for the
// game, and the word to the quests, the profile and the behaviours that follow purchases.
#include "Source/Game/dwarves/IShopHandler.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/menus/IMenuHost.h"
#include "Source/Game/menus/ShopDialog.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/quests/QuestEventCode.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <cstdint>
#include <vector>

bool ShopDialog::Buy(int32_t position)
{
    if (!InCurrent(position))
        return false;
    const int32_t index = Current()->items[static_cast<size_t>(position)];
    VoduvResource* resource = VoduvResource::Get(index);
    const VoduvResource* money = VoduvResource::FindFirstWithProperty(Prop_money);
    if (!resource)
        return false;
    const int32_t price = resource->GetShopCost();
    Sounds* sounds = Sounds::InstanceIfExists();
    if (!world || !money || !world->ChangeResourceStock(money->index, -price, true))
    {
        if (sounds)
            sounds->Play(String("money_fail"), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
        return false;
    }
    ++resource->purchases;
    for (int32_t unit = 0; unit < resource->shopCount; ++unit)
        boughtItems.push_back(index);
    if (IMenuHost* host = IMenuHost::Get())
        host->PostFastPanelNotify();
    if (sounds)
        sounds->Play(String("drop_money_shop"), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
    if (QuestsManager* quests = QuestsManager::InstanceIfExists())
        quests->OnEvent(static_cast<int32_t>(QuestEventCode::Shop), std::vector<int32_t>());
    if (Profile* profile = Profile::InstanceIfExists())
    {
        // The price after this purchase, as the next buyer would pay it.
        const int64_t total = static_cast<int64_t>(profile->GetShopTotal()) + resource->GetShopCost();
        profile->SetShopTotal(static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)));
        if (profile->GetShopTotal() > kAchievementTotal)
            StoreAchievements::SetAchievement("ACH_SHOPING");
    }
    NotifyBought(index);
    ShowPage();
    return true;
}

void ShopDialog::NotifyBought(int32_t resourceId)
{
    GameObjectManager* manager = GameObjectManager::InstanceIfExists();
    if (!manager)
        return;
    // A copy: a handler may leave the list while it hears of the purchase.
    const std::vector<GameBehaviour*> handlers = manager->FindObjectsOfType(typeid(IShopHandler));
    for (GameBehaviour* behaviour : handlers)
        if (auto* handler = dynamic_cast<IShopHandler*>(behaviour))
            handler->OnItemBought(resourceId);
}
