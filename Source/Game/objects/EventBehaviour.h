// The behaviour that runs small timed jobs for its object: timers and value tweens. It owns its
// jobs, advances them every frame with the game's frame time, restarts those that repeat and
// deletes the others once they finish.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

#include <memory>
#include <vector>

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

    EventBehaviour();
    // Deletes the events that are still pending.
    ~EventBehaviour() override;

    // Resets the event and appends it as a list of its own; the behaviour takes ownership. Null
    // is ignored.
    void AddEvent(IEvent* event);
    // Takes the event out of the list and deletes it; an event the behaviour does not hold (or
    // null) changes nothing. An event must not remove itself from within its own function.
    void RemoveEvent(IEvent* event);
    // Advances the events by the game's frame time.
    void Update(float dt) override;

    size_t GetEventCount() const { return m_events.size(); }

protected:
    // Each event in insertion order: advanced once; when finished, reset if it repeats, else
    // deleted, the next event still advancing in this call.
    void AdvanceEvents(float seconds);

private:
    // In insertion order, one entry per AddEvent.
    std::vector<std::unique_ptr<IEvent>> m_events;
};
