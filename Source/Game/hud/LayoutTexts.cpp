/*
 * Puts run-time text into a text widget, as an argument of its string-table row or as its own
 * text.
 */
#include "Source/Game/hud/LayoutTexts.h"

#include "framework/layout/engLayoutText.h"

void SetShownText(engLayoutObject* object, const std::u16string& text)
{
    auto* widget = dynamic_cast<engLayoutText*>(object);
    if (!widget)
        return;
    if (widget->IsLocalised() && widget->GetStringId() >= 0)
        widget->SetArgument(1, text);
    else
        widget->SetText(text);
}
