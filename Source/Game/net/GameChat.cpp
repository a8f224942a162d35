// The chat log: its messages, their wrapping and markup, their ageing and drawing.
#include "Source/Game/net/GameChat.h"

#include "Source/Game/render/Sounds.h"
#include "core/UpdateTrace.h"
#include "framework/engDraw.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"

#include <algorithm>
#include <cmath>

namespace
{
// The chat's colours of the player slots 0 to 9.
constexpr uint8_t kPlayerColours[10][3] = {{255, 35, 35}, {25, 186, 7},  {30, 115, 255}, {255, 111, 0},  {123, 0, 235},
                                           {220, 0, 255}, {255, 220, 0}, {0, 212, 240},  {255, 14, 138}, {143, 255, 0}};

// Null while no font manager exists, so Relayout and Draw test the result before using it.
engFont* ChatFont()
{
    engFontManager* fonts = engFontManager::Instance();
    return fonts ? fonts->FindFont("chat", true) : nullptr;
}

bool IsDelimiter(char16_t c) { return c == u' ' || c == u',' || c == u'.' || c == u':'; }

// Truncates, then clamps to a byte: 0.5 gives 127, and a channel above 1 stays at 255.
int32_t ToByte(float channel) { return std::clamp(static_cast<int32_t>(channel * 255.0f), 0, 255); }
} // namespace

// The words joined again give back the text, as long as none was cut: "Hi, all" becomes "Hi,", " "
// and "all". Wrap relies on this to rebuild its lines by plain appending.
std::vector<std::u16string> GameChat::SplitWords(const std::u16string& text)
{
    std::vector<std::u16string> words;
    size_t start = 0;
    // A delimiter at position 0 ends no word but stays at the front of the first one, so " a b"
    // splits into " a " and "b".
    for (size_t p = 0; p < text.size(); ++p)
        if (p > 0 && IsDelimiter(text[p]))
        {
            words.push_back(text.substr(start, p + 1 - start));
            start = p + 1;
        }
    if (start < text.size())
        words.push_back(text.substr(start));
    // The limit counts markup and the delimiter too. A word of 31 characters becomes 27 plus three
    // dots, 30 in all, and loses its own ending.
    for (std::u16string& word : words)
        if (word.size() > kLongestWord)
            word = word.substr(0, kCutWord) + u"...";
    return words;
}

std::u16string GameChat::StripMarkup(const std::u16string& text)
{
    std::u16string out = text;
    size_t from = 0;
    while (true)
    {
        const size_t open = out.find(u'<', from);
        if (open == std::u16string::npos)
            break;
        const size_t close = out.find(u'>', open + 1);
        if (close == std::u16string::npos)
            break;
        out.erase(open, close - open + 1);
        // The text after the erased tag has moved to this position, so the search goes on here:
        // "<p3>Ann</p3>" becomes "Ann</p3>", then "Ann".
        from = open;
    }
    return out;
}

GameChat::Colour GameChat::TagColour(const std::u16string& tag)
{
    if (tag.empty())
        return Colour{};
    // Must be tested before the player tags: "pvp" also starts with 'p', and with no digit after
    // it would take the colour of slot 0.
    if (tag == u"pvp" || tag == u"red")
        return Colour{1.0f, 0.1f, 0.1f, 1.0f};
    if (tag == u"coop" || tag == u"blue")
        return Colour{0.3f, 0.3f, 1.0f, 1.0f};
    if (tag[0] == u'p')
    {
        // The slot's digits; any number of 10 or more (however long) is no slot.
        size_t slot = 0;
        for (size_t i = 1; i < tag.size() && tag[i] >= u'0' && tag[i] <= u'9' && slot < 10; ++i)
            slot = slot * 10 + static_cast<size_t>(tag[i] - u'0');
        if (slot < 10)
            return Colour{kPlayerColours[slot][0] / 255.0f, kPlayerColours[slot][1] / 255.0f,
                          kPlayerColours[slot][2] / 255.0f, 1.0f};
    }
    return Colour{};
}

// Cuts a line into alternating plain and coloured segments, then places them side by side. "Hi
// <p3>Ann</p3>!" gives "Hi ", "Ann" tagged p3, and "!". Tags inside a coloured stretch are not
// parsed again but stay in its text.
GameChat::ScreenLine GameChat::ParseMarkup(const std::u16string& line, const Measure& measure)
{
    ScreenLine segments;
    size_t scan = 0;
    // Start of the text not yet put into a segment; it can lag behind the scan position.
    size_t pending = 0;
    while (true)
    {
        const size_t open = line.find(u'<', scan);
        const size_t close = open == std::u16string::npos ? open : line.find(u'>', open + 1);
        if (close == std::u16string::npos)
        {
            segments.push_back({line.substr(pending), u"", 0.0f, Colour{}});
            break;
        }
        const std::u16string tag = line.substr(open + 1, close - open - 1);
        const std::u16string closing = u"</" + tag + u">";
        const size_t end = line.find(closing, close + 1);
        if (end == std::u16string::npos)
        {
            // Only the scan moves past a tag without its closing partner. Since pending stays, the
            // tag's characters come out later as part of a plain segment.
            scan = close + 1;
            continue;
        }
        // This plain segment is empty when a tag opens the line or directly follows another pair;
        // it then has no text to draw.
        segments.push_back({line.substr(pending, open - pending), u"", 0.0f, Colour{}});
        segments.push_back({line.substr(close + 1, end - close - 1), tag, 0.0f, Colour{}});
        scan = pending = end + closing.size();
    }
    // Offsets add up full-size text widths. Draw halves them together with the glyphs, so they
    // must not be scaled here.
    float x = 0.0f;
    for (Segment& segment : segments)
    {
        segment.colour = TagColour(segment.tag);
        segment.x = x;
        x += measure(segment.text);
    }
    return segments;
}

