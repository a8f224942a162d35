// The new hero notice of the event log.
#include "Source/Game/quests/NewHeroEvent.h"

#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/QuestsHost.h"

int32_t NewHeroEvent::KindByName(const String& name) { return EventsManager::KindByName(name.c_str()); }

void NewHeroEvent::Post(const String& kindName)
{
    Ref<InfoEvent> event(new NewHeroEvent(KindByName(kindName), vec2i(0, 0)));
    EventsManager::Instance()->AddEvent(event.Get());
}

void NewHeroEvent::OnClick()
{
    // Kept alive while the log drops its hero notices, this one among them.
    Ref<InfoEvent> self(this);
    m_flag = false;
    if (EventsManager* log = EventsManager::InstanceIfExists())
        for (int32_t kind = kFirstHeroKind; kind <= kLastHeroKind; ++kind)
            log->RemoveKind(kind);
    QuestsHost::Get().ShowShop();
}
