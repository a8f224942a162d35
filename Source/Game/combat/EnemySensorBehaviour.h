// Gives its object the ability to find the attackable objects that touch it.
// Stand-in: FindEnemiesNear over the object manager's objects in list order (by layer mask, then by
// their size rectangles); the quadtree query, the reach test, HasEnemyNear and the "sensor" tag
// come with combat.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

#include <cstdint>
#include <vector>

class IEnemyBase;

class EnemySensorBehaviour : public GameBehaviour
{
public:
    // Empties out, then appends the live attackables of the objects on the layers of the mask
    // whose size rectangles meet the owner's: the object itself when it is attackable, else its
    // first attackable behaviour. Nothing without an owner or an object manager.
    void FindEnemiesNear(std::vector<IEnemyBase*>& out, int32_t layerMask) const;
};
