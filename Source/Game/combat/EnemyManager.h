// The registry of the world's attackable objects (creatures, dwarves, buildings that can be hurt).
// Stand-in: the list of active objects, which the attackable behaviours join for their lifetime
// and other objects join and leave by hand, its box queries walking that list, and the sprites of
// the order marks. The registry's quadtree, its index by network id and the attack rules come
// with combat.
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

    // The first registered object that is alive, not removed and meets the box (its game object's
    // size centred on its position, or its position without a size) whose side shares a bit with the group mask
    // (1 the colony's, 2 its enemies'); null when none.
    IEnemyBase* FindLiveInBox(const BBox& box, uint32_t groupMask) const;
    // The same for objects of the type code (IEnemyBase::IsType: an exact type or a category).
    IEnemyBase* FindLiveOfTypeInBox(const BBox& box, int32_t typeCode) const;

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
