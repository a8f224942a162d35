// The passage through the level portal between campaign levels (layout "portal_passing").
// Stand-in: counts the seconds it has been shown; its pictures and its cancel button come with the
// menus (a scripted result stands for the button).
#pragma once

#include "Source/Game/hud/Dialog.h"

class PortalPassingDialog : public Dialog
{
public:
    bool CanBeShown() const override { return true; }
    PortalPassingDialog() : Dialog(String("portal_passing")) {}

    uint32_t Update(float dt) override
    {
        m_elapsed += dt;
        return Dialog::Update(dt);
    }
    // Seconds of updates since it opened.
    float GetElapsed() const { return m_elapsed; }

private:
    float m_elapsed = 0.0f;
};
