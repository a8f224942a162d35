// The sign text window.
#include "Source/Game/menus/SignDialog.h"

#include "core/HashString.h"

namespace
{
constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
} // namespace

void SignDialog::SetShown(bool shown)
{
    if (shown)
    {
        if (SignEntity* sign = m_sign.Get())
            m_text = sign->GetText();
        m_pending = 0;
    }
    Dialog::SetShown(shown);
}

bool SignDialog::OnKey(int32_t key, bool pressed)
{
    if (pressed && key == kKeyReturn)
        m_pending = HashString("ok").Hash();
    else if (pressed && key == kKeyEscape)
        m_pending = HashString("cancel").Hash();
    // The layout's input field sees the key as well.
    Dialog::OnKey(key, pressed);
    return true;
}

uint32_t SignDialog::Update(float dt)
{
    if (m_pending != 0)
        return m_pending;
    return Dialog::Update(dt);
}
