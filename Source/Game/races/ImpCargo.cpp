// The cargo imps of a shared warehouse: their count and limit, the call of the packs waiting for
// them, the stock's surplus that leaves with one, and a cancelled exchange taking their cargo back.
#include "Source/Game/races/Imp.h"

#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/net/HLK_CargoController.h"
#include "Source/Game/objects/IGameWorld.h"

#include <algorithm>
#include <vector>

// Matches cargo imps to waiting packs through the shared list s_all, where a living imp with an
// owner other than kOwnerNone counts as a cargo imp. CallCargoImps compares the waiting packs of
// either direction with the living imps of that owner and asks SpawnCargoImp for at most one more
// per direction and call. CarrySurplus spawns an imp that already holds its load, and
// CancelCargoImps empties the owned imps into the caller's lists before ending them.
int32_t Imp::CountCargoImps(int32_t owner)
{
    return static_cast<int32_t>(std::count_if(
        s_all.begin(), s_all.end(), [owner](const Imp* imp) { return imp->GetOwner() == owner && !imp->IsDead(); }));
}

bool Imp::CanAddCargoImp()
{
    const auto cargo = std::count_if(s_all.begin(), s_all.end(),
                                     [](const Imp* imp) { return imp->GetOwner() != kOwnerNone && !imp->IsDead(); });
    return cargo < kMaxCargoImps;
}

Imp* Imp::SpawnCargoImp(int32_t owner, const vec2i& cell)
{
    if (!CanAddCargoImp())
        return nullptr;
    MonstersManager* monsters = MonstersManager::InstanceIfExists();
    Imp* imp =
        monsters ? dynamic_cast<Imp*>(monsters->CreateCreature(String(kCargoKind), cell, true, nullptr)) : nullptr;
    if (imp)
        imp->SetOwner(owner);
    return imp;
}

bool Imp::OwnWarehouseCell(vec2i& cell)
{
    const auto find = HLK_CargoController::GetServices().warehouseCell;
    return find && find(cell);
}

void Imp::CallCargoImps(const std::vector<DynamicEntity*>& packs)
{
    int32_t exports = 0;
    int32_t imports = 0;
    for (const DynamicEntity* pack : packs)
    {
        if (!pack || pack->IsDestroyed())
            continue;
        if (pack->GetCollectState() == kPackHome)
            ++exports;
        else if (pack->GetCollectState() == kPackWarehouse)
            ++imports;
    }
    vec2i warehouse(0, 0);
    const bool hasWarehouse = OwnWarehouseCell(warehouse);
    // Three packs at home against two living home imps give 3 > 2 and one new imp; a larger gap
    // closes over later calls.
    if (exports > CountCargoImps(kOwnerHome) && CanAddCargoImp())
    {
        vec2i cell = warehouse;
        if (!hasWarehouse)
        {
            const IGameWorld* world = IGameWorld::Of(CurrentWorld);
            if (!world)
                return;
            const CellPos& start = world->GetStartCell();
            cell = vec2i(start.x, start.y);
        }
        SpawnCargoImp(kOwnerHome, cell);
    }
    // The limit is asked again because the home imp spawned above may have taken the last place.
    if (hasWarehouse && imports > CountCargoImps(kOwnerWarehouse) && CanAddCargoImp())
        SpawnCargoImp(kOwnerWarehouse, warehouse);
}

bool Imp::CarrySurplus(int32_t resource, int32_t units)
{
    vec2i cell(0, 0);
    if (units <= 0 || !CanAddCargoImpOfOwner(kOwnerHome) || !OwnWarehouseCell(cell))
        return false;
    Imp* imp = SpawnCargoImp(kOwnerHome, cell);
    if (!imp)
        return false;
    // The cargo holds one entry per unit: resource 4 with 3 units gives {4, 4, 4}.
    imp->m_cargo.assign(static_cast<size_t>(units), resource);
    return true;
}

void Imp::CancelCargoImps(std::vector<int32_t>& returns, std::vector<int32_t>& refunds)
{
    // A copy: each dying imp leaves the list.
    const std::vector<Imp*> imps = s_all;
    for (Imp* imp : imps)
    {
        if (!imp || imp->m_owner == kOwnerNone)
            continue;
        std::vector<int32_t>& to = imp->m_owner == kOwnerWarehouse ? returns : refunds;
        to.insert(to.end(), imp->m_cargo.begin(), imp->m_cargo.end());
        // The units now belong to the caller's list, so the imp must hold none when it dies.
        imp->m_cargo.clear();
        imp->AI::Die();
    }
}
