// The orc boss placed in a level: a mob whose decisions come from a behaviour tree over a state
// machine of seven states. It sleeps, idles and wakes when hit, woken or when a colony object comes
// in range; it strikes in melee, calls sparks down on nearby enemies, summons allies by the game's
// difficulty, keeps its home cell apart from other bosses, and unlocks the portal recipe when it
// dies.
#pragma once

#include "Source/Game/ai/BehaviourDebugger.h"
#include "Source/Game/ai/BehaviourTree.h"
#include "Source/Game/ai/StateMachine.h"
#include "Source/Game/combat/GuardedEnemy.h"
#include "Source/Game/creatures/MobGameObject.h"
#include "Source/Game/objects/IWakable.h"
#include "core/BaseString.h"
#include "core/TaskScheduler.h"
#include "core/Vec2.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AnimationBehaviour;
class RigidBodySimplyfied;

class LevelBossOrc : public MobGameObject, public IWakable
{
public:
    enum class State : int32_t
    {
        StateIdle = 0,
        StateAggressive = 1,
        StateDance = 2,
        StateSleep = 3,
        StateReturn = 4,
        StateMagicAttack = 5,
        StateSpawnAllies = 6,
    };
    static constexpr int32_t kStateCount = 7;
    static constexpr int32_t kTypeCode = 0x8C3E;
    // Kind mask of the attackable objects in the object quadtree.
    static constexpr uint32_t kAttackableMask = 8;
    // Damage kind of arrows.
    static constexpr int32_t kArrowDamage = 183;
    // Most allies one summoning brings.
    static constexpr int32_t kMaxSummoning = 5;
    // A home cell lies within this many cells of the spawn cell.
    static constexpr float kHomeReach = 10.0f;
    // Horizontal stuck steps after which the boss gives up its walk.
    static constexpr float kStuckGiveUp = 10.0f;
    static constexpr float kDeathLife = 30.0f;
    static constexpr int32_t kTaskStepMs = 100;
    static constexpr const char* kPortalRecipe = "portal_block";

    LevelBossOrc();
    ~LevelBossOrc() override;

    // The mob's definition, then the boss's parameters, the allies limit, the animation, the stuck
    // detector and the ambient sound.
    void Instantiate() override;
    // The mob's registration, the tree, the rigid body, the health bar, the missile catcher, the
    // click listener, and the spawn and home cells.
    void Register();
    void Start() override;
    void FixedUpdate(float step) override;
    void Update(float dt) override;
    // A green square on the home cell.
    void DrawDebug() override;
    // The spawn cell (x low, y high), then the mob's record.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // Arrows are divided by the resistance; any damage makes the boss aggressive.
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    int32_t GetType() const override { return kTypeCode; }
    int32_t GetHostility() const override { return 2; }
    int32_t GetClan() const override { return 2; }

    // Idle, dancing or asleep: the boss turns aggressive.
    void WakeUp() override;
    // The debugger's actions by name ("Sleep").
    void AddDebugActions(std::vector<std::pair<std::string, std::function<void()>>>& out);

    // The allies limit at a difficulty (0 to 5, 2 normal): the population changes by the ratio
    // times the population per step away from normal, truncated.
    static int32_t AlliesLimitFor(int32_t difficulty, float ratio, int32_t population);

    void BuildBehaviourTree();
    // The nearest living, reachable colony object within the search radius; none during the
    // attack cool-down.
    IEnemyBase* FindEnemy();
    void MeleeHit();
    void EmitSparks();
    void ChooseHomeCell();
    void UpdateWalkAnimation();
    void Die();
    // One step of the spark task and of the ally spawn task; each answers whether it repeats.
    bool SparkStep();
    bool SpawnStep();

