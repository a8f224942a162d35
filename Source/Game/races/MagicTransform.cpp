// The transforming magic: the cast over the attackable registry, and the conversion that the
// transformation's timed task runs at its end.
#include "Source/Game/races/MagicTransform.h"

#include "Source/Game/ai/AddSlugTask.h"
#include "Source/Game/ai/TaskManager.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
// The end of the delay: a still living target is killed, and the new creature stands in its place
// with a push sideways and upwards.
void ConvertCreature(AI* target, const String& kind, const vec2i& cell, const vec2f& position)
{
    // The target may have died during the delay, or be dying now; it is then not killed a second
    // time, but the new creature still appears.
    if (auto* creature = dynamic_cast<Creature*>(target); creature && creature->IsAlive() && !creature->IsDying())
        creature->Kill();
    MonstersManager* monsters = MonstersManager::InstanceIfExists();
    Creature* made = monsters ? monsters->CreateCreature(kind, cell, true, nullptr) : nullptr;
    if (!made)
        return;
    // Creation goes by cell; this moves the creature to the exact point handed in, so it is not
    // left at the cell's own position.
    made->PlaceAtPoint(position);
    const float r1 = Random::Float();
    const float r2 = Random::Float();
    // A draw r2 of 0 pushes with 250 to the right, 0.5 not sideways at all, and values near 1 with
    // almost 250 to the left. The upward part lies between 0 and 250, as negative y points up.
    made->AddImpulse(vec2f((1.0f - 2.0f * r2) * MagicTransform::kPushSpeed, -r1 * MagicTransform::kPushSpeed));
}

// The comma expression makes the call during static initialisation; the constant exists only to
// carry it.
[[maybe_unused]] const bool s_conversionInstalled = (AddSlugTask::SetConversion(&ConvertCreature), true);
// The dwarves' strike with the transforming spell.
[[maybe_unused]] const bool s_castInstalled =
    (Worker::GetTaskServices().castMagicTransform = &CastMagicTransform, true);

// The candidates of a cast, kept so that repeated casts allocate nothing once grown.
std::vector<std::pair<float, IEnemyBase*>>& TransformCandidates()
{
    // One list serves all casts, so a cast must not start another while it walks the list: the
    // inner one would clear it.
    static std::vector<std::pair<float, IEnemyBase*>> s_list;
    return s_list;
}
} // namespace

bool CastMagicTransform(const vec2f& position, const Item* weapon, float strength)
{
    if (!weapon)
        return false;
    const IGameWorld* grid = IGameWorld::Of(CurrentWorld);
    const float cellSize = grid ? static_cast<float>(grid->GetCellSize()) : 60.0f;
    // The product is cut to whole units: a radius of 1.51 cells of 60 units is 90.6 and becomes
    // 90.
    const float range =
        std::trunc(weapon->properties.GetFloat(static_cast<PropertyEnum>(Prop_radius), 0.0f, 2.0f) * cellSize);
    float budget = weapon->properties.GetFloat(static_cast<PropertyEnum>(Prop_healt), 0.0f, 10.0f) * strength;
    const std::vector<int32_t>& kinds = weapon->properties.FindValue(static_cast<PropertyEnum>(Prop_creature)).kinds;
    const String kind = weapon->GetParam(HashString("dest_creature"));

    std::vector<std::pair<float, IEnemyBase*>>& candidates = TransformCandidates();
    candidates.clear();
    // An empty type list matches nothing, so the cast then converts nobody but still plays its
    // effect and returns true.
    if (const EnemyManager* enemies = EnemyManager::InstanceIfExists(); enemies && !kinds.empty())
        for (IEnemyBase* object : enemies->GetActive())
        {
            if (!object || !object->IsAnyTypeInList(kinds) || !object->IsAlive())
                continue;
            const vec2f at = object->GetPosition();
            const float dx = at.x - position.x;
            const float dy = at.y - position.y;
            const float distance = dx * dx + dy * dy;
            // Squares are compared to save the root, and a target exactly at the range is
            // included.
            if (distance <= range * range)
                candidates.emplace_back(distance, object);
        }
    // Only the distance is compared, and the stable sort keeps targets at equal distance in
    // registry order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    for (const auto& [distance, object] : candidates)
    {
        if (budget <= 0.0f)
            break;
        const float health = object->GetHealth();
        // With a budget of 10 and healths of 6, 5 and 3 in order of distance, the first leaves 4,
        // the second is skipped and the third still fits, leaving 1. A health equal to the budget
        // fits too.
        if (health > budget)
            continue;
        budget -= health;
        auto* creature = dynamic_cast<Creature*>(object);
        if (!creature)
            continue;
        creature->SetState(0);
        creature->SetActivity(0);
        // The fade ends after 1.5 + 0.1 = 1.6 seconds, before the task converts the creature at 2
        // seconds, so the exchange happens while the old one is invisible.
        creature->AddAnimation(new AniFadeOut(MagicTransform::kFadeTime), MagicTransform::kFadeDelay);
        // At its end the task calls ConvertCreature, which was installed above through
        // SetConversion.
        if (TaskManager* tasks = TaskManager::InstanceIfExists())
            tasks->AddTask(new AddSlugTask(creature, MagicTransform::kTaskDelay, kind));
        // Tested with at least, so each conversion after the 50th asks for the achievement again.
        if (StoreAchievements::AddProgress(MagicTransform::kConversionRow, 1) >=
            MagicTransform::kConversionsForAchievement)
            StoreAchievements::SetAchievement(MagicTransform::kAchievement);
    }

    if (Effecter* effects = Effecter::InstanceIfExists(); effects && !weapon->effect.empty())
        effects->Play(weapon->effect.c_str(), &position, false, false, 4.0f, MagicTransform::kEffectLayer, 0.0f, false,
                      false, 0.0f, 6.0f);
    return true;
}
