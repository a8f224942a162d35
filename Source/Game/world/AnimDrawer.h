// Draws the frame animation of one cell whose block type is drawn with one: it finds or makes the
// cell's player in the block type's list, starts or stops it, draws it at the cell and drops the
// players of that type's cells that are no longer in view.
#pragma once

#include "Source/Game/render/AnimationEntity.h"
#include "Source/Game/render/Drawer.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>

class BlockType;
class World;

class AnimDrawer : public Drawer
{
public:
    // origin: the world's drawing origin (view units). play: the cell's animation runs (a new
    // player starts on a random position of its play order, a stopped one starts again);
    // otherwise a playing player is stopped and shows a still frame.
    AnimDrawer(World& world, const BlockType& type, const vec2i& cell, const vec2f& origin, bool play);
    ~AnimDrawer() override = default;

    void Draw() override;

    AnimationEntity* GetPlayer() const { return m_player.Get(); }

private:
    vec2f m_origin;
    Ref<AnimationEntity> m_player;
    const BlockType* m_type;
    vec2i m_cell;
};
