// The enemy choice of a battle toad's mob: the nearest wounded healable target in sight, in place
// of the mob's own search.
#pragma once

#include "Source/Game/creatures/BaseMobInterfaces.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "core/QuadTree.h"

#include <cstdint>
#include <vector>

class BaseMob;

class BattleToadEnemyBehaviour : public GameBehaviour, public IBaseMobGetEnemy
{
public:
    // Step of the point line of sight, in world units.
    static constexpr float kSightStep = 10.0f;

    // Reads its "targets" and "targets_exclude" lists of type names.
    void Awake() override;
    // The mob of the owner object (the object itself or its first mob behaviour) chooses among the
    // attackables of its radius: of its own target lists, alive, in need of healing, within the
    // radius and in a free line from the owner's position; the nearest, or null. The mob passed in
    // is the asking one and is not used: the choice is always that of the owner's mob.
    IEnemyBase* GetEnemy(BaseMob* mob) override;

    const std::vector<int32_t>& GetTargets() const { return m_targets; }
    const std::vector<int32_t>& GetTargetsExclude() const { return m_targetsExclude; }

private:
    BaseMob* FindMob() const;

    std::vector<int32_t> m_targets;
    std::vector<int32_t> m_targetsExclude;
    // The points of the last search, kept for the list's room.
    QuadTrees::QuadTree::PointList m_found;
};
