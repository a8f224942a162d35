// Fades the colour alpha of its object towards a target, then removes itself.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class IColor;

class FaderBehaviour : public GameBehaviour
{
public:
    // Within this distance of the target the alpha snaps to it and the fader ends.
    static constexpr float kCloseEnough = 0.01f;
    // The share of the configured duration that the fade takes as its time constant.
    static constexpr float kDurationShare = 0.8f;

    // The factory's creator uses (1.0, 0.0).
    FaderBehaviour(float duration = 1.0f, float targetAlpha = 0.0f);

    // A non-zero "duration" replaces the duration; then the duration becomes 0.8 of itself in
    // every case. A non-zero "dest_alpha" replaces the target alpha.
    void Awake() override;
    // Finds the colour target (the owner when it is an IColor, else its first behaviour that is
    // one; searched again each frame until found), then closes dt / duration of the gap to the
    // target alpha; within 0.01 of it the alpha becomes the target and the fader removes itself.
    void Update(float dt) override;

    // The next update starts from this alpha instead of the target's current one.
    void SetStartAlpha(float alpha)
    {
        m_startAlpha = alpha;
        m_startAlphaGiven = true;
    }

    float GetDuration() const { return m_duration; }
    float GetTargetAlpha() const { return m_targetAlpha; }
    IColor* GetColorTarget() const { return m_target; }

private:
    float m_duration;
    float m_targetAlpha;
    // Not owned: the owner or one of its behaviours, which outlive this fader on the object.
    IColor* m_target = nullptr;
    float m_startAlpha = 0.0f;
    bool m_startAlphaGiven = false;
};
