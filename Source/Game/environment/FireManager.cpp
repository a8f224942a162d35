// The burning cells of the world.
#include "Source/Game/environment/FireManager.h"

#include "core/UpdateTrace.h"

#include <algorithm>

void FireManager::Update(float dt) { UpdateTrace::Record("FireManager", dt); }

void FireManager::StartFire(const vec2i& cell, bool spreading)
{
    (void)spreading;
    const uint64_t key = Key(cell);
    const auto it = std::lower_bound(m_burning.begin(), m_burning.end(), key);
    if (it == m_burning.end() || *it != key)
        m_burning.insert(it, key);
}

void FireManager::Extinguish(const vec2i& cell)
{
    const uint64_t key = Key(cell);
    const auto it = std::lower_bound(m_burning.begin(), m_burning.end(), key);
    if (it != m_burning.end() && *it == key)
        m_burning.erase(it);
}

bool FireManager::IsBurning(const vec2i& cell) const
{
    return std::binary_search(m_burning.begin(), m_burning.end(), Key(cell));
}
