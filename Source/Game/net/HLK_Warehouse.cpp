// This machine's hosted-game warehouse: its place as the player's warehouse, the packing of the
// stock when a dwarf takes it down, and the dig work's hook that does it.
#include "Source/Game/net/HLK_Warehouse.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/WorkerDigHooks.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/HLK_CargoController.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"

#include <algorithm>

REGISTER_GAME_OBJECT(HLK_Warehouse)

namespace
{
// The dwarf took down the entity: this machine's warehouse in a hosted game is dismantled, flagged
// for removal, and the warehouse item's stock becomes 1 so that it can be built again; the dig
// then breaks nothing else.
bool HlkWarehouseDug(ItemEntity& entity)
{
    HLK_Warehouse* warehouse = HLK_Warehouse::Instance();
    if (!warehouse || &entity != static_cast<ItemEntity*>(warehouse) || !HLK_Client::Running())
        return false;
    warehouse->Dismantle();
    warehouse->MarkRemoved();
    if (VoduvResource* d = VoduvResource::Get(HLK_Warehouse::WarehouseResourceIndex()))
        d->SetStockCount(1);
    return true;
}

[[maybe_unused]] const bool s_hlkWarehouseDigHooked = (WorkerDigHooks::ownWarehouseDug = &HlkWarehouseDug, true);

// The resource packs and their carriers start from, and bring to, this machine's warehouse: the
// job system's home object, the one warehouse its dwarves store in.
const ItemEntity* OwnWarehouse() { return CurrentWorld ? AIManager::FindHomeObject(*CurrentWorld) : nullptr; }

[[maybe_unused]] const bool s_hlkWarehousePlace = [] {
    HLK_CargoController::GetServices().warehousePoint = [](vec2f& point) {
        const ItemEntity* warehouse = OwnWarehouse();
        if (!warehouse)
            return false;
        point = warehouse->GetTransform()->GetPosition();
        return true;
    };
    HLK_CargoController::GetServices().warehouseCell = [](vec2i& cell) {
        const ItemEntity* warehouse = OwnWarehouse();
        if (!warehouse)
            return false;
        cell = warehouse->GetCellPos();
        return true;
    };
    return true;
}();
} // namespace

HLK_Warehouse::HLK_Warehouse() { NetworkHelper::SetOwnSharedWarehouse(true); }

HLK_Warehouse::~HLK_Warehouse()
{
    // An older warehouse that outlived its replacement leaves the flag to the current one.
    if (Instance() == this)
        NetworkHelper::SetOwnSharedWarehouse(false);
}

int32_t HLK_Warehouse::WarehouseResourceIndex()
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    return world ? world->FindResourceIndex(HashString("hearthlink_warehouse")) : -1;
}

std::vector<int32_t> HLK_Warehouse::TakeStock()
{
    std::vector<int32_t> units;
    for (int32_t index = 0; VoduvResource* d = VoduvResource::Get(index); ++index)
    {
        const int32_t stock = d->GetStockCount();
        if (stock == 0 || d->HasProperty(Prop_magic) || d->HasProperty(Prop_infinity_count) ||
            d->HasProperty(Prop_hearthlink_warehouse))
            continue;
        units.insert(units.end(), static_cast<size_t>(std::max(stock, 0)), index);
        d->SetStockCount(0);
        SendGlobalEvent(EventName("RefreshResourceCount"), index);
    }
    return units;
}

void HLK_Warehouse::Dismantle()
{
    if (HLK_Client::IsUnlimitedResources())
        return;
    std::vector<int32_t> units = TakeStock();
    const int32_t packSize = PackSize(units.size());
    HLK_CargoController::Get().ThrowImports(std::move(units), GetTransform()->GetPosition(), packSize);
    // The reliable queue: the server then empties the player's personal resources.
    const uint8_t message = kStockGoneMessage;
    NetworkHelper::SendMessage(&message, 1, true);
}
