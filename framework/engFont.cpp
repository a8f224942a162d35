// Reading, writing, measuring and drawing bitmap fonts.
#include "framework/engFont.h"

#include "Tarnex/portable/Portable.h"
#include "framework/engDraw.h"
#include "framework/engFontRef.h"
#include "framework/engImage.h"
#include "framework/engLog.h"
#include "framework/engQuad.h"
#include "framework/engTextFile.h"
#include "framework/engXml.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;

constexpr char16_t kLineFeed = 10, kCarriageReturn = 13, kHalfSpace = 19, kSpace = 32;
constexpr char16_t kIdeographicSpaceCode = 0x3000, kByteOrderMark = 0xFEFF;

// Narrow text is widened byte by byte with its sign.
char16_t Unit(char16_t c) { return c; }
char16_t Unit(char c) { return static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(c))); }

int32_t Saturate(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The nearest whole pixel, halves up, held inside the integer range.
int32_t RoundToPixel(float v)
{
    const double r = std::floor(static_cast<double>(v) + 0.5);
    if (!(r == r))
        return 0;
    return Saturate(static_cast<int64_t>(std::clamp(r, -2147483648.0, 2147483647.0)));
}

// The place of an element in its list, for messages.
std::u16string Number(size_t n) { return Utf8ToWideString(std::to_string(n)); }

// Reads the integer attribute when present, so that an absent one keeps the value before it.
void ReadInt(const engXmlNode& node, const char* name, int32_t& value) { node.GetAttributeInt(name, value); }
} // namespace

engFont::engFont() : engFileResource(kResourceType) {}

engFont::~engFont()
{
    // Styles that outlive the font must not reach it any more.
    for (engFontRef* ref : m_refs)
        ref->FontDestroyed();
    m_refs.clear();
    engFont::Release();
}

void engFont::Init()
{
    if (IsLoaded())
        return;
    m_lineDy = 0;
    m_charDx = 0;
    m_loaded = LoadFnt(m_path) ? 1 : 0;
}

void engFont::Release()
{
    Unload();
    m_loaded = 0;
    ClearGlyphs();
    m_substitutions.clear();
    delete m_image;
    m_image = nullptr;
}

bool engFont::Precache()
{
    if (!IsLoaded() || !m_image)
        return false;
    if (IsPrecached())
        return true;
    m_image->Precache();
    m_precached = m_image->IsLoaded() ? 1 : 0;
    for (engFontRef* ref : m_refs)
        ref->UpdateHeightFromScale();
    return IsPrecached();
}

void engFont::Unload()
{
    if (!IsPrecached())
        return;
    if (m_image)
        m_image->Unload();
    m_precached = 0;
}

void engFont::RegisterRef(engFontRef* ref)
{
    if (ref)
        m_refs.insert(ref);
}

void engFont::UnregisterRef(engFontRef* ref)
{
    if (m_refs.erase(ref) > 0 && m_refs.empty())
        Unload();
}

int32_t engFont::GetHeight() const { return m_glyphs.empty() ? m_fontHeight : m_glyphs.front().h; }

// ---------------------------------------------------------------------------------------------
// The description file

void engFont::ClearGlyphs()
{
    m_glyphs.clear();
    for (auto& page : m_glyphIndex)
        page.reset();
}

void engFont::IndexGlyph(char16_t code, int32_t index)
{
    auto& page = m_glyphIndex[code >> 8];
    if (!page)
    {
        page = std::make_unique<std::array<int32_t, 256>>();
        page->fill(-1);
    }
    (*page)[code & 0xFF] = index;
}

bool engFont::Refuse(const std::u16string& path, const std::u16string& why)
{
    engLog::Instance()->Write(engLogMessage(engLogWarning, u"Font '" + path + u"' refused: " + why));
    ClearGlyphs();
    m_kerning.clear();
    IndexKerning();
    m_substitutions.clear();
    m_description.clear();
    delete m_image;
    m_image = nullptr;
    return false;
}

// The font-wide numbers of the root element after the flags, in the order they are written. An
// absent one keeps the value it had (the borders are cleared before each read).
const std::array<std::pair<const char*, int32_t engFont::*>, 12>& engFont::RootNumbers()
{
    static const std::array<std::pair<const char*, int32_t engFont::*>, 12> s_numbers = {{
        {"charBorderLeft", &engFont::m_charBorderLeft},
        {"charBorderRight", &engFont::m_charBorderRight},
        {"charBorderUp", &engFont::m_charBorderUp},
        {"charBorderDown", &engFont::m_charBorderDown},
        {"fontHeight", &engFont::m_fontHeight},
        {"fontWidth", &engFont::m_fontWidth},
        {"fontWeight", &engFont::m_fontWeight},
        {"charDx", &engFont::m_charDx},
        {"lineDy", &engFont::m_lineDy},
        {"imgWidth", &engFont::m_imgWidth},
        {"imgHeight", &engFont::m_imgHeight},
        {"spaceWidth", &engFont::m_spaceWidth},
    }};
    return s_numbers;
}

