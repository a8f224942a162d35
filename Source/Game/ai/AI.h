// The base of every classic creature: a game object that lives on the block grid.
// Stand-in: the grid cell, the exact position the creature moves by, the hashed kind name and the
// facing direction; movement, physics, paths, animations, parameters and the saved record come
// with the creatures.
#pragma once

#include "Source/Game/objects/GameObject.h"
#include "core/HashString.h"
#include "core/Vec2.h"

#include <cstdint>

class AI : public GameObject
{
public:
    // An updatable object that the manager does not save (creatures keep their own records).
    explicit AI(const String& kindName = String());

    // Puts the creature on the cell with its position at the cell's centre, moving its Transform
    // too.
    virtual void SetCell(int32_t x, int32_t y);

    const vec2i& GetPositionCell() const { return m_positionCell; }
    const vec2f& GetExactPosition() const { return m_position; }
    void SetExactPosition(const vec2f& position) { m_position = position; }
    const HashString& GetCreatureName() const { return m_creatureName; }
    void SetCreatureName(const HashString& name) { m_creatureName = name; }
    // -1 facing left, 1 right, 0 undecided.
    int8_t GetFacing() const { return m_facing; }
    void SetFacing(int8_t facing) { m_facing = facing; }

private:
    HashString m_creatureName;
    vec2i m_positionCell;
    vec2f m_position;
    int8_t m_facing = 0;
};
