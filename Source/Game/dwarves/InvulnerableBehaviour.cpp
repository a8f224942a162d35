// Timed invulnerability.
#include "Source/Game/dwarves/InvulnerableBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Tarnex/portable/Portable.h"

// Registers the behaviour with the game's factory; once started, it hands the scheduler a task
// whose delay is read from a text parameter and whose action destroys it.
REGISTER_GAME_BEHAVIOUR(InvulnerableBehaviour)

void InvulnerableBehaviour::Start()
{
    const String& text = GetParam(HashString("duration"));
    const tsc::Duration delay = DelayOfSeconds(text.empty() ? 0.0 : EngStrToFloat(text.c_str()));
    GetScheduler().Schedule([delay] { return delay; }, [this](tsc::TaskContext) { GameBehaviour::Destroy(this); });
}
