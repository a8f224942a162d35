// Resource packs of the exchange with the shared warehouse, and the cancelling of transfers.
#include "Source/Game/net/HLK_CargoController.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/HLK_ImportResourcesManager.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldTypes.h"

#include <algorithm>

namespace
{
// Exact comparison works because the marker is passed on as a constant, never computed.
bool IsNoPoint(const vec2f& point)
{
    return point.x == HLK_CargoController::kNoPoint.x && point.y == HLK_CargoController::kNoPoint.y;
}
} // namespace

// Callbacks filled in from outside this class. Any of them may be unset, so each use tests it
// first.
HLK_CargoController::Services& HLK_CargoController::GetServices()
{
    static Services s_services;
    return s_services;
}

HLK_CargoController& HLK_CargoController::Get()
{
    // Never destroyed: dropped entities released at the program's end still take themselves off
    // its list.
    static HLK_CargoController* s_controller = new HLK_CargoController();
    return *s_controller;
}

// Each entry stands for one unit, so a resource listed three times raises its stock by 3. Without
// a world nothing happens.
void HLK_CargoController::ToColonyStock(const std::vector<int32_t>& units)
{
    IGameWorld* world = IGameWorld::OfMutable(CurrentWorld);
    if (!world)
        return;
    for (const int32_t resource : units)
        world->ChangeResourceStock(resource, 1, true);
}

// Uses up the list from the front, one pack at a time: 7 units at 5 per pack make packs of 5 and
// 2. perPack must be above 0, since with 0 the list would never shrink and the loop never end.
void HLK_CargoController::ThrowPacks(std::vector<int32_t>& units, int32_t state, const vec2f& point, int32_t perPack)
{
    const Services& services = GetServices();
    while (!units.empty())
    {
        // Both callbacks are required before a pack is made, so none lands in the world that could
        // not be filled.
        DynamicEntity* pack = services.makePack && services.fillPack ? services.makePack(state, point) : nullptr;
        if (!pack)
        {
            // Without a pack the units would be lost: they stay with the colony.
            ToColonyStock(units);
            // Packs thrown in earlier rounds keep their units; only the rest went to the stock.
            units.clear();
            return;
        }
        const size_t take = std::min(units.size(), static_cast<size_t>(perPack));
        services.fillPack(pack, std::vector<int32_t>(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(take)));
        units.erase(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(take));
        // Held as a bare pointer, so the entity has to be taken off through RemovePack before it
        // is gone.
        m_packs.push_back(pack);
    }
}

// Takes its own copy of the units, because ThrowPacks empties the list it is given.
void HLK_CargoController::ThrowExports(std::vector<int32_t> units, const vec2f& point)
{
    if (units.empty())
        return;
    vec2f at = point;
    if (IsNoPoint(point))
    {
        const Services& services = GetServices();
        if (!services.warehousePoint || !services.warehousePoint(at))
        {
            // No warehouse to throw from: the units stay with the colony.
            ToColonyStock(units);
            return;
        }
    }
    ThrowPacks(units, kExportPack, at, kUnitsPerPack);
}

void HLK_CargoController::ThrowImports(std::vector<int32_t> units, const vec2f& point, int32_t unitsPerPack)
{
    // Imports are thrown only by a player with a shared warehouse of their own; for others the
    // call does nothing.
    if (units.empty() || !NetworkHelper::HasOwnSharedWarehouse())
        return;
    vec2f at = point;
    if (IsNoPoint(point))
    {
        const IGameWorld* world = IGameWorld::Of(CurrentWorld);
        if (!world)
            return;
        const CellPos& home = world->GetHomeCell();
        const float cell = static_cast<float>(world->GetCellSize());
        // The middle of the home cell: with cells of 40 and home at (3, 2) this is (140, 100).
        at = vec2f(static_cast<float>(home.x) * cell + cell * 0.5f, static_cast<float>(home.y) * cell + cell * 0.5f);
    }
    // A size of zero or less falls back to the default, which keeps ThrowPacks' loop finite.
    ThrowPacks(units, kImportPack, at, unitsPerPack > 0 ? unitsPerPack : kUnitsPerPack);
}

// Settles everything under way in two lists: returns go back to the shared warehouse, refunds to
// the colony's stock. Packs and carriers are handed both lists before either is settled, so this
// order must stay.
void HLK_CargoController::CancelTransfers(std::vector<int32_t> exports)
{
    HLK_ImportResourcesManager& imports = HLK_ImportResourcesManager::Get();
    // A copy of the pending imports; the manager's own list is emptied at the end.
    std::vector<int32_t> returns = imports.GetImportList();
    std::vector<int32_t>& refunds = exports;
    const Services& services = GetServices();
    if (services.cancelPack)
        for (DynamicEntity* pack : m_packs)
            services.cancelPack(pack, returns, refunds);
    if (services.cancelCarriers)
        services.cancelCarriers(returns, refunds);
    const uint64_t token = imports.GetWarehouseIdentity();
    for (const int32_t resource : returns)
    {
        VoduvResource* d = VoduvResource::Get(resource);
        if (!d)
            continue;
        // The 64-bit identity travels as two 32-bit halves, low one first: 0x0000000500000007 is
        // sent as 7 and 5.
        d->SendStockChange(1, static_cast<int32_t>(token & 0xFFFFFFFFu), static_cast<int32_t>(token >> 32));
        --d->sharedCount;
        // Counts one request for each unit sent, so units skipped for an unknown resource add
        // none.
        imports.AddRequests(1);
    }
    ToColonyStock(refunds);
    // Keeps a second cancel from returning the same imports again.
    imports.GetImportList().clear();
}

void HLK_CargoController::CallCarriers() const
{
    if (const Services& services = GetServices(); services.callCarriers)
        services.callCarriers(m_packs);
}

// The pointer is only compared, never followed, so an entity can call this during its own
// destruction. A pack not on the list is ignored.
void HLK_CargoController::RemovePack(const DynamicEntity* pack)
{
    const auto it = std::find(m_packs.begin(), m_packs.end(), pack);
    if (it != m_packs.end())
        m_packs.erase(it);
}

std::vector<HLK_CargoController::Shipment>& HLK_CargoController::GetShipments()
{
    static std::vector<Shipment> s_shipments;
    return s_shipments;
}

// Here (0, 0) means that no place was given; it is turned into kNoPoint, which makes ThrowExports
// ask for the warehouse's point.
void HLK_CargoController::ShipExports(const std::vector<int32_t>& units, const vec2f& from)
{
    if (units.empty())
        return;
    GetShipments().push_back(Shipment{units, from, 0, true});
    Get().ThrowExports(units, from == vec2f(0.0f, 0.0f) ? kNoPoint : from);
}

void HLK_CargoController::ShipImports(const std::vector<int32_t>& units, const vec2f& from, int32_t packSize)
{
    if (units.empty())
        return;
    // Recorded as asked, with the raw pack size, even if ThrowImports then throws nothing.
    GetShipments().push_back(Shipment{units, from, packSize, false});
    Get().ThrowImports(units, from == vec2f(0.0f, 0.0f) ? kNoPoint : from, packSize);
}

void HLK_CargoController::ClearExchange(const std::vector<int32_t>& exports) { Get().CancelTransfers(exports); }
