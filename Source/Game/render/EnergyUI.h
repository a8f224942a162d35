// The health bar of creatures and attackable buildings: up to three hearts over the owner that
// appear when its health changes and fade away a few seconds later.
#pragma once

#include "Source/Game/render/HeartSprite.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <array>
#include <cstddef>
#include <string>

class EnergyUI
{
public:
    // A change of health shown; the fade in, the time shown after the last change and the fade out.
    static constexpr float kShownChange = 0.2f;
    static constexpr float kFadeIn = 0.1f;
    static constexpr float kShowTime = 5.0f;
    static constexpr float kFadeOut = 2.0f;
    // The side of a whole heart and the step between two hearts, in units.
    static constexpr float kHeartSize = 17.0f;
    static constexpr float kHeartStep = 19.0f;
    // The most hearts a row shows.
    static constexpr size_t kMaxHearts = 8;

    virtual ~EnergyUI() = default;

    // A new heart sprite of the image.
    void Init(const std::string& image);
    // Nothing without a sprite or before the first Draw. The first value is taken as it is; a
    // value that differs by 0.2 or more from the last shown one is shown: the running fades stop,
    // a sprite not fully visible fades in within 0.1 s, and a fade out of 2 s starts 5 s later. The
    // sprite then runs the frame.
    void SetValue(float dt, float value);
    // Draws the hearts of value of maximum centred at the point; the first call makes the sprite
    // white and transparent. Nothing while the sprite is (nearly) transparent or value is at most 0.
    void Draw(float x, float y, float value, float maximum);

    // One heart: its centre and its side.
    struct Heart
    {
        vec2f centre{0.0f, 0.0f};
        float size = 0.0f;
    };
    // The hearts of value of maximum centred at the point: full health shows three whole hearts; a
    // value below 0.3 counts as 0.3; a rest of a heart above 0.1 adds one smaller heart. Answers
    // how many of out it filled.
    static size_t Layout(float x, float y, float value, float maximum, std::array<Heart, kMaxHearts>& out);
    // Draws the Layout row of hearts with the sprite, each fitted to its size at the view's zoom.
    static void DrawRow(HeartSprite& sprite, float x, float y, float value, float maximum);
    // Applies the SetValue rule to a sprite, whatever Draw did; for the behaviour that shows the
    // same bar.
    static void ShowChange(HeartSprite& sprite, float& lastValue, float value);

    HeartSprite* GetHeartSprite() const { return m_heart.Get(); }
    float GetLastValue() const { return m_lastValue; }
    bool IsPrepared() const { return m_prepared; }

private:
    Ref<HeartSprite> m_heart;
    float m_lastValue = -1.0f;
    bool m_prepared = false;
};
