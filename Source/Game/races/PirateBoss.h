// The pirate captain that a called ship brings: a mob that fights like a pirate (the same aggro
// area, target choice and movement), changes its skin at night, grows with the ship's level once
// in its life, and every 5 to 15 s breaks off to shout an order (a dance with its "order" sound).
// Its death ends the pirate episode.
#pragma once

#include "Source/Game/creatures/BaseMob.h"
#include "core/BBox.h"
#include "core/BaseString.h"

#include <cstdint>
#include <map>
#include <vector>

class TaskBehaviour;

class PirateBoss : public BaseMob
{
public:
    static constexpr int32_t kTypeCode = 0x8C0A;
    static constexpr const char* kAchievement = "ACH_TWO_HEADS";
    static constexpr const char* kShipTag = "pirate_ship";
    // Seconds before the ship leaves once its captain is dead.
    static constexpr float kShipLeaves = 600.0f;
    // The delay of the next order, whole seconds.
    static constexpr int32_t kOrderMinSeconds = 5;
    static constexpr int32_t kOrderMaxSeconds = 15;
    // The order's two dances and what follows them.
    static constexpr int32_t kAnimDance = 34;
    static constexpr int32_t kAnimDance1 = 35;
    static constexpr int32_t kAnimStop = 2;
    static constexpr const char* kOrderSound = "order";
    // The defaults of the level-up factors.
    static constexpr float kDefaultLevelupHealth = 0.5f;
    static constexpr float kDefaultLevelupDamage = 0.3f;

    explicit PirateBoss(const String& kindName = String(), World* world = nullptr);

    // The mob's parameters, then the sounds map, the night skins and the level-up factors.
    TiXmlElement* LoadParams() override;
    // The definition's behaviours, then a task behaviour of its own with the order task on it.
    void CreateDefinitionBehaviours() override;
    // The aggro area, the skin of the moment, and the ship level's scaling: the max health once in
    // the captain's life, the health fraction, the cap and the damage at every start.
    void Start() override;
    // The mob's frame, then the skin of the day phase at once when it changed.
    void Update(float dt) override;
    // An order pending takes the animation step: a dance with the order sound, then "stop".
    void OnAnimationEvent(float dt) override;
    // As the pirates.
    IEnemyBase* FindTarget() override;
    void UpdateMovement() override;
    bool HasHold() const override { return false; }
    int32_t GetType() const override { return kTypeCode; }

    // Once: the achievement, the boss banner, the mob's death, then every pirate is detached and
    // doomed, the pirate spawners go, the ship cannons fall silent (switched off, not removed),
    // the ship starts to leave and lifts its spell ban, and the first lighthouse turns off.
    void Die() override;

    // The scaled byte, then the mob's record. The byte is read from files of the captain's own
    // version on, except from this project's files that the captain wrote without it.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;
    static bool RecordHasScaledByte(int version);

    // The order task's body: the order becomes pending (the task comes again after a new delay).
    void GiveOrder();
    // A whole number of seconds uniformly between the two, from the captain's own generator
    // (seeded once from the system's random source, behind a lock); std::invalid_argument
    // "min > max" when the minimum lies above the maximum.
    static int32_t DrawOrderDelay(int32_t minimum, int32_t maximum);
    // Seeds that generator (tests).
    static void SeedOrderDelay(uint32_t seed);

    // The boss-death banner with the bestiary name; the bestiary registers it.
    using BossDeathFn = void (*)(const String& bestiaryName);
    static void SetBossDeathHook(BossDeathFn fn) { s_bossDeath = fn; }

    // ---- Fields ----
    const BBox& GetAggroArea() const { return m_aggroArea; }
    const std::vector<String>& GetNightSkins() const { return m_nightSkins; }
    // The sound of a name of the definition's "sounds"; empty when it has none.
    String GetSound(const char* name) const;
    bool IsNightSkin() const { return m_nightSkin; }
    int32_t GetSkinIndex() const { return m_skinIndex; }
    void SetSkinIndex(int32_t index) { m_skinIndex = index; }
    bool IsOrderPending() const { return m_orderPending; }
    void SetOrderPending(bool pending) { m_orderPending = pending; }
    float GetLevelupHealth() const { return m_levelupHealth; }
    float GetLevelupDamage() const { return m_levelupDamage; }
    bool IsScaled() const { return m_scaled; }
    void SetScaled(bool scaled) { m_scaled = scaled; }
    TaskBehaviour* GetTasks() const { return m_tasks; }

private:
    void ApplySkinOf(bool night);
    void ScheduleOrder();

    static inline BossDeathFn s_bossDeath = nullptr;

    BBox m_aggroArea;
    std::vector<String> m_nightSkins;
    std::map<uint32_t, String> m_sounds;
    bool m_nightSkin = false;
    int32_t m_skinIndex = -1;
    bool m_orderPending = false;
    float m_levelupHealth = kDefaultLevelupHealth;
    float m_levelupDamage = kDefaultLevelupDamage;
    bool m_scaled = false;
    bool m_nightListReported = false;
    TaskBehaviour* m_tasks = nullptr;
};
