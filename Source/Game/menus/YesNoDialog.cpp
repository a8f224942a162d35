// The plain, function, biome-entry and return-home question windows.
#include "Source/Game/menus/YesNoDialog.h"

#include "core/HashString.h"
#include "framework/engLocal.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequest.h"

#include <string>

namespace
{
const uint32_t kOk = HashString("ok").Hash();
const uint32_t kCancel = HashString("cancel").Hash();
const uint32_t kRetry = HashString("retry").Hash();
} // namespace

bool YesNoDialog::SenderIs(const engRequest& request, std::string_view name)
{
    // A layout announces each element it makes with the event "init"; the announcement of a
    // button is no press of it, else a question opened without its show step would answer itself.
    std::string event;
    if (request.id == engLayoutObject::kRequestEvent && request.value.ToString(event) &&
        engLayoutObject::SameText(event, "init"))
        return false;
    return request.sender && engLayoutObject::SameText(request.sender->GetVar(), name);
}

uint32_t FuncYesNoDialog::OnRequest(const engRequest& request)
{
    if (SenderIs(request, "ok") || SenderIs(request, "yes"))
        return kOk;
    if (SenderIs(request, "cancel") || SenderIs(request, "no"))
        return kCancel;
    return 0;
}

void FuncYesNoDialog::OnResult(uint32_t result)
{
    if (result == kOk)
        m_function(true, m_value);
    else if (result == kCancel)
    {
        m_function(false, m_value);
        Close();
    }
}

uint32_t BiomeEnterDialog::OnRequest(const engRequest& request)
{
    std::string event;
    if (request.id == engLayoutObject::kRequestEvent && request.value.ToString(event) &&
        engLayoutObject::SameText(event, "unclick") && SenderIs(request, "retry") && request.sender->GetLayout())
        return kRetry;
    return 0;
}

void ReturnToHomeDialog::Show()
{
    Dialog::Show();
    GetLayout()->ThrowRequest(engLayoutObject::kRequestCustom, "title", engRequestParam(Localize("ReturnToHome")));
}
