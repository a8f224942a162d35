// The block instances of the running world, keyed by cell.
#include "Source/Game/world/BlocksManager.h"

#include "Source/Game/world/WorldTypes.h"
#include "core/UpdateTrace.h"

#include <algorithm>

void BlocksManager::Update(float dt) { UpdateTrace::Record("BlocksManager", dt); }

void BlocksManager::OnBlockPlaced(const CellPos& cell, int32_t blockIndex, bool fromNetwork)
{
    (void)fromNetwork;
    if (blockIndex < 0)
        return;
    Record& instance = m_instances[{cell.x, cell.y}];
    instance = Record{};
    instance.x = cell.x;
    instance.y = cell.y;
    instance.blockIndex = blockIndex;
    instance.serial = m_nextSerial++;
}

bool BlocksManager::OnBlockRemoved(const CellPos& cell, bool fromNetwork)
{
    (void)fromNetwork;
    const auto it = m_instances.find({cell.x, cell.y});
    if (it == m_instances.end())
        return true;
    if (it->second.refusesRemoval)
        return false;
    m_instances.erase(it);
    return true;
}

void BlocksManager::MoveInstance(const CellPos& from, const CellPos& to)
{
    const auto it = m_instances.find({from.x, from.y});
    if (it == m_instances.end() || from == to)
        return;
    Record moved = it->second;
    m_instances.erase(it);
    moved.x = to.x;
    moved.y = to.y;
    m_instances[{to.x, to.y}] = moved;
}

BlocksManager::Record* BlocksManager::Find(const CellPos& cell)
{
    const auto it = m_instances.find({cell.x, cell.y});
    return it == m_instances.end() ? nullptr : &it->second;
}

std::vector<const BlocksManager::Record*> BlocksManager::GetAllInCreationOrder() const
{
    std::vector<const Record*> all;
    all.reserve(m_instances.size());
    for (const auto& entry : m_instances)
        all.push_back(&entry.second);
    std::sort(all.begin(), all.end(), [](const Record* a, const Record* b) { return a->serial < b->serial; });
    return all;
}
