// The editors' typed clipboard.
#include "Source/Game/tools/EditorClipboard.h"

#include <imgui.h>

// Keeps text and kind together, then hands on the text if an ImGui context exists.
void EditorClipboard::Set(const std::string& text, const std::string& kind)
{
    m_kind = kind;
    m_text = text;
    if (ImGui::GetCurrentContext())
        ImGui::SetClipboardText(m_text.c_str());
}
