// The dwarf's trouble notifications: the event log's maker is registered by the running game;
// the frame's rules raise each event once per episode.
#include "Source/Game/dwarves/Worker.h"

void Worker::RaiseTroubleEvent(int32_t kind)
{
    if (s_troubleEvent)
        s_troubleEvent(*this, kind);
}
