// The message lines, for now into the log.
#include "Source/Game/hud/Messager.h"

#include "core/CoreServices.h"
#include "core/UpdateTrace.h"

void Messager::AddMessage(const String& text, int32_t id)
{
    (void)id;
    CoreServices::Log(CoreServices::kWarning, std::string(text));
    std::vector<String>& lines = Instance()->m_lines;
    if (lines.size() >= kMaxLines)
        lines.erase(lines.begin());
    lines.push_back(text);
}

void Messager::Update(float dt) { UpdateTrace::Record("Messager", dt); }
