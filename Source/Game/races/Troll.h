// The troll: a hostile component mob that lives around its spawn cell. An idle troll looks for
// enemies about every 5 s, chooses a sleeping spot on its row away from the other sleepers, walks
// there and falls asleep now and then for minutes; hurt, woken or finding an enemy it turns
// aggressive, walks up to the enemy and clubs it with a knock-back, and calms down once it has
// been without a target for 7.5 to 12.5 s. Arrows hurt it less. Its tree of seven sequences runs
// every frame beside a state machine of five states.
// Its state machine is bound to its own network parameters: the owner publishes its state as
// "NET_PARAM_SYNC_STATE" and a copy takes the received state over.
#pragma once

#include "Source/Game/ai/BehaviourTree.h"
#include "Source/Game/ai/StateMachine.h"
#include "Source/Game/creatures/MobGameObject.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/objects/IWakable.h"
#include "core/SafeRef.h"
#include "core/TaskScheduler.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AnimationBehaviour;
class RigidBodySimplyfied;

class Troll : public MobGameObject, public IWakable, public NetworkParamsManager
{
public:
    enum class State : int32_t
    {
        Idle = 0,
        Aggressive = 1,
        Dance = 2,
        Sleep = 3,
        Return = 4,
    };
    static constexpr int32_t kStateCount = 5;
    static constexpr int32_t kTypeCode = 0x8C3E;
    static constexpr const char* kClassName = "Troll";
    // The damage kind of arrows.
    static constexpr int32_t kArrowDamage = 183;
    static constexpr float kDeathRemovalSeconds = 30.0f;
    static constexpr float kMoveThreshold = 5.0f;
    static constexpr int32_t kStuckThreshold = 5;
    // Sideways steps in a row after which a stuck troll gives up.
    static constexpr float kStuckSteps = 10.0f;
    static constexpr int32_t kDefaultArrowResist = 3;
    static constexpr int32_t kDefaultRadius = 8;
    static constexpr float kDefaultAttackDistanceCells = 2.0f;
    static constexpr int32_t kDefaultHabitatRadius = 5;
    // How far along its row a troll looks for a free sleeping spot, in cells.
    static constexpr float kSleepSpotReach = 10.0f;

    // Shows the boss-death banner with the bestiary name; installed by the bestiary's owner.
    using BossDeathFn = void (*)(const String& bestiaryName);
    static void SetBossDeathHook(BossDeathFn fn) { s_bossDeath = fn; }

    Troll();
    ~Troll() override;

    // The mob's definition, the four values, the animation states and drops when the definition
    // exists, the stuck detector and the ambient sound.
    void Instantiate() override;
    // The mob's start, the tree, the body, the energy bar, the missile catcher, the click listener,
    // the spawn cell and the sleeping spot.
    void Start() override;
    void FixedUpdate(float step) override;
    void Update(float dt) override;
    // A 60 x 60 rectangle at the sleeping spot.
    void DrawDebug() override;
    // The spawn cell as one 8-byte value, then the mob's record.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // Arrows are divided by the arrow resist; any damage makes the troll aggressive.
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    int32_t GetType() const override { return kTypeCode; }
    int32_t GetHostility() const override { return 2; }
    int32_t GetClan() const override { return 2; }
    bool IsAlive() const override { return !IsDestroyed() && GetHealt() > 0.0f; }
    // Idle, dancing or asleep: aggressive.
    void WakeUp() override;
    // The debug command "Sleep".
    void Sleep() { SetState(State::Sleep); }
    // "Sleep" puts it to sleep; any other command is not the troll's.
    bool RunDebugCommand(const std::string& command) override;
    // "NET_PARAM_SYNC_STATE" sets the state; a value outside the five states is ignored.
    void OnNetParamChanged(uint32_t nameHash, int32_t value) override;

    virtual void Die();
    // The club on the "attack" event: damage and a knock-back when the target is within reach,
    // then the 2 to 3 s cooldown in every case.
    virtual void StrikeTarget();

    void BuildBehaviourTree();
    // The nearest live enemy of the colony's side within the radius; none during the cooldown.
    IEnemyBase* FindEnemy();
    // The first cell of its row from the spawn cell (nearest first, left before right, within 10
    // cells, not blocked) that is not a sleeping troll's spot.
    void ChooseSleepSpot();
    void OnStuck(float stepsX, float stepsY);
    void UpdateAnimation();
    // Sends the state the machine published to the other players (nothing alone).
    void PublishState();

    // The live trolls of the scene.
    static const std::vector<Troll*>& GetLiveTrolls();

    State GetState() const;
    void SetState(State state);
    StateMachine<State>* GetMachine() const { return m_machine.get(); }
    Behaviour::Root* GetTree() const { return m_root.get(); }
    IEnemyBase* GetTarget() const override;
    void SetTarget(IEnemyBase* target);
    float GetAttackCooldown() const { return m_attackCooldown; }
    void SetAttackCooldown(float seconds) { m_attackCooldown = seconds; }
    int32_t GetArrowResist() const { return m_arrowResist; }
    int32_t GetSearchRadius() const { return m_searchRadius; }
    float GetAttackDistance() const { return m_attackDistance; }
    int32_t GetHabitatRadius() const { return m_habitatRadius; }
    const vec2i& GetSpawnCell() const { return m_spawnCell; }
    void SetSpawnCell(const vec2i& cell) { m_spawnCell = cell; }
    const vec2i& GetSleepSpot() const { return m_sleepSpot; }
    float GetVelocityX() const { return m_velocityX; }
    AnimationBehaviour* GetAnimation() const { return m_animation; }
    bool IsRefused() const { return m_refused; }
    RigidBodySimplyfied* GetBody() const { return m_body; }

private:
    vec2i OwnCell() const;
    const String& CurrentAnimationState() const;
    void WalkToward(int32_t direction);
    void PlaySound(const char* name) const;

    static inline BossDeathFn s_bossDeath = nullptr;

    std::unique_ptr<StateMachine<State>> m_machine;
    std::unique_ptr<Behaviour::Root> m_root;
    float m_attackCooldown = 0.0f;
    int32_t m_arrowResist = kDefaultArrowResist;
    int32_t m_searchRadius = kDefaultRadius;
    float m_attackDistance = 120.0f;
    int32_t m_habitatRadius = kDefaultHabitatRadius;
    SafeRef<GameObject> m_target;
    RigidBodySimplyfied* m_body = nullptr;
    AnimationBehaviour* m_animation = nullptr;
    vec2i m_spawnCell{0, 0};
    float m_velocityX = 0.0f;
    vec2i m_sleepSpot{0, 0};
    tsc::TaskScheduler m_scheduler;
    bool m_deathDone = false;
    // Made without a definition: removed at once.
    bool m_refused = false;
};
