// The limbs of the kraken that are fought, each a behaviour on a child object of the kraken's
// body: KrakenPart follows a bone of the body's skeleton, plays its own track of it, carries a small
// white light and a health bar that shows only after damage, and answers as an attackable limb of
// the kraken. KrakenEye is the eye: while it is open, every hit on it comes off the body's health;
// it closes while the first tentacle of its group is cut and opens again when that one has grown.
#pragma once

#include "Source/Game/combat/EnemyGameBehaviour.h"
#include "core/BaseString.h"
#include "core/HashString.h"

#include <cstdint>
#include <memory>
#include <vector>

class AnimationBehaviour;
class DLightPos;
class engXml;
class IHealthBar;
class Kraken;
class KrakenTentacles;

class KrakenPart : public EnemyGameBehaviour
{
public:
    static constexpr int32_t kTypeKrakenPart = 0x8C3E;
    static constexpr int32_t kLightRange = 3;
    static constexpr float kLightIntensity = 0.5f;

    KrakenPart();
    ~KrakenPart() override;

    // The enemy layer; the kraken (the parent's owner) and the object's animation, bound to the
    // kraken's skeleton; the size, the "states" of the config, health, group; the light.
    void Awake() override;
    // The health bar stays hidden until the limb is hit.
    void Start() override;
    // The scheduler, then the bone following (the kraken's position, half a block down, plus the
    // bone's), then the light.
    void Update(float dt) override;
    // Health less the damage, not below 0; the health bar may show from now on.
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;

    int32_t GetType() const override { return kTypeKrakenPart; }
    int32_t GetClan() const override { return kClanOther; }

    AnimationBehaviour* GetAnimation() const { return m_animation; }
    Kraken* GetKraken() const { return m_kraken; }
    int32_t GetGroup() const { return m_group; }
    const DLightPos* GetLight() const { return m_light.get(); }
    IHealthBar* GetHealthBar() const { return m_healthBar; }
    // Whether the animation is in the named state.
    bool IsInState(const char* name) const;
    void SetAnimationState(const char* name);

protected:
    // The limb's config document (an empty one without config), read once in Awake.
    const engXml* GetConfigDocument() const { return m_config.get(); }
    // A number of the config; the default for an absent value or one that reads as 0.
    float ParamOr(const char* name, float fallback) const;

private:
    AnimationBehaviour* m_animation = nullptr;
    Kraken* m_kraken = nullptr;
    int32_t m_group = 0;
    std::unique_ptr<DLightPos> m_light;
    IHealthBar* m_healthBar = nullptr;
    std::unique_ptr<engXml> m_config;
};

class KrakenEye : public KrakenPart
{
public:
    static constexpr const char* kIdle = "idle";
    static constexpr const char* kClose = "close";
    static constexpr const char* kHit = "hit";
    // Seconds from the cut (or the regrowth) of the watched tentacle to the closing (or opening).
    static constexpr int32_t kToggleSeconds = 5;

    // The limb's start, "idle", and the kraken's tentacles of the eye's group.
    void Start() override;
    // The limb's frame; then, with an animation and a kraken: a closing while open and its first
    // tentacle is cut, the attack mark dropped and an opening while closed and that tentacle has
    // grown (one task each frame the condition holds), and the body's health copied.
    void Update(float dt) override;
    // Only while open: the bar may show, "hit", and the body's health less the damage, not below 0.
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    // 16 while closed, else 4.
    int32_t GetHostility() const override;
    // An animation that is not "close".
    bool IsAlive() const override;

    const std::vector<KrakenTentacles*>& GetTentacles() const { return m_tentacles; }
    // The tasks the eye has pending (closings and openings).
    size_t GetPendingToggles() const { return m_pendingToggles; }

private:
    void ScheduleState(const char* name);

    std::vector<KrakenTentacles*> m_tentacles;
    size_t m_pendingToggles = 0;
};
