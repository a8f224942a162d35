// The registry of the world's attackable objects (creatures, dwarves, buildings that can be hurt).
// Stand-in: nothing registers with it yet, so its queries find nothing; the registry, its spatial
// queries and the attack rules come with combat.
#pragma once

#include "Source/Game/combat/IEnemyBase.h"
#include "core/Singleton.h"

#include <cstdint>

class BBox;

class EnemyManager : public IInstance<EnemyManager>
{
public:
    // A live object inside the box whose group mask shares a bit with the mask; null when none.
    IEnemyBase* FindLiveInBox(const BBox& box, uint32_t groupMask) const
    {
        (void)box, (void)groupMask;
        return nullptr;
    }
};
