// The drawer that a cell whose block has an animated border queues: when its layer is drawn it
// draws the border's animated strips along the cell's open sides.
#pragma once

#include "Source/Game/render/Drawer.h"
#include "core/Vec2.h"

#include <cstdint>

class BlockType;
class Border;
class World;

class AnimBorderDrawer : public Drawer
{
public:
    // The camera offset of the frame, the block type whose border is drawn, the cell and the
    // open sides to draw (Border side bits; higher bits are ignored).
    AnimBorderDrawer(World& world, const vec2f& cameraOffset, const BlockType* type, const vec2i& cell, int32_t sides)
        : m_world(world), m_cameraOffset(cameraOffset), m_type(type), m_cell(cell), m_sides(sides)
    {
    }
    void Draw() override;

    // The animated border the drawer draws for the type: its own border when that has
    // animations, else its base type's; null when neither has one.
    static Border* AnimatedBorderOf(const BlockType* type);

private:
    World& m_world;
    vec2f m_cameraOffset;
    const BlockType* m_type;
    vec2i m_cell;
    int32_t m_sides;
};
