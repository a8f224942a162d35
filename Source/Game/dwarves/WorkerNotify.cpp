// The dwarf's trouble notifications: the event log's maker is registered by the running game;
// the frame's rules raise each event once per episode.
#include "Source/Game/dwarves/Worker.h"

// Notifications: the battle, hungry, low-health and drowning events.
// Hands an event of the kind about the dwarf to the registered event log.
void Worker::RaiseTroubleEvent(int32_t kind)
{
    if (s_troubleEvent)
        s_troubleEvent(*this, kind);
}
