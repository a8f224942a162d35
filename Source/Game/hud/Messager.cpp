// The message lines, into the log and the list of lines.
#include "Source/Game/hud/Messager.h"

#include "core/CoreServices.h"
#include "core/UpdateTrace.h"

namespace
{
// The most lines kept; an older line goes when a newer one would exceed it.
constexpr size_t kMaxLines = 30;

std::vector<Messager::MessageLine>& Lines()
{
    static std::vector<Messager::MessageLine> s_lines;
    return s_lines;
}
} // namespace

void Messager::AddMessage(const String& text, int32_t id)
{
    CoreServices::Log(CoreServices::kWarning, std::string(text));
    std::vector<MessageLine>& lines = Lines();
    if (lines.size() >= kMaxLines)
        lines.erase(lines.begin());
    lines.push_back(MessageLine{id, text});
}

void Messager::AddMessage(const String& text, int32_t id, int32_t category)
{
    const Messager* messager = InstanceIfExists();
    if (!messager || (messager->m_categoryMask & category) == 0)
        return;
    AddMessage(text, id);
}

const std::vector<Messager::MessageLine>& Messager::GetLines() { return Lines(); }

void Messager::Clear() { Lines().clear(); }

Messager::~Messager() { Clear(); }

void Messager::Update(float dt) { UpdateTrace::Record("Messager", dt); }
