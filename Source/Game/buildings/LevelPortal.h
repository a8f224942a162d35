// The exit portal of a level: a placed entity built from components (crafted resources) that the
// player hands over from the inventory; with every component in place it finishes the level.
// Stand-in: the components it takes and which of them are placed, the hand-over of one and the
// search for the level's portal. The world still makes level portals as plain entities (this
// class is not registered by name until it keeps its saved record), so the search finds only
// portals made as this class; the component list from the template, the components' flight, the
// layout, the hint and the saved record come with the buildings.
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class World;

class LevelPortal : public ItemEntity
{
public:
    struct Component
    {
        int32_t resource = -1;
        bool placed = false;
    };

    // The first live placed entity of the world whose template has the property "level_portal",
    // when it is a LevelPortal; null otherwise and without a world.
    static LevelPortal* Find(const World* world);

    // Appends a component (a resource index) that the portal takes.
    void AddComponentSlot(int32_t resource) { m_components.push_back(Component{resource, false}); }
    // Whether the portal's component list holds the resource.
    bool IsPart(int32_t resource) const;
    // Places the first component of the resource that is not placed yet, handed over from the
    // screen point (the item's place in the inventory); another resource, or one whose components
    // are all placed, changes nothing. The portal is complete when every component is placed.
    void AddPart(int32_t resource, const vec2f& screenPoint);
    bool IsComplete() const { return m_complete; }
    const std::vector<Component>& GetComponents() const { return m_components; }
    // Where the last component was handed over from.
    const vec2f& GetLastHandOver() const { return m_lastHandOver; }

private:
    std::vector<Component> m_components;
    bool m_complete = false;
    vec2f m_lastHandOver;
};
