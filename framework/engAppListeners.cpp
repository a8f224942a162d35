// The application's extension listeners.
#include "framework/engAppListeners.h"

#include <algorithm>

// Keeps one ordered list of listener pointers per kind and walks the matching list, in
// registration order, whenever the application reaches that point. The event and update walks pass
// over listeners that are not loaded; the init and draw walks do not. Each walk iterates the live
// vector, so a hook must not add to or remove from the list being walked.
engAppListeners* engAppListeners::Instance()
{
    static engAppListeners* s_instance = new engAppListeners();
    return s_instance;
}

void engAppListeners::Add(Listener* listener, Kind kind)
{
    if (!listener || kind < 0 || kind >= kKindCount)
        return;
    auto& list = m_lists[kind];
    if (std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}

void engAppListeners::Remove(Listener* listener, Kind kind)
{
    if (kind < 0 || kind >= kKindCount)
        return;
    auto& list = m_lists[kind];
    // A listener registered under two kinds needs one Remove for each; removing an absent one
    // changes nothing.
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

void engAppListeners::CallInit()
{
    for (Listener* l : m_lists[kInit])
        l->OnAppInit();
}

bool engAppListeners::OfferEvent(const Tarnex::EngineEvent& event)
{
    for (Listener* l : m_lists[kEvent])
        if (l->IsLoaded() && l->OnAppEvent(event))
            return true;
    return false;
}

void engAppListeners::CallPreUpdate(float dt)
{
    for (Listener* l : m_lists[kUpdate])
        if (l->IsLoaded())
            l->OnPreUpdate(dt);
}

void engAppListeners::CallPostUpdate(float dt)
{
    for (Listener* l : m_lists[kUpdate])
        if (l->IsLoaded())
            l->OnPostUpdate(dt);
}

void engAppListeners::CallDraw()
{
    for (Listener* l : m_lists[kDraw])
        l->OnAppDraw();
}
