// The delegate and text-input question windows.
#include "Source/Game/menus/DelegateYesNoDialog.h"

#include "Tarnex/portable/Portable.h"
#include "core/HashString.h"
#include "core/IArguments.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequest.h"

#include <string>

namespace
{
const uint32_t kOk = HashString("ok").Hash();
const uint32_t kCancel = HashString("cancel").Hash();
} // namespace

uint32_t DelegateYesNoDialog::OnRequest(const engRequest& request)
{
    if (SenderIs(request, "ok"))
        return kOk;
    if (SenderIs(request, "cancel"))
        return kCancel;
    return 0;
}

void DelegateYesNoDialog::OnResult(uint32_t result)
{
    // Runs before the two special delegates, and for results that are neither "ok" nor "cancel" as
    // well.
    if (m_answer)
        m_answer->Invoke(Arguments2<uint32_t, SimpleVariant>(result, m_value));
    if (result == kOk)
    {
        if (m_ok)
            m_ok->Invoke(Arguments1<SimpleVariant>(m_value));
    }
    else if (result == kCancel)
    {
        if (m_cancel)
            m_cancel->Invoke(Arguments1<SimpleVariant>(m_value));
        // Closing comes last, so the cancel delegate runs before the window is asked to close.
        Close();
    }
}

void TextInputDialog::Show()
{
    Dialog::Show();
    GetLayout()->SetFocus(std::string_view("input"));
}

uint32_t TextInputDialog::OnRequest(const engRequest& request)
{
    std::string text;
    // Each text sent by "input" replaces the value, so the delegates later receive the newest
    // line. Requests that carry no text leave it as it was.
    if (request.id == engLayoutObject::kRequestCustom && SenderIs(request, "input") && request.value.ToString(text))
        SetValue(SimpleVariant(String(text.c_str())));
    // Storing the text is no answer in itself; the base class still looks at the same request for
    // the buttons.
    return DelegateYesNoDialog::OnRequest(request);
}
