// The registry of the world's attackable objects (creatures, dwarves, buildings that can be hurt).
// Stand-in: the list of active objects, which objects join and leave by hand (nothing registers
// itself yet), so its box query finds nothing; it holds the sprites of the order marks. The
// registry's own index by network id, its spatial queries and the attack rules come with combat.
#pragma once

#include "Source/Game/combat/IEnemyBase.h"
#include "core/ReferenceCount.h"
#include "core/Singleton.h"

#include <array>
#include <cstdint>
#include <vector>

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

    // A live object inside the box whose type code is exactly the code; null when none.
    IEnemyBase* FindLiveOfTypeInBox(const BBox& box, int32_t typeCode) const
    {
        (void)box, (void)typeCode;
        return nullptr;
    }

    // Joins the active list (once); leaves it. Null is ignored.
    void AddActive(IEnemyBase* object);
    void RemoveActive(IEnemyBase* object);
    // Whether the object is in the active list; the pointer is only compared, never followed, so
    // an object that may be gone can be asked about.
    bool IsActive(const IEnemyBase* object) const;
    const std::vector<IEnemyBase*>& GetActive() const { return m_active; }
    // The first active object whose game object (the object itself, or the owner of the
    // behaviour it is) has the network id; null when none.
    IEnemyBase* FindByIdRef(uint64_t id) const;
    // Orders the active list by network id, ascending (objects without an identity last, in
    // their order). Loading gives objects the ids of the file, which differ from the ones they
    // drew when they were made.
    void SortRegistry();

    // Siege mode starts: every marked object loses its order mark (kind back to the target mark).
    void UnmarkAll();

    // The sprite of an order mark kind ("gfx/extra/target", "scissors", "lasso", "release"),
    // loaded on first use; null for another kind or a picture that does not load.
    Sprite* GetMarkSprite(int32_t kind);

private:
    std::array<Ref<Sprite>, 4> m_markSprites;
    std::array<bool, 4> m_markFailed{};
    std::vector<IEnemyBase*> m_active;
};
