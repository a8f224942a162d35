// The block instances of the running world, keyed by cell.
// Stand-in: its per-frame update does nothing yet and only records that it ran for the frame's
// order. An instance is only a record of its cell, block index, owning entity and whether its
// crash hook refuses the removal; the instance kinds, their updates and drawing come with the
// block instances.
#pragma once

#include "core/Singleton.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

struct CellPos;

class BlocksManager : public IInstance<BlocksManager>
{
public:
    struct Record
    {
        int32_t x = 0;
        int32_t y = 0;
        int32_t blockIndex = -1;
        // The placed entity the instance belongs to; 0 none.
        uint64_t ownerId = 0;
        // The crash hook answers no: the block must stay.
        bool refusesRemoval = false;
        // Creation order, for the list of instances that act on their surroundings.
        uint64_t serial = 0;
    };

    void Update(float dt);

    // Registers the instance of the block index at the cell (replacing one already there).
    void OnBlockPlaced(const CellPos& cell, int32_t blockIndex, bool fromNetwork);
    // Removes the cell's instance after asking its crash hook; false when the instance refuses
    // (the block must then stay). True when the cell has none.
    bool OnBlockRemoved(const CellPos& cell, bool fromNetwork);
    // The instance at the cell, or null.
    Record* Find(const CellPos& cell);
    // Moves the instance of one cell to another (a block that fell), replacing one there; nothing
    // when the first cell has none.
    void MoveInstance(const CellPos& from, const CellPos& to);
    // Every instance in creation order (the instances that act on their surroundings, such as
    // coin devices, are looked up in this order).
    std::vector<const Record*> GetAllInCreationOrder() const;
    void Clear() { m_instances.clear(); }

private:
    std::map<std::pair<int32_t, int32_t>, Record> m_instances;
    uint64_t m_nextSerial = 0;
};
