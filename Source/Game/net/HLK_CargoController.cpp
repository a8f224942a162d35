// The recorded shipments of the exchange and its cancelling.
#include "Source/Game/net/HLK_CargoController.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/HLK_ImportResourcesManager.h"

std::vector<HLK_CargoController::Shipment>& HLK_CargoController::GetShipments()
{
    static std::vector<Shipment> s_shipments;
    return s_shipments;
}

void HLK_CargoController::ShipExports(const std::vector<int32_t>& units, const vec2f& from)
{
    if (!units.empty())
        GetShipments().push_back(Shipment{units, from, 0, true});
}

void HLK_CargoController::ShipImports(const std::vector<int32_t>& units, const vec2f& from, int32_t packSize)
{
    if (!units.empty())
        GetShipments().push_back(Shipment{units, from, packSize, false});
}

void HLK_CargoController::ClearExchange(const std::vector<int32_t>& exports)
{
    for (const int32_t resource : exports)
        if (VoduvResource* d = VoduvResource::Get(resource))
            d->ChangeStock(1, false);
    HLK_ImportResourcesManager& imports = HLK_ImportResourcesManager::Get();
    const uint64_t identity = imports.GetWarehouseIdentity();
    for (const int32_t resource : imports.GetImportList())
        if (const VoduvResource* d = VoduvResource::Get(resource))
            d->SendStockChange(1, static_cast<int32_t>(identity & 0xFFFFFFFFu), static_cast<int32_t>(identity >> 32));
    imports.GetImportList().clear();
}
