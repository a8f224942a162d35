// The shop's word to the behaviours that follow its purchases.
#include "Source/Game/dwarves/IShopHandler.h"
#include "Source/Game/menus/ShopDialog.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameObjectManager.h"

#include <vector>

void ShopDialog::NotifyBought(int32_t resourceId)
{
    GameObjectManager* manager = GameObjectManager::InstanceIfExists();
    if (!manager)
        return;
    // A copy: a handler may leave the list while it hears of the purchase.
    const std::vector<GameBehaviour*> handlers = manager->FindObjectsOfType(typeid(IShopHandler));
    for (GameBehaviour* behaviour : handlers)
        if (auto* handler = dynamic_cast<IShopHandler*>(behaviour))
            handler->OnBought(resourceId);
}
