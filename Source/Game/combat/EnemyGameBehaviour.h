// Base of the behaviours that make an ordinary game object attackable without making it a
// creature (buildings, spawners): a behaviour with its own task scheduler that is at the same time
// an attackable object with its own health, registered with the registry of attackable objects.
#pragma once

#include "Source/Game/ai/BehaviourDebugger.h"
#include "Source/Game/combat/HasHealt.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "core/BBox.h"
#include "core/Vec2.h"

#include <cstdint>

class EnemyGameBehaviour : public TaskBehaviour, public IEnemyBase, public HasHealt, public Behaviour::Debugger
{
public:
    // The layer of the target mark.
    static constexpr int32_t kMarkLayer = 98;

    // Joins the registry of attackable objects (made on first use); it stays there until the
    // behaviour is gone.
    EnemyGameBehaviour();
    // Leaves the registry.
    ~EnemyGameBehaviour() override;

    // The attackable codes each subclass answers: type, hostility (2 hostile, 4 neutral, 8
    // harmless) and clan (1 dwarfs, 2 monsters, 4 other).
    int32_t GetType() const override = 0;
    int32_t GetHostility() const override = 0;
    int32_t GetClan() const override = 0;

    // Marks the owner as an enemy: bit 0x8 of its layer mask.
    void Awake() override;
    // Empties the debugger's traces, then runs the task scheduler.
    void Update(float dt) override;
    // Queues the target mark (while the object is marked) into layer 98.
    void Render() override;
    // Sets the removed flag; the registry keeps the entry.
    void OnDestroy() override;

    // Moves the owner to the point (its cell follows); nothing without an owner or when the point
    // is where it is.
    void SetPosition(const vec2f& point);
    // The owner's world position; the zero point without an owner.
    vec2f GetPosition() const override;
    // The owner's cell; (-1, -1) without an owner.
    vec2i GetCell() const override;
    // The owner's size, each side rounded to a whole unit; (0, 0) without an owner.
    vec2i GetTargetSize() const;
    // An owner exists and is not destroyed, and the behaviour was not removed.
    bool IsAlive() const override;
    // The health it carries (as HasHealt, which the health bar reads).
    float GetHealth() const override { return GetHealtValue(); }
    float GetMaxHealth() const override { return GetMaxHealtValue(); }
    void SetHealth(float health) { SetHealtValue(health); }
    void SetMaxHealth(float health) { SetMaxHealtValue(health); }
    // A copy of the owner's box; an empty box without an owner.
    BBox GetBounds() const;
    // The damage comes off the health, which stops at 0. Nobody hears of it: neither the attacker
    // nor the other players.
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    // Draws the mark sprite of the object's mark kind over the owner (raised by half its height,
    // moved by the offset), scaled to 40 units; nothing while it is not marked or for a kind
    // without a sprite.
    void DrawMark(float offsetX, float offsetY) const;
    // Sets the removed mark and destroys the owner game object.
    void Remove() override;
    // Set by OnDestroy.
    bool IsRemoved() const { return m_removed; }

    // Health (float32), then the behaviour's enabled byte. The maximum health is not saved.
    void SaveState(IByteStream& stream) override;
    // False when the health cannot be read.
    bool LoadState(IByteStream& stream) override;

private:
    bool m_removed = false;
};
