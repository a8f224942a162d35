// A bitmap font: one picture holding every glyph, described by a ".fnt" XML file (each glyph's
// place in the picture, its offsets and advance, kerning pairs and font-wide metrics) and an
// optional ".txt" file of character substitutions. It measures text, draws it glyph by glyph with
// an angle and a scale, builds textured quads for batched drawing, aligns text in a rectangle and
// writes its description back. Line feeds and carriage returns take no space: line breaking
// belongs to the text widget.
#pragma once

#include "core/Vec2.h"
#include "framework/engFileResource.h"
#include "framework/engRect.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class engFontRef;
class engImage;
class engQuad;

// One glyph: its top-left corner and size in the picture, its advance to the next glyph, and the
// offsets at which it is drawn: dx pixels left of the pen and dy pixels below it.
struct engGlyph
{
    uint16_t code = 0;
    uint16_t x = 0, y = 0;
    uint8_t w = 0, h = 0;
    uint8_t advx = 0;
    int32_t dx = 0, dy = 0;

    bool operator==(const engGlyph&) const = default;
};

// The amount added to the advance of c1 when c2 follows it.
struct engKerningPair
{
    uint16_t c1 = 0, c2 = 0;
    int32_t offset = 0;

    bool operator==(const engKerningPair&) const = default;
};

// Narrow text is taken byte by byte, each byte widened with its sign: bytes 128 to 255 become the
// codes 0xFF80 to 0xFFFF. Alignment values: bits 0-3 horizontal (0 left, 1 centre, 2 right), bits
// 15-18 vertical (0 top, 1 middle, 2 bottom); any other mode puts the text at 0 on that axis.
class engFont : public engFileResource
{
public:
    static constexpr int32_t kResourceType = 512;
    // A file with more glyphs or kerning pairs than these is damaged and refused.
    static constexpr size_t kMaxGlyphs = 65536;
    static constexpr size_t kMaxKerningPairs = 262144;
    static constexpr int kCharFlags = 16;
    // The advance of an ideographic space, unscaled.
    static constexpr int32_t kIdeographicSpace = 30;

    engFont();
    ~engFont() override;
    engFont(const engFont&) = delete;
    engFont& operator=(const engFont&) = delete;

    // Reads the ".fnt" file named by the path (with its substitutions and picture) when not loaded.
    void Init() override;
    // Empties the glyphs and substitutions and destroys the picture; the metrics stay.
    void Release() override;
    // Creates the picture in the engine and brings every style on the font to its height.
    bool Precache() override;
    void Unload() override;

    // Draws glyph by glyph from the pen position with the angle (degrees) and the scale pair;
    // nothing unless precached.
    virtual void DrawText(const vec2f& pen, std::u16string_view text, float angle, const vec2f& scale);
    virtual void DrawText(const vec2f& pen, std::string_view text, float angle, const vec2f& scale);
    // Unrotated and unscaled, placed in the rectangle by the alignment.
    virtual void DrawTextInRect(const engRectf& rect, int32_t alignment, std::u16string_view text);
    virtual void DrawTextInRect(const engRectf& rect, int32_t alignment, std::string_view text);
    // Builds the text's quads into one shared list and draws them in the current colour.
    virtual void DrawTextBatched(const vec2i& pen, std::u16string_view text);
    virtual void DrawTextBatched(const vec2i& pen, std::string_view text);
    // As BuildTextQuads from the aligned position, each coordinate rounded to the nearest pixel.
    virtual void BuildTextQuadsInRect(const engRectf& rect, int32_t alignment, std::u16string_view text,
                                      std::vector<engQuad>* quads);
    virtual void BuildTextQuadsInRect(const engRectf& rect, int32_t alignment, std::string_view text,
                                      std::vector<engQuad>* quads);
    // Appends one quad per drawn glyph, unrotated and unscaled, textured with the picture; nothing
    // without a list or unless precached.
    virtual void BuildTextQuads(const vec2i& pen, std::u16string_view text, std::vector<engQuad>* quads);
    virtual void BuildTextQuads(const vec2i& pen, std::string_view text, std::vector<engQuad>* quads);
    // The sum of the advances; 0 unless precached.
    virtual int32_t GetTextWidth(std::u16string_view text);
    virtual int32_t GetTextWidth(std::string_view text);
    // (GetTextWidth, GetHeight).
    virtual vec2i GetTextSize(std::u16string_view text);
    virtual vec2i GetTextSize(std::string_view text);
    // The height of the first glyph, or fontHeight when there are none.
    virtual int32_t GetHeight() const;
    virtual int32_t GetLineDy() const { return m_lineDy; }
    virtual const std::string& GetDescription() const { return m_description; }
    virtual bool HasGlyph(char16_t code) const { return FindGlyph(code) != nullptr; }
    // Reads the description, the substitutions beside it and the picture; false, logged, for a
    // file that is not XML, a damaged one, or a missing picture.
    virtual bool LoadFnt(const std::u16string& path);
    // Writes the description (not the substitutions or the picture) through path + ".tmp", so the
    // old file is replaced only when every write succeeded.
    virtual bool SaveFnt(const std::u16string& path);

