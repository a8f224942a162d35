// The question whether to restart the current level or start the one chosen in the level list, on
// the layout "mess_restart": a plain question window whose answers are the base buttons'.
#pragma once

#include "Source/Game/menus/YesNoDialog.h"

class RestartDialog : public YesNoDialog
{
public:
    static constexpr const char* kLayoutName = "mess_restart";
    RestartDialog() : YesNoDialog(String(kLayoutName)) {}
};
