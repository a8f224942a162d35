// Marks an area around its object where the player's spells cannot be cast: a circle of the
// configured radius, or the object's own rectangle without one.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/ISpellForbidable.h"

#include <cstdint>

class SpellForbidBehaviour : public GameBehaviour, public ISpellForbidable
{
public:
    // World units per cell of "radius".
    static constexpr float kUnitsPerCell = 60.0f;

    // radius = "radius" (cells) x 60, truncated toward zero.
    void Awake() override;
    // Radius 0: the owner's size rectangle contains the point (edges included); otherwise the
    // point lies within the radius of the owner's position. False without an owner.
    bool IsForbidden(const vec2f& point) const override;

    int32_t GetRadius() const { return m_radius; }

private:
    int32_t m_radius = 0;
};
