// A mob's enemy choice that seeks the nearest wounded target: of the mob's own target lists, alive,
// in need of healing, within its sight radius and in a free line from the owner.
#pragma once

#include "Source/Game/creatures/BaseMobInterfaces.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "core/QuadTree.h"

#include <cstdint>

class BaseMob;

class GetCanHealEnemyBehavoiur : public GameBehaviour, public IBaseMobGetEnemy
{
public:
    // Step of the point line of sight, in world units.
    static constexpr float kSightStep = 10.0f;
    // The layer of the attackable objects in the object quadtree.
    static constexpr uint32_t kEnemyLayer = 8;
    // The squared cell distance the choice starts from: nothing farther is ever chosen.
    static constexpr int64_t kSearchBound = 10000;

    // The mob's question: the choice is always that of the owner's mob (the mob passed in is the
    // asking one and is not used).
    IEnemyBase* GetEnemy(BaseMob* mob) override;
    // The nearest qualifying attackable (the first found of equals), or null; null too when the
    // owner carries no mob.
    IEnemyBase* ChooseEnemy();

protected:
    // The owner object when it is a mob, else its first mob behaviour; null without one.
    BaseMob* FindMob() const;

private:
    // The points of the last search, kept so that steady frames allocate nothing.
    QuadTrees::QuadTree::PointList m_found;
};
