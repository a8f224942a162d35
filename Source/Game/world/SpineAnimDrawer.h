// Draws the skeleton of one cell whose block type is drawn with a skeletal animation: it finds or
// makes the cell's skeleton in the block type's cache, chooses its skin, starts or stops its
// animation, draws it standing on the bottom centre of the cell, and drops the cached skeletons of
// cells that are no longer in view.
#pragma once

#include "Source/Game/render/Drawer.h"
#include "Source/Game/render/SpineAniWrapperMulti.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>

class BlockType;
class World;

class SpineAnimDrawer : public Drawer
{
public:
    // origin: the world's drawing origin (view units), added to the cell's position. animate:
    // the cell's animation plays (once, again each time it ends); otherwise it is stopped.
    SpineAnimDrawer(World& world, const BlockType& type, const vec2i& cell, const vec2f& origin, bool animate);
    ~SpineAnimDrawer() override = default;

    void Draw() override;

    SpineAniWrapperMulti* GetAdapter() const { return m_adapter.Get(); }

private:
    void Prepare(bool animate);

    vec2f m_origin;
    Ref<SpineAniWrapperMulti> m_adapter;
    const BlockType* m_type;
    vec2i m_cell;
    World* m_world;
};
