// The mob's fighting behaviour: its owner kept as a mob.
#include "Source/Game/combat/BaseBattleBehaviour.h"

void BaseBattleBehaviour::Start()
{
    GameBehaviour::Start();
    m_mob = s_mobCast && GetOwner() ? s_mobCast(GetOwner()) : nullptr;
}
