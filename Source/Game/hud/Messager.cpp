// The message lines, into the log and the list of lines.
#include "Source/Game/hud/Messager.h"

#include "Source/Game/ai/PathSearchBudget.h"

#include "core/CoreServices.h"
#include "core/UpdateTrace.h"
#include "framework/engDraw.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"

#include <algorithm>

namespace
{
// The most lines kept; an older line goes when a newer one would exceed it.
constexpr size_t kMaxLines = 30;
// Where the first line is written (pixels from the top left).
constexpr float kLineLeft = 10.0f;
constexpr float kLineTop = 10.0f;

std::vector<Messager::MessageLine>& Lines()
{
    static std::vector<Messager::MessageLine> s_lines;
    return s_lines;
}

// The path search shows its lines (a search given up) through these.
[[maybe_unused]] const bool s_pathLinesInstalled =
    (PathSearchBudget::SetMessageSink(
         [](const String& text, int32_t id, int32_t category) { Messager::AddMessage(text, id, category); }),
     true);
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

void Messager::Update(float dt)
{
    UpdateTrace::Record("Messager", dt);
    for (MessageLine& line : Lines())
        line.age += dt;
}

void Messager::Draw()
{
    engFont* font = engFontManager::Instance()->GetFont(0);
    if (!font)
        return;
    engDraw* draw = engDraw::Instance();
    const Color4i before = draw->GetColor();
    float y = kLineTop;
    for (const MessageLine& line : Lines())
    {
        if (line.age >= kLineLife)
            continue;
        const float alpha = std::clamp((kLineLife - line.age) / kLineFade, 0.0f, 1.0f);
        draw->SetColorRGBA(255, 255, 255, static_cast<int32_t>(alpha * 255.0f));
        font->DrawText(vec2f(kLineLeft, y), std::string_view(line.text.c_str()), 0.0f, vec2f(1.0f, 1.0f));
        y += static_cast<float>(font->GetLineDy() > 0 ? font->GetLineDy() : font->GetHeight());
    }
    draw->SetColor(before);
}
