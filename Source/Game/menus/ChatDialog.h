// The chat window (layout "ui_chat"): the input line "text", which keeps the keyboard focus, a
// full-screen backdrop "black_screen" and the rectangle "target" in which the chat log is drawn in
// full while the window is open. Enter sends the typed line (without the log's markup characters
// "<" and ">"): to the network in a networked game, straight into the log in single play. Enter
// and Escape then close the window.
#pragma once

#include "Source/Game/hud/Dialog.h"

#include <string>

class ChatDialog : public Dialog
{
public:
    ChatDialog() : Dialog(String("ui_chat"), true, false) {}

    bool CanBeShown() const override { return true; }
    // Makes the layout ready and places the chat log at "target" in its full mode; shown without
    // the show animation.
    void Show() override;
    // The log goes back to its compact mode.
    int32_t Hide() override;
    // The value reports of "text" keep the typed line.
    uint32_t OnRequest(const engRequest& request) override;
    // Enter sends the line; every key then goes to the base (Enter answers "ok", Escape "cancel").
    bool OnKey(int32_t key, bool pressed) override;
    // Gives the focus back to "text" when it went elsewhere.
    uint32_t Update(float dt) override;

    const std::u16string& GetText() const { return m_text; }
    // The line as sent: every "<" and ">" removed.
    static std::u16string StripMarkup(const std::u16string& text);

private:
    void Send();

    std::u16string m_text;
};
