// The world's placed and dropped entities: making them from templates, placing them, and the
// world operations that carry them along (copying a world, the camera's start, the post-load pass).
#include "Source/Game/world/World.h"

#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/WorldDefinitions.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "Source/Game/world/WorldVisuals.h"

#include <algorithm>
#include <cmath>

Ref<ItemEntity> World::NewEntityForTemplate(Item* item)
{
    if (!item)
        return nullptr;
    Ref<ItemEntity> entity;
    if (!item->gameObject.empty())
    {
        GameObject* object = GameObjectFactory::Instance()->Create(HashString(item->gameObject));
        entity = dynamic_cast<ItemEntity*>(object);
        if (!entity)
        {
            delete object;
            return nullptr;
        }
    }
    else
    {
        entity = new ItemEntity();
    }
    entity->SetWorld(this);
    entity->SetItem(item);
    return entity;
}

ItemEntity* World::CreateItemEntity(Item* item, const CellPos& cell, ItemEntity* entity, int32_t blockIndex)
{
    if (!item)
        return nullptr;
    Ref<ItemEntity> placed = entity;
    if (!placed)
        placed = NewEntityForTemplate(item);
    if (!placed)
        return nullptr;
    placed->SetBlockIndex(blockIndex);
    placed->OnPlaced();
    placed->SetCellXY(cell.x, cell.y);
    m_entities->itemEntities.push_back(placed);
    return placed.Get();
}

void World::AddDroppedEntity(DynamicEntity* entity)
{
    if (!entity)
        return;
    m_entities->droppedEntities.push_back(entity);
    DynamicEntity::MarkGlowsChanged();
}

ItemEntity* World::FindItemEntityByGuid(uint64_t id) const
{
    if (id == 0)
        return nullptr;
    for (const Ref<ItemEntity>& entity : m_entities->itemEntities)
        if (entity->GetIdentifier() == id)
            return entity.Get();
    return nullptr;
}

void World::CopyFrom(const World& other)
{
    ClearContents();
    Resize(other.m_grid.width, other.m_grid.height);
    // The same block types, owned by both worlds together.
    m_data->blockTypes = other.m_data->blockTypes;
    m_data->resources = other.m_data->resources;
    m_level.regionMarks = other.m_level.regionMarks;
    ReleaseMaskImages();
    m_visuals->masks = other.m_visuals->masks;
    for (Mask& mask : m_visuals->masks)
        mask.ownsImage = false;
    m_data->items = other.m_data->items;
    for (size_t i = 0; i < m_grid.cells.size() && i < other.m_grid.cells.size(); ++i)
    {
        CopyCellContents(other.m_grid.cells[i], m_grid.cells[i]);
    }
    for (const Ref<ItemEntity>& entity : other.m_entities->itemEntities)
    {
        const auto at = std::find_if(other.m_data->items.begin(), other.m_data->items.end(),
                                     [&](const Ref<Item>& item) { return item.Get() == entity->GetItem(); });
        if (at == other.m_data->items.end())
            continue;
        const size_t k = static_cast<size_t>(at - other.m_data->items.begin());
        if (k >= m_data->items.size())
            continue;
        const vec2i cell = entity->GetCellPos();
        if (ItemEntity* copy = CreateItemEntity(m_data->items[k].Get(), InvalidCellPosition, nullptr, -1))
            copy->SetCellXY(cell.x, cell.y);
    }
}

void World::CenterCameraOnStart()
{
    const float zoom = Scale::GetZoom();
    const float viewWidth = static_cast<float>(m_view.screenWidth) / zoom;
    const float viewHeight = static_cast<float>(m_view.screenHeight) / zoom;
    const float cellSize = static_cast<float>(m_grid.cellSize);
    if (const ItemEntity* start = FindItemEntityByGuid(m_level.startObjectId))
    {
        const vec2i cell = start->GetCellPos();
        m_view.cameraOffset = vec2f(std::floor(viewWidth * 0.5f + 0.5f) - static_cast<float>(cell.x) * cellSize,
                               std::floor(viewHeight * 0.5f + 0.5f) - static_cast<float>(cell.y) * cellSize);
        return;
    }
    const int32_t centreX = (m_grid.usedBounds[0] + m_grid.usedBounds[2]) / 2;
    const int32_t centreY = (m_grid.usedBounds[1] + m_grid.usedBounds[3]) / 2;
    vec2f offset(viewWidth * 0.5f - (static_cast<float>(centreX) * cellSize + cellSize * 0.5f),
                 viewHeight * 0.5f - (static_cast<float>(centreY) * cellSize + cellSize * 0.5f));
    if (m_level.fogOfWar)
    {
        // At most 0, then at least the offset that shows the last cell at the view's far edge.
        const auto clamp = [&](float value, int32_t cells, int32_t screen) {
            const float lower = -(cellSize * static_cast<float>(cells) - std::floor(static_cast<float>(screen) / zoom + 0.5f));
            return std::max(std::min(value, 0.0f), lower);
        };
        offset = vec2f(clamp(offset.x, m_grid.width, m_view.screenWidth), clamp(offset.y, m_grid.height, m_view.screenHeight));
    }
    m_view.cameraOffset = offset;
}

void World::AfterLoad()
{
    // Dropped entities find their carriers once the job manager keeps its dwarves; the room
    // detection over the room-defining objects and the rooms' bounds come with the houses.
    for (const Ref<ItemEntity>& entity : m_entities->itemEntities)
    {
        if (entity->HasProperty(Prop_remove_after_load))
            entity->MarkRemoved();
        else
            entity->OnWorldLoaded();
    }
}
