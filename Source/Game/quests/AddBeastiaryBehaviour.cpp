// Adding a creature kind to the bestiary.
#include "Source/Game/quests/AddBeastiaryBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/InfoEvent.h"
#include "Source/Game/saves/Profile.h"

#include <string>

// On start the creature kind named by the parameter is added to the profile's bestiary, and an
// addition that succeeds is announced in the event log and saved.
REGISTER_GAME_BEHAVIOUR(AddBeastiaryBehaviour)

void AddBeastiaryBehaviour::Start()
{
    const HashString name(GetParam(HashString("name")));
    Profile* profile = Profile::Instance();
    if (name.Hash() == 0 || profile->AddBestiaryName(std::string(name.Text().c_str())) < 0)
        return;
    // Cell (0, 0) stands for no place, so opening this notice leaves the camera alone.
    EventsManager::Instance()->AddEvent(new NewCreatureEvent(vec2i(0, 0), 1));
    profile->Save();
}
