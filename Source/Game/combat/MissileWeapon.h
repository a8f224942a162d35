// The missile of every ranged shooter: an arrow, bolt or thrown object that flies on a ballistic
// line as a dropped entity of its ammunition resource. It does not test for hits itself: the
// targets test the missiles in flight against their own box (CatchMissiles), and the first one
// that tests a missile resolves it, hit or miss, with a chance that falls off beyond the shooter's
// range.
// A shooter may give a missile a light of its own, which follows it and goes with it. Not here
// yet: the missile's fade-in tween (the missile draws as its resource's dropped entity, turned
// along its flight, without a colour of its own).
#pragma once

#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/items/DynamicEntity.h"
#include "core/Color3i.h"
#include "core/ReferenceCount.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <vector>

class BBox;
class DLightPos;
class GameObject;

class MissileWeapon : public DynamicEntity
{
public:
    // The flight states (the dropped entity's collect state): flying, resolved by a catcher.
    static constexpr int32_t kFlying = 2;
    static constexpr int32_t kResolved = 3;
    // The launch speed, the gravity of a missile, its box side, and the arc's distance cap.
    static constexpr float kLaunchSpeed = 500.0f;
    static constexpr float kGravity = 150.0f;
    static constexpr float kBoxSide = 5.0f;
    static constexpr float kArcDistanceCap = 6.0f;
    // The life of a missile whose resource names none, and its fade.
    static constexpr float kDefaultLife = 13.0f;
    static constexpr float kLifeFade = 1.5f;
    // The damage kind of a caught missile (the "arrow" property) and the sound of a hit.
    static constexpr int32_t kArrowKind = 183;
    static constexpr const char* kHitSound = "arrow_hit";

    // What a shooter hands over: the Fire arguments, then the hit chance and the shooter's range in
    // cells that it sets before the flight starts.
    struct Launch
    {
        IEnemyBase* shooter = nullptr;
        vec2f from{0.0f, 0.0f};
        vec2f to{0.0f, 0.0f};
        int32_t ammunition = -1;
        float damage = 0.0f;
        int32_t size = 0;
        float elevation = 0.0f;
        float hitChance = 1.0f;
        int32_t fullAccuracyCells = 0;
    };
    // Records the launch, then, when the shooter stands in a world, makes the missile with Fire,
    // gives it the hit chance and range and starts its flight in that world. The flying missile is
    // answered (null when none flies).
    static MissileWeapon* Fire(const Launch& launch);
    // The launches made so far, oldest first; the shooters' tests read and empty it.
    static std::vector<Launch>& Launches()
    {
        static std::vector<Launch> launches;
        return launches;
    }

    // Makes a missile of resource k from P toward T with the damage, drawn size and arc factor. Only
    // with a shooter that has a game object and a valid resource is it launchable: no bounce,
    // flying, a velocity of 500 along the line raised by the arc (the distance capped at 6), a
    // gravity of 150 and a 5 by 5 box; it stays frozen at P until Start.
    static Ref<MissileWeapon> Fire(IEnemyBase* shooter, const vec2f& from, const vec2f& to, int32_t resource,
                                   float damage, float size, float arc);
    ~MissileWeapon() override;

    // The life time (the resource's "life", else 13 s) with a fade of 1.5 s, turned along its
    // velocity, unfrozen, and appended to its world's dropped entities. A missile that is not
    // launchable still gets its life and joins the list, where it behaves as a dropped entity.
    void Start() override;
    // The dropped entity's frame; the light follows the missile and goes dark once it has hit.
    void Update(float dt) override;

    // Gives the missile its light (reach in cells, intensity, colour), on at once.
    void SetLight(int32_t range, float intensity, const Color3i& colour);
    const DLightPos* GetLight() const { return m_light.get(); }

    // The shooter while its object lives; null once it is gone (such a missile is never caught).
    IEnemyBase* GetShooter() const { return m_shooterObject ? m_shooter : nullptr; }
    // A hit takes the shooter from the missile.
    void DropShooter();
    float GetDamage() const { return m_damage; }
    float GetHitChance() const { return m_hitChance; }
    void SetHitChance(float chance) { m_hitChance = chance; }
    float GetShooterRange() const { return m_shooterRange; }
    void SetShooterRange(float cells) { m_shooterRange = cells; }
    int32_t GetFlightState() const { return GetCollectState(); }
    bool IsInFlight() const { return GetFlightState() == kFlying && !IsLanded(); }
    // The size it is drawn at (the larger side of its picture), (0, 0) when not launchable.
    const vec2f& GetDrawnSize() const { return m_drawnSize; }
    // The 5 by 5 box at its position.
    BBox GetBox() const;

    // The integer square root by Newton's iteration m' = (m + g / m) / 2 from 1, stopped when the
    // new value equals the one of two steps before; 0 for g of 0 or less.
    static int64_t IntegerSqrt(int64_t g);
    // The chance that a missile of the accuracy hits at a squared cell distance from a shooter of
    // the range (cells): the accuracy within the range, falling linearly beyond it (0 or below at
    // twice the range). A range of 0 or below has no falling part: beyond it the chance is 0.
    static float HitChance(float accuracy, float range, int64_t cellDistanceSq);

    // How a target resolves the missiles it catches.
    struct CatchRule
    {
        // The damage kind a hit deals.
        int32_t kind = kArrowKind;
        // A hit hides the missile (catchers) or takes its shooter from it (attackable entities).
        bool hideOnHit = true;
        bool dropShooterOnHit = false;
    };
    // Resolves every missile in flight whose box meets the box and whose shooter lives and may
    // attack the target: a roll against the hit chance at the shooter's cell distance; a hit applies
    // the damage with the shooter as attacker and plays the hit sound at the target. Hit or miss,
    // the missile is resolved and the target's shots since the last hit start again. Answers the
    // number of hits.
    static int32_t CatchMissiles(IEnemyBase& target, const BBox& box, const CatchRule& rule);
    // The missiles in flight now, in launch order.
    static const std::vector<MissileWeapon*>& InFlight() { return s_inFlight; }

private:
    explicit MissileWeapon(int32_t resource);

    IEnemyBase* m_shooter = nullptr;
    SafeRef<GameObject> m_shooterObject;
    float m_damage = 0.0f;
    float m_hitChance = 0.0f;
    float m_shooterRange = 0.0f;
    vec2f m_drawnSize{0.0f, 0.0f};
    std::unique_ptr<DLightPos> m_light;

    static inline std::vector<MissileWeapon*> s_inFlight;
};
