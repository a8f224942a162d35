// The colony activator's single step.
#include "Source/Game/races/TotemColonyActivatorBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/races/TotemColonyBehaviour.h"

// Finds the totem on the same object and activates it without spawning. It destroys itself even
// when there is no owner or totem, so nothing is retried.
REGISTER_GAME_BEHAVIOUR(TotemColonyActivatorBehaviour)

void TotemColonyActivatorBehaviour::Start()
{
    if (GameObject* owner = GetOwner())
        if (auto* totem = owner->GetComponent<TotemColonyBehaviour>())
            totem->Activate(false);
    GameBehaviour::Destroy(this);
}
