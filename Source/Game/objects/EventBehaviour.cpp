// Advancing an object's timed jobs.
#include "Source/Game/objects/EventBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"

#include <algorithm>

REGISTER_GAME_BEHAVIOUR(EventBehaviour)

EventBehaviour::EventBehaviour() = default;

EventBehaviour::~EventBehaviour() = default;

void EventBehaviour::AddEvent(IEvent* event)
{
    if (!event)
        return;
    event->Reset();
    m_events.emplace_back(event);
}

void EventBehaviour::RemoveEvent(IEvent* event)
{
    const auto it = std::find_if(m_events.begin(), m_events.end(),
                                 [event](const std::unique_ptr<IEvent>& held) { return held.get() == event; });
    if (event && it != m_events.end())
        m_events.erase(it);
}

void EventBehaviour::Update(float dt) { AdvanceEvents(dt); }

void EventBehaviour::AdvanceEvents(float seconds)
{
    // By index, with the count read anew: a timer's function may add events, which join the
    // pass at its end.
    for (size_t i = 0; i < m_events.size();)
    {
        m_events[i]->Advance(seconds);
        if (!m_events[i]->IsFinished())
            ++i;
        else if (m_events[i]->Repeats())
            m_events[i++]->Reset();
        else
            m_events.erase(m_events.begin() + static_cast<std::ptrdiff_t>(i));
    }
}
