// The message lines: kept by id and category, aged every frame and drawn at the upper right.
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
#include <cmath>
#include <cstddef>
#include <string_view>
#include <utility>

namespace
{

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte after the character that begins at pos.
size_t NextCharacter(std::string_view text, size_t pos)
{
    ++pos;
    while (pos < text.size() && IsContinuationByte(text[pos]))
        ++pos;
    return pos;
}

// Room for twice the lines kept, made with the list: a burst of lines over the limit (which goes
// one a frame) grows neither list in the middle of play.
constexpr size_t kLinesRoom = Messager::kMaxLines * 2;

std::vector<Messager::MessageLine> ReservedLines()
{
    std::vector<Messager::MessageLine> lines;
    lines.reserve(kLinesRoom);
    return lines;
}

std::vector<Messager::MessageLine>& Lines()
{
    static std::vector<Messager::MessageLine> s_lines = ReservedLines();
    return s_lines;
}

// The characters a spare line's text has room for from the start: the colony's ordinary lines (an
// experience gain, a found resource) fit.
constexpr size_t kSpareTextRoom = 64;

// The spare lines made at the program's start, as many as the lists have room for, each with room
// for its text and rows: the first lines of play take them instead of new storage.
std::vector<Messager::MessageLine> SpareLinesWithRoom()
{
    std::vector<Messager::MessageLine> lines = ReservedLines();
    lines.resize(kLinesRoom);
    for (Messager::MessageLine& line : lines)
    {
        line.text.reserve(kSpareTextRoom);
        line.rows.reserve(Messager::kReservedRows);
    }
    return lines;
}

// Lines that have gone, kept with the storage of their text and rows for the next lines, so that
// a steady stream of messages allocates nothing once the lists have grown.
std::vector<Messager::MessageLine>& SpareLines()
{
    static std::vector<Messager::MessageLine> s_spare = SpareLinesWithRoom();
    return s_spare;
}
[[maybe_unused]] const bool s_spareLinesMade = (SpareLines(), true);

// Takes the line out of the list, the others keeping their order, and keeps it as a spare.
void RetireLine(std::vector<Messager::MessageLine>& lines, size_t index)
{
    std::rotate(lines.begin() + static_cast<std::ptrdiff_t>(index),
                lines.begin() + static_cast<std::ptrdiff_t>(index) + 1, lines.end());
    SpareLines().push_back(std::move(lines.back()));
    lines.pop_back();
}

// A new line at the end of the list: a spare one made as new (its storage kept), else a new one.
Messager::MessageLine& AppendLine(std::vector<Messager::MessageLine>& lines)
{
    std::vector<Messager::MessageLine>& spare = SpareLines();
    if (spare.empty())
    {
        Messager::MessageLine& line = lines.emplace_back();
        line.rows.reserve(Messager::kReservedRows);
        return line;
    }
    Messager::MessageLine& line = lines.emplace_back(std::move(spare.back()));
    spare.pop_back();
    String text = std::move(line.text);
    std::vector<std::pair<uint32_t, uint32_t>> rows = std::move(line.rows);
    line = Messager::MessageLine();
    line.text = std::move(text);
    line.rows = std::move(rows);
    line.rows.clear();
    return line;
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

void Messager::Add(const String& text, int32_t id, int32_t category)
{
    CoreServices::Log(CoreServices::kWarning, std::string_view(text));
    std::vector<MessageLine>& lines = Lines();
    if (id >= 0)
    {
        const auto same = std::find_if(lines.begin(), lines.end(), [id](const MessageLine& l) { return l.id == id; });
        if (same != lines.end())
        {
            // A line refreshed every frame changes at most once a second; its place and category stay.
            if (same->replaceGuard > 0.0f)
                return;
            same->text = text;
            same->timeLeft = kLineLife;
            same->replaceGuard = kReplaceGuard;
            same->replaced = true;
            same->wrapWidth = -1;
            return;
        }
    }
    MessageLine& line = AppendLine(lines);
    line.id = id;
    line.category = category;
    line.text = text;
}

void Messager::AddMessage(const String& text, int32_t id) { Add(text, id, 0); }

void Messager::AddMessage(const String& text, int32_t id, int32_t category)
{
    const Messager* messager = InstanceIfExists();
    if (!messager || (messager->m_categoryMask & category) == 0)
        return;
    Add(text, id, category);
}

const std::vector<Messager::MessageLine>& Messager::GetLines() { return Lines(); }

void Messager::Clear()
{
    // The lines become spares with their storage, for the lines of the next world.
    std::vector<MessageLine>& lines = Lines();
    std::vector<MessageLine>& spare = SpareLines();
    for (MessageLine& line : lines)
        spare.push_back(std::move(line));
    lines.clear();
}

Messager::~Messager() { Clear(); }

void Messager::Update(float dt)
{
    UpdateTrace::Record("Messager", dt);
    std::vector<MessageLine>& lines = Lines();
    // The length rule drops one line a frame, so that a burst of lines leaves over a few frames.
    if (lines.size() > kMaxLines)
        RetireLine(lines, 0);
    for (MessageLine& line : lines)
    {
        line.timeLeft -= dt;
        line.replaceGuard -= dt;
    }
    for (size_t i = 0; i < lines.size();)
    {
        if (lines[i].timeLeft <= 0.0f)
            RetireLine(lines, i);
        else
            ++i;
    }
}

const char* Messager::PrefixOf(const MessageLine& line)
{
    if (!line.replaced && line.timeLeft > kLineLife - 2.0f)
        return "+ ";
    if (line.replaced && line.replaceGuard > 0.0f)
        return "... ";
    return "";
}

Color3i Messager::ColourOf(int32_t category)
{
    if (category == kCategoryLoadError || category == kCategoryFailedSearch)
        return Color3i(200, 0, 200);
    if (category == kCategoryTrace)
        return Color3i(0, 200, 0);
    return Color3i(255, 255, 255);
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
    const auto measure = [font](std::string_view text) { return font->GetTextWidth(text); };
    engDraw* draw = engDraw::Instance();
    const Color4i before = draw->GetColor();
    const float right = static_cast<float>(screenWidth) - kLineRight;
    float y = kLineTop;
    for (MessageLine& line : Lines())
    {
        const std::string_view prefix(PrefixOf(line));
        const std::string_view text(line.text.c_str());
        const int32_t prefixWidth = prefix.empty() ? 0 : font->GetTextWidth(prefix);
        // What the screen leaves left of the line's end; a longer text goes on in further rows.
        const int32_t width = static_cast<int32_t>(right - kLineLeft) - prefixWidth;
        if (line.wrapWidth != width)
        {
            BreakIntoRows(text, width, measure, line.rows);
            line.wrapWidth = width;
        }
        const Color3i main = ColourOf(line.category);
        const Color3i shade(std::clamp(main.r - 55, 0, 255), std::clamp(main.g - 55, 0, 255),
                            std::clamp(main.b - 55, 0, 255));
        bool first = true;
        for (const auto& [begin, end] : line.rows)
        {
            const std::string_view row = text.substr(begin, end - begin);
            const float x = std::floor(right - static_cast<float>(prefixWidth + font->GetTextWidth(row)));
            if (first && !prefix.empty())
            {
                draw->SetColor(shade, 255);
                font->DrawText(vec2f(x, y), prefix, 0.0f, vec2f(1.0f, 1.0f));
            }
            draw->SetColor(main, 255);
            font->DrawText(vec2f(x + static_cast<float>(prefixWidth), y), row, 0.0f, vec2f(1.0f, 1.0f));
            first = false;
            y += kLineStep;
        }
        if (line.rows.empty())
            y += kLineStep;
    }
    draw->SetColor(before);
}
