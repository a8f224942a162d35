// The ghost preview of an item template at a cell (build-job markers, the world editor): a drawer
// that, in its layer's turn, draws the first picture of an entity made from the template.
#pragma once

#include "Source/Game/render/Drawer.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class Item;
class ItemEntity;
class World;

class ItemDrawer : public Drawer
{
public:
    // The template (not owned), the cell the preview entity stands at and the point it is drawn at.
    ItemDrawer(World* world, Item* item, const vec2i& cell, const vec2f& position)
        : m_world(world), m_item(item), m_cell(cell), m_position(position)
    {
    }

    // Finds the preview entity of the cell in the shared cache (an entity of another template
    // there leaves the cache), makes one from the template when there is none, draws its picture 0
    // at the position, then lets the cache drop the entities whose cells are out of view.
    void Draw() override;

    // The preview entities kept between frames, shared by every drawer of the process.
    static std::vector<Ref<ItemEntity>>& PreviewCache();
    ItemEntity* GetPreview() const { return m_preview; }

private:
    World* m_world;
    Item* m_item;
    vec2i m_cell;
    vec2f m_position;
    ItemEntity* m_preview = nullptr;
};
