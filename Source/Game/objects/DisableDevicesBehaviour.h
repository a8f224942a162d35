// A circle of cells around its object in which the colony's devices are left unused; the job
// system asks every instance of the scene whether a device's cell is covered.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/Vec2.h"

#include <cstdint>

class DisableDevicesBehaviour : public GameBehaviour
{
public:
    // "radius", a decimal integer in cells; absent or unreadable gives 0.
    void Awake() override;
    // True when the cell lies within the radius of the owner's current cell (boundary included;
    // radius 0 covers the owner's own cell).
    bool Covers(const vec2i& cell) const;

    int32_t GetRadius() const { return m_radius; }
    void SetRadius(int32_t radius) { m_radius = radius; }

    // True when any instance in the scene covers the cell.
    static bool IsCellDisabled(const vec2i& cell);

private:
    int32_t m_radius = 0;
};
