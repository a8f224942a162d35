// What the affecters do to a dwarf's health.
#include "Source/Game/dwarves/Worker.h"

#include <algorithm>

// A health affecter's step: the health changes by delta within 0 and the maximum
//.
void Worker::ChangeHealth(float delta) { m_health = std::clamp(m_health + delta, 0.0f, m_maxHealth); }
