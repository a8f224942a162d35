// The position synchroniser's timing and its received positions.
#include "Source/Game/net/NetPositionSync.h"

bool NetPositionSync::Send(float dt)
{
    m_timer -= dt;
    if (m_timer > 0.0f)
        return false;
    m_timer = m_interval;
    return true;
}

void NetPositionSync::Apply(float dt)
{
    (void)dt;
    if (m_received.empty())
        return;
    const vec2f latest = m_received.back();
    m_received.clear();
    if (m_apply)
        m_apply(latest);
}
