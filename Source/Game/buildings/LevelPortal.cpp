// The level's exit portal: its components and the search for it.
#include "Source/Game/buildings/LevelPortal.h"

#include "Source/Game/world/World.h"

#include <algorithm>

namespace
{
constexpr int32_t kPropertyLevelPortal = 140;
} // namespace

LevelPortal* LevelPortal::Find(const World* world)
{
    if (!world)
        return nullptr;
    for (const Ref<ItemEntity>& entity : world->GetItemEntities())
        if (entity && !entity->IsDestroyed() && !entity->IsRemoved() && entity->HasProperty(kPropertyLevelPortal))
            return dynamic_cast<LevelPortal*>(entity.Get());
    return nullptr;
}

bool LevelPortal::IsPart(int32_t resource) const
{
    return std::any_of(m_components.begin(), m_components.end(),
                       [resource](const Component& component) { return component.resource == resource; });
}

void LevelPortal::AddPart(int32_t resource, const vec2f& screenPoint)
{
    auto it = std::find_if(m_components.begin(), m_components.end(), [resource](const Component& component) {
        return component.resource == resource && !component.placed;
    });
    if (it == m_components.end())
        return;
    it->placed = true;
    m_lastHandOver = screenPoint;
    m_complete = std::all_of(m_components.begin(), m_components.end(),
                             [](const Component& component) { return component.placed; });
}
