// The dwarf's messages to the other players.
#include "Source/Game/dwarves/Worker.h"

void Worker::Start()
{
    Battle::Start();
    SendAppearance(1, 0, 1);
    SendSkills();
    ListenToHealthBonus();
}
