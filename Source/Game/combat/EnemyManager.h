// The registry of the world's attackable objects (creatures, dwarves, buildings that can be hurt).
// Stand-in: nothing registers with it yet, so its queries find nothing; it holds the sprites of the
// order marks. The registry, its spatial queries and the attack rules come with combat.
#pragma once

#include "Source/Game/combat/IEnemyBase.h"
#include "core/ReferenceCount.h"
#include "core/Singleton.h"

#include <array>
#include <cstdint>

class BBox;
class Sprite;

class EnemyManager : public IInstance<EnemyManager>
{
public:
    EnemyManager();
    ~EnemyManager() override;

    // A live object inside the box whose group mask shares a bit with the mask; null when none.
    IEnemyBase* FindLiveInBox(const BBox& box, uint32_t groupMask) const
    {
        (void)box, (void)groupMask;
        return nullptr;
    }

    // The sprite of an order mark kind ("gfx/extra/target", "scissors", "lasso", "release"),
    // loaded on first use; null for another kind or a picture that does not load.
    Sprite* GetMarkSprite(int32_t kind);

private:
    std::array<Ref<Sprite>, 4> m_markSprites;
    std::array<bool, 4> m_markFailed{};
};
