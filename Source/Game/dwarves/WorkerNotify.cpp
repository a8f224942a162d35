// The dwarf's trouble notifications: the event log's maker is registered by the running game;
// the frame's rules raise each event once per episode.
#include "Source/Game/dwarves/Worker.h"

namespace
{
// Below this health the dwarf is badly hurt; above it the notification is re-armed.
constexpr float kLowHealthLine = 3.0f;
} // namespace

void Worker::RaiseTroubleEvent(int32_t kind)
{
    if (s_troubleEvent)
        s_troubleEvent(*this, kind);
}

void Worker::UpdateLowHealthEvent()
{
    if (m_health < kLowHealthLine && GetState() != kStateSleeping && !m_lowHealthFlag)
    {
        m_lowHealthFlag = 1;
        RaiseTroubleEvent(kEventLowHealth);
    }
    else if (m_health > kLowHealthLine)
        m_lowHealthFlag = 0;
}
