// The burning cells of the world.
#include "Source/Game/environment/FireManager.h"

#include "core/UpdateTrace.h"

#include <algorithm>

void FireManager::Update(float dt) { UpdateTrace::Record("FireManager", dt); }

void FireManager::StartFire(const vec2i& cell, bool spreading)
{
    (void)spreading;
    if (!IsBurning(cell))
        m_burning.push_back(cell);
}

void FireManager::Extinguish(const vec2i& cell) { std::erase(m_burning, cell); }

bool FireManager::IsBurning(const vec2i& cell) const
{
    return std::find(m_burning.begin(), m_burning.end(), cell) != m_burning.end();
}
