// The block instance base of the plants that creep over walls (the creeping plant, the predator
// plant): it joins a group of the creeping-plants manager, tells whether it has free cells to
// spread to, and removes its own block once its wall is gone.
#pragma once

#include "Source/Game/world/BlockInstance.h"

#include <array>
#include <cstdint>
#include <vector>

class World;

class BasePlant : public BlockInstance
{
public:
    // The side neighbours in the order the plants look at them: left, right, up, down.
    static constexpr std::array<vec2i, 4> kNeighbourOffsets = {vec2i(-1, 0), vec2i(1, 0), vec2i(0, -1), vec2i(0, 1)};

    // Joins the manager's pending plants.
    BasePlant(World* world, const CellPos& cell, int32_t blockIndex);
    // Holds the plant's group back for a while and leaves the manager.
    ~BasePlant() override;

    // Once a second: a plant without its wall (back block) dies and takes its block.
    void Tick(float elapsed) override;
    bool OccupiesCell(const CellPos& cell, int32_t typeIndex) const override
    {
        (void)typeIndex;
        return cell == m_cell;
    }
    // The free cells the plant may spread to.
    virtual void CollectSpreadCells(std::vector<CellPos>& out) const = 0;
    // canSpread from the cells the plant has now.
    void RefreshSpread();

    World* GetWorld() const { return m_world; }
    int32_t GetGroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int32_t index) { m_groupIndex = index; }
    bool CanSpread() const { return m_canSpread != 0; }

protected:
    World* m_world = nullptr;
    int32_t m_groupIndex = -1;
    uint8_t m_canSpread = 1;
};
