// The colony's main warehouse: the building through whose portal every new dwarf arrives. One
// running instance is the main warehouse; the dwarf spawner asks it for a new dwarf.
// Stand-in: the arrival request, the busy flag and the arrival itself, completed on the update
// after the request (no skeleton, portal animation or effect yet). Health, damage stages, the
// biome skin, the saved record, the revival of a dwarf and the new-dwarf notice come with the
// buildings' attackable warehouse.
#pragma once

#include "Source/Game/items/ItemEntity.h"

#include <string>

struct CellPos;

class MainWarehouseEntity : public ItemEntity
{
public:
    // Brings the dwarf of the definition or name into the world at the cell; true when one came.
    // The dwarves install it; without one an arrival brings nobody.
    using ArrivalHandler = bool (*)(const std::string& kind, const CellPos& cell);

    MainWarehouseEntity();
    ~MainWarehouseEntity() override;
    MainWarehouseEntity(const MainWarehouseEntity&) = delete;
    MainWarehouseEntity& operator=(const MainWarehouseEntity&) = delete;

    // The main warehouse, or null before one has updated.
    static MainWarehouseEntity* GetMain() { return s_main; }
    static void SetArrivalHandler(ArrivalHandler handler) { s_arrivalHandler = handler; }

    // Asks for a new dwarf of the kind: false while an arrival is pending; otherwise the arrival
    // starts (the warehouse has arrived from then on) and true.
    bool RequestArrival(const std::string& kind);
    // An arrival is pending: the warehouse is busy until the dwarf has come out.
    bool IsBusy() const { return m_arrivalPending; }
    bool HasArrived() const { return m_arrived; }
    const std::string& GetPendingKind() const { return m_pendingKind; }

    // Claims the main warehouse when there is none, then brings out a pending dwarf.
    void Update(float dt) override;
    // Only while an arrival is pending: the pending flag is cleared and the dwarf of the pending
    // kind comes out at the warehouse's cell.
    void SpawnArrival();

private:
    bool m_arrived = false;
    bool m_arrivalPending = false;
    std::string m_pendingKind;
    static inline MainWarehouseEntity* s_main = nullptr;
    static inline ArrivalHandler s_arrivalHandler = nullptr;
};