    // The styles on this font; a style registers itself when made and leaves when destroyed. The
    // last one to leave unloads the font.
    void RegisterRef(engFontRef* ref);
    void UnregisterRef(engFontRef* ref);

    // The glyph of the code, or of the code it is substituted by; null when neither has one.
    const engGlyph* FindGlyph(char16_t code) const;
    // The kerning of the pair, 0 when it has none.
    int32_t Kerning(char16_t c, char16_t next) const;
    // How far the pen moves for c when next follows (0 for the last character); glyph becomes the
    // glyph to draw, or null.
    int32_t Advance(char16_t c, char16_t next, const engGlyph*& glyph) const;
    // The aligned position of a text in a rectangle.
    vec2f AlignInRect(const engRectf& rect, int32_t alignment, int32_t textWidth) const;

    const std::vector<engGlyph>& GetGlyphs() const { return m_glyphs; }
    const std::vector<engKerningPair>& GetKerning() const { return m_kerning; }
    const std::map<char16_t, char16_t>& GetSubstitutions() const { return m_substitutions; }
    const std::string& GetFontName() const { return m_fontName; }
    int32_t GetSpaceWidth() const { return m_spaceWidth; }
    int32_t GetCharDx() const { return m_charDx; }
    engImage* GetImage() const { return m_image; }

private:
    static const std::array<std::pair<const char*, int32_t engFont::*>, 12>& RootNumbers();
    // The region of the glyph's rectangle inside a picture of that size; false when none is.
    static bool GlyphInPicture(const engGlyph& glyph, const vec2i& picture, engRecti& source);
    // Maps code to its place in the glyph list through pages of 256 codes, made as needed.
    void IndexGlyph(char16_t code, int32_t index);
    void ClearGlyphs();
    // Finds the run of each first character once the kerning list is read.
    void IndexKerning();
    void ReadSubstitutions(const std::u16string& path);
    // Logs why the file is refused and forgets what was read of it; false.
    bool Refuse(const std::u16string& path, const std::u16string& why);
    template <class C>
    int32_t WidthOf(std::basic_string_view<C> text);
    template <class C>
    void Draw(const vec2f& pen, std::basic_string_view<C> text, float angle, const vec2f& scale);
    template <class C>
    void BuildQuads(const vec2i& pen, std::basic_string_view<C> text, std::vector<engQuad>* quads);
    template <class C>
    void DrawInRect(const engRectf& rect, int32_t alignment, std::basic_string_view<C> text);
    template <class C>
    void BuildQuadsInRect(const engRectf& rect, int32_t alignment, std::basic_string_view<C> text,
                          std::vector<engQuad>* quads);
    template <class C>
    void DrawBatched(const vec2i& pen, std::basic_string_view<C> text);

    std::string m_description;
    engImage* m_image = nullptr;
    std::map<char16_t, char16_t> m_substitutions;
    std::string m_fontName;
    std::array<int32_t, kCharFlags> m_charFlags{};
    int32_t m_fontHeight = 0, m_fontWidth = 0, m_fontWeight = 0;
    int32_t m_charBorderLeft = 0, m_charBorderRight = 0, m_charBorderUp = 0, m_charBorderDown = 0;
    std::vector<engGlyph> m_glyphs;
    std::array<std::unique_ptr<std::array<int32_t, 256>>, 256> m_glyphIndex;
    std::vector<engKerningPair> m_kerning;
    // Where the pairs of each first character lie in the kerning list, through pages of 256
    // codes; only while the list is in ascending order (otherwise the whole list is searched).
    struct KerningRun
    {
        uint32_t begin = 0, end = 0;
    };
    std::array<std::unique_ptr<std::array<KerningRun, 256>>, 256> m_kerningRuns;
    bool m_kerningSorted = false;
    int32_t m_imgWidth = 0, m_imgHeight = 0;
    int32_t m_lineDy = 0;
    int32_t m_charDx = 0;
    int32_t m_spaceWidth = 0;
    std::set<engFontRef*> m_refs;
};
