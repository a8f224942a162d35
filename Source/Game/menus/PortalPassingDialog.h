// The passage through the level portal, on the layout "extra_portal_passing": a full-screen sky that
// fades in over 6 s and the passage effect, until a press or the time limit ends it with "cancel"
// (its only result); the running game then moves on to the level choice.
#pragma once

#include "Source/Game/hud/Dialog.h"

class engLayoutObject;

class PortalPassingDialog : public Dialog
{
public:
    static constexpr const char* kLayoutName = "extra_portal_passing";
    // Seconds after which the passage ends by itself.
    static constexpr float kTimeLimit = 17.0f;
    // Seconds of the sky's fade from transparent to opaque.
    static constexpr float kSkyFadeTime = 6.0f;

    PortalPassingDialog();
    ~PortalPassingDialog() override = default;

    bool CanBeShown() const override { return true; }
    // Centres the layout, stretches "sky" over the screen transparent and starts its fade; the
    // base's show (and its animation) does not run.
    void Show() override;
    // Counts the time from the first update on; "cancel" at the time limit, else the base's answer.
    uint32_t Update(float dt) override;
    // A press closes the window; the base handles every event as well.
    bool OnPointer(int32_t kind, int32_t x, int32_t y) override;

    // Seconds of updates since it opened.
    float GetElapsed() const { return m_elapsed; }
    engLayoutObject* GetEffect() const { return m_effect; }

private:
    engLayoutObject* m_effect = nullptr;
    float m_elapsed = 0.0f;
};
