// The ent: a tree-like mob that shapes a grove around its spawn point the first time it is
// updated, stays harmless until it is hit or a dwarf fells a tree near it, then walks at dwarves
// inside its habitat, strikes with a knock-back or calls allies, and calms down after about ten
// seconds without an enemy in sight. Its health and damage grow with the blackboard's "ent_level";
// when it dies it lets its allies go and wakes the ent spawner.
#pragma once

#include "Source/Game/ai/BehaviourTree.h"
#include "Source/Game/ai/StateMachine.h"
#include "Source/Game/creatures/MobGameObject.h"
#include "core/SafeRef.h"
#include "core/TaskScheduler.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AnimationBehaviour;
class RigidBodySimplyfied;

class Ent : public MobGameObject
{
public:
    enum class State : int32_t
    {
        Idle = 0,
        Aggressive = 1,
        Return = 2,
    };
    static constexpr int32_t kStateCount = 3;
    static constexpr int32_t kTypeCode = 0x8C3C;
    // The damage kind of missile hits.
    static constexpr int32_t kMissileDamage = 183;
    static constexpr float kMaxHealthCap = 1000.0f;
    static constexpr float kDeathRemovalSeconds = 30.0f;
    // |move amount| beyond this walks, below it stands.
    static constexpr float kMoveThreshold = 5.0f;
    static constexpr int32_t kStuckThreshold = 5;
    static constexpr int32_t kDefaultArrowResist = 3;
    static constexpr int32_t kDefaultRadius = 8;
    static constexpr float kDefaultAttackDistanceCells = 2.0f;
    static constexpr int32_t kDefaultHabitatRadius = 5;
    static constexpr float kDefaultAllyChance = 0.1f;
    static constexpr float kDefaultAllyPopulationRatio = 3.0f;
    static constexpr float kDefaultLevelUpHealth = 0.5f;
    static constexpr float kDefaultLevelUpDamage = 0.3f;
    static constexpr const char* kTreeCutEvent = "Worker_CutedTree";
    static constexpr const char* kLevelValue = "ent_level";

    // Shows the boss-death banner with the bestiary name; installed by the bestiary's owner.
    using BossDeathShower = void (*)(const String& bestiaryName);
    static void SetBossDeathShower(BossDeathShower shower) { s_bossDeath = shower; }

    // Listens to the dwarves' felled trees from here to its destruction.
    Ent();
    ~Ent() override;

    // The mob's definition, then the ent's values, its animation states and its stuck detector.
    void Instantiate() override;
    // The mob's start, then the tree, the body, the companions, the spawner, the spawn point and
    // the level scaling.
    void Start() override;
    // The body's horizontal speed is the move amount.
    void FixedUpdate(float step) override;
    // Death, or the ally task, the grove, the cooldown, the tree, the target, the strike, walking
    // and the blocks in the ent's box.
    void Update(float dt) override;
    // The grove-built byte and the spawn point, then the mob's record.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // Missile hits are divided by the arrow resist; any damage makes the ent aggressive.
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    int32_t GetType() const override { return kTypeCode; }
    // Harmless while idle, hostile otherwise.
    int32_t GetHostility() const override;
    bool IsAlive() const override { return !IsDestroyed() && GetHealt() > 0.0f; }

    virtual void OnDeath();
    // One blow at the target with its knock-back, then the 2 to 3 s cooldown.
    virtual void Strike();

    void BuildTree();
    // The first dwarf within the radius while the ent stands inside its habitat; null otherwise.
    IEnemyBase* FindEnemy();
    void SummonAllies();
    void SpawnAlly(tsc::TaskContext context);
    void BuildGrove();
    void OnTreeCut(int32_t x, int32_t y);
    void OnStuck(float stepsX, float stepsY);

