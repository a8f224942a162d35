// The drawer a placed entity queues for its picture: in its layer's turn the entity draws its
// picture at once, moved by the view offset of the frame it was queued in.
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/render/Drawer.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>

class ItemEntityDrawer : public Drawer
{
public:
    // Keeps the entity alive until the layer is drawn, even when the world lets it go earlier.
    ItemEntityDrawer(const vec2f& offset, int32_t imageIndex, ItemEntity* entity)
        : m_offset(offset), m_imageIndex(imageIndex), m_entity(entity)
    {
    }
    void Draw() override
    {
        if (m_entity)
            m_entity->DrawImage(m_offset.x, m_offset.y, m_imageIndex);
    }

private:
    vec2f m_offset;
    int32_t m_imageIndex;
    Ref<ItemEntity> m_entity;
};
