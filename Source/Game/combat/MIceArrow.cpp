// The ice arrow's hit: frost for the creatures out of the arrow's pool.
#include "Source/Game/combat/MIceArrow.h"

#include "Source/Game/combat/Affecter.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Effecter.h"
#include "core/HashString.h"

#include <algorithm>
#include <memory>

// Spends the arrow's pool on the targets in the order given, turning each share into the duration
// of a frost and of the frozen look on a creature that accepts it.
REGISTER_GAME_OBJECT(MIceArrow)

void MIceArrow::OnHit(const std::vector<IEnemyBase*>& targets)
{
    float pool = TemplateFloat(Prop_healt, kDefaultPool);
    const float seconds = TemplateFloat(Prop_time, kDefaultSeconds);
    const float speed = TemplateFloat(Prop_speed, kDefaultSpeed);
    const Item* item = GetItem();
    const String frozen = item ? item->GetParam(HashString("effect_frozen")) : String();
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const float cellSize = static_cast<float>(world ? world->GetCellSize() : 60);
    for (IEnemyBase* target : targets)
    {
        if (pool <= 0.0f)
            break;
        // With a pool of 10 and targets of health 4 and 12, the first gets 10 / 4 cut to 1 and
        // leaves 6, the second gets 6 / 12 = 0.5 and leaves -6, which ends the loop.
        const float health = target->GetHealth();
        // A target without health takes the whole share (pool / 0 is no number).
        const float share = health > 0.0f ? std::clamp(pool / health, 0.0f, 1.0f) : 1.0f;
        const float strength = GetPower() * share;
        // The health is taken off before the creature test, so a target that cannot be frosted
        // still uses up the pool.
        pool -= health;
        auto* creature = dynamic_cast<Battle*>(target);
        if (!creature || !creature->KeepsAttachedEffects())
            continue;
        const float duration = seconds * strength;
        std::unique_ptr<AffecterInterface> frost = CreateAffecter(HashName("frost"));
        frost->SetValue(speed);
        frost->SetDuration(duration);
        // A refused frost skips the look as well, so the two stay together.
        if (!creature->AddAffecter(std::move(frost)))
            continue;
        Effecter* effects = Effecter::InstanceIfExists();
        if (!effects || frozen.empty())
            continue;
        const vec2f at = target->GetPosition();
        const int32_t effect = effects->Play(frozen.c_str(), &at, false, false, duration, kFrozenLayer, 0.0f, false,
                                             false, 0.0f, duration + kFrozenExtraSeconds);
        if (effect < 0)
            continue;
        // A creature 120 wide in cells of 60 gets the scale 120 * 1.3 / 60 = 2.6.
        if (Effecter::Record* record = effects->GetRecord(effect))
            record->scale = static_cast<float>(creature->GetWidth()) * kFrozenScale / cellSize;
        creature->AttachEffect(effect);
    }
}
