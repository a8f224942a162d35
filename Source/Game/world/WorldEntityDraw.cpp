// The world's entity passes: the placed entities queue their drawing before the grid, and the
// dropped resources draw in their layers' turns, each in the light where it lies.
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "core/Color4i.h"
#include "framework/engDraw.h"

void World::DrawItemEntities()
{
    const std::vector<Ref<ItemEntity>>& entities = m_entities->itemEntities;
    // By index: an entity's drawing never changes the list, but a stale iterator would be worse.
    for (size_t i = 0; i < entities.size(); ++i)
        if (ItemEntity* entity = entities[i].Get(); entity && entity->GetFirstFlag() != 0)
            entity->Draw(m_view.cameraOffset);
}

void World::DrawDroppedEntities(int32_t layer)
{
    if (!Scale::Instance()->IsCloseZoom())
        return;
    const Frustum* frustum = Frustum::Instance();
    engDraw* draw = engDraw::Instance();
    const bool fog = IsFogOfWar();
    const std::vector<Ref<DynamicEntity>>& dropped = m_entities->droppedEntities;
    for (size_t i = 0; i < dropped.size(); ++i)
    {
        DynamicEntity* entity = dropped[i].Get();
        if (!entity || entity->GetDrawLayer() != layer)
            continue;
        const vec2f& position = entity->GetTransform()->GetPosition();
        if (!frustum->IsPointVisible(position))
            continue;
        if (fog)
            if (const WorldCell* c = GetCell(PointToCell(position)); c && (c->flags & CellFlags::kHidden))
                continue;
        const Color3i light = GetLightAt(position, 0, -1);
        draw->SetColor(Color4i(light.r, light.g, light.b, 255));
        entity->Draw(m_view.cameraOffset.x, m_view.cameraOffset.y);
    }
}
