// A snow shower's flakes.
#include "Source/Game/environment/Snow.h"

#include "core/Random.h"

#include <cmath>
#include <numbers>

namespace
{
constexpr float kSnowSideSpread = 30.0f;
// Fall speed fall speed + 50 - a * 100 and size factor (1 - a) * 0.5 + 0.4 share one draw a, so
// that faster flakes are bigger.
constexpr float kSnowSpeedRange = 100.0f;
constexpr float kSnowAlphaBase = 0.3f;
constexpr float kSnowAlphaSpread = 0.3f;
constexpr float kSnowSwayWidth = 10.0f;
} // namespace

Snow::Snow(float intensity) : Precipitation(kFallSpeed, intensity, kWindLimit) {}

void Snow::LoadSprites() { m_sprites = Rain::FindSprites(kSpriteName); }

void Snow::InitDrop(const vec2f&, PrecipitationDrop& drop)
{
    // One draw drives both speed and size. With a = 0 the flake falls 50 faster than the shower's
    // speed at 0.9 of the picture's size; with a near 1 it falls almost 50 slower at about 0.4.
    const float a = Random::Float();
    drop.velocity.x = m_wind + Random::Float() * static_cast<float>(Random::Int(2) * 2 - 1) * kSnowSideSpread;
    drop.velocity.y = GetFallSpeed() + kSnowSpeedRange / 2.0f - a * kSnowSpeedRange;
    // The velocity is set before this exit, so a flake without a picture still moves.
    if (m_sprites.empty())
        return;
    qoMPImage* image = m_sprites[static_cast<size_t>(Random::Int(static_cast<int>(m_sprites.size())))].Get();
    const float factor = (1.0f - a) * 0.5f + 0.4f;
    const vec2i size = image->GetSize();
    drop.texture = image->GetHandle();
    drop.size = vec2f(static_cast<float>(size.x) * factor, static_cast<float>(size.y) * factor);
    drop.alpha = Random::Float() * kSnowAlphaSpread + kSnowAlphaBase;
}

bool Snow::StepDrop(PrecipitationDrop& drop)
{
    vec2f hit;
    return HitsGround(drop, hit) || IsOutOfView(drop);
}

void Snow::Update(float dt)
{
    // The base update goes first because the sway is computed from the position the flake has
    // after its step.
    Precipitation::Update(dt);
    for (PrecipitationSlot& slot : Slots())
        if (slot.used)
        {
            PrecipitationDrop& drop = slot.drop;
            // The sway depends on place, not time: at x 100 and y 350 the sum 450 wraps to 90
            // degrees, giving the full 10 units. It goes to the draw offset, so the flake's path
            // is unchanged.
            const float degrees = std::fmod(drop.position.x + drop.position.y, 360.0f);
            drop.drawOffset.x = kSnowSwayWidth * std::sin(degrees * std::numbers::pi_v<float> / 180.0f);
        }
}
