// The stay tower: an attackable building that does not shoot. It stands, answers each hit with a
// short animation, and carries bodies on the cell two rows above its own. At no health it plays
// its death and stays as a wreck for good. Its four states are built in; a copy on another
// machine follows the owner's state through the state's hash in its network state.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/combat/BattleEntity.h"
#include "Source/Game/objects/CollisionManager.h"
#include "core/HashString.h"

#include <cstddef>
#include <cstdint>

class StayTower : public BattleEntity, public CollisionObject, public StateEntity
{
public:
    static const HashString kOnAttack;
    static const HashString kIdle;
    static const HashString kDeath;
    static const HashString kDeathIdle;
    // The health when the template gives no "healt".
    static constexpr float kDefaultHealth = 50.0f;
    // The standable cell lies this many rows above the tower's cell.
    static constexpr int32_t kTopRows = 2;

    // The four states and the place in the collision registry.
    StayTower();
    // Leaves the collision registry, which holds plain pointers.
    ~StayTower() override;
    StayTower(const StayTower&) = delete;
    StayTower& operator=(const StayTower&) = delete;

    // Health and maximum health = "healt".
    void SetItem(Item* item) override;
    // The entity's frame, then the state that follows its animation.
    void Update(float dt) override;
    // The hit, then "on_attack".
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    // Into "death" unless dying or a wreck already; the order mark goes either way. The tower is
    // never removed.
    bool OnCrash() override;
    // "init" puts the tower into "idle".
    void OnMessage(const String& message, const SimpleVariant& value) override;
    // A floor at the cell two rows above the tower's, except while it dies.
    CollisionHit Query(const vec2i& cell) const override;

    // The network state: the current state's name hash, 4 bytes. A state of another size, or of a
    // hash the tower has no state for, changes nothing.
    size_t WriteNetState(uint8_t* buffer, size_t size) const override;
    bool ReadNetState(const uint8_t* data, size_t size) override;

    int32_t GetHostility() const override { return kNeutral; }
    int32_t GetClan() const override { return kClanIndependent; }
    // The template's size, rounded.
    vec2i GetTargetSize() const override;

    // The state record, then the attackable entity's record. The towers of this project's files
    // written before they were built read as plain placed entities and keep their fresh state.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

protected:
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override { return PrecacheMedia(); }
    bool IsStateOwnerAwaitingServer() const override { return GetFlag() != 0; }
    uint64_t GetStateOwnerNetworkId() const override { return GetIdentifier(); }
};
