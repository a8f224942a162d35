// The dwarf's messages to the other players.
#include "Source/Game/dwarves/Worker.h"

// The start hook: sends the dwarf's appearance (SendAppearance), tells the host the dwarf's
// skills (SendSkills, with the skills below) and listens to the research bonus on health
// (ListenToHealthBonus).
void Worker::Start()
{
    Battle::Start();
    SendAppearance(1, 0, 1);
    SendSkills();
    ListenToHealthBonus();
}
