// One room (house) of the colony: the cells a search from a totem found closed off, with its
// beds and tables, its rating, the stars that run along its walls and the marker of its leaks.
#pragma once

#include "Source/Game/buildings/HouseItem.h"
#include "Source/Game/render/AniEffect.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/BBox.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <utility>
#include <vector>

class House : public ReferenceCount
{
public:
    // The state kinds that IsInState answers.
    static constexpr int32_t kStateBuilt = 1;
    static constexpr int32_t kStateNotBuilt = 2;

    // Releases the items' back links.
    ~House() override;

    // Whether the cell is one of the list.
    static bool Holds(const std::vector<CellPos>& list, const CellPos& cell);
    // The cell's place in the interior list; -1 when it is not there.
    int32_t InteriorIndexOf(const CellPos& cell) const;
    // Kind 1: built; kind 2: not built; any other kind: false.
    virtual bool IsInState(int32_t kind) const;
    // The bounds test, then the visited cells.
    bool ContainsCell(const CellPos& cell) const;
    // The bounds again from the visited cells (at least the start cell).
    void ComputeBounds();
    // The centre cell, or the start cell while the centre is not computed.
    CellPos GetCentreOrStart() const { return centre == InvalidCellPosition ? start : centre; }
    // The bounds as a box in cell units (corners inclusive): the room box of the rats' nests.
    BBox GetBox() const;
    // The lists of items replaced; each item's room becomes this room.
    void SetItems(std::vector<Ref<HouseItem>> newBeds, std::vector<Ref<HouseItem>> newTables);

    // The cell the room's search started from (a totem's cell).
    CellPos start;
    // How many cells the search visited (interior, walls and doors together).
    int32_t cellCount = 0;
    // Closed and at least "houseminarea" cells large.
    bool built = false;
    int32_t bedCount = 0;
    // Between 0.05 and 1 once rated.
    float rating = 0.0f;
    float ratingScale = 1.0f;
    // Seconds to the next re-check.
    float recheckTimer = 0.0f;
    float comfortRate = 0.0f;
    // Invalid (0, 0) until the room is evaluated.
    CellPos centre = InvalidCellPosition;
    int32_t radius = 0;
    // The cells' bounds, corners included.
    CellPos boundsMin, boundsMax;
    // Every cell the search visited, the interior cells, the wall cells (once evaluated: the
    // outline in walking order) and the cells where the room is open.
    std::vector<CellPos> cells;
    std::vector<CellPos> interior;
    std::vector<CellPos> walls;
    std::vector<CellPos> leaks;
    std::vector<Ref<HouseItem>> beds;
    std::vector<Ref<HouseItem>> tables;
    // Each star with the index of the wall cell it stands at.
    std::vector<std::pair<Ref<AniEffect>, int32_t>> stars;
    Ref<AniEffect> leakMarker;
    int32_t leakIndex = -1;
    float ratingCopy = 0.0f;
    // The next update of the registry drops the room.
    bool removed = false;
    // Seconds left before rats come; -1 until computed.
    float ratTimer = -1.0f;
};