// Glyph and kerning values are checked against the widths of their fields: a value that does not
// fit means a damaged file, and the font is refused rather than drawn from wrapped numbers. The
// picture size the file states is kept and written back; glyphs are held inside the real picture
// when they are drawn.
bool engFont::LoadFnt(const std::u16string& path)
{
    // The font is read afresh: a picture made by an earlier read goes.
    Unload();
    delete m_image;
    m_image = nullptr;
    engXml xml;
    const engXmlNode root = xml.LoadFileW(path) ? xml.GetRoot() : engXmlNode();
    if (!root.IsValid())
        return Refuse(path, u"not a font description");

    root.GetAttribute("FontName", m_fontName);
    root.GetAttribute("Description", m_description);
    for (int n = 0; n < kCharFlags; ++n)
        ReadInt(root, ("CharFlag" + std::to_string(n)).c_str(), m_charFlags[static_cast<size_t>(n)]);
    m_charBorderLeft = m_charBorderRight = m_charBorderUp = m_charBorderDown = 0;
    for (const auto& [name, member] : RootNumbers())
        ReadInt(root, name, this->*member);

    // An absent attribute of a glyph or a pair repeats the one of the element before it.
    ClearGlyphs();
    m_kerning.clear();
    int32_t code = 0, x = 0, y = 0, w = 0, h = 0, dx = 0, dy = 0, advx = 0;
    int32_t c1 = 0, c2 = 0, offset = 0;
    auto fits = [](int32_t v, int32_t most) { return v >= 0 && v <= most; };
    for (engXmlNode child = root.GetFirstChild(); child.IsValid(); child = child.GetNext())
    {
        const std::string_view name = child.GetName() ? child.GetName() : "";
        if (name == "char")
        {
            ReadInt(child, "code", code);
            ReadInt(child, "x", x);
            ReadInt(child, "y", y);
            ReadInt(child, "w", w);
            ReadInt(child, "h", h);
            ReadInt(child, "dx", dx);
            ReadInt(child, "dy", dy);
            ReadInt(child, "advx", advx);
            if (m_glyphs.size() >= kMaxGlyphs)
                return Refuse(path, u"more glyphs than a font may hold");
            if (!fits(code, 0xFFFF) || !fits(x, 0xFFFF) || !fits(y, 0xFFFF) || !fits(w, 0xFF) || !fits(h, 0xFF) ||
                !fits(advx, 0xFF))
                return Refuse(path, u"glyph " + Number(m_glyphs.size()) + u" has a value out of range");
            const engGlyph glyph{static_cast<uint16_t>(code),
                                 static_cast<uint16_t>(x),
                                 static_cast<uint16_t>(y),
                                 static_cast<uint8_t>(w),
                                 static_cast<uint8_t>(h),
                                 static_cast<uint8_t>(advx),
                                 dx,
                                 dy};
            // A later glyph with the same code takes over the lookup; both stay in the list.
            IndexGlyph(glyph.code, static_cast<int32_t>(m_glyphs.size()));
            m_glyphs.push_back(glyph);
        }
        else if (name == "kerning")
        {
            ReadInt(child, "c1", c1);
            ReadInt(child, "c2", c2);
            ReadInt(child, "offset", offset);
            if (m_kerning.size() >= kMaxKerningPairs)
                return Refuse(path, u"more kerning pairs than a font may hold");
            if (!fits(c1, 0xFFFF) || !fits(c2, 0xFFFF))
                return Refuse(path, u"kerning pair " + Number(m_kerning.size()) + u" names a character out of range");
            m_kerning.push_back({static_cast<uint16_t>(c1), static_cast<uint16_t>(c2), offset});
        }
    }
    IndexKerning();

    std::u16string picture = path;
    const size_t ending = picture.rfind(u".fnt");
    if (ending != std::u16string::npos)
        picture.erase(ending);
    ReadSubstitutions(picture + u".txt");

    m_image = new engImage();
    m_image->LoadFromPath(picture);
    if (!m_image->IsLoaded())
        return Refuse(path, u"its picture '" + picture + u"' is missing");
    return true;
}

