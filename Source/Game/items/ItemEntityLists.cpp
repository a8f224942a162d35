// The per-property lists of placed entities, one set per world.
#include "Source/Game/items/ItemEntityLists.h"

#include <algorithm>
#include <memory>

namespace
{
// Keeps one set of lists per world, made by Of on first use and dropped by Forget. The sets sit
// behind unique_ptr, so a reference from Of survives other worlds being added, but not Forget.
std::unordered_map<const World*, std::unique_ptr<ItemEntityLists>>& AllItemEntityLists()
{
    static std::unordered_map<const World*, std::unique_ptr<ItemEntityLists>> s_lists;
    return s_lists;
}
} // namespace

ItemEntityLists& ItemEntityLists::Of(const World* world)
{
    std::unique_ptr<ItemEntityLists>& lists = AllItemEntityLists()[world];
    if (!lists)
        lists = std::make_unique<ItemEntityLists>();
    return *lists;
}

void ItemEntityLists::Forget(const World* world) { AllItemEntityLists().erase(world); }

void ItemEntityLists::Add(int32_t property, ItemEntity* entity)
{
    // Each entity is listed once, so Remove can stop at the first match.
    std::vector<ItemEntity*>& list = m_lists[property];
    if (std::find(list.begin(), list.end(), entity) == list.end())
        list.push_back(entity);
}

void ItemEntityLists::Remove(int32_t property, ItemEntity* entity)
{
    const auto found = m_lists.find(property);
    if (found == m_lists.end())
        return;
    // Order is not kept: removing A from A, B, C leaves C, B.
    std::vector<ItemEntity*>& list = found->second;
    const auto at = std::find(list.begin(), list.end(), entity);
    if (at == list.end())
        return;
    *at = list.back();
    list.pop_back();
}

const std::vector<ItemEntity*>& ItemEntityLists::Get(int32_t property) const
{
    // An unknown property gets this shared empty list, so asking adds no entry.
    static const std::vector<ItemEntity*> s_none;
    const auto found = m_lists.find(property);
    return found == m_lists.end() ? s_none : found->second;
}
