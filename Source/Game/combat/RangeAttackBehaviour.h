// A short-lived attack along a line (a stream of fire, a breath, a spray): from its object towards
// the aim point it lines up a row of growing square colliders, damages what they touch once at a
// quarter of its time, lights the colliders one after another and removes its object when its time
// is over. What a strike or a weapon spawns at the muzzle; nothing of it is saved.
#pragma once

#include "Source/Game/combat/IToolAction.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "core/BBox.h"
#include "core/QuadTree.h"

#include <cstdint>
#include <memory>
#include <vector>

class DLightPos;
class engParticleEmitterRef;

class RangeAttackBehaviour : public TaskBehaviour, public IToolAction
{
public:
    static constexpr float kCellUnits = 60.0f;
    static constexpr int32_t kEffectLayer = 97;
    static constexpr int32_t kLightRange = 3;
    // The layers of the objects the colliders take.
    static constexpr uint32_t kVictimLayers = 10;
    // The fade of the emitter when the damage is dealt.
    static constexpr int32_t kEmitterFade = 30;
    static constexpr float kSightStep = 10.0f;

    RangeAttackBehaviour();
    // Lets the emitter, the lights and the colliders go.
    ~RangeAttackBehaviour() override;

    // The keys of the table (a number that is absent or reads as 0 takes its default).
    void Awake() override;
    // The direction to the aim point, the effect, the colliders and lights, and the tasks: the
    // damage at a quarter of the duration, the removal at its end, the lights one by one.
    void Start() override;
    // The due tasks, then the emitter turned and advanced.
    void Update(float dt) override;
    // The emitter on the effect layer.
    void Render() override;

    void SetTarget(const vec2f& point) override { m_aim = point; }
    void SetResource(int32_t resource) override { m_resource = resource; }

    // The damage: every attackable object the colliders touch, in the index's order, of the
    // target kinds, alive and within reach (and in sight with "use_raycast"), up to the max count.
    void DealDamage();

    // The target-type names of a comma-separated list ORed into one mask (0 for none or unknown
    // names, which matches nothing).
    static int32_t ReadTargetMask(const String& text);

    float GetDamage() const { return m_damage; }
    int32_t GetMaxCount() const { return m_maxCount; }
    float GetDuration() const { return m_duration; }
    float GetRange() const { return m_range; }
    int32_t GetTargetMask() const { return m_targets; }
    float GetAngle() const { return m_angle; }
    int32_t GetResource() const { return m_resource; }
    const vec2f& GetAim() const { return m_aim; }
    const std::vector<BBox>& GetColliders() const { return m_colliders; }
    const std::vector<std::unique_ptr<DLightPos>>& GetLights() const { return m_lights; }
    size_t GetLitCount() const { return m_nextLight; }
    bool UsesRaycast() const { return m_useRaycast; }
    engParticleEmitterRef* GetEmitter() const { return m_emitter.get(); }

private:
    void LightNext();

    float m_damage = 1.0f;
    int32_t m_maxCount = 5;
    float m_duration = 3.0f;
    float m_range = 3.0f * kCellUnits;
    float m_colliderSize = kCellUnits;
    int32_t m_colliderCount = 3;
    float m_sizeRatio = 1.2f;
    bool m_useRaycast = false;
    int32_t m_targets = 0;
    float m_light = 0.0f;
    float m_lightDelay = 0.0f;
    bool m_independentEffect = false;

    vec2f m_aim{0.0f, 0.0f};
    int32_t m_resource = -1;
    float m_angle = 0.0f;
    std::unique_ptr<engParticleEmitterRef> m_emitter;
    std::vector<BBox> m_colliders;
    std::vector<std::unique_ptr<DLightPos>> m_lights;
    size_t m_nextLight = 0;
    // The index's answer, kept so that the damage allocates nothing once it has grown.
    QuadTrees::QuadTree::PointList m_found;
};