// Each line maps the characters before its first "=" (or before the first occurrence of its last
// character) to that last character; blanks around the line and inside it are skipped.
void engFont::ReadSubstitutions(const std::u16string& path)
{
    m_substitutions.clear();
    engTextFile file(path, engFile::kReadAll);
    if (!file.IsOpen())
        return;
    std::u16string line;
    for (;;)
    {
        // The file ends where a read moves no further (also before an odd last byte).
        const int before = file.Tell();
        file.ReadLine(line, -1);
        if (file.Tell() == before)
            break;
        const size_t first = line.find_first_not_of(u' ');
        if (first == std::u16string::npos)
            continue;
        const size_t last = line.find_last_not_of(u' ');
        const std::u16string_view text = std::u16string_view(line).substr(first, last - first + 1);
        const char16_t target = text.back();
        const size_t end = std::min(text.find(u'='), text.find(target));
        for (size_t i = 0; i < end && i < text.size(); ++i)
            if (text[i] != u' ')
                m_substitutions[text[i]] = target;
    }
}

bool engFont::SaveFnt(const std::u16string& path)
{
    engXml xml;
    engXmlNode root = xml.AddDeclaration("font");
    root.SetAttribute("FontName", m_fontName.c_str());
    root.SetAttribute("Description", m_description.c_str());
    for (int n = 0; n < kCharFlags; ++n)
        root.SetAttributeInt(("CharFlag" + std::to_string(n)).c_str(), m_charFlags[static_cast<size_t>(n)]);
    for (const auto& [name, member] : RootNumbers())
        root.SetAttributeInt(name, this->*member);
    for (const engGlyph& g : m_glyphs)
    {
        engXmlNode node = root.AddChild("char");
        if (g.code >= 32 && g.code <= 122)
            node.SetAttributeInt("c", g.code);
        node.SetAttributeInt("code", g.code);
        node.SetAttributeInt("x", g.x);
        node.SetAttributeInt("y", g.y);
        node.SetAttributeInt("w", g.w);
        node.SetAttributeInt("h", g.h);
        node.SetAttributeInt("dx", g.dx);
        node.SetAttributeInt("dy", g.dy);
        node.SetAttributeInt("advx", g.advx);
    }
    for (const engKerningPair& k : m_kerning)
    {
        engXmlNode node = root.AddChild("kerning");
        node.SetAttributeInt("c1", k.c1);
        node.SetAttributeInt("c2", k.c2);
        node.SetAttributeInt("offset", k.offset);
    }
    return xml.SaveFile(path);
}

// ---------------------------------------------------------------------------------------------
// Measuring

const engGlyph* engFont::FindGlyph(char16_t code) const
{
    auto lookup = [this](char16_t c) -> const engGlyph* {
        const auto& page = m_glyphIndex[c >> 8];
        if (!page)
            return nullptr;
        const int32_t index = (*page)[c & 0xFF];
        return index >= 0 ? &m_glyphs[static_cast<size_t>(index)] : nullptr;
    };
    if (const engGlyph* glyph = lookup(code))
        return glyph;
    if (m_substitutions.empty())
        return nullptr;
    const auto it = m_substitutions.find(code);
    return it != m_substitutions.end() ? lookup(it->second) : nullptr;
}

namespace
{
bool PairBefore(const engKerningPair& a, const engKerningPair& b)
{
    return a.c1 < b.c1 || (a.c1 == b.c1 && a.c2 < b.c2);
}
} // namespace

void engFont::IndexKerning()
{
    for (auto& page : m_kerningRuns)
        page.reset();
    m_kerningSorted = std::is_sorted(m_kerning.begin(), m_kerning.end(), PairBefore);
    if (!m_kerningSorted)
        return;
    for (uint32_t i = 0; i < m_kerning.size(); ++i)
    {
        const char16_t c1 = m_kerning[i].c1;
        auto& page = m_kerningRuns[c1 >> 8];
        if (!page)
            page = std::make_unique<std::array<KerningRun, 256>>();
        KerningRun& run = (*page)[c1 & 0xFF];
        if (run.begin == run.end)
            run.begin = i;
        run.end = i + 1;
    }
}

// A search by halving: the pairs are kept in ascending order of (c1, c2). In such a list the
// search starts from the run of the first character, which finds the same pair sooner.
int32_t engFont::Kerning(char16_t c, char16_t next) const
{
    auto first = m_kerning.begin(), last = m_kerning.end();
    if (m_kerningSorted)
    {
        const auto& page = m_kerningRuns[c >> 8];
        if (!page)
            return 0;
        const KerningRun& run = (*page)[c & 0xFF];
        first = m_kerning.begin() + run.begin;
        last = m_kerning.begin() + run.end;
    }
    const engKerningPair key{c, next, 0};
    const auto it = std::lower_bound(first, last, key, PairBefore);
    return it != last && it->c1 == c && it->c2 == next ? it->offset : 0;
}

