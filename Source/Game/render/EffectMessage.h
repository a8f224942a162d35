// Message 100: a particle effect for the other players to play, with the arguments of
// Effecter::Play. 52 bytes, little-endian, no padding.
#pragma once

#include "core/Vec2.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct EffectMessage
{
    static constexpr uint8_t kId = 100;
    static constexpr size_t kSize = 52;
    static constexpr size_t kNameBytes = 20;

    vec2f position{0.0f, 0.0f};
    bool looping = false;
    float lifeTime = 0.0f;
    int32_t layer = 0;
    float fadeIn = 0.0f;
    bool flagA = false;
    bool flagB = false;
    float fadeScale = 0.0f;
    float endTime = 0.0f;
    // At most 20 bytes: a longer name is cut when written.
    std::string name;

    // The bytes: the name's characters and its terminator cut to 20 bytes, the rest of the field
    // zero-filled so that nothing else of this machine's memory travels.
    std::array<uint8_t, kSize> Write() const;
    // False for a message that is short, of another id, with a number that is not finite or a
    // draw layer that does not exist. The name is read up to its terminator or the end of its
    // field.
    static bool Read(const uint8_t* data, size_t size, EffectMessage& out);
    // Plays the effect on this machine (Effecter::Play); the effect's index, -1 when none.
    int32_t Play() const;
};
