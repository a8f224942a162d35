// The multiplayer chat window (layout "ui_chat").
// Stand-in: no chat line is typed or sent yet; Enter answers "ok" and Escape "cancel", so that the
// window can be left. The chat log, the input line and sending come with the menus and the
// multiplayer chat.
#pragma once

#include "Source/Game/hud/Dialog.h"

class ChatDialog : public Dialog
{
public:
    bool CanBeShown() const override { return true; }
    ChatDialog() : Dialog(String("ui_chat")) {}

    bool OnTextKey(int32_t key, bool pressed) override
    {
        if (!pressed || !IsShown())
            return false;
        if (key == 13)
            SetResult(HashString("ok"));
        else if (key == 27)
            SetResult(HashString("cancel"));
        else
            return false;
        return true;
    }
};
