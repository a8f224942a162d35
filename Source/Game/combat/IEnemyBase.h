// Interface of everything that can be attacked, targeted or marked by the player: its type code,
// hostility and clan, the order mark, the base damage step with its network forward, the base
// network messages and the small attackable record. Every object that implements it is in the
// registry of attackable objects (EnemyManager) from the end of its construction to the start of
// its destruction.
// The base keeps its own fields for the classes that answer from no rules of their own: the side,
// class, size, attack figures and counters that fighting dwarves read, and the damage total.
#pragma once

#include "core/Vec2.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

class BBox;
class GameObject;
class IByteStream;

class IEnemyBase
{
public:
    // Sets the fields to their starting values, makes the registry when there is none and joins it.
    IEnemyBase();
    // A copy is another attackable object: it joins the registry with fresh fields of its own.
    IEnemyBase(const IEnemyBase& other);
    IEnemyBase& operator=(const IEnemyBase& other);
    // Leaves the registry (its lists and the marked list).
    virtual ~IEnemyBase();

    // ---- Type codes, hostility and clan ----
    // The category bits of type codes; a code with any bit outside them names one exact type.
    static constexpr int32_t kCategoryCreature = 0x400;
    static constexpr int32_t kCategoryAttackable = 0x800;
    static constexpr int32_t kCategoryBuilding = 0x1000;
    static constexpr int32_t kCategoryFish = 0x2000;
    static constexpr int32_t kCategoryAnimal = 0x4000;
    static constexpr int32_t kCategoryMonster = 0x8000;
    static constexpr int32_t kCategoryBits = 0xFC00;
    // Hostility: 2 hostile, 4 neutral, 8 harmless, 16 ghosts. Clan: 1 the colony, 2 the other side,
    // 4 independent.
    static constexpr int32_t kHostile = 2;
    static constexpr int32_t kNeutral = 4;
    static constexpr int32_t kHarmless = 8;
    static constexpr int32_t kClanColony = 1;
    static constexpr int32_t kClanOther = 2;
    static constexpr int32_t kClanIndependent = 4;

    // The object's type code. The base answers the code its owner set (SetTypeCode).
    virtual int32_t GetType() const { return m_typeCode; }
    // The base answers what the owner set (SetKind, SetSide).
    virtual int32_t GetHostility() const { return m_kind; }
    virtual int32_t GetClan() const { return m_side; }
    // The way the object faces: -1 left, +1 right. The base faces right.
    virtual int32_t GetWay() const { return 1; }
    // The names the fighters use for the clan and the hostility, and the code the owner sets.
    int32_t GetSide() const { return GetClan(); }
    int32_t GetKind() const { return GetHostility(); }
    int32_t GetTypeCode() const { return GetType(); }
    void SetTypeCode(int32_t code) { m_typeCode = code; }
    void SetSide(int32_t side) { m_side = side; }
    void SetKind(int32_t kind) { m_kind = kind; }

    // The type rule: a code with any bit outside 0xFC00 must equal GetType; a code of category bits
    // only must share a bit with it. False for the code 0.
    bool IsType(int32_t code) const { return Matches(GetType(), code); }
    static bool Matches(int32_t type, int32_t code)
    {
        if ((code & ~kCategoryBits) != 0)
            return type == code;
        return (type & code) != 0;
    }
    // True at the first code that passes IsType, tried in order; false without codes.
    bool IsAnyType(std::initializer_list<int32_t> codes) const { return IsAnyTypeInRange(codes.begin(), codes.end()); }
    bool IsAnyTypeInList(const std::vector<int32_t>& codes) const
    {
        return IsAnyTypeInRange(codes.data(), codes.data() + codes.size());
    }
    bool IsAnyTypeInRange(const int32_t* first, const int32_t* end) const
    {
        for (; first != end; ++first)
            if (IsType(*first))
                return true;
        return false;
    }

    // ---- Owner, mark and removal ----
    // The index of the player whose machine created the object; -1 for none.
    int32_t GetOwnerPlayerIndex() const { return m_ownerPlayerIndex; }
    void SetOwnerPlayerIndex(int32_t index) { m_ownerPlayerIndex = index; }

