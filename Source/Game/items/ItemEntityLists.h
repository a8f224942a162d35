// The world's placed entities by property number (warehouses, ladders, devices, portals and the
// others): filled when an entity's template is set and emptied by the entity's destructor.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class ItemEntity;
class World;

class ItemEntityLists
{
public:
    // The lists of the world (a null world has lists of its own too).
    static ItemEntityLists& Of(const World* world);
    // Forgets the lists of a world that goes away.
    static void Forget(const World* world);

    // Appends the entity to the property's list unless it is there already.
    void Add(int32_t property, ItemEntity* entity);
    // Removes it, the last entity taking its place.
    void Remove(int32_t property, ItemEntity* entity);
    // The entities listed under the property; empty when none.
    const std::vector<ItemEntity*>& Get(int32_t property) const;

private:
    std::unordered_map<int32_t, std::vector<ItemEntity*>> m_lists;
};
