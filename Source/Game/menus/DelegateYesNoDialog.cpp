// The delegate question window's answer.
#include "Source/Game/menus/DelegateYesNoDialog.h"

#include "core/HashString.h"
#include "core/IArguments.h"

void DelegateYesNoDialog::OnResult(uint32_t result)
{
    static const uint32_t kOk = HashString("ok").Hash();
    static const uint32_t kCancel = HashString("cancel").Hash();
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
        Hide();
    }
}
