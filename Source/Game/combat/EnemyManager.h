// The registry of every attackable object (creatures, dwarves, buildings and devices that can be
// hurt): its index by network id, its object list that the queries walk, the list of the objects
// that carry the player's order mark, the sprites of the marks and the outgoing network queues of
// the creatures' records.
// Not kept here: references that keep behaviour-based enemies alive, since their game objects
// own them.
#pragma once

#include "Source/Game/combat/IEnemyBase.h"
#include "core/ReferenceCount.h"
#include "core/Singleton.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class BBox;
class Sprite;

class EnemyManager : public IInstance<EnemyManager>
{
public:
    EnemyManager();
    ~EnemyManager() override;

    // ---- Membership ----
    // Called while an attackable object is constructed: the object joins the object list (at its end,
    // so that the list stays in the order of registration and queries break ties the same way in
    // every run) and the index by id. Null and an object already in are ignored.
    void Register(IEnemyBase* object);
    // Called by its destruction: the object leaves the index, the object list and the marked list.
    // Null is ignored.
    void Unregister(IEnemyBase* object);
    // An object taken out of the registry before its end (a caught creature, a dwarf's template)
    // and put back: Unregister and Register.
    void AddActive(IEnemyBase* object) { Register(object); }
    void RemoveActive(IEnemyBase* object) { Unregister(object); }
    // Whether the object is in the object list (false for null); the pointer is only compared,
    // never followed, so an object that may be gone can be asked about.
    bool Contains(const IEnemyBase* object) const;
    bool IsActive(const IEnemyBase* object) const { return Contains(object); }
    // The object list, in the order of registration.
    const std::vector<IEnemyBase*>& GetActive() const { return m_objects; }

    // ---- Look-ups ----
    // The object with the network id; null for 0 or an id no object has. Of objects with equal
    // ids the one registered first. A binary search of the index, which orders itself again first
    // when an object joined or an identity changed since it was last ordered.
    IEnemyBase* FindById(uint64_t id) const;
    IEnemyBase* FindByIdRef(const uint64_t& id) const { return FindById(id); }
    // Orders the index by network id (ties in registration order). Loading replaces the ids that
    // objects drew when they were made.
    void SortRegistry() const;
    // The number of living objects of the type code (0: any).
    int32_t CountAlive(int32_t typeCode) const;
    // Appends every object of the type code (0: any), alive or not.
    void CollectOfType(int32_t typeCode, std::vector<IEnemyBase*>& out) const;
    // A living object passing the masks (hostility and clan, 0: any) and the type code (0: any)
    // that holds the point; of several the one whose position is nearest, the first in list order
    // on a tie. Null without one.
    IEnemyBase* FindAtPoint(const vec2f& point, int32_t hostilityMask, int32_t clanMask, int32_t typeCode) const;
    // The first object passing the masks and the code that stands on the cell; the cell (0, 0)
    // never matches.
    IEnemyBase* FindAtCell(const vec2i& cell, int32_t hostilityMask, int32_t clanMask, int32_t typeCode) const;
    // The first living object passing the masks and the code that meets the box.
    IEnemyBase* FindInBox(const BBox& box, int32_t hostilityMask, int32_t clanMask, int32_t typeCode) const;
    // FindInBox by clan (1 the colony's, 2 its enemies') and by type code.
    IEnemyBase* FindLiveInBox(const BBox& box, uint32_t groupMask) const
    {
        return FindInBox(box, 0, static_cast<int32_t>(groupMask), 0);
    }
    IEnemyBase* FindLiveOfTypeInBox(const BBox& box, int32_t typeCode) const { return FindInBox(box, 0, 0, typeCode); }
    // The number of objects attacking the target from the point's side of it (the sign of their x
    // minus the target's x equals that of the point's).
    int32_t CountAttackersOnSide(const IEnemyBase* target, const vec2f& point) const;
    // Passes the text as a message name to the object with the id; 0 when there is none (or it takes
    // no messages), else 1.
    int32_t SendTextMessage(uint64_t id, const std::string& text) const;

    // ---- Marks ----
    // The marked objects in the order they were marked.
    const std::vector<IEnemyBase*>& GetMarked() const { return m_marked; }
    // Called by IEnemyBase::SetMarked: joins the list once; leaves it.
    void AddMarked(IEnemyBase* object);
    void RemoveMarked(IEnemyBase* object);
    // Siege mode changes: every marked object loses its order mark.
    void UnmarkAll();
    // The sprite of an order mark kind ("gfx/extra/target", "scissors", "lasso", "release"),
    // loaded on first use; null for another kind or a picture that does not load.
    Sprite* GetMarkSprite(int32_t kind);
    // The dwarves' two shield sprites ("gfx/extra/shield", "gfx/extra/shield_02"), index 0 or 1.
    Sprite* GetShieldSprite(int32_t index);

    // ---- The creatures' outgoing network records, drained by the network layer ----
    struct QueuedMessage
    {
        bool sendAtOnce = false;
        bool reliable = false;
        std::vector<uint8_t> bytes;
    };
    using StateRecord = std::array<uint8_t, 32>;
    using PositionRecord = std::array<uint8_t, 16>;
    void QueueMessage(const uint8_t* data, size_t size, bool sendAtOnce, bool reliable);
    void QueueStateRecord(const StateRecord& record) { m_stateRecords.push_back(record); }
    void QueuePositionRecord(const PositionRecord& record) { m_positionRecords.push_back(record); }
    std::vector<QueuedMessage>& GetQueuedMessages() { return m_queuedMessages; }
    std::vector<StateRecord>& GetStateRecords() { return m_stateRecords; }
    std::vector<PositionRecord>& GetPositionRecords() { return m_positionRecords; }

private:
    // One entry of the index: the id it was ordered by, the order of registration, the object.
    struct IdEntry
    {
        uint64_t id = 0;
        uint64_t order = 0;
        IEnemyBase* object = nullptr;
    };
    void EnsureSorted() const;
    Sprite* SpriteAt(size_t slot);

    mutable std::vector<IdEntry> m_registry;
    mutable bool m_registrySorted = true;
    mutable uint64_t m_sortedAtChange = 0;
    std::vector<IEnemyBase*> m_objects;
    std::vector<IEnemyBase*> m_marked;
    uint64_t m_nextOrder = 1;

    std::array<Ref<Sprite>, 6> m_sprites;
    std::array<bool, 6> m_spriteFailed{};

    std::vector<QueuedMessage> m_queuedMessages;
    std::vector<StateRecord> m_stateRecords;
    std::vector<PositionRecord> m_positionRecords;
};
