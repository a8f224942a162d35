// The enemy choice of a battle toad's mob: the nearest wounded healable target in sight, in place
// of the mob's own search (the heal-target choice), with the toad's own copy of its type lists.
#pragma once

#include "Source/Game/races/GetCanHealEnemyBehavoiur.h"

#include <cstdint>
#include <vector>

class BattleToadEnemyBehaviour : public GetCanHealEnemyBehavoiur
{
public:
    // Reads its "targets" and "targets_exclude" lists of type names.
    void Awake() override;

    const std::vector<int32_t>& GetTargets() const { return m_targets; }
    const std::vector<int32_t>& GetTargetsExclude() const { return m_targetsExclude; }

private:
    std::vector<int32_t> m_targets;
    std::vector<int32_t> m_targetsExclude;
};
