// The chat window: the log's place and mode, the focus on the input line and sending a line.
#include "Source/Game/menus/ChatDialog.h"

#include "Source/Game/menus/IMenuHost.h"
#include "Source/Game/net/GameChat.h"
#include "framework/engDraw.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engRequest.h"

#include <algorithm>
#include <string_view>

namespace
{
// Runs the chat window from opening to closing. Show fits it to the screen and lends the shared
// chat log the target rectangle; while it is open, value reports from the input field refresh
// m_text, and Enter sends whatever m_text holds. Hide returns the log to compact mode, so every
// Show needs its Hide.
constexpr int32_t kChatKeyEnter = 13;
} // namespace

std::u16string ChatDialog::StripMarkup(const std::u16string& text)
{
    std::u16string stripped = text;
    stripped.erase(std::remove_if(stripped.begin(), stripped.end(), [](char16_t c) { return c == u'<' || c == u'>'; }),
                   stripped.end());
    return stripped;
}

void ChatDialog::Show()
{
    engLayout* layout = GetLayout();
    layout->LoadAll();
    layout->Update(0.0f);
    layout->ClearRequests();
    SetShown(true);
    const vec2i screen = engGetScreenSize();
    if (engLayoutObject* backdrop = FindElement("black_screen"))
    {
        backdrop->SetPosition(vec2f(static_cast<float>(screen.x / 2), static_cast<float>(screen.y / 2)));
        backdrop->SetSize(vec2f(static_cast<float>(screen.x), static_cast<float>(screen.y)));
    }
    Dialog::Realign();
    // Comes after the realign and before "target" is measured, so the rectangle is read from an
    // updated layout.
    layout->Update(0.0f);
    if (const engLayoutObject* target = FindElement("target"))
    {
        const vec2f size = target->GetSize();
        const vec2f at = target->GetPosition();
        GameChat* chat = GameChat::Instance();
        // Positions are centres, so half the width is taken off to reach the left edge: a target
        // at x 400 that is 300 wide gives 250. The y passes unchanged.
        chat->SetOrigin(vec2f(at.x - size.x / 2, at.y));
        chat->SetWidth(size.x);
        chat->Relayout();
        chat->ShowAllLines();
        chat->SetCompact(false);
    }
}

int32_t ChatDialog::Hide()
{
    GameChat::Instance()->SetCompact(true);
    return Dialog::Hide();
}

uint32_t ChatDialog::OnRequest(const engRequest& request)
{
    if (request.id != engLayoutObject::kRequestCustom || !request.sender)
        return 0;
    // A sender's var, when set, takes the place of its name.
    const std::string& name = request.sender->GetVar().empty() ? request.sender->GetName() : request.sender->GetVar();
    if (engLayoutObject::SameText(name, "text") && request.value.GetKind() == engRequestParam::kText)
        m_text = request.value.GetText();
    return 0;
}

bool ChatDialog::OnKey(int32_t key, bool pressed)
{
    // Sends before the base gets the key, because the base's answer to Enter closes the window.
    if (pressed && key == kChatKeyEnter && IsShown())
        Send();
    return Dialog::OnKey(key, pressed);
}

void ChatDialog::Send()
{
    const std::u16string line = StripMarkup(m_text);
    IMenuHost* host = IMenuHost::Get();
    if (host && host->IsNetworkGame())
    {
        // The line shows in the log when the network hands it back.
        host->SendChatLine(line);
        return;
    }
    // Without a host the line is still logged, under an empty name.
    GameChat::Instance()->AddLine(line, host ? host->GetOwnPersonaName() : std::u16string());
}

uint32_t ChatDialog::Update(float dt)
{
    engLayout* layout = GetLayout();
    const engLayoutObject* focus = layout->GetFocus();
    if (!focus || std::string_view(focus->GetName()) != "text")
        layout->SetFocus("text");
    return Dialog::Update(dt);
}
