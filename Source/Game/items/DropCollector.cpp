// The dropped entities' test of their collector: a dwarf that stopped collecting (its activity is
// none, 31 or 22) is no longer the drop's collector.
#include "Source/Game/ai/AI.h"
#include "Source/Game/items/DynamicEntity.h"

namespace
{
// The activities in which a dwarf has let go of the drop it was sent for.
constexpr int32_t kGaveUpActivities[] = {AI::kActivityNone, 31, 22};

bool CollectorGaveUp(GameObject* collector)
{
    const auto* creature = dynamic_cast<const AI*>(collector);
    if (!creature)
        return false;
    for (const int32_t activity : kGaveUpActivities)
        if (creature->GetActivity() == activity)
            return true;
    return false;
}

[[maybe_unused]] const bool s_collectorTestInstalled =
    (DynamicEntity::GetServices().collectorGaveUp = &CollectorGaveUp, true);
} // namespace
