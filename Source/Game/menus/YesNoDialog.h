// The question window: a dialog on a question layout whose buttons answer "ok" or "cancel".
// Stand-in: the layout, its buttons and the animated show come with the menus; the answer is the
// result the dialog is given.
#pragma once

#include "Source/Game/hud/Dialog.h"

class YesNoDialog : public Dialog
{
public:
    explicit YesNoDialog(const String& layoutName) : Dialog(layoutName) {}
};