// Lines are filled with raw words, markup included, and parsed one by one when complete. A pair of
// tags therefore colours its text only if both ends land on the same line.
std::vector<GameChat::ScreenLine> GameChat::Wrap(const std::u16string& text, float width, const Measure& measure)
{
    std::vector<ScreenLine> lines;
    std::u16string line;
    float used = 0.0f;
    for (const std::u16string& word : SplitWords(text))
    {
        // Tags take no room on the screen, so they are left out of the measure. The half matches
        // the 0.5 scale Draw uses; both must change together.
        const float wordWidth = measure(StripMarkup(word)) * 0.5f;
        // A word that just reaches the width already moves down: with width 600, 590 used and a
        // word of 10 starts a new line. The test on used lets an overlong first word keep its line
        // instead of leaving an empty one above it.
        if (used > 0.0f && used + wordWidth >= width)
        {
            lines.push_back(ParseMarkup(line, measure));
            line.clear();
            used = 0.0f;
        }
        line += word;
        used += wordWidth;
    }
    if (used > 0.0f)
        lines.push_back(ParseMarkup(line, measure));
    return lines;
}

// The list may exceed its limit for a moment here; Update does the trimming.
void GameChat::AddLine(const std::u16string& message, const std::u16string& sender)
{
    if (message.empty())
        return;
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String("chat_message"), vec2f(0, 0), vec2f(0, 0));
    Line line;
    line.sender = sender;
    line.text = message;
    m_lines.push_back(std::move(line));
    Relayout();
}

// The sender is wrapped and parsed with the text, so markup in a sender's name is coloured as
// well, as in "[<p3>Ann</p3>] hi".
void GameChat::LayOut(Line& line, const Measure& measure) const
{
    const std::u16string whole = line.sender.empty() ? line.text : u"[" + line.sender + u"] " + line.text;
    line.rows = Wrap(whole, m_width, measure);
}

void GameChat::Relayout()
{
    engFont* font = ChatFont();
    // Without a font the old rows stay, and a new message has none until a later call finds the
    // font.
    if (!font)
        return;
    const Measure measure = [font](std::u16string_view text) { return static_cast<float>(font->GetTextWidth(text)); };
    for (Line& line : m_lines)
        LayOut(line, measure);
}

void GameChat::ShowAllLines()
{
    for (Line& line : m_lines)
    {
        line.shown = true;
        line.alpha = 1.0f;
        // Only raises the time: a message with 4 seconds left keeps them, one with 0.2 or an
        // expired one gets 1.5.
        line.timeLeft = std::max(line.timeLeft, kShownAtLeast);
    }
}

void GameChat::Update(float dt)
{
    UpdateTrace::Record("GameChat", dt);
    // Done before the compact test, so the list is trimmed while the chat window is open too.
    if (m_lines.size() > kMaxLines)
        m_lines.pop_front();
    if (!m_compact)
        return;
    for (Line& line : m_lines)
    {
        // Two phases: the time runs down at full alpha, then, from the next frame on, alpha falls.
        // A frame of 0.3 seconds takes off 0.1, so the fade lasts kFadeTime.
        if (line.shown)
        {
            line.timeLeft -= dt;
            if (line.timeLeft <= 0.0f)
                line.shown = false;
        }
        else if (line.alpha > 0.0f)
            line.alpha = std::max(0.0f, line.alpha - dt / kFadeTime);
    }
}

void GameChat::Draw()
{
    engFont* font = ChatFont();
    if (!font || m_lines.empty())
        return;
    engDraw* draw = engDraw::Instance();
    // Row distance at half scale: a font height of 27 gives (27 + 3) * 0.5 = 15.
    const float step = (static_cast<float>(font->GetHeight()) + 3.0f) * 0.5f;
    const vec2f scale(0.5f, 0.5f);
    float used = 0.0f;
    for (auto message = m_lines.rbegin(); message != m_lines.rend(); ++message)
    {
        // A fully faded message takes no height either, so older ones still visible would move
        // down into its place.
        if (!message->shown && message->alpha <= 0.0f)
            continue;
        const int32_t shadowAlpha = ToByte(message->alpha * 0.8f);
        const int32_t alpha = ToByte(message->alpha);
        const size_t count = message->rows.size();
        for (size_t k = 0; k < count; ++k)
        {
            // Rows are taken last to first because y moves up the screen: with two rows, the
            // second sits on the baseline and the first one step above it.
            const ScreenLine& row = message->rows[count - 1 - k];
            const float y = m_origin.y - used - static_cast<float>(k) * step;
            draw->SetColorRGBA(0, 0, 0, shadowAlpha);
            // The whole row's shadow goes down before any coloured text, so a segment's shadow
            // cannot cover the letters of its neighbour.
            for (const Segment& segment : row)
                font->DrawText(vec2f(m_origin.x + segment.x * 0.5f + 1.0f, y + 1.0f), segment.text, 0.0f, scale);
            for (const Segment& segment : row)
            {
                draw->SetColorRGBA(ToByte(segment.colour.r), ToByte(segment.colour.g), ToByte(segment.colour.b), alpha);
                font->DrawText(vec2f(m_origin.x + segment.x * 0.5f, y), segment.text, 0.0f, scale);
            }
        }
        // With a step of 15, a message of two rows uses 35, and the next older one has its last
        // row 35 above this one's.
        used += static_cast<float>(count) * step + 5.0f;
    }
    // The draw colour is state of the shared engDraw; white keeps the last segment's tint and
    // alpha off whatever is drawn next.
    draw->SetColorRGBA(255, 255, 255, 255);
}
