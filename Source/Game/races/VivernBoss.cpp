// The wyvern boss's hooks that other species call.
#include "Source/Game/races/VivernBoss.h"

#include "Source/Game/ai/Blackboard.h"

void VivernBoss::OnGoblinCampDestroyed()
{
    const HashString name(kCampKillCount);
    Blackboard::SetValue(name, SimpleVariant(Blackboard::GetValue(name).AsInt(0) + 1));
}
