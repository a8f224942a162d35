// The burning cells of the world.
#include "Source/Game/environment/FireManager.h"

#include "core/UpdateTrace.h"

void FireManager::Update(float dt) { UpdateTrace::Record("FireManager", dt); }

void FireManager::StartFire(const vec2i& cell, bool spreading)
{
    (void)spreading;
    m_burning.insert(Key(cell));
}

void FireManager::Extinguish(const vec2i& cell) { m_burning.erase(Key(cell)); }

bool FireManager::IsBurning(const vec2i& cell) const { return m_burning.count(Key(cell)) != 0; }
