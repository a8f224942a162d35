// Base of the flying spells (the fireball and the ice arrow): a spell entity that flies to a target
// point, straight or on an arc, plays its arrival sound, effect and animation, hits the creatures
// around the target once, fades and goes two seconds later. The player's casts come in from the
// top-left corner of the screen; creatures, towers and heroes throw them from their own position
// with their own target, flight time, attacker and power. It lights its surroundings while it
// flies, and does not survive a save and load.
#pragma once

#include "Source/Game/combat/GuardedEnemy.h"
#include "Source/Game/combat/MTimeredSpell.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/DLight.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class IEnemyBase;
class Item;
class World;

class MFlyMagicBase : public MTimeredSpell, public AnimationContainer, public DLight
{
public:
    // The player's cast: its flight time and the screen point it starts from.
    static constexpr float kScreenFlightSeconds = 1.3f;
    static constexpr float kScreenStart = -40.0f;
    // Flight time left at which the arrival effect may show once the spell's moves have ended.
    static constexpr float kArrivalWindow = 0.2f;
    // The arrival effect's layer and life, and the fade-out's delay and length.
    static constexpr int32_t kEffectLayer = 97;
    static constexpr float kEffectSeconds = 2.0f;
    static constexpr float kFadeDelay = 0.5f;
    static constexpr float kFadeSeconds = 0.3f;
    // How long the spell stays after its hit.
    static constexpr float kLingerSeconds = 2.0f;
    // Defaults of the template's "radius" (cells) and "count" (most targets).
    static constexpr float kDefaultRadius = 2.0f;
    static constexpr float kDefaultCount = 5.0f;

    MFlyMagicBase();

    // Takes the template and its "sound_offset".
    void SetItem(Item* item) override;
    // The flight (see the source file): moves, countdown, sounds, arrival and the one hit.
    void Update(float dt) override;
    // Reads the timed spell's record and then goes: a flying spell does not survive a load.
    bool LoadState(IByteStream& stream) override;
    // The entity's image in the spell's animated colour, so that its fade shows.
    void DrawImage(float dx, float dy, int32_t index) override;

    // The hit on the creatures around the target, nearest first; nothing in the base.
    virtual void OnHit(const std::vector<IEnemyBase*>& targets) { (void)targets; }
    // The attackable objects the spell hits: those of its template's "creature" codes and none of
    // its "exclude" codes, not named in "exclude_by_name", alive, within "radius" cells of the
    // spell's cell; nearest to the spell first, at most "count" of them.
    std::vector<IEnemyBase*> CollectTargets() const;

    // Sends the spell off from where it stands to its target over its flight time: straight
    // without an arc height, else on a parabola whose top lies the arc height beyond the higher
    // end (negative is upward); plays "sound_cast".
    static void Launch(MFlyMagicBase& spell);
    // The player's cast: from the world point under the screen point (-40, -40) straight to the
    // centre of the spell's own cell in 1.3 s; plays "sound_cast".
    static void LaunchFromScreen(MFlyMagicBase& spell);
    // The cast of the fireball and ice arrow kinds: the spell made at the cell with power 1 and
    // launched from the screen; false when no flying spell could be made there.
    static bool CastAt(World& world, const CellPos& cell, Item* spell);
    // A throw by a creature, tower or hero: the spell made from the template (which must make the
    // named class) at the start point, the caster credited, flight time distance / 180 x 0.4 s,
    // the power and the arc height, and launched; whether it flew.
    static bool Throw(const vec2f& from, const vec2f& to, Item* missile, IEnemyBase* caster, const char* missileClass,
                      float power, float arcHeight);

    // ---- The flight's settings ----
    float GetArcHeight() const { return m_arcHeight; }
    void SetArcHeight(float height) { m_arcHeight = height; }
    bool HasArrived() const { return m_arrived != 0; }
    float GetFlightTime() const { return m_flightTime; }
    void SetFlightTime(float seconds) { m_flightTime = seconds; }
    const vec2f& GetTarget() const { return m_target; }
    void SetTarget(const vec2f& target) { m_target = target; }
    // The object credited with the damage; none for the player's cast or once it has gone.
    IEnemyBase* GetAttacker() const { return m_attacker.Get(); }
    void SetAttacker(IEnemyBase* attacker) { m_attacker.Set(attacker); }
    // The factor on the damage or strength.
    float GetPower() const { return m_power; }
    void SetPower(float power) { m_power = power; }
    float GetSoundOffset() const { return m_soundOffset; }
    SoundInstance* GetDoneSound() const { return m_doneSound.Get(); }
    // Whether it has been sent off (not saved: a flying spell does not survive a load).
    bool IsLaunched() const { return m_launched; }

    // ---- The tweens drive the entity ----
    void SetPosition(const vec2f& position) override;
    void SetPosition(float x, float y) override { SetPosition(vec2f(x, y)); }
    vec2f GetPosition() const override;
    void SetAngle(float degrees) override { ItemEntity::SetAngle(degrees); }
    float GetAngle() const override { return ItemEntity::GetAngle(); }

    // ---- The light follows the spell ----
    vec2i GetCell(int32_t cellSize) const override;
    vec2f GetPosition(int32_t cellSize) const override;

protected:
    // The centre of the spell's cell, world units.
    vec2f CellCentre() const;
    // The template's property value (its default without a template).
    float TemplateFloat(int32_t property, float def) const;

private:
    // Plays the template's named sound at the point; null without one.
    Ref<SoundInstance> PlayNamedSound(const char* param, const vec2f& at) const;
    // The arrival: the effect at the target, the fade-out and the arrival animation.
    void ShowArrival();

    float m_arcHeight = 0.0f;
    uint8_t m_arrived = 0;
    float m_flightTime = 0.0f;
    vec2f m_target{0.0f, 0.0f};
    Ref<SoundInstance> m_doneSound;
    GuardedEnemy m_attacker;
    float m_power = 1.0f;
    float m_soundOffset = 0.0f;
    bool m_launched = false;
};
