// The burning cells of the world.
#include "Source/Game/environment/FireManager.h"

#include "core/UpdateTrace.h"

#include <algorithm>

void FireManager::Update(float dt) { UpdateTrace::Record("FireManager", dt); }

bool FireManager::IsBurning(const CellPos& cell) const
{
    return std::find(m_burning.begin(), m_burning.end(), cell) != m_burning.end();
}

void FireManager::SetBurning(const CellPos& cell, bool burning)
{
    std::erase(m_burning, cell);
    if (burning)
        m_burning.push_back(cell);
}