    // The kinds of the player's order mark.
    static constexpr int32_t kMarkTarget = 0;
    static constexpr int32_t kMarkScissors = 1;
    static constexpr int32_t kMarkLasso = 2;
    static constexpr int32_t kMarkRelease = 3;
    bool IsMarked() const { return m_marked; }
    bool WasMarked() const { return m_wasMarked; }
    int32_t GetMarkKind() const { return m_markKind; }
    void SetMarkKind(int32_t kind) { m_markKind = kind; }
    // Empties the job system's mark list; a change of the mark then remembers the old one, and a
    // set mark resets the mark value and joins the registry's marked list (once), a cleared one
    // leaves it and goes back to the target kind.
    void SetMarked(bool on);
    // SetMarked, then the kind of a set mark.
    void SetMark(bool marked, int32_t kind)
    {
        SetMarked(marked);
        if (marked)
            m_markKind = kind;
    }
    // The job system's bookkeeping of the mark.
    int32_t GetMarkValue() const { return m_markValue; }
    void SetMarkValue(int32_t value) { m_markValue = value; }
    std::vector<int32_t>& GetMarkList() { return m_markList; }
    // What the registry's UnmarkAll does to each marked object (the registry drops it itself).
    void ClearMarkForUnmarkAll()
    {
        m_markList.clear();
        m_wasMarked = m_marked;
        m_marked = false;
        m_markKind = kMarkTarget;
    }

    // Takes the object out of play for good; behaviour-based enemies also remove their game object.
    virtual void Remove() { m_removed = true; }
    bool IsOutOfPlay() const { return m_removed; }

    // ---- Where it is ----
    // The game object that is the attackable object or carries it as a behaviour; null when it is
    // neither.
    const GameObject* GetGameObject() const;
    GameObject* GetGameObject()
    {
        return const_cast<GameObject*>(static_cast<const IEnemyBase*>(this)->GetGameObject());
    }
    // The 64-bit network id of that game object (a placed entity's own); 0 without one.
    uint64_t GetNetworkId() const;
    // Gives that game object the network id (a placed entity is its own identity; another object
    // is given one when it has none). Nothing without a game object.
    void SetNetworkId(uint64_t id);
    // The world position and cell: those of the game object's transform (the zero point and cell
    // without one).
    virtual vec2f GetPosition() const;
    virtual vec2i GetCell() const;
    // The box the object is hit in: the game object's size centred on its position (an empty box
    // at the position for an object without a size).
    virtual void GetBounds(BBox& out) const;
    // GetBounds meets the box (a box without a size: the box holds the position).
    virtual bool IntersectsBox(const BBox& box) const;
    // The point lies in GetBounds; the sized form is the creatures' own and the same here.
    virtual bool ContainsPoint(const vec2f& point, bool sized) const;
    // Squared distance from GetPosition to the point.
    float DistanceSqTo(const vec2f& point) const
    {
        const vec2f at = GetPosition();
        const float dx = at.x - point.x;
        const float dy = at.y - point.y;
        return dx * dx + dy * dy;
    }
    // The squared distance in cells from the cell of its game object to the cell; the largest
    // value without a game object.
    virtual int64_t CellDistanceSqTo(const vec2i& cell) const;
    // The object this one attacks; none in the base.
    virtual IEnemyBase* GetTarget() const { return nullptr; }
    // Whether this object may attack the other one: not itself.
    virtual bool CanAttack(const IEnemyBase* other) const { return other != this; }
    // A network copy of an object that another machine owns.
    virtual bool IsReplica() const { return false; }
    // Out of reach of attackers for now (the dwarves answer true in a few states of their own).
    virtual bool IsOutOfReach() const { return false; }
    // Kept inside a fence after being caught; a penned creature is hit by missiles only while it
    // is marked for attack.
    virtual bool IsPenned() const { return false; }

