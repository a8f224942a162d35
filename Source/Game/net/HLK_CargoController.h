// The travel of exchanged units between this colony and its shared warehouse in a game of the
// second network layer: exports shipped from the colony, granted imports shipped to it, and the
// cancelling of a whole exchange in progress.
// Stand-in: the shipments are recorded for the multiplayer layer, which grows this class with the
// packs and cargo carriers that carry them; cancelling puts the listed exports back into the
// colony's stock and gives the granted imports back to the warehouse.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class HLK_CargoController
{
public:
    // One shipment: its units, where its cargo starts ((0, 0): this player's warehouse) and its
    // pack size (0: the default of 10 units).
    struct Shipment
    {
        std::vector<int32_t> units;
        vec2f from{0.0f, 0.0f};
        int32_t packSize = 0;
        bool exports = false;
    };

    // Ships the exported units; an empty list ships nothing.
    static void ShipExports(const std::vector<int32_t>& units, const vec2f& from);
    // Ships the granted units to the colony; an empty list ships nothing.
    static void ShipImports(const std::vector<int32_t>& units, const vec2f& from, int32_t packSize);
    // Cancels this player's exchange in progress: each listed export goes back into the colony's
    // stock, each granted import back to the warehouse, and the import list is emptied.
    static void ClearExchange(const std::vector<int32_t>& exports);

    static std::vector<Shipment>& GetShipments();
};
