// The burning cells of the world.
// Stand-in: it keeps the cells set on fire and put out; its per-frame update does nothing yet and
// only records that it ran for the frame's order. The spreading fire comes with its subsystem.
#pragma once

#include "core/Singleton.h"
#include "core/Vec2.h"

#include <vector>

class FireManager : public IInstance<FireManager>
{
public:
    void Update(float dt);
    // Sets the cell on fire (once); spreading lets the fire reach the neighbours.
    void StartFire(const vec2i& cell, bool spreading);
    void Extinguish(const vec2i& cell);
    bool IsBurning(const vec2i& cell) const;
    const std::vector<vec2i>& GetBurningCells() const { return m_burning; }

private:
    std::vector<vec2i> m_burning;
};
