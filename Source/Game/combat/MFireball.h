// The fireball: a flying spell that burns the creatures around its target with its "healt" times
// its power, pushes them away from the blast, may shake the camera, break the built blocks around
// and set its cell on fire. Its creation data in a networked game is the attacker's network id,
// the flight time and the target point.
#pragma once

#include "Source/Game/combat/MFlyMagicBase.h"

#include <cstddef>
#include <cstdint>

class MFireball : public MFlyMagicBase
{
public:
    // The damage kind of a fireball's hit.
    static constexpr int32_t kDamageKind = 128;
    // The template's defaults: "healt" and "fire_chance".
    static constexpr float kDefaultDamage = -1.0f;
    static constexpr float kDefaultFireChance = 0.05f;
    // The push from the blast point: how far it reaches and how strong it is at the point.
    static constexpr float kPushReach = 300.0f;
    static constexpr float kPushStrength = 140.0f;
    // The camera shake of "shake": frequency, amplitude, seconds; and the world margin within
    // which the impact shakes it.
    static constexpr float kShakeFrequency = 10.0f;
    static constexpr float kShakeAmplitude = 5.0f;
    static constexpr float kShakeSeconds = 0.3f;
    static constexpr float kShakeMargin = 5.0f;
    // The creation record: its size, and where its fields lie.
    static constexpr size_t kSpawnDataSize = 24;

    // In random order the targets take |healt| x power (the attacker credited) and, when they are
    // creatures of the combat layer other than the vampire guard, a push away from a blast point
    // drawn near the spell's cell; then the chance of fire at the cell.
    void OnHit(const std::vector<IEnemyBase*>& targets) override;

    // The record: attacker id (8 bytes, low word first; 0 for none), flight time, target x and y
    // (floats), 4 bytes of 0; 24, or 0 when it does not fit.
    size_t WriteSpawnData(uint8_t* out, size_t maxSize) const override;
    // Takes a record of at least 24 bytes whose floats are finite numbers: the attacker by its id
    // (none when unknown), the target and flight time, and flies there straight. Anything else is
    // ignored (false).
    bool ReadSpawnData(const uint8_t* data, size_t size) override;
};
