// The scorpion sphinx: the stationary boss of the desert temple. It sleeps, clipped inside its
// altar, until the altar shows it; then it wakes through its animation states and, while idle,
// fights on timers: it calls assaults of allied creatures, answers hits with defenders, picks
// dwarves near it and knocks them over, and shakes the camera on its quake event. Its death drops
// its loot, stops the tornado weather, shows the boss-death banner and unlocks an achievement.
#pragma once

#include "Source/Game/creatures/MobGameObject.h"
#include "core/BaseString.h"
#include "core/TaskScheduler.h"
#include "core/Vec2.h"

#include <cstdint>
#include <utility>
#include <vector>

class AnimationBehaviour;
class TaskBehaviour;

class ScorpioSphinx : public MobGameObject
{
public:
    static constexpr int32_t kTypeSphinx = 0x8C3E;
    static constexpr const char* kSleep = "sleep";
    static constexpr const char* kSleepIdle = "sleep_idle";
    static constexpr const char* kIdle = "idle";
    static constexpr const char* kAttack = "attack";
    static constexpr const char* kSpawnAllies = "spawn_allies";
    static constexpr const char* kDie = "die";
    static constexpr const char* kAchievement = "ACH_RIDDLE_SPHINX";
    static constexpr const char* kTornadoOff = "tornado_off";
    // The dwarves' layer of the object tree, and the reach of a target scan in units.
    static constexpr uint32_t kDwarfLayer = 0x20;
    static constexpr float kScanRadius = 420.0f;
    static constexpr float kTargetChance = 0.8f;
    // Seconds the dead sphinx stays (fading out over the last two).
    static constexpr float kDeathLife = 20.0f;
    static constexpr int32_t kKnockDelayMs = 100;
    static constexpr float kSpawnSpreadMs = 1500.0f;

    // Tagged as the boss its altar lifts.
    ScorpioSphinx();
    ~ScorpioSphinx() override;

    // The mob's definition, then its animation and task components, its fight parameters and its
    // allies.
    void Instantiate() override;
    // The mob's start, then once: "sleep", and the facing toward the colony's home column.
    void Start() override;
    void Update(float dt) override;
    // Health drops as the mob's; every application counts as a hit.
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    int32_t GetType() const override { return kTypeSphinx; }
    int32_t GetHostility() const override { return 2; }
    int32_t GetClan() const override { return 2; }
    // The facing, the started flag, the assault and defend timers and the hits, then the mob's
    // record.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // The altar shows the sphinx: its animation enters "sleep_idle".
    void WakeUp();
    // Queues count kinds drawn by weight from the defenders or the assaulters and plays
    // "spawn_allies"; nothing for a count of 0 or less.
    void QueueAllies(bool defend, int32_t count);
    // The scheduler's tasks: the last queued kind comes out at the spawn bone; the last target is
    // knocked over. Each repeats while its list holds more.
    void SpawnNextAlly(tsc::TaskContext context);
    void KnockNextTarget(tsc::TaskContext context);
    // The skeleton event of the frame, by its name.
    void HandleEvent(const String& name);
    // The spawn point of the allies: the position, half a block down, plus the spawn bone.
    vec2f SpawnPoint();
    // The three fight timers of a frame that began in "idle": defenders for the hits, the next
    // assault, and the scan for dwarves to knock over.
    void RunFightTimers(float dt);
    // The dwarves within reach, each taken at 80 percent; "attack" when any was taken.
    void ScanTargets();

    // ---- Fields ----
    bool IsStarted() const { return m_started; }
    AnimationBehaviour* GetAnimation() const { return m_animation; }
    TaskBehaviour* GetTasks() const { return m_tasks; }
    const std::vector<std::pair<String, float>>& GetDefenders() const { return m_defenders; }
    const std::vector<std::pair<String, float>>& GetAssaulters() const { return m_assaulters; }
    float GetScanTimer() const { return m_scanTimer; }
    float GetDefendTimer() const { return m_defendTimer; }
    float GetDefendInterval() const { return m_defendInterval; }
    float GetAssaultTimer() const { return m_assaultTimer; }
    void SetAssaultTimer(float seconds) { m_assaultTimer = seconds; }
    void SetScanTimer(float seconds) { m_scanTimer = seconds; }
    const vec2f& GetAssaultInterval() const { return m_assaultInterval; }
    int32_t GetHits() const { return m_hits; }
    int32_t GetAssaultCount() const { return m_assaultCount; }
    const std::vector<String>& GetSpawnQueue() const { return m_spawnQueue; }
    const std::vector<IEnemyBase*>& GetTargets() const { return m_targets; }
    bool IsDying() const { return m_dying; }

    // The boss-death banner with the bestiary name; the menus register it (the bestiary shows it).
    using BossDeathFn = void (*)(const String& bestiaryName);
    static void SetBossDeathHook(BossDeathFn fn) { s_bossDeath = fn; }

private:
    // The death, once: its sound, the tornado stop, "die", 20 s more of life, the loot, the banner
    // and the achievement.
    void Die();
    void MakeSpawnEffect();
    bool IsInState(const char* name) const;
    void SetAnimationState(const char* name);

    static inline BossDeathFn s_bossDeath = nullptr;

    bool m_started = false;
    AnimationBehaviour* m_animation = nullptr;
    TaskBehaviour* m_tasks = nullptr;
    std::vector<std::pair<String, float>> m_defenders;
    std::vector<std::pair<String, float>> m_assaulters;
    float m_scanTimer = 0.0f;
    float m_defendTimer = 0.0f;
    float m_defendInterval = 10.0f;
    float m_assaultTimer = 0.0f;
    vec2f m_assaultInterval{0.0f, 0.0f};
    int32_t m_hits = 0;
    int32_t m_assaultCount = 10;
    std::vector<String> m_spawnQueue;
    // The dwarves of the last scan, knocked from the back; only compared with the attackable
    // registry's entries before one is used.
    std::vector<IEnemyBase*> m_targets;
    bool m_dying = false;
};
