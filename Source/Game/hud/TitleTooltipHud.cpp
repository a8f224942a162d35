// Installs the HUD's cell-box hints as the place where placed entities show their title tooltip.
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/LayoutHintInGameObj.h"
#include "Source/Game/items/ItemEntity.h"
#include "Tarnex/portable/Portable.h"

namespace
{
void ShowEntityTitleOnHud(const vec2i& cell, const String* title)
{
    const FastPanelDialog* hud = FastPanelDialog::Current();
    LayoutHintInGameObj* hints = hud ? hud->GetObjectHintBinding() : nullptr;
    if (!hints)
        return;
    if (title)
        hints->SetText(cell, Utf8ToWideString(title->c_str()));
    else
        hints->Remove(cell);
}

[[maybe_unused]] const bool s_titleTooltipInstalled = [] {
    ItemEntity::SetTitleTooltip(&ShowEntityTitleOnHud);
    return true;
}();
} // namespace
