// The question window: a dialog on a question layout whose buttons answer "ok" or "cancel".
// A question whose layout has an answering button of each kind ("ok" or "yes", "cancel" or "no")
// is shown and answered by them; one without is not built yet. Stand-in: the animated show comes
// with the menus.
#pragma once

#include "Source/Game/hud/Dialog.h"

class YesNoDialog : public Dialog
{
public:
    explicit YesNoDialog(const String& layoutName) : Dialog(layoutName) {}
    bool CanBeShown() const override
    {
        return (FindElement("ok") || FindElement("yes")) && (FindElement("cancel") || FindElement("no"));
    }
};
