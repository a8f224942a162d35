// A tween of the target's colour: every channel (red, green, blue, alpha in 0..1) runs linearly
// from a start colour to an end colour over the duration; the target takes the four bytes.
#pragma once

#include "Source/Game/render/AnimationBase.h"

#include <array>

class AniColor : public AnimationBase
{
public:
    using Rgba = std::array<float, 4>;

    AniColor(const Rgba& from, const Rgba& to, float duration) : m_from(from), m_to(to), m_duration(duration) {}

    // Takes the difference between the end and the start colour.
    void Start() override;
    // Advances (clamped to the duration) and sets the target's colour, each channel times 255
    // held to 0..255.
    void Update(float dt) override;
    bool IsFinished() const override { return m_elapsed >= m_duration; }
    float GetDuration() const override { return m_duration; }

    // The colour of a container as the tween reads it, 0..1 a channel.
    static Rgba ColourOf(const AnimationContainer& target);

private:
    Rgba m_from;
    Rgba m_to;
    Rgba m_difference{};
    float m_duration = 0.0f;
    float m_elapsed = 0.0f;
};
