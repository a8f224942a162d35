// Installs the event that tells the player a monster portal opened.
#include "Source/Game/creatures/RequestMonsterSpawnerBehaviour.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/InfoEvent.h"

namespace
{
void AddPortalEvent(int32_t kind, const vec2i& cell)
{
    if (EventsManager* events = EventsManager::InstanceIfExists())
        events->AddEvent(new InfoEvent(kind, cell));
}

[[maybe_unused]] const bool s_portalEventInstalled =
    (RequestMonsterSpawnerBehaviour::GetServices().addInfoEvent = &AddPortalEvent, true);
} // namespace
