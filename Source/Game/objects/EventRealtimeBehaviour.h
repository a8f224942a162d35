// An EventBehaviour whose jobs keep real-time pace: they advance by the engine's last frame
// duration, whatever the game's speed.
#pragma once

#include "Source/Game/objects/EventBehaviour.h"

class EventRealtimeBehaviour : public EventBehaviour
{
public:
    // Advances the events by the engine's duration of the last frame (nothing without an
    // engine); subclasses call it from their own Update.
    void UpdateEvents();
};