// The last character ends at the right edge of its glyph; every other one moves the pen by its
// advance, its kerning with the next and the font's extra spacing.
int32_t engFont::Advance(char16_t c, char16_t next, const engGlyph*& glyph) const
{
    glyph = nullptr;
    switch (c)
    {
    case kLineFeed:
    case kCarriageReturn:
    case kByteOrderMark: return 0;
    case kHalfSpace: return static_cast<int32_t>(std::floor(m_spaceWidth / 2.0));
    case kSpace: return Saturate(int64_t(m_spaceWidth) + (next ? Kerning(kSpace, next) : 0));
    case kIdeographicSpaceCode: return kIdeographicSpace;
    default: break;
    }
    glyph = FindGlyph(c);
    if (!glyph)
        return 0;
    if (next)
        return Saturate(int64_t(Kerning(c, next)) + glyph->advx + m_charDx);
    return Saturate(int64_t(glyph->w) - glyph->dx);
}

template <class C>
int32_t engFont::WidthOf(std::basic_string_view<C> text)
{
    if (!IsPrecached())
        return 0;
    int64_t width = 0;
    const engGlyph* glyph = nullptr;
    for (size_t i = 0, n = text.size(); i < n; ++i)
        width += Advance(Unit(text[i]), i + 1 < n ? Unit(text[i + 1]) : char16_t(0), glyph);
    return Saturate(width);
}

int32_t engFont::GetTextWidth(std::u16string_view text) { return WidthOf(text); }
int32_t engFont::GetTextWidth(std::string_view text) { return WidthOf(text); }
vec2i engFont::GetTextSize(std::u16string_view text) { return {GetTextWidth(text), GetHeight()}; }
vec2i engFont::GetTextSize(std::string_view text) { return {GetTextWidth(text), GetHeight()}; }

vec2f engFont::AlignInRect(const engRectf& rect, int32_t alignment, int32_t textWidth) const
{
    const uint32_t bits = static_cast<uint32_t>(alignment);
    auto place = [](uint32_t mode, float start, float room, float used) {
        switch (mode)
        {
        case 0: return start;
        case 1: return start + (room - used) / 2;
        case 2: return start + room - used;
        default: return 0.0f;
        }
    };
    return {place(bits & 0xF, rect.x, rect.w, static_cast<float>(textWidth)),
            place((bits >> 15) % 16, rect.y, rect.h, static_cast<float>(GetHeight()))};
}

// ---------------------------------------------------------------------------------------------
// Drawing

// The region of the glyph's rectangle that lies in the picture: a glyph reaching past the right
// or bottom edge is cut there, one starting outside it draws nothing.
bool engFont::GlyphInPicture(const engGlyph& glyph, const vec2i& picture, engRecti& source)
{
    const int32_t w = std::min<int32_t>(glyph.w, picture.x - glyph.x);
    const int32_t h = std::min<int32_t>(glyph.h, picture.y - glyph.y);
    if (w <= 0 || h <= 0)
        return false;
    source = engRecti(glyph.x, glyph.y, w, h);
    return true;
}

// The text runs along the angle; each glyph is drawn turned with it so that its top-left corner
// lies on the glyph's place.
template <class C>
void engFont::Draw(const vec2f& pen, std::basic_string_view<C> text, float angle, const vec2f& scale)
{
    if (!IsPrecached() || !m_image)
        return;
    const float a = 360.0f - angle;
    // The sine and cosine of a whole turn less the angle, taken within one turn, so that
    // unturned text runs exactly along x.
    const float turn = std::fmod(a, 360.0f) * kDegreesToRadians;
    const float c = std::cos(turn), s = std::sin(turn);
    const float length = std::sqrt(c * c + s * s);
    const vec2f d = length > 0 ? vec2f(c / length, s / length) : vec2f(1, 0);
    vec2f p = pen;
    const vec2i picture = m_image->GetSize();
    const engGlyph* glyph = nullptr;
    for (size_t i = 0, n = text.size(); i < n; ++i)
    {
        const char16_t code = Unit(text[i]);
        const int32_t advance = Advance(code, i + 1 < n ? Unit(text[i + 1]) : char16_t(0), glyph);
        engRecti source;
        if (glyph && GlyphInPicture(*glyph, picture, source))
        {
            // The origin at the middle of the region drawn keeps the glyph's top-left corner on its
            // place.
            const float gx = static_cast<float>(glyph->dx), gy = static_cast<float>(glyph->dy);
            m_image->DrawRectEx(p.x + (-gx * c - gy * s) * scale.x, p.y + (gy * c - gx * s) * scale.y, a, scale,
                                vec2f(source.w / 2.0f, source.h / 2.0f), source, 0);
        }
        // The ideographic space keeps its width at every scale.
        const float step =
            code == kIdeographicSpaceCode ? static_cast<float>(advance) : scale.x * static_cast<float>(advance);
        p = p + d * step;
    }
}