    // The scaling of a fresh ent by the level: the health factor, the damage factor.
    static float HealthFactor(float level, float levelUpHealth) { return (level - 1.0f) * levelUpHealth + 1.0f; }
    static float DamageFactor(float level, float levelUpDamage) { return (level - 1.0f) * levelUpDamage + 1.0f; }
    // Allies a summon may still make: trunc(ratio × colony level) − those attached.
    static int32_t AllyCap(float ratio, int32_t colonyLevel, int32_t attached);
    // The depth of the grove's dirt mound in the column b (−5 to 4) of the spawn point.
    static int32_t MoundDepth(int32_t column);

    // The live ents of the scene.
    static const std::vector<Ent*>& GetLiveEnts();

    State GetState() const;
    void SetState(State state);
    StateMachine<State>* GetMachine() const { return m_machine.get(); }
    Behaviour::Root* GetTree() const { return m_root.get(); }
    IEnemyBase* GetTarget() const override;
    void SetTarget(IEnemyBase* target);
    float GetStrikeCooldown() const { return m_strikeCooldown; }
    void SetStrikeCooldown(float seconds) { m_strikeCooldown = seconds; }
    bool IsGroveBuilt() const { return m_groveBuilt; }
    void SetGroveBuilt(bool built) { m_groveBuilt = built; }
    int32_t GetArrowResist() const { return m_arrowResist; }
    int32_t GetRadius() const { return m_radius; }
    float GetAttackDistance() const { return m_attackDistance; }
    int32_t GetHabitatRadius() const { return m_habitatRadius; }
    const vec2i& GetSpawnPoint() const { return m_spawnPoint; }
    void SetSpawnPoint(const vec2i& cell) { m_spawnPoint = cell; }
    float GetAllyChance() const { return m_allyChance; }
    void SetAllyChance(float chance) { m_allyChance = chance; }
    const String& GetAllyKind() const { return m_allyKind; }
    const vec2i& GetAllyCount() const { return m_allyCount; }
    int32_t GetAlliesRemaining() const { return m_alliesRemaining; }
    float GetMoveAmount() const { return m_moveAmount; }
    float GetAllyPopulationRatio() const { return m_allyPopulationRatio; }
    float GetLevelUpHealth() const { return m_levelUpHealth; }
    float GetLevelUpDamage() const { return m_levelUpDamage; }
    tsc::TaskScheduler& GetScheduler() { return m_scheduler; }
    AnimationBehaviour* GetAnimation() const { return m_animation; }

private:
    vec2i OwnCell() const { return GetTransform()->GetCell(); }
    const String& CurrentAnimationState() const;
    void UpdateAlive(float dt);
    void UpdateWalking();
    void BreakBlocksInBox();

    static inline BossDeathShower s_bossDeath = nullptr;

    float m_strikeCooldown = 0.0f;
    bool m_groveBuilt = false;
    int32_t m_arrowResist = kDefaultArrowResist;
    int32_t m_radius = kDefaultRadius;
    float m_attackDistance = 120.0f;
    int32_t m_habitatRadius = kDefaultHabitatRadius;
    SafeRef<GameObject> m_target;
    RigidBodySimplyfied* m_body = nullptr;
    AnimationBehaviour* m_animation = nullptr;
    vec2i m_spawnPoint{0, 0};
    float m_allyChance = kDefaultAllyChance;
    String m_allyKind;
    vec2i m_allyCount{2, 5};
    int32_t m_alliesRemaining = 0;
    float m_moveAmount = 0.0f;
    float m_allyPopulationRatio = kDefaultAllyPopulationRatio;
    SafeRef<GameObject> m_spawner;
    float m_levelUpHealth = kDefaultLevelUpHealth;
    float m_levelUpDamage = kDefaultLevelUpDamage;
    tsc::TaskScheduler m_scheduler;
    // The death steps ran: a skeleton that never shows "die" must not drop the loot every frame.
    bool m_deathDone = false;
    // The tree goes before the machine its root points at.
    std::unique_ptr<StateMachine<State>> m_machine;
    std::unique_ptr<Behaviour::Root> m_root;
};
