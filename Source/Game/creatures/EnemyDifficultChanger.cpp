// The difficulty changer's single step.
#include "Source/Game/creatures/EnemyDifficultChanger.h"

#include "Source/Game/combat/HasDamage.h"
#include "Source/Game/combat/HasHealt.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/world/LevelConfig.h"

// Runs once from Awake: it looks up a pair of factors by the level's difficulty, multiplies the
// health and damage values found on the owner or its behaviours, and then asks for its own
// removal. The factors multiply whatever is stored at that moment, so a second run would scale
// values that are already scaled.
REGISTER_GAME_BEHAVIOUR(EnemyDifficultChanger)

namespace
{
// The owner itself when it is of the class, else its first behaviour that is.
template <class T>
T* FindPart(GameObject* owner)
{
    if (auto* own = dynamic_cast<T*>(owner))
        return own;
    for (GameBehaviour* behaviour : owner->GetBehaviours())
        if (auto* part = dynamic_cast<T*>(behaviour))
            return part;
    return nullptr;
}
} // namespace

void EnemyDifficultChanger::Awake()
{
    GameObject* owner = GetOwner();
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    const int32_t difficulty = level && level->GetHeader() ? level->GetHeader()->difficulty : 2;
    // Without a creature registry there is no table to apply.
    const MonstersManager* monsters = MonstersManager::InstanceIfExists();
    const size_t rows = monsters ? monsters->GetDifficultyTable().size() : 0;
    // The sign is tested before the cast, since -1 as size_t would become a huge index. A missing
    // registry gives 0 rows, so monsters is not null inside the block.
    if (owner && difficulty >= 0 && static_cast<size_t>(difficulty) < rows)
    {
        const std::vector<std::pair<float, float>>& table = monsters->GetDifficultyTable();
        const auto& [attackFactor, healthFactor] = table[static_cast<size_t>(difficulty)];
        if (HasHealt* health = FindPart<HasHealt>(owner))
        {
            // A maximum of 200 with a factor of 1.5 gives 300 for both values, so the owner is
            // left at full health.
            const float value = healthFactor * health->GetMaxHealtValue();
            health->SetMaxHealtValue(value);
            health->SetHealtValue(value);
        }
        if (HasDamage* damage = FindPart<HasDamage>(owner))
            damage->SetDamageValue(damage->GetDamageValue() * attackFactor);
    }
    GameBehaviour::Destroy(this);
}
