// The travel of exchanged units between this colony and its shared warehouse in a game of the
// second network layer: resource packs thrown out with the units given away (exports) and with
// the units received (imports), the list of the packs that exist, and the cancelling of every
// transfer in flight.
// The controller sits below the world and the dropped entities: it keeps the packs as opaque
// pointers and reaches them through the services the dropped entity installs (see Services).
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class DynamicEntity;

class HLK_CargoController
{
public:
    // The pack states held in the dropped entity's collect state.
    static constexpr int32_t kCancelledPack = 3;
    static constexpr int32_t kExportPack = 5;
    static constexpr int32_t kImportPack = 6;
    // Units per export pack, and per import pack when none is given.
    static constexpr int32_t kUnitsPerPack = 10;
    // The point that stands for "no point given": exports start at the warehouse, imports at the
    // centre of the world's home cell.
    static inline const vec2f kNoPoint{-1.0e30f, -1.0e30f};

    // What the controller needs of the folders above it; each installs its part before the
    // program's entry runs. Without one: no pack can be made, no warehouse position is known, no
    // pack or carrier is cancelled.
    struct Services
    {
        // A new dropped pack of the resource "resource_pack" at the point, tossed up, sized, with
        // the pack state; null when it cannot be made (no such resource, a refusing drop script).
        DynamicEntity* (*makePack)(int32_t state, const vec2f& point) = nullptr;
        // Moves the units into the pack's content.
        void (*fillPack)(DynamicEntity* pack, std::vector<int32_t> units) = nullptr;
        // The world position of this player's multiplayer warehouse; false when it has none.
        bool (*warehousePoint)(vec2f& point) = nullptr;
        // The cell of that warehouse; false when it has none.
        bool (*warehouseCell)(vec2i& cell) = nullptr;
        // Cancels a live pack: an import pack's content goes to returns, an export pack's to
        // refunds, and either fades out in a second as a cancelled pack. Anything else (a pack
        // cancelled before) is left alone.
        void (*cancelPack)(DynamicEntity* pack, std::vector<int32_t>& returns, std::vector<int32_t>& refunds) = nullptr;
        // Cancels the cargo carriers: the cargo of imports to returns, of exports to refunds, and
        // each carrier with cargo dies.
        void (*cancelCarriers)(std::vector<int32_t>& returns, std::vector<int32_t>& refunds) = nullptr;
        // Makes the carriers that the listed packs call for (the job pass's step).
        void (*callCarriers)(const std::vector<DynamicEntity*>& packs) = nullptr;
        // Sends units of the resource from the warehouse towards the shared stock with a new
        // carrier; false (nothing sent) when no carrier can be made.
        bool (*carrySurplus)(int32_t resource, int32_t units) = nullptr;
    };
    static Services& GetServices();

    static HLK_CargoController& Get();

    // Makes export packs of at most 10 units each, in list order, at the point (kNoPoint: the
    // warehouse). The units that cannot be packed (no warehouse for kNoPoint, a pack that cannot
    // be made) go back into the colony's stock.
    void ThrowExports(std::vector<int32_t> units, const vec2f& point);
    // Makes import packs of unitsPerPack units (10 for 0 or less) at the point (kNoPoint: the
    // home cell's centre); nothing without a multiplayer warehouse. The units that cannot be
    // packed go into the colony's stock.
    void ThrowImports(std::vector<int32_t> units, const vec2f& point, int32_t unitsPerPack);
    // Ends every transfer in flight: the import list and the content of import packs and
    // carriers go back to the shared warehouse (one stock-change request per unit), the given
    // units and the content of export packs and carriers back into the colony's stock.
    void CancelTransfers(std::vector<int32_t> exports);
    // The job pass's step: the carriers that the packs waiting on the list call for are made.
    void CallCarriers() const;
    // Takes the first entry of the pack off the list; nothing when it is not there.
    void RemovePack(const DynamicEntity* pack);
    // The packs, in the order they were made; the world owns them.
    const std::vector<DynamicEntity*>& GetPacks() const { return m_packs; }

    // The inventory window's calls. A shipment is also recorded: from (0, 0) means no point.
    struct Shipment
    {
        std::vector<int32_t> units;
        vec2f from{0.0f, 0.0f};
        int32_t packSize = 0;
        bool exports = false;
    };
    static void ShipExports(const std::vector<int32_t>& units, const vec2f& from);
    static void ShipImports(const std::vector<int32_t>& units, const vec2f& from, int32_t packSize);
    static void ClearExchange(const std::vector<int32_t>& exports);
    static std::vector<Shipment>& GetShipments();

private:
    // Makes packs of the state while units remain; the rest goes to the colony's stock when one
    // cannot be made.
    void ThrowPacks(std::vector<int32_t>& units, int32_t state, const vec2f& point, int32_t perPack);
    static void ToColonyStock(const std::vector<int32_t>& units);

    std::vector<DynamicEntity*> m_packs;
};
