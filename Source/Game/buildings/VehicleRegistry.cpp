// The registry of the vehicles that take up a cell.
#include "Source/Game/buildings/VehicleRegistry.h"

// Keeps one shared list of vehicles and their cells, created at first use. Place searches it
// before adding, so a vehicle has at most one entry. The list holds plain pointers and owns
// nothing, so a vehicle must be removed before it is deleted.
std::vector<VehicleRegistry::Entry>& VehicleRegistry::Entries()
{
    static std::vector<Entry> entries;
    return entries;
}

void VehicleRegistry::Place(GameObject* vehicle, const vec2i& cell)
{
    if (!vehicle)
        return;
    for (Entry& entry : Entries())
        if (entry.vehicle == vehicle)
        {
            // The entry keeps its position in the list, which decides who is found when two
            // vehicles share a cell.
            entry.cell = cell;
            return;
        }
    Entries().push_back(Entry{vehicle, cell});
}

void VehicleRegistry::Remove(GameObject* vehicle)
{
    std::erase_if(Entries(), [vehicle](const Entry& entry) { return entry.vehicle == vehicle; });
}

GameObject* VehicleRegistry::FindVehicleAt(const vec2i& cell)
{
    for (const Entry& entry : Entries())
        if (entry.cell == cell)
            return entry.vehicle;
    return nullptr;
}

void VehicleRegistry::Clear() { Entries().clear(); }
