// The start-up logo.
// Stand-in: no logo is shown yet, so it reports finished at its first update; the picture and
// its timing come with the menus.
#pragma once

#include "Source/Game/hud/Dialog.h"

class LogoDialog : public Dialog
{
public:
    LogoDialog() : Dialog(String("logo")) {}

    uint32_t Update(float dt) override
    {
        m_finished = true;
        return Dialog::Update(dt);
    }
    bool IsFinished() const { return m_finished; }

private:
    bool m_finished = false;
};
