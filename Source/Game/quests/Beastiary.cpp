// The bestiary's discoveries.
#include "Source/Game/quests/Beastiary.h"

#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/InfoEvent.h"
#include "Source/Game/saves/Profile.h"

void Beastiary::DiscoverCreature(const vec2i& cell, const HashString& bestiaryName)
{
    Profile* profile = Profile::Instance();
    if (bestiaryName.Hash() == 0 || profile->HasBestiaryEntry(bestiaryName.Hash()))
        return;
    profile->AddBestiaryEntry(bestiaryName.Hash());
    EventsManager::Instance()->AddEvent(new NewCreatureEvent(cell, 1));
}
