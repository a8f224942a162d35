// The dwarf's messages to the other players.
#include "Source/Game/dwarves/Worker.h"

void Worker::Start()
{
    Battle::Start();
    SendSkills();
    ListenToHealthBonus();
}
