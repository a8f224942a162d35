// One live particle, a plain record from the particle pool, the picture of a particle system that
// the instances of its effect share, and the per-instance state of one particle system: its live
// particles and the shared picture and frames it draws with.
#pragma once

#include "framework/engQuad.h"
#include "framework/engRect.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

class engImage;
class engParticleSystem;

struct engParticle
{
    // The list's link and the life beside it, in the record's first cache line: the step's walk
    // of a long list reads them for every particle before it reads anything else.
    engParticle* next = nullptr; // the next particle of the same list
    int32_t life = 0;            // remaining steps
    float angle = 0;             // degrees
    float x = 0, y = 0;
    float vx = 0, vy = 0; // velocity from the launch
    // Degrees: of the launch, then of the movement. After the launch it is kept up to date only in
    // systems that read it (random motion or an aligned angle kept while moving).
    float direction = 0;
    float fall = 0; // velocity gained from weight, added to the y movement
    float motionRand = 0;
    int32_t r = 0, g = 0, b = 0, alpha = 0;
    float baseWidth = 0, baseHeight = 0; // from the size channels at birth
    float width = 0, height = 0;         // current, scaled
    float weight = 0, spin = 0;
    float lifeFraction = 0; // 0 at birth, grows by lifeStep a step
    float lifeStep = 0;
    int32_t frame = 0, frameTimer = 0;
    engQuad quad; // built after each step
    // The angle the quad was last turned by and its cosine and sine, so that a particle that does
    // not spin is not turned anew every step (no number: not yet built).
    float quadAngle = std::numeric_limits<float>::quiet_NaN();
    float quadCos = 1, quadSin = 0;
    int32_t drawAlpha = 0; // 0 to 255
};

// The picture of one particle system of an effect definition with its frame layout: read the
// first time an instance of the effect is made and shared by every instance of it afterwards. The
// engine picture is made by the first instance that precaches and kept while the definition
// lives, so that playing an effect again reads no file.
struct engParticleTexture
{
    engParticleTexture();
    ~engParticleTexture();
    engParticleTexture(const engParticleTexture&) = delete;
    engParticleTexture& operator=(const engParticleTexture&) = delete;

    // Creates the engine picture if it is not there yet and then cuts the frames; true when the
    // picture is precached.
    bool Precache();

    // Null for a system without a texture.
    std::unique_ptr<engImage> picture;
    // From the texture's frame file; 0 without one.
    int32_t frameCount = 0, frameWidth = 0, frameHeight = 0;
    // Cut once the picture is precached (its size is known then).
    std::vector<engRecti> frames;
};

struct engParticleSystemState
{
    engParticleSystemState() = default;
    engParticleSystemState(engParticleSystemState&&) noexcept = default;
    engParticleSystemState& operator=(engParticleSystemState&&) noexcept = default;
    ~engParticleSystemState();

    const engParticleSystem* system = nullptr;
    float accumulator = 0; // fractional emission carried between steps
    // The definition's shared picture; null without a texture.
    engImage* picture = nullptr;
    engParticle* first = nullptr; // oldest first
    engParticle* last = nullptr;
    int32_t count = 0;
    int32_t peak = 0;
    // From the texture's frame file; 0 without one.
    int32_t frameCount = 0, frameWidth = 0, frameHeight = 0;
    // The shared frames, set when the instance precaches.
    std::span<const engRecti> frames;
};
