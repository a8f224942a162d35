// The altar on which the scorpion sphinx rises: created hidden with the boss as its child, it
// comes up after 2 s with a camera shake and a sound, lifts the boss along its "elevator_bone",
// throws fireball volleys at the attackers around it while in "idle", and hides and removes itself
// once the boss is gone.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class EnemySensorBehaviour;
class TaskBehaviour;

class ScorpioBaseEntity : public ItemEntity, public StateEntity
{
public:
    static const HashString kShow;
    static const HashString kIdle;
    static const HashString kHide;
    // The tag of the boss among the base's children.
    static const HashString kBossTag;
    static constexpr float kAppearDelay = 2.0f;
    static constexpr float kDefaultAttackInterval = 10.0f;
    static constexpr float kShotInterval = 0.3f;
    // The fireball's flight: its time is the distance / kFlightUnits * kFlightFactor seconds.
    static constexpr float kFlightUnits = 180.0f;
    static constexpr float kFlightFactor = 0.4f;
    // The layer mask of the sensor's query, and its size in cells.
    static constexpr int32_t kTargetMask = 32;
    static constexpr float kSensorWidthCells = 8.0f;
    static constexpr float kSensorHeightCells = 5.0f;

    // What a child boss does when its altar shows; the species installs it.
    using RiderShowHook = void (*)(GameObject* child);
    static void SetRiderShowHook(RiderShowHook hook) { s_riderShow = hook; }

    ScorpioBaseEntity();
    ~ScorpioBaseEntity() override;

    // Takes the template's states.
    void SetItem(Item* item) override;
    // Adds a task behaviour of its own to its object.
    void Awake() override;
    // Shows an activated base and its children at once, otherwise hides them and appears in 2 s;
    // lights its skeleton; starts the attacks and makes its sensor.
    void Start() override;
    // While activated: the boss rides up in "show"; in "idle" the base hides once the boss is gone.
    void Update(float dt) override;
    // In "show" and "hide" what lies below the base is cut off.
    void DrawImage(float dx, float dy, int32_t index) override;

    // Comes up: visible, activated, "show", the children active, a camera shake and the sound.
    void Appear();
    // In "idle": a volley of min(targets, "attack_magic_count") fireballs at the attackers the
    // sensor finds, one every 0.3 s.
    void Attack();

    bool IsActivated() const { return m_activated != 0; }
    TaskBehaviour* GetTasks() const { return m_tasks; }
    EnemySensorBehaviour* GetSensor() const { return m_sensor; }
    int32_t GetShotsLeft() const { return m_shotsLeft; }
    const std::vector<vec2f>& GetTargets() const { return m_targets; }

    // Activated, then the placed entity's record.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

protected:
    void OnStateChanged(const HashString& name) override;
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override { return PrecacheMedia(); }
    bool IsStateOwnerAwaitingServer() const override { return GetFlag() != 0; }
    uint64_t GetStateOwnerNetworkId() const override { return GetIdentifier(); }

private:
    // One fireball of the volley; false once the volley is over.
    bool ThrowFireball(Item* spell, const vec2f& origin);
    // The base's position, half a block up, plus the bone's position mirrored by the flip.
    vec2f BonePoint(const char* boneParam) const;
    void SetChildrenActive(bool active);
    std::vector<GameObject*> Children() const;

    uint8_t m_activated = 0;
    TaskBehaviour* m_tasks = nullptr;
    EnemySensorBehaviour* m_sensor = nullptr;
    int32_t m_shotsLeft = 0;
    std::vector<vec2f> m_targets;
    static inline RiderShowHook s_riderShow = nullptr;
};
