// The creature's timed death.
#include "Source/Game/combat/KillMobBehaviour.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Tarnex/portable/Portable.h"

#include <cmath>

// Start turns the "life_time" text into one delayed task, and that task looks up the creature
// above the owner and makes it die.
REGISTER_GAME_BEHAVIOUR(KillMobBehaviour)

void KillMobBehaviour::Start()
{
    const String& text = GetParam(HashString("life_time"));
    // Empty text counts as zero, and the fraction is cut before the delay is built, so 0.9 gives
    // no wait at all.
    const double seconds = std::trunc(text.empty() ? 0.0 : static_cast<double>(EngStrToFloat(text.c_str())));
    const tsc::Duration delay = DelayOfSeconds(seconds);
    GetScheduler().Schedule([delay] { return delay; },
                            [this](tsc::TaskContext) {
                                // Owner and creature are looked up when the delay has passed; with
                                // either absent, nothing happens.
                                GameObject* owner = GetOwner();
                                Battle* creature = owner ? owner->FindInParents<Battle>() : nullptr;
                                // The classic creature that carries the combat layer dies.
                                if (auto* ai = dynamic_cast<AI*>(creature))
                                    ai->Die();
                            });
}
