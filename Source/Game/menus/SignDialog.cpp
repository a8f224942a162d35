// The sign text window.
#include "Source/Game/menus/SignDialog.h"

#include "core/HashString.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequest.h"

namespace
{
constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
} // namespace

// Runs before the window appears. If the sign is already gone, the text of the last fill stays in
// m_text and goes to the field.
void SignDialog::Fill()
{
    if (SignEntity* sign = m_sign.Get())
        m_text = sign->GetText();
    if (FindElement("text"))
    {
        GetLayout()->ThrowRequest(engLayoutObject::kRequestCustom, "text", engRequestParam(m_text));
        GetLayout()->SetFocus("text");
    }
    m_pending = 0;
}

void SignDialog::Show()
{
    Fill();
    Dialog::Show();
}

void SignDialog::SetShown(bool shown)
{
    // Only the change from hidden to shown fills; a repeated SetShown(true) would replace what the
    // player has typed.
    if (shown && !IsShown())
        Fill();
    Dialog::SetShown(shown);
}

bool SignDialog::OnKey(int32_t key, bool pressed)
{
    // The key only records its answer; Update and OnRequest hand it out later. Escape after Enter,
    // before the window is released, turns "ok" into "cancel".
    if (pressed && key == kKeyReturn)
        m_pending = HashString("ok").Hash();
    else if (pressed && key == kKeyEscape)
        m_pending = HashString("cancel").Hash();
    // The layout's input field sees the key as well.
    Dialog::OnKey(key, pressed);
    return true;
}

uint32_t SignDialog::OnRequest(const engRequest& request)
{
    if (m_pending != 0)
        return m_pending;
    std::u16string text;
    // The conversion stands last, so no other element's value is read.
    if (request.id == engLayoutObject::kRequestCustom && request.sender &&
        engLayoutObject::SameText(request.sender->GetVar(), "text") && request.value.ToWString(text))
        m_text = text;
    return 0;
}

uint32_t SignDialog::Update(float dt)
{
    if (m_pending != 0)
        return m_pending;
    return Dialog::Update(dt);
}
