// The scorpion sphinx's registration and its sleep on the rising altar.
#include "Source/Game/races/ScorpioSphinx.h"

#include "Source/Game/creatures/ScorpioBaseEntity.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/AnimationBehaviour.h"

REGISTER_GAME_OBJECT(ScorpioSphinx)

namespace
{
void OnAltarShow(GameObject* child)
{
    if (auto* sphinx = dynamic_cast<ScorpioSphinx*>(child))
        sphinx->EnterSleepIdle();
}

// The altar tells its sphinx from program start on.
const bool kRiderHookInstalled = (ScorpioBaseEntity::SetRiderShowHook(&OnAltarShow), true);
} // namespace

ScorpioSphinx::ScorpioSphinx() { AddTag(ScorpioBaseEntity::kBossTag); }

void ScorpioSphinx::EnterSleepIdle()
{
    if (auto* animation = GetComponent<AnimationBehaviour>())
        animation->SetState(HashString(kSleepIdle));
}