void engFont::DrawText(const vec2f& pen, std::u16string_view text, float angle, const vec2f& scale)
{
    Draw(pen, text, angle, scale);
}

void engFont::DrawText(const vec2f& pen, std::string_view text, float angle, const vec2f& scale)
{
    Draw(pen, text, angle, scale);
}

template <class C>
void engFont::DrawInRect(const engRectf& rect, int32_t alignment, std::basic_string_view<C> text)
{
    DrawText(AlignInRect(rect, alignment, GetTextWidth(text)), text, 0.0f, vec2f(1, 1));
}

void engFont::DrawTextInRect(const engRectf& rect, int32_t alignment, std::u16string_view text)
{
    DrawInRect(rect, alignment, text);
}

void engFont::DrawTextInRect(const engRectf& rect, int32_t alignment, std::string_view text)
{
    DrawInRect(rect, alignment, text);
}

template <class C>
void engFont::BuildQuads(const vec2i& pen, std::basic_string_view<C> text, std::vector<engQuad>* quads)
{
    if (!quads || !IsPrecached() || !m_image)
        return;
    const vec2i size = m_image->GetSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    const float tw = static_cast<float>(size.x), th = static_cast<float>(size.y);
    const int32_t handle = m_image->GetHandle();
    int64_t px = pen.x;
    const int64_t py = pen.y;
    const engGlyph* glyph = nullptr;
    for (size_t i = 0, n = text.size(); i < n; ++i)
    {
        const int32_t advance = Advance(Unit(text[i]), i + 1 < n ? Unit(text[i + 1]) : char16_t(0), glyph);
        engRecti source;
        if (glyph && GlyphInPicture(*glyph, size, source))
        {
            const float x = static_cast<float>(source.x), y = static_cast<float>(source.y);
            const float w = static_cast<float>(source.w), h = static_cast<float>(source.h);
            quads->emplace_back(static_cast<float>(px - glyph->dx), static_cast<float>(py + glyph->dy), w, h, handle,
                                x / tw, y / th, (x + w) / tw, (y + h) / th);
        }
        px += advance;
    }
}

void engFont::BuildTextQuads(const vec2i& pen, std::u16string_view text, std::vector<engQuad>* quads)
{
    BuildQuads(pen, text, quads);
}

void engFont::BuildTextQuads(const vec2i& pen, std::string_view text, std::vector<engQuad>* quads)
{
    BuildQuads(pen, text, quads);
}

template <class C>
void engFont::BuildQuadsInRect(const engRectf& rect, int32_t alignment, std::basic_string_view<C> text,
                               std::vector<engQuad>* quads)
{
    const vec2f at = AlignInRect(rect, alignment, GetTextWidth(text));
    BuildTextQuads(vec2i(RoundToPixel(at.x), RoundToPixel(at.y)), text, quads);
}

void engFont::BuildTextQuadsInRect(const engRectf& rect, int32_t alignment, std::u16string_view text,
                                   std::vector<engQuad>* quads)
{
    BuildQuadsInRect(rect, alignment, text, quads);
}

void engFont::BuildTextQuadsInRect(const engRectf& rect, int32_t alignment, std::string_view text,
                                   std::vector<engQuad>* quads)
{
    BuildQuadsInRect(rect, alignment, text, quads);
}

namespace
{
// The one list that batched text drawing fills and draws; it keeps its room between calls.
std::vector<engQuad>& BatchQuads()
{
    static std::vector<engQuad> s_quads;
    return s_quads;
}
} // namespace

template <class C>
void engFont::DrawBatched(const vec2i& pen, std::basic_string_view<C> text)
{
    std::vector<engQuad>& quads = BatchQuads();
    quads.clear();
    BuildTextQuads(pen, text, &quads);
    engDraw::Instance()->DrawQuads(quads);
}

void engFont::DrawTextBatched(const vec2i& pen, std::u16string_view text) { DrawBatched(pen, text); }

void engFont::DrawTextBatched(const vec2i& pen, std::string_view text) { DrawBatched(pen, text); }
