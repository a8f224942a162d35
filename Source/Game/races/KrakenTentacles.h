// One attacking limb of the kraken: a tentacle (or a segment of one) on a child object of the
// kraken's body. While the body allows an attack and a dwarf is in its attack area, it picks an
// action by weight and plays it; the skeleton's events then make it strike its area (damage, a
// water splash, a camera shake, knock-back one by one), catch a dwarf, swallow what it holds into
// the body and spit it out again. The tentacles of a group share one health: a cut group bleeds,
// lets go of what it holds and grows back after a while. A static limb never attacks; it mirrors
// the body's health and passes the damage it takes on to the body.
#pragma once

#include "Source/Game/races/KrakenPart.h"
#include "core/HashString.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <cstdint>
#include <utility>
#include <vector>

class EnemySensorBehaviour;
class GameObject;

// A creature the tentacle has hit or holds, known through a safe reference to its game object: once
// the object is gone (or marked destroyed) it is skipped. It can be moved, so lists of it grow in
// place.
class KrakenHeldRef final : public ISafeRef
{
public:
    KrakenHeldRef(IEnemyBase* enemy, GameObject* object);
    KrakenHeldRef(KrakenHeldRef&& other) noexcept;
    KrakenHeldRef& operator=(KrakenHeldRef&& other) noexcept;
    KrakenHeldRef(const KrakenHeldRef&) = delete;
    KrakenHeldRef& operator=(const KrakenHeldRef&) = delete;
    ~KrakenHeldRef() override;
    void Reset() override
    {
        m_object = nullptr;
        m_enemy = nullptr;
    }
    // The attackable while its object lives and is not marked destroyed; null after.
    IEnemyBase* Get() const;
    GameObject* GetObject() const;
    // The draw layer a creature had before the catch (0 when it is no creature).
    int32_t GetOldLayer() const { return m_oldLayer; }
    void SetOldLayer(int32_t layer) { m_oldLayer = layer; }

private:
    void Attach();
    void Detach();

    IEnemyBase* m_enemy = nullptr;
    GameObject* m_object = nullptr;
    int32_t m_oldLayer = 0;
};

class KrakenTentacles : public KrakenPart
{
public:
    static constexpr const char* kIdle = "idle";
    static constexpr const char* kAttack = "attack";
    static constexpr const char* kHit = "hit";
    static constexpr const char* kCatchIdle = "_catch_idle";
    static constexpr const char* kHitCatch = "hit_catch";
    static constexpr const char* kCatchEat = "_catch_eat";
    static constexpr const char* kCut = "cut";
    static constexpr const char* kCutIdle = "cut_idle";
    static constexpr const char* kCutRegen = "cut_regen";
    static constexpr int32_t kDwarfLayer = 0x20;
    // Draw layers of a held creature: in the tentacle's grip, and swallowed (not drawn).
    static constexpr int32_t kCaughtLayer = 79;
    static constexpr int32_t kSwallowedLayer = -1;
    static constexpr int32_t kKnockDelayMs = 100;
    static constexpr float kPushX = 70.0f;
    static constexpr float kPushY = 50.0f;
    static constexpr float kSplashStep = 40.0f;
    static constexpr int32_t kEffectLayer = 97;
    // The share of its maximum health down to which a swallowed creature is eaten.
    static constexpr float kSpitShare = 0.1f;

    KrakenTentacles();
    ~KrakenTentacles() override;

    // The limb's awake, the attack-area sensor on a child object, the params and the actions.
    void Awake() override;
    // The limb's start, "idle", the siblings of the group, the catch point and the holder.
    void Start() override;
    // The limb's frame, the side, then (with an animation and a kraken) the static mirror, the
    // action start, the skeleton's event, the cut and the regrowth.
    void Update(float dt) override;
    // The held creatures at the catch point, the swallowed ones in the body (eaten down to a tenth
    // of their health, then all are let go).
    void LateUpdate(float dt) override;
    // Scaled by the resistance; "hit" or "hit_catch"; a static limb hurts the body; the group
    // shares the health; the fatal hit schedules the regrowth.
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    int32_t GetHostility() const override { return kNeutral; }
    bool IsAlive() const override { return GetHealth() > 0.0f; }

    // The action by weight (see the rules at ChooseFrom); the default without a usable one.
    HashString ChooseAction(const HashString& fallback) const { return ChooseFrom(m_actions, fallback); }
    // The weights shared out over their sum and sorted by increasing share; one Random::Float draw
    // r, and the first entry whose running share is above 0 and above r; else the first entry of
    // the largest share above 0; else (no entries, or a sum of 0) the default.
    static HashString ChooseFrom(const std::vector<std::pair<HashString, float>>& actions, const HashString& fallback);
    // The skeleton's event of the frame, when it is one of the tentacle's.
    void HandleSkeletonEvent();
    // The strike: a shake, a splash, the hits, and the knock-back one by one 100 ms apart.
    void OnAttackEvent();
    // One creature of the area, drawn at random, is caught.
    void CatchCreature();
    // Every held and swallowed creature is let go.
    void ReleaseAll();
    // The held creatures go into the body.
    void SwallowCaught();

    // ---- Fields ----
    const std::vector<std::pair<HashString, float>>& GetActions() const { return m_actions; }
    const std::vector<KrakenTentacles*>& GetSiblings() const { return m_siblings; }
    EnemySensorBehaviour* GetSensor() const { return m_sensor; }
    float GetSide() const { return m_side; }
    float GetAttackWaterVelocity() const { return m_attackWaterVelocity; }
    int32_t GetRegrowthTime() const { return m_regrowthTime; }
    float GetAttackChance() const { return m_attackChance; }
    float GetDamageResist() const { return m_damageResist; }
    bool IsStaticPart() const { return m_staticPart; }
    int32_t GetCatchTime() const { return m_catchTime; }
    GameObject* GetCatchPoint() const { return m_catchPoint.Get(); }
    GameObject* GetHolder() const { return m_holder.Get(); }
    // The creatures of the last strike not yet knocked back (gone ones included until reached).
    size_t GetHitCount() const { return m_hitList.size(); }
    // The held and swallowed creatures that still exist.
    std::vector<IEnemyBase*> GetCaught() const;
    std::vector<IEnemyBase*> GetSwallowed() const;

private:
    // The attackables in the attack area (grown to 180 by 180 units when smaller), into the list.
    void CollectTargets(std::vector<IEnemyBase*>& out) const;
    void KnockNext(tsc::TaskContext context);
    void MakeBlood();
    // Params of the config, by name; empty text when absent.
    const String& Text(const char* name) const { return GetParam(HashString(name)); }

    std::vector<std::pair<HashString, float>> m_actions;
    std::vector<KrakenTentacles*> m_siblings;
    EnemySensorBehaviour* m_sensor = nullptr;
    float m_side = 0.0f;
    float m_attackWaterVelocity = 2.0f;
    int32_t m_regrowthTime = 30;
    float m_attackChance = 0.8f;
    std::vector<KrakenHeldRef> m_hitList;
    float m_damageResist = 1.0f;
    bool m_staticPart = false;
    SafeRef<GameObject> m_catchPoint;
    SafeRef<GameObject> m_holder;
    int32_t m_catchTime = 30;
    // What the catch point holds and what the holder has swallowed.
    std::vector<KrakenHeldRef> m_caught;
    std::vector<KrakenHeldRef> m_swallowed;
    // Kept so that the frames and the strikes allocate nothing once they have grown.
    mutable std::vector<IEnemyBase*> m_found;
    mutable std::vector<KrakenTentacles*> m_scratch;
};
