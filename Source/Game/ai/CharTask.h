// A job of the colony: one record at a grid cell that a dwarf will take.
// Stand-in: the record carries what the player's orders set (type, cell, layer, the entity to
// remove, the resource to place, the block to replace, the gesture mark); the reservations,
// assignment and progress come with the job system.
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/ReferenceCount.h"
#include "core/SafeRef.h"

#include <cstdint>

class CharTask : public ReferenceCount
{
public:
    // Type bits of the job list.
    static constexpr uint32_t kDig = 0x1;
    static constexpr uint32_t kBuild = 0x2;
    static constexpr uint32_t kReplace = 0x80;
    static constexpr uint32_t kExtinguish = 0x4000;
    // Every order the player's drag toggles: the bits 0x1 to 0x40000 without 0x10000.
    static constexpr uint32_t kOrderMask = 0x6FFFF;
    // The orders a click on a cell cancels.
    static constexpr uint32_t kClickCancelMask = 16535;

    CharTask(const CellPos& cell, uint32_t type, bool backLayer) : m_cell(cell), m_type(type), m_backLayer(backLayer) {}

    const CellPos& GetCell() const { return m_cell; }
    uint32_t GetType() const { return m_type; }
    bool Matches(uint32_t mask) const { return (m_type & mask) != 0; }
    // A dig job of the back (wall) layer.
    bool IsBackLayer() const { return m_backLayer; }
    // Set on the jobs a drag created, so that passing a cell again in the same drag does not undo
    // them; cleared when the drag ends.
    bool IsNewMark() const { return m_newMark; }
    void SetNewMark(bool on) { m_newMark = on; }
    ItemEntity* GetEntity() const { return m_entity.Get(); }
    void SetEntity(ItemEntity* entity) { m_entity.Set(entity); }
    // The resource a build or replace job places; -1 for the other jobs.
    int32_t GetPlaceResource() const { return m_placeResource; }
    void SetPlaceResource(int32_t resource) { m_placeResource = resource; }
    // The block type a replace job takes out; -1 for the other jobs.
    int32_t GetRemoveBlock() const { return m_removeBlock; }
    void SetRemoveBlock(int32_t blockIndex) { m_removeBlock = blockIndex; }

private:
    CellPos m_cell;
    uint32_t m_type;
    bool m_backLayer;
    bool m_newMark = false;
    SafeRef<ItemEntity> m_entity;
    int32_t m_placeResource = -1;
    int32_t m_removeBlock = -1;
};