    // ---- Fields ----
    State GetState() const;
    void SetState(State state);
    StateMachine<State>* GetMachine() const { return m_machine.get(); }
    Behaviour::Node* GetRoot() const override { return m_root.get(); }
    Behaviour::Root* GetTree() const { return m_root.get(); }
    IEnemyBase* GetTarget() const override { return m_target.Get(); }
    void SetTarget(IEnemyBase* target) { m_target.Set(target); }
    float GetAttackCooldown() const { return m_attackCooldown; }
    void SetAttackCooldown(float seconds) { m_attackCooldown = seconds; }
    float GetSpawnCooldown() const { return m_spawnCooldown; }
    void SetSpawnCooldown(float seconds) { m_spawnCooldown = seconds; }
    int32_t GetArrowResist() const { return m_arrowResist; }
    int32_t GetSearchRadius() const { return m_searchRadius; }
    float GetMeleeReach() const { return m_meleeReach; }
    float GetMagicDistance() const { return m_magicDistance; }
    float GetMagicChance() const { return m_magicChance; }
    int32_t GetSparkCount() const { return m_sparkCount; }
    const String& GetSparkItem() const { return m_sparkItem; }
    const std::vector<String>& GetAllies() const { return m_allies; }
    int32_t GetAlliesLimit() const { return m_alliesLimit; }
    float GetAlliesCooldown() const { return m_alliesCooldown; }
    int32_t GetPendingSpawns() const { return m_pendingSpawns; }
    void SetPendingSpawns(int32_t count) { m_pendingSpawns = count < 0 ? 0 : count; }
    int32_t CountAllies() const;
    const vec2i& GetSpawnCell() const { return m_spawnCell; }
    void SetSpawnCell(const vec2i& cell) { m_spawnCell = cell; }
    const vec2i& GetHomeCell() const { return m_homeCell; }
    void SetHomeCell(const vec2i& cell) { m_homeCell = cell; }
    float GetVelocityX() const { return m_velocityX; }
    size_t GetSparkTargetCount() const { return m_sparkTargets.size(); }
    IEnemyBase* GetSparkTarget(size_t index) const { return m_sparkTargets[index]->Get(); }
    tsc::TaskScheduler& GetScheduler() { return m_scheduler; }
    AnimationBehaviour* GetAnimation() const { return m_animation; }
    RigidBodySimplyfied* GetBody() const { return m_body; }
    vec2i OwnCell() const;
    bool IsPlaying(const char* name) const;
    void Play(const char* name);
    // The stuck detector's report: horizontally stuck long enough, the boss turns idle.
    void OnStuck(float stepsX, float stepsY);
    // Every orc boss alive, in the order they were made.
    static const std::vector<LevelBossOrc*>& GetAll();

    // The spark strike (the combat layer's spark by default); tests replace it.
    using StrikeFn = std::function<void(const vec2f& from, IEnemyBase* target, const String& item, LevelBossOrc& boss)>;
    static void SetStrikeHook(StrikeFn fn);
    // The boss-death banner with the bestiary name; the bestiary registers it.
    using BossDeathFn = void (*)(const String& bestiaryName);
    static void SetBossDeathHook(BossDeathFn fn) { s_bossDeath = fn; }
    // The recipe scroll dropped at a point (the recipe services' drop by default).
    using ScrollDropFn = std::function<void(int32_t recipeIndex, const vec2f& at)>;
    static void SetScrollDropHook(ScrollDropFn fn);

private:
    void MoveToward(float dx);
    void Attack(bool magicOnly);
    bool Qualifies(IEnemyBase* object) const;
    float Distance(const IEnemyBase& target) const;
    float ReadFloat(const char* key, float fallback) const;
    int32_t ReadInt(const char* key, int32_t fallback) const;
    void UnlockPortalRecipe();
    void PlaySound(const char* name);

    static inline BossDeathFn s_bossDeath = nullptr;

    // The tree goes before the machine its root points at.
    std::unique_ptr<StateMachine<State>> m_machine;
    std::unique_ptr<Behaviour::Root> m_root;
    float m_attackCooldown = 0.0f;
    int32_t m_arrowResist = 3;
    int32_t m_searchRadius = 8;
    float m_meleeReach = 120.0f;
    float m_magicDistance = 2.0f;
    String m_sparkItem;
    int32_t m_sparkCount = 3;
    int32_t m_alliesPopulation = 10;
    float m_alliesRatio = 1.5f;
    std::vector<String> m_allies;
    float m_alliesCooldown = 20.0f;
    float m_magicChance = 0.1f;
    GuardedEnemy m_target;
    RigidBodySimplyfied* m_body = nullptr;
    AnimationBehaviour* m_animation = nullptr;
    vec2i m_spawnCell{0, 0};
    float m_velocityX = 0.0f;
    vec2i m_homeCell{0, 0};
    float m_spawnCooldown = 0.0f;
    int32_t m_alliesLimit = 10;
    int32_t m_pendingSpawns = 0;
    std::vector<std::unique_ptr<GuardedEnemy>> m_sparkTargets;
    tsc::TaskScheduler m_scheduler;
    bool m_registered = false;
    bool m_dying = false;
};
