// The layout text widget: placeholders, colour tags, wrapping, arrangement and drawing of runs.
#include "framework/layout/engLayoutText.h"

#include "Tarnex/portable/Portable.h"
#include "framework/engDraw.h"
#include "framework/engFont.h"
#include "framework/engStringTable.h"
#include "framework/layout/engLayoutFactoryManager.h"

#include <algorithm>
#include <cmath>

// Turns a text into runs, pieces of one style on one line, and draws them. Rebuild fills in the
// placeholders, splits the text at its tags and lets AddRun wrap each piece; Arrange then measures
// the runs, shrinks them if asked and aligns them, and ApplyExpand passes the resulting size on.
// Changes to the text, font or wrapping width need Rebuild, while alignment and spacing need only
// Arrange. The pen position used for wrapping is in unscaled font units, whereas run sizes and
// positions are scaled.
ENG_LAYOUT_CLASS(engLayoutText, "text");

// One switch for all text widgets: false breaks lines at spaces, true between any two characters.
// Changing it rebuilds nothing; AddRun reads it at the next Rebuild.
bool engLayoutText::s_characterWrap = false;

namespace
{
// The size given to an axis that the text does not decide, and the smallest box that shrinking
// works towards.
constexpr float kTextMinimumBox = 30.0f;
// Shrinking to the box converges at once; a few more rounds absorb float rounding.
constexpr int kShrinkRounds = 4;
constexpr Color4i kTextDebugColour{200, 0, 200, 255};

bool TextIsSpace(char16_t c) { return c == u' '; }

// The decimal digits of n, written backwards from the end of out; the first used index.
size_t TextWriteDecimal(int64_t n, char16_t (&out)[24])
{
    // 24 units are enough: the longest 64-bit number has 19 digits, and the minus and percent
    // signs make 21.
    size_t at = sizeof out / sizeof out[0];
    const bool negative = n < 0;
    // Negated as an unsigned number, because the lowest int64_t has no positive counterpart and
    // negating it directly would overflow.
    uint64_t v = negative ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    // The body runs at least once, so 0 still gives one digit.
    do
    {
        out[--at] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    if (negative)
        out[--at] = u'-';
    // Every result starts with the percent sign: 12 becomes "%12" at indexes 21 to 23 and 21 is
    // returned. A caller that wants the bare number starts one further on.
    out[--at] = u'%';
    return at;
}
} // namespace

engLayoutText::engLayoutText()
{
    m_size = {kTextMinimumBox, kTextMinimumBox};
    // Kept equal to m_size, which is set directly here and not through SetSize.
    m_bounds.SetSize(m_size);
    m_flags &= ~((1u << kFlagUpdatable) | (1u << kFlagPointerAware) | (1u << kFlagConsumesPresses));
    m_flags |= 1u << kFlagResizable;
}

engLayoutText::~engLayoutText() = default;

void engLayoutText::SetFont(const std::string& name)
{
    if (name == m_fontName)
        return;
    m_fontName = name;
    m_font = engFontManager::Instance()->FindFont(m_fontName, true);
    // The scale depends on the font's own height and has to be right before Rebuild, since AddRun
    // wraps with it.
    UpdateScale();
    Rebuild();
}

// m_align packs both alignments into one number; each of these setters replaces its own part and
// keeps the other's bits. In either part 1 centres and 2 moves to the far edge, as Arrange reads
// them.
void engLayoutText::SetHorizontalAlign(int32_t value) { SetAlign(value + (m_align & kVerticalMask)); }

void engLayoutText::SetVerticalAlign(int32_t value)
{
    SetAlign((value << kVerticalShift) | (m_align & kHorizontalMask));
}

void engLayoutText::SetAlign(int32_t packed)
{
    if (packed == m_align)
        return;
    m_align = packed;
    // Alignment moves finished lines and does not change where they break, so the runs can stay.
    Arrange();
}

void engLayoutText::SetWidth(int32_t pixels)
{
    if (pixels == m_width)
        return;
    m_width = pixels;
    // The width decides the line breaks, so the runs have to be made anew; 0 switches wrapping
    // off.
    Rebuild();
}

void engLayoutText::SetHeight(int32_t pixels)
{
    if (pixels == m_height)
        return;
    m_height = pixels;
    // A new height changes the scale of both axes, and with it how much text fits on a line.
    UpdateScale();
    Rebuild();
}

void engLayoutText::SetText(const std::u16string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The table gets the new text as well; otherwise the next OnRefreshText would bring the old
    // one back.
    if (m_localised && m_stringId >= 0)
        engStringTable::Instance()->SetText(m_stringId, m_text);
    Rebuild();
}

void engLayoutText::SetStringId(int32_t id)
{
    if (m_localised)
    {
        if (id == m_stringId)
            return;
        // A negative id takes a localised widget off the table and empties it. A widget that was
        // not localised ignores such an id and keeps its text.
        if (id < 0)
        {
            m_localised = 0;
            m_stringId = id;
            m_text.clear();
            Rebuild();
            return;
        }
    }
    else
    {
        if (id < 0)
            return;
        m_localised = 1;
    }
    m_stringId = id;
    // The placeholders in the table's text are filled by Rebuild from the arguments already set.
    m_text = engStringTable::Instance()->GetText(m_stringId);
    Rebuild();
}

void engLayoutText::SetEffectValue(int32_t value) { m_effectValue = std::clamp(value, 0, 255); }

const engLayoutText::Argument* engLayoutText::ArgumentList::Find(int32_t n) const
{
    // The result points into the list, and Set moves entries about, so it must not be kept across
    // a call of Set.
    for (size_t i = 0; i < m_count; ++i)
        if ((*this)[i].n == n)
            return &(*this)[i];
    return nullptr;
}

void engLayoutText::ArgumentList::Set(int32_t n, const std::u16string& text)
{
    for (size_t i = 0; i < m_count; ++i)
        if (At(i).n == n)
        {
            At(i).text = text;
            return;
        }
    // The first kInline entries live in the list itself and later ones in m_more, which must have
    // its new element before At refers to it.
    if (m_count >= kInline)
        m_more.emplace_back();
    Argument& added = At(m_count++);
    added.n = n;
    added.text = text;
    // The entries of higher numbers move up one place; their texts are swapped, not copied.
    for (size_t i = m_count - 1; i > 0 && At(i - 1).n > n; --i)
    {
        // One step of an insertion sort: adding 3 to 1, 2, 10 moves only the 10 and gives 1, 2, 3,
        // 10, the order in which Rebuild fills the placeholders.
        std::swap(At(i - 1).n, At(i).n);
        At(i - 1).text.swap(At(i).text);
    }
}

void engLayoutText::SetArgument(int32_t n, const std::u16string& text)
{
    m_arguments.Set(n, text);
    // Runs even when the text is the same as before; HasArgument lets a caller find that out first
    // without copying anything.
    Rebuild();
}

bool engLayoutText::HasArgument(int32_t n, std::u16string_view text) const
{
    const Argument* argument = m_arguments.Find(n);
    return argument && argument->text == text;
}

std::u16string engLayoutText::GetArgument(int32_t n) const
{
    const Argument* argument = m_arguments.Find(n);
    // An argument never set and one set to an empty text look the same here; HasArgument tells
    // them apart.
    return argument ? argument->text : std::u16string();
}

void engLayoutText::SetExpand(int32_t mode)
{
    if (mode == m_expand)
        return;
    m_expand = mode;
    // Where the text decides the size, the widget stops being resizable; where its box stays its
    // own, it can be resized.
    switch (mode)
    {
    case kExpandNotify:
        SetSize(kTextMinimumBox, kTextMinimumBox);
        SetFlag(kFlagResizable, true);
        break;
    case kExpandWidth:
        SetSize(m_textWidth, kTextMinimumBox);
        SetFlag(kFlagResizable, false);
        break;
    case kExpandHeight:
        SetSize(kTextMinimumBox, m_textHeight);
        SetFlag(kFlagResizable, false);
        break;
    case kExpandBoth:
        SetSize(m_textWidth, m_textHeight);
        SetFlag(kFlagResizable, false);
        break;
    case kExpandShrink:
    case kExpandNone:
        SetFlag(kFlagResizable, true);
        // Needed on entering and on leaving the shrinking mode, because Arrange starts from the
        // unshrunk scale and shrinks only in that mode.
        Arrange();
        break;
    default: SetFlag(kFlagResizable, false); break;
    }
    ApplyExpand();
}

void engLayoutText::SetSpacing(int32_t pixels)
{
    if (pixels == m_spacing)
        return;
    m_spacing = pixels;
    // Spacing changes the height of the block but no line break, so the runs are kept and only the
    // size is passed on again.
    Arrange();
    ApplyExpand();
}

void engLayoutText::UpdateScale()
{
    const int32_t lineHeight = m_font ? m_font->GetHeight() : 0;
    // One factor serves both axes: a height of 40 with a font 20 high gives 2. Without a font, a
    // height or a usable line height it is 1.
    m_scaleX = m_scaleY = (m_font && m_height > 0 && lineHeight > 0) ? float(m_height) / float(lineHeight) : 1.0f;
}

engLayoutText::Run& engLayoutText::NextRun()
{
    // Runs left from earlier builds are used again together with their text buffers. m_runCount
    // says how many are in use, so loops must end there and not at m_runs.size().
    if (static_cast<size_t>(m_runCount) == m_runs.size())
        m_runs.emplace_back();
    Run& run = m_runs[static_cast<size_t>(m_runCount++)];
    run.x = run.y = run.width = run.height = 0;
    run.lineEnd = 0;
    // -1 means not measured yet, and Measure then asks the font. Text and style still hold the old
    // run's content until AddRun assigns them.
    run.textWidth = -1;
    return run;
}

void engLayoutText::Rebuild()
{
    m_lineX = 0;
    m_runCount = 0;
    // The work is done on a copy: m_text keeps its placeholders, so the next Rebuild can fill them
    // with other values.
    m_work.assign(m_text);

    // Placeholders, in ascending order of their number; inserted text is not scanned again.
    for (size_t i = 0; i < m_arguments.size(); ++i)
    {
        const int32_t n = m_arguments[i].n;
        const std::u16string& value = m_arguments[i].text;
        char16_t digits[24];
        const size_t first = TextWriteDecimal(n, digits);
        const std::u16string_view pattern(digits + first, sizeof digits / sizeof digits[0] - first);
        for (size_t at = m_work.find(pattern); at != std::u16string::npos; at = m_work.find(pattern, at))
        {
            m_work.replace(at, pattern.size(), value);
            // Steps over the inserted value. Without this, a value that holds its own placeholder,
            // such as "a%1" for %1, would be replaced forever.
            at += value.size();
        }
    }

    // With tags off the whole text is one piece, and brackets show as ordinary characters.
    if (!m_tags)
        AddRun(m_work, m_baseStyle);
    else
    {
        // The bottom entry is the base style and the top one is in force. With a known tag "red",
        // "a<red>b</red>c" gives the runs "a" in the base style, "b" in red and "c" in the base
        // style again.
        m_styleStack.assign(1, m_baseStyle);
        m_piece.clear();
        size_t pos = 0;
        for (;;)
        {
            const size_t open = m_work.find(u'<', pos);
            if (open == std::u16string::npos)
            {
                m_piece.append(m_work, pos, std::u16string::npos);
                break;
            }
            const size_t close = m_work.find(u'>', open + 1);
            if (close == std::u16string::npos)
            {
                // A "<" that no ">" follows is deleted; the text around it joins.
                m_piece.append(m_work, pos, open - pos);
                pos = open + 1;
                continue;
            }
            // The brackets and what stands between them leave the text. "<>" names the rest of
            // the text as its tag, and that rest stays as text.
            const std::u16string_view body = close == open + 1
                                                 ? std::u16string_view(m_work).substr(close + 1)
                                                 : std::u16string_view(m_work).substr(open + 1, close - open - 1);
            m_piece.append(m_work, pos, open - pos);
            // The text before the tag is a run of the style in force before it.
            if (!m_piece.empty())
                AddRun(m_piece, m_styleStack.back());
            m_piece.clear();
            int32_t tag = -1;
            const TagKind kind = ClassifyTag(body, tag);
            // Comes after the run before the tag was added, since a break marks that run and a new
            // style must not reach it. A tag nobody knows leaves the style alone but is still cut
            // from the text.
            ApplyTag(kind, tag);
            pos = close + 1;
        }
        // Added even when it is empty, so a text without any characters still has one run and the
        // height of one line.
        AddRun(m_piece, m_styleStack.back());
    }
    Arrange();
    ApplyExpand();
}

engLayoutText::TagKind engLayoutText::ClassifyTag(std::u16string_view body, int32_t& tag)
{
    tag = -1;
    if (body.empty())
        return kNotTag;
    // The name is a second result besides tag: it stays in m_tagName in lower case and without the
    // slash, and ApplyTag reads it for a closing tag. The two calls therefore belong together.
    m_tagName.clear();
    bool ascii = true;
    for (char16_t c : body)
        ascii = ascii && c < 0x80;
    // The plain case is lowered straight into the kept buffer; only other characters take the way
    // through a temporary text and UTF-8. Both lower just A to Z, so "<RED>" and "<red>" are the
    // same tag.
    if (ascii)
        for (char16_t c : body)
            m_tagName.push_back(static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c));
    else
    {
        std::u16string lower(body);
        for (char16_t& c : lower)
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c - u'A' + u'a');
        m_tagName = WideToUtf8String(lower);
    }
    if (m_tagName == "br")
        return kBreakTag;
    // A slash alone closes nothing and is looked up as a name like any other. "</br>" is no line
    // break either, since "br" was compared with the slash still in front.
    const bool closing = m_tagName.size() > 1 && m_tagName.front() == '/';
    if (closing)
        m_tagName.erase(0, 1);
    tag = engFontManager::Instance()->FindTag(HashString(m_tagName));
    if (tag < 0)
        return kNotTag;
    return closing ? kCloseTag : kOpenTag;
}

