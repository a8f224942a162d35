// The drawer that a grass cell queues: when its layer is drawn it draws the grass border of the
// cell's block type (or of its base type) along the cell's top side.
#pragma once

#include "Source/Game/render/Drawer.h"
#include "core/Vec2.h"

#include <cstdint>

class BlockType;
class IGameWorld;

class GrassDrawer : public Drawer
{
public:
    // The camera offset of the frame, the cell's block type and the cell.
    GrassDrawer(const IGameWorld& world, const vec2f& cameraOffset, const BlockType* type, const vec2i& cell)
        : m_world(world), m_cameraOffset(cameraOffset), m_type(type), m_cell(cell)
    {
    }
    void Draw() override;

private:
    const IGameWorld& m_world;
    vec2f m_cameraOffset;
    const BlockType* m_type;
    vec2i m_cell;
};
