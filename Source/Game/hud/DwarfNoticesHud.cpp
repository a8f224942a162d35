// Installs the HUD's hints and message list as the services through which the dwarves show their
// speech bubbles and message lines.
#include "Source/Game/dwarves/DwarfNotices.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/hud/Messager.h"

namespace
{
int32_t AddBubble(const String& element, const String& text, const vec2f& point, float seconds)
{
    return Helper::Instance()->AddHint(element, text, point, seconds);
}

void RemoveBubble(int32_t id)
{
    if (Helper* helper = Helper::InstanceIfExists())
        helper->RemoveHint(id);
}

void MoveBubble(int32_t id, const vec2f& point)
{
    if (Helper* helper = Helper::InstanceIfExists())
        helper->SetHintPosition(id, point);
}

void AddMessage(const String& text, int32_t id, int32_t category) { Messager::AddMessage(text, id, category); }

[[maybe_unused]] const bool s_installed = [] {
    DwarfNotices::Install(&AddBubble, &RemoveBubble, &AddMessage);
    DwarfNotices::InstallMoveBubble(&MoveBubble);
    return true;
}();
} // namespace
