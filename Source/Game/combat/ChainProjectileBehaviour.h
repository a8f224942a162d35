// A bolt that hits one target, then jumps on to the next one in range with less damage, like chain
// lightning: a rigid body flying at the aim with a sensor of its own. It ends when its chain is
// used up, no next target is in sight, it flies too long without a hit, or it first meets a block.
#pragma once

#include "Source/Game/ai/RigidBodySimplyfied.h"
#include "Source/Game/combat/IToolAction.h"
#include "core/QuadTree.h"

#include <cstdint>
#include <memory>
#include <vector>

class DLightPos;
class EnemySensorBehaviour;
class IEnemyBase;

class ChainProjectileBehaviour : public RigidBodySimplyfied, public IToolAction
{
public:
    static constexpr int32_t kEffectLayer = 97;
    static constexpr int32_t kLightRange = 3;
    // The layers of the objects the bolt strikes.
    static constexpr int32_t kVictimLayers = 10;
    static constexpr float kSightStep = 10.0f;

    ChainProjectileBehaviour();
    ~ChainProjectileBehaviour() override;

    // The rigid body's keys, then those of the chain.
    void Awake() override;
    // Light, effect, size, the flight to the aim, the sensor and the end at the first block.
    void Start() override;
    // The body's step, then at most one strike on what the sensor finds touching the bolt.
    void FixedUpdate(float step) override;
    // The effect and light follow the bolt; too long without a hit ends it.
    void Update(float dt) override;
    void OnDestroy() override;

    void SetTarget(const vec2f& point) override { m_aim = point; }
    void SetResource(int32_t resource) override { m_resource = resource; }

    int32_t GetChainCount() const { return m_chainCount; }
    float GetDamage() const { return m_damage; }
    float GetRange() const { return m_range; }
    const vec2f& GetAim() const { return m_aim; }
    const vec2f& GetSize() const { return m_size; }
    IEnemyBase* GetLastVictim() const { return m_lastVictim; }
    EnemySensorBehaviour* GetSensor() const { return m_sensor; }
    float GetTimeSinceHit() const { return m_sinceHit; }

    // The next target within range after a strike, in the order of the radius query: not the last
    // victim, alive, within reach, of the target kinds, penned only when marked for attack, and in
    // sight; null when none. The query's answer goes into a list kept between searches.
    IEnemyBase* FindNext();

private:
    // The velocity of the start speed towards the aim.
    void FlyToAim();
    bool Matches(const IEnemyBase& enemy) const;

    int32_t m_chainCount = 3;
    float m_damage = 0.5f;
    float m_degradation = 0.9f;
    float m_startVelocity = 900.0f;
    vec2f m_size{30.0f, 30.0f};
    float m_range = 5.0f * 60.0f;
    float m_light = 0.0f;
    float m_duration = 2.0f;
    int32_t m_targets = 0;

    vec2f m_aim{0.0f, 0.0f};
    int32_t m_resource = -1;
    int32_t m_effect = -1;
    EnemySensorBehaviour* m_sensor = nullptr;
    // Compared only, never reached through: the victim may be gone.
    IEnemyBase* m_lastVictim = nullptr;
    std::unique_ptr<DLightPos> m_lightSource;
    float m_sinceHit = 0.0f;
    std::vector<IEnemyBase*> m_touching;
    QuadTrees::QuadTree::PointList m_found;
};
