// The burning cells of the world.
// Stand-in: it keeps the cells set on fire and put out; its per-frame update does nothing yet and
// only records that it ran for the frame's order. The spreading fire comes with its subsystem.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class FireManager : public IInstance<FireManager>
{
public:
    void Update(float dt);
    // Sets the cell on fire (once); spreading lets the fire reach the neighbours.
    void StartFire(const vec2i& cell, bool spreading);
    void Extinguish(const vec2i& cell);
    bool IsBurning(const vec2i& cell) const;
    size_t GetBurningCount() const { return m_burning.size(); }
    // The same by a world cell, for the player's orders.
    bool IsBurning(const CellPos& cell) const { return IsBurning(vec2i(cell.x, cell.y)); }
    void SetBurning(const CellPos& cell, bool burning)
    {
        if (burning)
            StartFire(vec2i(cell.x, cell.y), false);
        else
            Extinguish(vec2i(cell.x, cell.y));
    }

private:
    static uint64_t Key(const vec2i& cell)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(cell.y)) << 32) | static_cast<uint32_t>(cell.x);
    }
    // Sorted; it keeps its room, so that cells catching fire and going out allocate nothing.
    std::vector<uint64_t> m_burning;
};
