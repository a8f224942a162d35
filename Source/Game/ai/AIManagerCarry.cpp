// The job manager's crafting queue: the records the crafting panels append, which the crafting
// jobs refer to by their group id and the crafting dwarves remove when the product is made.
#include "Source/Game/ai/AIManager.h"

#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "core/Random.h"

#include <algorithm>

namespace
{
// A fresh random group id: 64 rounds of h * 33 plus a random byte (1 to 255, taken as signed).
uint64_t NewGroupId()
{
    uint64_t h = 5381;
    for (int i = 0; i < 64; ++i)
        h = h * 33 + static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(Random::Range(1, 255))));
    return h;
}
} // namespace

void AIManager::AddVoduvOrders(int32_t resource, int32_t count, bool started)
{
    const VoduvResource* product = VoduvResource::Get(resource);
    const Recipe* recipe = product ? product->GetRecipe() : nullptr;
    if (!recipe)
        return;
    float time = 5.0f * static_cast<float>(recipe->ingredients.size());
    if (recipe->produceCount > 5)
        time /= static_cast<float>(recipe->produceCount - 5);
    for (int32_t i = 0; i < count; ++i)
    {
        VoduvOrder order;
        order.workplace = recipe->workplace;
        order.resource = resource;
        order.time = time;
        order.group = NewGroupId();
        order.started = started ? 1 : 0;
        m_voduvOrders.push_back(order);
    }
}

int32_t AIManager::CountVoduvOrders(int32_t resource) const
{
    return static_cast<int32_t>(std::count_if(m_voduvOrders.begin(), m_voduvOrders.end(), [&](const VoduvOrder& o) {
        return o.resource == resource && !o.started;
    }));
}

int32_t AIManager::CountVariantVoduvOrders(int32_t resource) const
{
    return static_cast<int32_t>(std::count_if(m_voduvOrders.begin(), m_voduvOrders.end(), [&](const VoduvOrder& o) {
        return o.resource == resource && o.started;
    }));
}

AIManager::VoduvOrder* AIManager::FindVoduvOrder(uint64_t group)
{
    for (VoduvOrder& order : m_voduvOrders)
        if (order.group == group)
            return &order;
    return nullptr;
}

bool AIManager::RemoveVoduvOrder(uint64_t group)
{
    for (size_t i = 0; i < m_voduvOrders.size(); ++i)
        if (m_voduvOrders[i].group == group)
        {
            m_voduvOrders[i] = m_voduvOrders.back();
            m_voduvOrders.pop_back();
            return true;
        }
    return false;
}
