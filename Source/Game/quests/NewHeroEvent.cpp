// The new hero notice of the event log.
#include "Source/Game/quests/NewHeroEvent.h"

#include "Source/Game/quests/EventsManager.h"

void NewHeroEvent::Post(const String& kindName)
{
    Ref<InfoEvent> event(new NewHeroEvent(EventsManager::FindKind(kindName), vec2i(0, 0)));
    EventsManager::Instance()->AddEvent(event.Get());
}
