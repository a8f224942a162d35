// The werewolf change steps shared by the disease and the werewolf hero.
#include "Source/Game/dwarves/WerewolfChange.h"

#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/CreatureCreation.h"
#include "Source/Game/dwarves/HeroAbilitySupport.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Effecter.h"

#include <algorithm>

namespace werewolf
{
// Turns a dwarf into a creature and back, with the tag as the only link between the two. Spawn
// parents the tagged creature to the transform and deactivates the dwarf; the Find functions and
// TransformBack look the creature up again by that tag, so no pointer to it is kept here. Health
// is scaled up on the way in and converted back through the creature's remaining share on the way
// out.
const HashString kTag("werewolf");

namespace
{
// Draw layer of the change effect.
constexpr int32_t kEffectLayer = 97;
} // namespace

Settings ReadSettings(const GameBehaviour& behaviour)
{
    Settings settings;
    settings.kind = behaviour.GetParam(HashString("spawn"));
    settings.effect = behaviour.GetParam(HashString("hidder_effect"));
    // The keys must be spelled in the data exactly as they are here, "healt" included.
    settings.healthRatio = heroes::ParamFloat(behaviour, "healt_ratio", 5.0f);
    settings.reverseHealthMin = heroes::ParamFloat(behaviour, "reverse_healt_min", 0.1f);
    settings.reverseHealthPenalty = heroes::ParamFloat(behaviour, "reverse_healt_penalty", 0.3f);
    return settings;
}

GameObject* FindWerewolf(const Transform* transform) { return transform ? transform->FindChildWithTag(kTag) : nullptr; }

// A dynamic_cast of null yields null, so a missing child needs no check of its own.
Battle* FindWerewolfCreature(const Transform* transform) { return dynamic_cast<Battle*>(FindWerewolf(transform)); }

bool IsDead(Battle& creature)
{
    return creature.GetEnemyBase()->GetHealth() <= 0.0f || creature.GetState() == AI::kStateDead || creature.IsDead();
}

Battle* Spawn(const Settings& settings, Transform* transform, Worker* dwarf)
{
    if (!transform)
        return nullptr;
    const vec2i cell = dwarf ? dwarf->GetOccupiedCell() : transform->GetCell();
    Battle* creature = CreatureCreation::Create(settings.kind, cell);
    if (!creature)
        return nullptr;
    creature->GetTransform()->SetParent(transform);
    creature->AddTag(kTag);
    if (dwarf)
    {
        // With the default ratio 5, a dwarf at 80 of 100 health gives a creature at 400 of 500, so
        // the share is kept.
        const float maximum = settings.healthRatio * dwarf->GetMaxHealth();
        const float health = settings.healthRatio * dwarf->GetHealth();
        creature->SetMaxHealth(maximum);
        creature->SetHealth(health);
        creature->SetEnemyMaxHealth(maximum);
        creature->SetCurrentHealth(health);
        // Reached only once the creature exists, so a failed creation leaves the dwarf at its job.
        // The dwarf then stays inactive until TransformBack.
        dwarf->AbortTask();
        dwarf->DropCarried();
        dwarf->SetCreatureActive(false);
        dwarf->SetVelocity(vec2f(0.0f, 0.0f));
    }
    return creature;
}

void TransformBack(const Settings& settings, Transform* transform, Worker* dwarf)
{
    if (!dwarf)
        return;
    // Comes before the search for the child, so that a dwarf whose werewolf is already gone still
    // becomes active again.
    dwarf->SetCreatureActive(true);
    GameObject* child = FindWerewolf(transform);
    if (!child)
        return;
    auto* creature = dynamic_cast<Battle*>(child);
    if (creature)
    {
        const float maximum = dwarf->GetMaxHealth();
        const float creatureMaximum = creature->GetMaxHealth();
        const float share = creatureMaximum > 0.0f ? creature->GetEnemyBase()->GetHealth() / creatureMaximum : 0.0f;
        // With the default settings and a maximum of 100, a creature at 300 of 500 has share 0.6
        // and returns 30 health; at share 0.2 the result of -10 is raised to the least value, 10.
        // The outer min holds the result at the maximum whatever the settings are.
        const float health = std::min(
            maximum, std::max(maximum * (share - settings.reverseHealthPenalty), maximum * settings.reverseHealthMin));
        dwarf->SetHealth(health, maximum);
    }
    // Out of the dwarf's children at once, so that a change right after finds no werewolf.
    child->GetTransform()->SetParent(nullptr);
    GameObject::Destroy(child);
}

void PlayEffect(const Settings& settings, Worker* dwarf, float lifeTime)
{
    Effecter* effects = Effecter::InstanceIfExists();
    if (!effects || !dwarf || settings.effect.empty())
        return;
    const vec2f position = dwarf->GetExactPosition();
    effects->Play(settings.effect.c_str(), &position, false, false, lifeTime, kEffectLayer, 0.0f, true, false, 0.0f,
                  0.0f);
}
} // namespace werewolf
