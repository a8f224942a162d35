// This machine's own warehouse in a hosted game: the placed entity of the item with the property
// "hearthlink_warehouse" (another player's warehouse is a plain entity of the "_fake" copy). While
// it stands the player has a warehouse: resource packs are made only then. When a dwarf takes it
// down, the colony's stock is packed into resource packs at its place, the server is told that
// the player's personal stock is gone, and the warehouse item returns to the stock.
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "core/Singleton.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class HLK_Warehouse : public ItemEntity, public IInstanceManual<HLK_Warehouse>
{
public:
    // The message that tells the server the player's personal stock is gone.
    static constexpr uint8_t kStockGoneMessage = 92;

    // Becomes this machine's warehouse.
    HLK_Warehouse();
    ~HLK_Warehouse() override;

    // The index of the resource "hearthlink_warehouse" in the world's table; -1 without one.
    static int32_t WarehouseResourceIndex();
    // Packs the colony's stock at the warehouse and tells the server; nothing in a game with
    // unlimited resources.
    void Dismantle();
    // The units Dismantle packs from the current stock, in table order: every resource with a
    // stock but those with "magic", "infinity_count" or "hearthlink_warehouse". Their stock goes
    // to 0.
    static std::vector<int32_t> TakeStock();
    // Units per pack: a thirtieth of the units, at least 10.
    static int32_t PackSize(size_t units) { return std::max<int32_t>(static_cast<int32_t>(units / 30), 10); }
};
