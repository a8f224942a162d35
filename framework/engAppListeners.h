// Extension hooks of the application: four lists of listeners that the application base calls at
// engine init, for each event, around each update and after each draw.
#pragma once

#include "Tarnex/src/Event/EngineEvent.h"
#include "framework/engObject.h"

#include <vector>

class engAppListeners
{
public:
    enum Kind : int
    {
        kInit = 0,
        kEvent = 1,
        kUpdate = 2,
        kDraw = 3,
        kKindCount = 4,
    };

    // An extension's listener; each hook is empty unless overridden. Event and update hooks are
    // only called while the listener is loaded.
    class Listener : public engObject
    {
    public:
        virtual void OnAppInit() {}
        // True consumes the event: the application's handlers never see it.
        virtual bool OnAppEvent(const Tarnex::EngineEvent&) { return false; }
        virtual void OnPreUpdate(float) {}
        virtual void OnPostUpdate(float) {}
        virtual void OnAppDraw() {}
    };

    // Created on first use; lives until the process ends.
    static engAppListeners* Instance();

    // Appends the listener to the list of that kind unless it is already there; not owned.
    void Add(Listener* listener, Kind kind);
    void Remove(Listener* listener, Kind kind);

    void CallInit();
    bool OfferEvent(const Tarnex::EngineEvent& event);
    void CallPreUpdate(float dt);
    void CallPostUpdate(float dt);
    void CallDraw();

private:
    std::vector<Listener*> m_lists[kKindCount];
};
