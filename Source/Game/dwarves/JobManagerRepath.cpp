// The job manager's calls from the spells to the dwarves: plan again near a new portal, let go of
// a drop the collect spell took.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/Worker.h"

#include <algorithm>
#include <array>

void AIManager::RepathNear(const vec2f& point, float radius)
{
    static constexpr std::array<int32_t, 7> kWalkingToWork = {Activities::kActivityDig,     Activities::kActivityBuild,
                                                              Activities::kActivityUnload,  Activities::kActivitySleep,
                                                              Activities::kActivityCollect, Activities::kActivityFight,
                                                              Activities::kActivityWalkTo};
    // A re-plan may change the list (a dwarf leaving its job), so the dwarves are taken first.
    const std::vector<Worker*> dwarves = m_workers;
    for (Worker* dwarf : dwarves)
    {
        if (!dwarf ||
            std::find(kWalkingToWork.begin(), kWalkingToWork.end(), dwarf->GetActivity()) == kWalkingToWork.end())
            continue;
        const vec2f d = dwarf->GetExactPosition() - point;
        if (d.x * d.x + d.y * d.y <= radius * radius)
            dwarf->OnStuck();
    }
}

void AIManager::ReleaseFetcher(GameObject* collector)
{
    auto* dwarf = dynamic_cast<Worker*>(collector);
    if (!dwarf || dwarf->GetActivity() != Activities::kActivityCollect)
        return;
    dwarf->AbortTask();
    dwarf->ChangeState(Activities::kStatePathBroken);
}
