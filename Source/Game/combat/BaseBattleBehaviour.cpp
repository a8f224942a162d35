// The mob's attack behaviour: its owner kept as a mob.
#include "Source/Game/combat/BaseBattleBehaviour.h"

#include "Source/Game/combat/Battle.h"

void BaseBattleBehaviour::Start()
{
    GameBehaviour::Start();
    m_mob = s_mobCast && GetOwner() ? s_mobCast(GetOwner()) : nullptr;
}

vec2f BaseBattleBehaviour::BoneOffsetOf(Battle& mob, const String& bone)
{
    return s_boneOffset ? s_boneOffset(mob, bone) : vec2f(0.0f, 0.0f);
}
