// What the affecters do to a dwarf's health.
#include "Source/Game/dwarves/Worker.h"

#include <algorithm>

void Worker::ChangeHealth(float delta) { m_health = std::clamp(m_health + delta, 0.0f, m_maxHealth); }
