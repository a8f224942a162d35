// The message lines, into the log and the list of lines, drawn in rows that fit the screen.
#include "Source/Game/hud/Messager.h"

#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/world/WorldMessages.h"

#include "Tarnex/src/IEngine.h"
#include "core/CoreServices.h"
#include "core/UpdateTrace.h"
#include "framework/engBaseObject.h"
#include "framework/engDraw.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"

#include <algorithm>

namespace
{
// The most lines kept; an older line goes when a newer one would exceed it.
constexpr size_t kMaxLines = 30;
// Where the first line is written (pixels from the top).
constexpr float kLineTop = 10.0f;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte after the character that begins at pos.
size_t NextCharacter(std::string_view text, size_t pos)
{
    ++pos;
    while (pos < text.size() && IsContinuationByte(text[pos]))
        ++pos;
    return pos;
}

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

// The world's lines (a data file that does not load, the coin reward's count) likewise.
[[maybe_unused]] const bool s_worldLinesInstalled =
    (WorldMessages::SetSinks(
         [](const String& text, int32_t id) { Messager::AddMessage(text, id); },
         [](const String& text, int32_t id, int32_t category) { Messager::AddMessage(text, id, category); }),
     true);
} // namespace

void Messager::AddMessage(const String& text, int32_t id)
{
    CoreServices::Log(CoreServices::kWarning, std::string(text));
    std::vector<MessageLine>& lines = Lines();
    if (lines.size() >= kMaxLines)
        lines.erase(lines.begin());
    MessageLine& line = lines.emplace_back();
    line.id = id;
    line.text = text;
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

void Messager::BreakIntoRows(std::string_view text, int32_t width,
                             const std::function<int32_t(std::string_view)>& measure,
                             std::vector<std::pair<uint32_t, uint32_t>>& rows)
{
    rows.clear();
    const auto add = [&rows](size_t begin, size_t end) {
        rows.emplace_back(static_cast<uint32_t>(begin), static_cast<uint32_t>(end));
    };
    size_t begin = 0;
    while (begin < text.size())
    {
        const std::string_view rest = text.substr(begin);
        if (width <= 0 || measure(rest) <= width)
        {
            add(begin, text.size());
            return;
        }
        // The longest run of whole words from begin that fits: it ends before a blank.
        size_t end = std::string_view::npos;
        for (size_t blank = rest.find(' ', 1); blank != std::string_view::npos; blank = rest.find(' ', blank + 1))
        {
            if (rest[blank - 1] == ' ')
                continue;
            if (measure(rest.substr(0, blank)) > width)
                break;
            end = begin + blank;
        }
        if (end == std::string_view::npos)
        {
            // The first word alone is wider: as many of its characters as fit, at least one.
            end = NextCharacter(text, begin);
            for (size_t next = NextCharacter(text, end);
                 end < text.size() && text[end] != ' ' && measure(text.substr(begin, next - begin)) <= width;
                 next = NextCharacter(text, next))
                end = next;
        }
        add(begin, end);
        begin = end;
        while (begin < text.size() && text[begin] == ' ')
            ++begin;
    }
}

void Messager::Draw()
{
    engFont* font = engFontManager::Instance()->GetFont(0);
    if (!font)
        return;
    int32_t screenWidth = 0, screenHeight = 0, windowed = 0;
    if (IEngine* engine = engGetEngine())
        engine->GetVideoMode(&screenWidth, &screenHeight, &windowed);
    const int32_t width = screenWidth - 2 * static_cast<int32_t>(kLineLeft);
    const auto measure = [font](std::string_view text) { return font->GetTextWidth(text); };
    const float rowHeight = static_cast<float>(font->GetLineDy() > 0 ? font->GetLineDy() : font->GetHeight());
    engDraw* draw = engDraw::Instance();
    const Color4i before = draw->GetColor();
    float y = kLineTop;
    for (MessageLine& line : Lines())
    {
        if (line.age >= kLineLife)
            continue;
        const std::string_view text(line.text.c_str());
        if (line.wrapWidth != width)
        {
            BreakIntoRows(text, width, measure, line.rows);
            line.wrapWidth = width;
        }
        const float alpha = std::clamp((kLineLife - line.age) / kLineFade, 0.0f, 1.0f);
        draw->SetColorRGBA(255, 255, 255, static_cast<int32_t>(alpha * 255.0f));
        for (const auto& [begin, end] : line.rows)
        {
            font->DrawText(vec2f(kLineLeft, y), text.substr(begin, end - begin), 0.0f, vec2f(1.0f, 1.0f));
            y += rowHeight;
        }
    }
    draw->SetColor(before);
}