void engLayoutText::ApplyTag(TagKind kind, int32_t tag)
{
    switch (kind)
    {
    case kBreakTag: BreakLine(); break;
    // The new style is taken whole and nothing is merged from the ones below: inside a colour tag,
    // a tag that only scales hides that colour until it is closed.
    case kOpenTag: m_styleStack.push_back(engFontManager::Instance()->GetTag(tag)); break;
    case kCloseTag:
    {
        // The oldest matching style goes; the bottom entry is the base style, which no tag names.
        const uint32_t hash = HashString(m_tagName).Hash();
        // With base, red, blue, red on the stack, "</red>" removes the first red and leaves base,
        // blue, red, so the text after it is still red. The hash is compared first, and the name
        // settles two names that share one hash.
        for (size_t i = 1; i < m_styleStack.size(); ++i)
            if (m_styleStack[i].name.Hash() == hash && SameText(m_styleStack[i].name.Text(), m_tagName))
            {
                m_styleStack.erase(m_styleStack.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        break;
    }
    case kNotTag: break;
    }
}

void engLayoutText::MeasureUnits(std::u16string_view text)
{
    const size_t n = text.size();
    // m_pen[k] is where unit k starts and m_lastWidth[k] is its width when it ends a line; any
    // part of the text is then measured by a subtraction instead of another pass.
    m_pen.assign(n + 1, 0);
    m_lastWidth.assign(n, 0);
    // The arrays are already sized and zero, so every part measures 0 and MeasuredWidth stays
    // within bounds.
    if (!m_font || !m_font->IsPrecached())
        return;
    // The font measures a text as the advances of its characters towards the next one, the last
    // by its own width: a part of the text ends with its own last character.
    const engGlyph* glyph = nullptr;
    for (size_t k = 0; k < n; ++k)
    {
        m_lastWidth[k] = m_font->Advance(text[k], 0, glyph);
        // The last unit adds nothing here, because MeasuredWidth adds its own width and does not
        // read the final entry.
        m_pen[k + 1] = m_pen[k] + (k + 1 < n ? m_font->Advance(text[k], text[k + 1], glyph) : 0);
    }
}

int32_t engLayoutText::MeasuredWidth(size_t from, size_t to) const
{
    if (to <= from)
        return 0;
    // If A and V advance by 8 towards each other and are 10 wide alone, "AVA" has its pens at 0, 8
    // and 16: the first two letters measure 8 + 10 = 18 and all three 16 + 10 = 26. The indexes
    // refer to the text last given to MeasureUnits.
    const int64_t width = m_pen[to - 1] - m_pen[from] + m_lastWidth[to - 1];
    return static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

void engLayoutText::AddRun(std::u16string_view text, const engColorTag& style)
{
    auto add = [&](std::u16string_view piece, int32_t lineEnd, int32_t width) {
        Run& run = NextRun();
        run.text.assign(piece);
        run.style = style;
        run.lineEnd = lineEnd;
        run.textWidth = width;
    };
    // Nothing can or need be wrapped here, so the width is left open as -1 and the pen position
    // stays where it is.
    if (!m_font || m_width == 0)
    {
        add(text, 0, -1);
        return;
    }
    const float wrap = static_cast<float>(m_width);
    const float scale = m_scaleX;
    // Most pieces fit as they are: one measuring pass decides that.
    const int32_t whole = m_font->GetTextWidth(text);
    // m_lineX is what earlier pieces already took of this line, in font units; the sum is scaled
    // before it is compared with the width in pixels.
    if ((m_lineX + static_cast<float>(whole)) * scale <= wrap)
    {
        // The line stays open: the next piece goes on to the right of this one unless something
        // marks this run as a line end.
        add(text, 0, whole);
        m_lineX += static_cast<float>(whole);
        return;
    }
    // Otherwise every unit is measured once, and the rest left after each break is a window
    // [from, to) of the piece.
    MeasureUnits(text);
    size_t from = 0, to = text.size();
    auto isSpace = [&](size_t at) { return TextIsSpace(text[at]); };
    for (;;)
    {
        const size_t n = to - from;
        const int32_t restWidth = MeasuredWidth(from, to);
        if ((m_lineX + static_cast<float>(restWidth)) * scale <= wrap)
        {
            add(text.substr(from, n), 0, restWidth);
            m_lineX += static_cast<float>(restWidth);
            return;
        }
        // Counted from the start of the window; a value below 1 means that no break was found, and
        // a line would otherwise be empty.
        int64_t breakAt = -1;
        if (!s_characterWrap)
        {
            // The last space whose text before it still fits (a leading space never breaks).
            for (size_t p = 1; p < n; ++p)
                if (isSpace(from + p) && (m_lineX + float(MeasuredWidth(from, from + p))) * scale <= wrap + 1)
                    breakAt = static_cast<int64_t>(p);
        }
        else
        {
            for (size_t k = 1; k < n; ++k)
                if ((m_lineX + float(MeasuredWidth(from, from + k))) * scale > wrap + 1)
                {
                    breakAt = static_cast<int64_t>(k);
                    break;
                }
        }
        if (breakAt < 1)
        {
            // Nothing to break at: the piece overflows on its own line.
            if (m_runCount == 0)
            {
                // No earlier run could end its line here, so the text stays where it is, spaces
                // included.
                add(text.substr(from, n), 0, restWidth);
                m_lineX += static_cast<float>(restWidth);
                return;
            }
            // Closes the line before, so that the piece starts on a fresh one. If a break in this
            // loop closed it already, setting the mark again adds no empty line.
            m_runs[static_cast<size_t>(m_runCount - 1)].lineEnd = 1;
            m_lineX = 0;
            while (from < to && isSpace(from))
                ++from;
            const int32_t width = MeasuredWidth(from, to);
            add(text.substr(from, to - from), 0, width);
            m_lineX += static_cast<float>(width);
            return;
        }
        const size_t length = static_cast<size_t>(breakAt);
        if (!s_characterWrap)
        {
            add(text.substr(from, length), 1, MeasuredWidth(from, from + length));
            // The space at the break belongs to neither line: if "aa bb" still fits, "aa bb cc"
            // breaks at 5 and the rest starts at 6 with "cc".
            from += std::min(length + 1, n);
        }
        else
        {
            // The line and the rest lose the spaces at both of their ends.
            size_t lineFrom = from, lineTo = from + length;
            while (lineFrom < lineTo && isSpace(lineFrom))
                ++lineFrom;
            while (lineTo > lineFrom && isSpace(lineTo - 1))
                --lineTo;
            // Measured after trimming, so that spaces at the ends do not push a centred or
            // right-aligned line aside.
            add(text.substr(lineFrom, lineTo - lineFrom), 1, MeasuredWidth(lineFrom, lineTo));
            from += length;
            while (from < to && isSpace(from))
                ++from;
            while (to > from && isSpace(to - 1))
                --to;
        }
        // The rest starts at the left edge. Each round takes at least one unit from the window, so
        // the loop comes to an end.
        m_lineX = 0;
    }
}

void engLayoutText::BreakLine()
{
    // A break is a mark on the last run. A "<br>" before any text therefore has nothing to mark,
    // and a second one directly after the first marks the same run again.
    if (m_runCount > 0)
        m_runs[static_cast<size_t>(m_runCount - 1)].lineEnd = 1;
    m_lineX = 0;
}

// Lays the runs out from 0, 0 at the current scale, before any alignment or turning. It returns
// the widest line and leaves the line widths and the total height in members. The font has to be
// set, which Arrange checks. Every call overwrites the places and sizes of the last one, so it can
// be repeated after a change of scale.
float engLayoutText::Measure()
{
    // Taken off again after a run that neither ends its line nor closes with a space: after a run
    // 50 wide with a space of 6, the next one starts at 44.
    const float space = m_scaleX * static_cast<float>(m_font->GetTextWidth(std::string_view(" ")));
    float x = 0, y = 0, widest = 0;
    m_lineWidths.clear();
    for (int i = 0; i < m_runCount; ++i)
    {
        Run& run = m_runs[static_cast<size_t>(i)];
        // The width that wrapping measured is the font's width of the same text.
        const int32_t measuredWidth = run.textWidth >= 0 ? run.textWidth : m_font->GetTextWidth(run.text);
        float width = static_cast<float>(measuredWidth) * m_scaleX;
        float height = static_cast<float>(m_font->GetHeight()) * m_scaleY;
        float raise = 0;
        if (run.style.flags & engColorTag::kScale)
        {
            const float scaled = height * run.style.scale;
            width *= run.style.scale;
            // At a scale of 1, a run 20 high with a style scale of 1.5 becomes 30 high and its y
            // moves by half the difference, 5.
            raise = (scaled - height) * m_scaleY / 2;
            height = scaled;
        }
        run.x = x;
        run.y = y + raise;
        run.width = width;
        run.height = height;
        x += width;
        if (run.lineEnd)
        {
            m_lineWidths.push_back(x);
            widest = std::max(widest, x);
            x = 0;
            // The step to the next line follows the last run of this one; a higher run earlier in
            // the line does not widen it.
            y += height + static_cast<float>(m_spacing);
        }
        else if (i == m_runCount - 1)
        {
            m_lineWidths.push_back(x);
            // The last line adds its height without spacing, so spacing counts only between lines.
            y += height;
            widest = std::max(widest, x);
        }
        else if (!run.text.empty() && !TextIsSpace(run.text.back()))
            x -= space;
    }
    m_textHeight = y;
    return widest;
}

void engLayoutText::Arrange()
{
    if (!m_font)
        return;
    // Sets the scale back to what the height asks for. Without this, each call would shrink an
    // already shrunk text further, and it could never grow again.
    UpdateScale();
    m_glyphCount = 0;
    const float w = m_size.x, h = m_size.y;
    // Local coordinates have their zero in the widget's middle, so this is the upper left corner
    // of the box.
    float originX = -w / 2, originY = -h / 2;
    float widest = Measure();
    if (m_expand == kExpandShrink)
        for (int round = 0; round < kShrinkRounds; ++round)
        {
            const float boxW = std::max(w, kTextMinimumBox), boxH = std::max(h, kTextMinimumBox);
            if (widest <= boxW && m_textHeight <= boxH)
                break;
            // The worse axis decides for both, which keeps the letters' proportions: 200 wide in a
            // box of 100 asks for 2, 40 high in 50 for 0.8, and the scale is halved. Spacing is
            // not scaled, so a text of several lines may need another round. The line breaks stay
            // as Rebuild made them.
            const float factor = std::max(widest / boxW, m_textHeight / boxH);
            m_scaleX /= factor;
            m_scaleY /= factor;
            widest = Measure();
        }

    const int32_t horizontal = GetHorizontalAlign();
    const int32_t vertical = GetVerticalAlign();
    // Alignment has two steps: the block is placed in the box here and each line in the block
    // below. Centred in a box of 200, a block of 120 starts at -60, and a line of 80 in it 20
    // further, at -40.
    if (horizontal == 1)
        originX += (w - widest) / 2;
    else if (horizontal == 2)
        originX += w - widest;
    if (vertical == 1)
        originY += (h - m_textHeight) / 2;
    else if (vertical == 2)
        originY += h - m_textHeight;

    const vec2f worldScale = m_world.GetScale();
    // Built without the widget's position, so each run holds a turned and scaled offset to which
    // DrawRun adds the position. A widget that only moves needs no new arrangement; the offsets
    // hold for the angle and scale of this call.
    const engMatrix turn = engMatrix::FromTransform(vec2f(0, 0), m_world.GetAngle(), worldScale);
    size_t line = 0;
    for (int i = 0; i < m_runCount; ++i)
    {
        Run& run = m_runs[static_cast<size_t>(i)];
        const float lineWidth = line < m_lineWidths.size() ? m_lineWidths[line] : widest;
        float offset = 0;
        if (horizontal == 1)
            offset = (widest - lineWidth) / 2;
        else if (horizontal == 2)
            offset = widest - lineWidth;
        const vec2f placed = turn.TransformPoint(vec2f(run.x + offset + originX, run.y + originY));
        run.x = placed.x;
        run.y = placed.y;
        run.width *= worldScale.x;
        run.height *= worldScale.y;
        if (run.lineEnd)
            ++line;
        m_glyphCount += static_cast<int32_t>(run.text.size());
    }
    // The shadow draws every glyph a second time.
    if (m_effectType == kEffectShadow)
        m_glyphCount *= 2;
    m_textWidth = widest;
    OnArranged(m_runCount);
}

void engLayoutText::ApplyExpand()
{
    // The first mode only reports the size and leaves the widget's own alone; the next three take
    // the text's size on the axes they name. Shrinking and no expansion have nothing to do here.
    switch (m_expand)
    {
    case kExpandNotify:
        // The size list is filled in place, so that a text changed again and again (a rising
        // number) allocates nothing for its size event.
        m_sizeValue.ResizeList(2);
        m_sizeValue.GetChildToSet(0).SetFloat(m_textWidth);
        m_sizeValue.GetChildToSet(1).SetFloat(m_textHeight);
        Notify(kSizeEvent, m_sizeValue);
        break;
    case kExpandWidth: SetSize(m_textWidth, kTextMinimumBox); break;
    case kExpandHeight: SetSize(kTextMinimumBox, m_textHeight); break;
    case kExpandBoth: SetSize(m_textWidth, m_textHeight); break;
    default: break;
    }
}

vec2f engLayoutText::EffectOffset(float dx, float dy) const
{
    // Without a position in the matrix this turns and scales a distance: at twice the size a
    // shadow offset of 2 becomes 4, and it turns along with the text.
    return engMatrix::FromTransform(vec2f(0, 0), m_world.GetAngle(), m_world.GetScale()).TransformPoint(vec2f(dx, dy));
}

void engLayoutText::DrawRun(const Run& run, const vec2f& offset) const
{
    // Widget scale, font scale and the tag's own scale multiply, in step with the sizes that
    // Measure and Arrange gave the run.
    vec2f scale(m_world.GetScale().x * m_scaleX, m_world.GetScale().y * m_scaleY);
    if (run.style.flags & engColorTag::kScale)
        scale = vec2f(scale.x * run.style.scale, scale.y * run.style.scale);
    const vec2f position = m_world.GetPosition() + vec2f(run.x, run.y) + offset;
    m_font->DrawText(position, run.text, m_world.GetAngle(), scale);
}

void engLayoutText::OnDraw()
{
    if (!m_font)
        return;
    // Four copies, one unit towards each corner, together make the outline.
    static const vec2f kOutline[4] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    for (int i = 0; i < m_runCount; ++i)
    {
        const Run& run = m_runs[static_cast<size_t>(i)];
        if (m_effectType != kEffectNone)
        {
            int32_t alpha = m_effectValue;
            // A tag can strengthen or weaken the effect for its own run: 200 with an effect of 100
            // is held at 255, and with -50 it gives 150.
            if (run.style.flags & engColorTag::kEffect)
                alpha = std::clamp(alpha + run.style.effect, 0, 255);
            // The effect is drawn in black right before its run, so that the run itself covers it.
            ApplyDrawColor(Color4i(0, 0, 0, alpha));
            if (m_effectType == kEffectShadow)
                DrawRun(run, EffectOffset(2, 2));
            else if (m_effectType == kEffectOutline)
                for (const vec2f& d : kOutline)
                    DrawRun(run, EffectOffset(d.x, d.y));
        }
        // Set for every run, because the effect or the run before may have left another colour.
        if (run.style.flags & engColorTag::kColor)
            ApplyDrawColor(Color4i(run.style.red, run.style.green, run.style.blue, 255));
        else
            ApplyDrawColor();
        DrawRun(run, vec2f(0, 0));
    }
}

void engLayoutText::OnDrawDebug()
{
    // Only a text that wraps has a frame to show.
    if (m_width <= 0)
        return;
    const float w = m_size.x, h = m_size.y, wrap = static_cast<float>(m_width);
    // The frame is as wide as the wrapping width, not as the widget, and lies where the alignment
    // puts a full line.
    float left = -w / 2;
    if (GetHorizontalAlign() == 1)
        left = -wrap / 2;
    else if (GetHorizontalAlign() == 2)
        left = w / 2 - wrap;
    const engMatrix& world = GetWorldMatrix();
    const vec2f corners[4] = {
        world.TransformPoint(vec2f(left, -h / 2)), world.TransformPoint(vec2f(left + wrap, -h / 2)),
        world.TransformPoint(vec2f(left + wrap, h / 2)), world.TransformPoint(vec2f(left, h / 2))};
    engDraw* draw = engDraw::Instance();
    draw->SetColor(kTextDebugColour);
    // The remainder closes the frame: the fourth line runs from corner 3 back to corner 0.
    for (int i = 0; i < 4; ++i)
        draw->DrawLine(corners[i], corners[(i + 1) % 4]);
}

void engLayoutText::LoadXml(const engXmlNode& element)
{
    engLayoutObject::LoadXml(element);
    std::string font;
    if (element.GetAttribute("font", font))
        SetFont(font);
    // Read straight into the fields without a rebuild for each; OnLoadResources builds the runs
    // once from all of them.
    element.GetAttributeInt("align", m_align);
    element.GetAttributeInt("width", m_width);
    element.GetAttributeInt("height", m_height);
    int32_t value = 0;
    if (element.GetAttributeInt("string", value))
    {
        m_stringId = value;
        TakeLocalisedText();
    }
    // The presence of "shadow" alone decides: even with 0 in it, effectType and effectValue are
    // not looked at.
    if (element.GetAttributeText("shadow"))
    {
        if (element.GetAttributeInt("shadow", value) && value > 0)
        {
            m_effectType = kEffectShadow;
            SetEffectValue(value);
        }
    }
    else
    {
        element.GetAttributeInt("effectType", m_effectType);
        if (element.GetAttributeInt("effectValue", value))
            SetEffectValue(value);
    }
    if (element.GetAttributeInt("expand", m_expand))
        SetFlag(kFlagResizable, m_expand == kExpandNotify || m_expand == kExpandShrink || m_expand == kExpandNone);
    element.GetAttributeInt("spacing", m_spacing);
    UpdateScale();
}

void engLayoutText::SaveXml(engXmlNode& element) const
{
    engLayoutObject::SaveXml(element);
    element.SetAttribute("font", m_fontName.c_str());
    element.SetAttributeInt("align", m_align);
    if (m_width > 0)
        element.SetAttributeInt("width", m_width);
    if (m_height > 0)
        element.SetAttributeInt("height", m_height);
    if (m_stringId >= 0)
        element.SetAttributeInt("string", m_stringId);
    // A shadow is written in this form too, whichever attribute it was read from.
    if (m_effectType != kEffectNone)
    {
        element.SetAttributeInt("effectType", m_effectType);
        if (m_effectValue > 0)
            element.SetAttributeInt("effectValue", m_effectValue);
    }
    if (m_expand > 0)
        element.SetAttributeInt("expand", m_expand);
    // Tested against 0 and not for being above it, because a negative spacing, which moves lines
    // closer together, is valid.
    if (m_spacing != 0)
        element.SetAttributeInt("spacing", m_spacing);
}

void engLayoutText::TakeLocalisedText()
{
    // A widget without a string id has no text of the table to take: it keeps the text it was given.
    if (m_localised && m_stringId >= 0)
        m_text = engStringTable::Instance()->GetText(m_stringId);
}

bool engLayoutText::OnLoadResources()
{
    // The font may be missing because SetFont was not called or did not find it; this is one more
    // try, and without a font the widget does not load.
    if (!m_font)
    {
        m_font = engFontManager::Instance()->FindFont(m_fontName, true);
        if (!m_font)
            return false;
    }
    // The order matters: Rebuild needs the final text and the scale of the font just found.
    TakeLocalisedText();
    UpdateScale();
    Rebuild();
    return true;
}

void engLayoutText::OnRefreshText()
{
    if (!m_font || !m_localised)
        return;
    TakeLocalisedText();
    UpdateScale();
    // The arguments are kept across the refresh, so the new text shows the same inserted values.
    Rebuild();
}

void engLayoutText::OnCustomRequest(const engRequest& request)
{
    if (request.id < kRequestCustom)
        return;
    // The first custom request fills %1, the next id %2 and so on.
    const int32_t n = request.id - kRequestCustom + 1;
    // A text value is taken as it stands and an integer written into a kept buffer, so that a
    // number shown again and again allocates nothing; other kinds go through their conversion.
    if (request.value.GetKind() == engRequestParam::kText)
    {
        SetArgument(n, request.value.GetText());
        return;
    }
    if (request.value.GetKind() == engRequestParam::kInt)
    {
        char16_t digits[24];
        // The placeholder form's "%" stays out.
        const size_t first = TextWriteDecimal(request.value.GetInt(), digits) + 1;
        // For 42 the digits stand at 22 and 23, so two units are copied, without the percent sign.
        m_requestText.assign(digits + first, sizeof digits / sizeof digits[0] - first);
        SetArgument(n, m_requestText);
        return;
    }
    std::u16string text;
    if (request.value.ToWString(text))
        SetArgument(n, text);
    else
        Notify(kRequestCustom, engRequestParam(GetArgument(n)));
}

void engLayoutText::OnColorChanged()
{
    // The base style takes the colour for runs made later; the runs already there are recoloured
    // below, without wrapping or arranging anything again.
    m_baseStyle.red = m_color.r;
    m_baseStyle.green = m_color.g;
    m_baseStyle.blue = m_color.b;
    bool changed = false;
    for (int i = 0; i < m_runCount; ++i)
    {
        engColorTag& style = m_runs[static_cast<size_t>(i)].style;
        // A run whose tag brings its own colour keeps it.
        if (style.flags & engColorTag::kColor)
            continue;
        // Worked out before the new colour is stored, as afterwards there would be no difference
        // left to see.
        changed = changed || style.red != m_color.r || style.green != m_color.g || style.blue != m_color.b;
        style.red = m_color.r;
        style.green = m_color.g;
        style.blue = m_color.b;
    }
    if (changed)
    {
        OnRunsRecoloured();
        OnRunsRecolouredAfter();
    }
}

void engLayoutText::CopyFrom(const engLayoutObject& object)
{
    engLayoutObject::CopyFrom(object);
    const auto& source = static_cast<const engLayoutText&>(object);
    // SetFont may rebuild, but still with this widget's old settings. What follows is only stored,
    // and the next Rebuild brings it into the runs.
    SetFont(source.m_fontName);
    // Taken even when 0, while most of the settings below are left as they are if the source has
    // no value for them.
    m_align = source.m_align;
    if (source.m_width > 0)
        m_width = source.m_width;
    if (source.m_height > 0)
        m_height = source.m_height;
    if (source.m_stringId >= 0)
    {
        m_stringId = source.m_stringId;
        // The id is copied, and the text itself is then fetched from the table, provided this
        // widget is localised.
        TakeLocalisedText();
    }
    if (source.m_effectType != kEffectNone)
    {
        m_effectType = source.m_effectType;
        if (source.m_effectValue > 0)
            SetEffectValue(source.m_effectValue);
    }
    if (source.m_expand > 0)
    {
        m_expand = source.m_expand;
        SetFlag(kFlagResizable, m_expand == kExpandNotify || m_expand == kExpandShrink || m_expand == kExpandNone);
    }
    if (source.m_spacing != 0)
        m_spacing = source.m_spacing;
    UpdateScale();
}