    // ---- Damage ----
    // The base damage step: the attacker (null: none) hears of the damage it dealt, and a replica in
    // a networked game forwards the damage to the owner's machine (message 41). The base's total
    // of the damage taken grows by the amount.
    virtual void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind);
    // Notifications to an attacker: the damage it dealt to the victim (before the victim's health
    // changes), and the victim it killed with a blow of the kind. Nothing in the base.
    virtual void OnDamageDealt(IEnemyBase* victim, float amount) { (void)victim, (void)amount; }
    virtual void OnKill(IEnemyBase* victim, int32_t kind) { (void)victim, (void)kind; }
    // A creature's attack on the object has begun (its "attack_begin" marker); the attacker may
    // be null. Nothing in the base.
    virtual void OnAttackBegin(IEnemyBase* attacker) { (void)attacker; }
    // The attackable interface's own step, once a frame from the owner's update: the hits of flying
    // missiles on the object. Nothing in the base.
    virtual void UpdateMissileHits() {}
    // A missile was fired at the object; a missile that reaches it sets the count back to 0.
    void CountShot() { ++m_missCount; }
    float GetDamageTaken() const { return m_damageTaken; }
    int32_t GetHitCount() const { return m_hits; }

    virtual bool IsAlive() const { return m_alive; }
    virtual float GetHealth() const { return m_health; }
    virtual float GetMaxHealth() const { return m_maxHealth; }
    void SetCurrentHealth(float health) { m_health = health; }
    void SetEnemyMaxHealth(float health) { m_maxHealth = health; }
    void SetAlive(bool alive) { m_alive = alive; }
    void MarkDead() { m_alive = false; }

    // ---- The network ----
    // The message ids and record sizes of the base messages.
    static constexpr uint8_t kDamageMessage = 41;
    static constexpr size_t kDamageMessageSize = 37;
    static constexpr uint8_t kTextMessage = 49;
    static constexpr uint8_t kNetStateMessage = 50;
    static constexpr size_t kNetStateMessageSize = 59;
    static constexpr size_t kNetStateBytes = 50;
    static constexpr uint8_t kNetValueMessage = 37;
    static constexpr size_t kNetValueMessageSize = 21;
    // A received record for this object (its id already looked up): 49 passes the text at byte 9,
    // which must end inside the record, to the object's messages by name; 50 hands the 50 state bytes
    // from byte 9 to ReadNetState. A short or malformed record is dropped. True when handled.
    virtual bool HandleNetMessage(const uint8_t* data, size_t size);
    // The object's own extra state: nothing read (false), nothing written (0) in the base. The
    // writer answers the number of bytes it wrote, at most size.
    virtual bool ReadNetState(const uint8_t* data, size_t size)
    {
        (void)data, (void)size;
        return false;
    }
    virtual size_t WriteNetState(uint8_t* buffer, size_t size) const
    {
        (void)buffer, (void)size;
        return 0;
    }
    // Message 50 (unreliable) with WriteNetState's bytes, in a network game only.
    void SendNetState();
    // Message 37 (unreliable): code, two values; never from a replica, in a network game only.
    void SendNetValue(int32_t code, int32_t value1, float value2);
    // The same message as a visual event at a world point: the kind, then x and y as floats.
    static constexpr int32_t kNetEventPortal = 1;
    void SendNetEvent(int32_t kind, float x, float y);

    // ---- The attackable record ----
    // The identity record (the game object's id and flag), the owner player (int32) and the
    // removed byte.
    void SaveEnemyState(IByteStream& stream) const;
    // Reads the identity record from files of kEnemyIdentity on and the two fields from
    // kEnemyOwnerRemoved on; older files leave them as they are. False when a read fails.
    bool LoadEnemyState(IByteStream& stream);

    // ---- The base's figures the fighters read (classes with rules of their own override them) ----
    // The damage of one attack and the seconds between two attacks.
    virtual float GetAttackDamage() const { return m_attackDamage; }
    virtual float GetAttackInterval() const { return m_attackInterval; }
    void SetAttack(float damage, float interval)
    {
        m_attackDamage = damage;
        m_attackInterval = interval;
    }
    // The body size compared with a dwarf's.
    virtual int32_t GetBodySize() const { return m_bodySize; }
    void SetBodySize(int32_t size) { m_bodySize = size; }
    // Shots fired at the object since the last one reached it; the fighters give it up after
    // "cancelmisscount" misses.
    int32_t GetMissCount() const { return m_missCount; }
    void SetMissCount(int32_t count) { m_missCount = count; }
    // Dwarves hunting the object, and how often a fighter chose it.
    int32_t GetHunterCount() const { return m_hunterCount; }
    void SetHunterCount(int32_t count) { m_hunterCount = count; }
    int32_t GetSelectionCount() const { return m_selectionCount; }
    void AddSelection() { ++m_selectionCount; }

    // The attackable interface of the game object itself or of the first of its behaviours that
    // implements it; null for none or a null object.
    static IEnemyBase* Of(GameObject* object);
    static const IEnemyBase* Of(const GameObject* object);

    // The registry's bookkeeping: the order in which objects registered.
    uint64_t GetRegistrationOrder() const { return m_registrationOrder; }
    void SetRegistrationOrder(uint64_t order) { m_registrationOrder = order; }

private:
    bool m_marked = false;
    bool m_wasMarked = false;
    int32_t m_markValue = 0;
    int32_t m_markKind = kMarkTarget;
    std::vector<int32_t> m_markList;
    int32_t m_ownerPlayerIndex = -1;
    bool m_removed = false;
    uint64_t m_registrationOrder = 0;

    float m_damageTaken = 0.0f;
    int32_t m_hits = 0;
    bool m_alive = true;
    float m_health = 100.0f;
    int32_t m_typeCode = 0;
    int32_t m_side = 0;
    int32_t m_kind = 2;
    float m_maxHealth = 100.0f;
    float m_attackDamage = 0.0f;
    float m_attackInterval = 1.0f;
    int32_t m_bodySize = 0;
    int32_t m_missCount = 0;
    int32_t m_hunterCount = 0;
    int32_t m_selectionCount = 0;
};
