// The behaviour that runs small timed jobs for its object: timers and value tweens.
// Stand-in: only the interface of its events, which the value tween (Tween) implements; the
// behaviour's event lists, AddEvent, its update, the timer event and the real-time variant come
// with the behaviour.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class EventBehaviour : public GameBehaviour
{
public:
    // One timed job. The behaviour advances it every frame; once it is finished it is reset when
    // it repeats and deleted otherwise.
    class IEvent
    {
    public:
        virtual ~IEvent() = default;
        virtual bool IsFinished() = 0;
        // Starts the event again from the beginning.
        virtual void Reset() = 0;
        virtual void Advance(float seconds) = 0;
        virtual bool Repeats() = 0;
    };
};
