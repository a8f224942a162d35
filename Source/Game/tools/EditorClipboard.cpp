// The editors' typed clipboard.
#include "Source/Game/tools/EditorClipboard.h"

void EditorClipboard::Copy(const std::string& content, const std::string& kind)
{
    m_content = content;
    m_kind = kind;
}
