// The change of a dwarf into a werewolf and back, shared by the disease and the werewolf hero:
// the werewolf is a creature made as a tagged child of the behaviour's object, with the dwarf's
// health times a ratio; the dwarf stops acting until it turns back with the werewolf's health
// share, less a penalty and not below a least share.
#pragma once

#include "core/BaseString.h"
#include "core/HashString.h"

class Battle;
class GameBehaviour;
class GameObject;
class Transform;
class Worker;

namespace werewolf
{
// The tag of the werewolf child object.
extern const HashString kTag;

struct Settings
{
    String kind;
    String effect;
    float healthRatio = 5.0f;
    float reverseHealthMin = 0.1f;
    float reverseHealthPenalty = 0.3f;
};

// Reads "spawn", "hidder_effect", "healt_ratio", "reverse_healt_min" and
// "reverse_healt_penalty" (absent or 0: the defaults above).
Settings ReadSettings(const GameBehaviour& behaviour);
// The child of the transform tagged as the werewolf; null when none.
GameObject* FindWerewolf(const Transform* transform);
// The werewolf child as a fighting creature; null when there is none or it is none.
Battle* FindWerewolfCreature(const Transform* transform);
// Whether the creature is dead: no health left, in state 22 or its death begun.
bool IsDead(Battle& creature);
// The creature of the kind at the dwarf's cell as a tagged child of the transform; its health
// and maximum health are the dwarf's times the ratio, and the dwarf drops its job and load and
// stops. Null when no creature was made (nothing changes then).
Battle* Spawn(const Settings& settings, Transform* transform, Worker* dwarf);
// The dwarf acts again; the werewolf child gives its health share and is destroyed (a child
// that is no fighting creature is destroyed, the dwarf's health unchanged).
void TransformBack(const Settings& settings, Transform* transform, Worker* dwarf);
// Plays the change effect at the dwarf for the life time.
void PlayEffect(const Settings& settings, Worker* dwarf, float lifeTime);
} // namespace werewolf
