// Adding a creature kind to the bestiary.
#include "Source/Game/quests/AddBeastiaryBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/InfoEvent.h"
#include "Source/Game/saves/Profile.h"

REGISTER_GAME_BEHAVIOUR(AddBeastiaryBehaviour)

void AddBeastiaryBehaviour::Start()
{
    const HashString name(GetParam(HashString("name")));
    Profile* profile = Profile::Instance();
    if (profile->HasBestiaryEntry(name.Hash()))
        return;
    profile->AddBestiaryEntry(name.Hash());
    EventsManager::Instance()->AddEvent(new NewCreatureEvent(vec2i(0, 0), 1));
    profile->Save();
}
