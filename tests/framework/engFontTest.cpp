// Bitmap fonts: their description files, substitutions, measuring, drawing, quads and styles.
#include "framework/engFont.h"
#include "framework/engFontRef.h"
#include "framework/engImage.h"
#include "framework/engQuad.h"
#include "tests/framework/ImageTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Three glyphs on a 64 × 32 picture: A (10 wide, drawn 1 left of and 2 below the pen), V and B
// repeating A's y, h and dy, and the glyph of the narrow byte 0xC0 (code 0xFFC0). Kerning: space
// before A, and A before V.
constexpr char kSample[] = R"(<?xml version="1.0" encoding="utf-8"?>
<font FontName="Sample Sans" Description="Sample" CharFlag3="7" fontHeight="20" charDx="1" lineDy="3"
      imgWidth="64" imgHeight="32" spaceWidth="5">
    <char code="65" x="0" y="0" w="10" h="16" dx="1" dy="2" advx="9" />
    <char code="86" x="10" w="8" dx="-1" advx="7" />
    <note text="other elements are skipped" />
    <char code="66" x="20" w="6" dx="0" advx="6" />
    <char code="65472" x="30" w="5" dx="0" advx="5" />
    <kerning c1="32" c2="65" offset="-2" />
    <kerning c1="65" c2="86" offset="-3" />
</font>
)";

std::string Utf16(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text)
        bytes += static_cast<char>(c & 0xFF), bytes += static_cast<char>(c >> 8);
    return bytes;
}

class FontTest : public ImageFixture
{
protected:
    // A font file and its picture under the name (without ".fnt").
    void WriteFont(const std::string& name, const std::string& text)
    {
        work.Dir().Write(name + ".fnt", text);
        const std::u16string picture(name.begin(), name.end());
        engine.AddPicture(picture, 64, 32);
        engine.existing.insert(picture + u".png");
    }
    // The sample font, loaded and precached.
    engFont& Sample()
    {
        WriteFont("sample", kSample);
        EXPECT_TRUE(font.LoadFromPath(u"sample.fnt"));
        EXPECT_TRUE(font.Precache());
        engine.calls.clear();
        return font;
    }

    engFont font;
};
} // namespace

TEST_F(FontTest, ReadsTheDescriptionAndRepeatsAbsentAttributes)
{
    engFont& f = Sample();
    EXPECT_EQ(f.GetType(), 512);
    EXPECT_EQ(f.GetDescription(), "Sample");
    EXPECT_EQ(f.GetFontName(), "Sample Sans");
    EXPECT_EQ(f.GetLineDy(), 3);
    EXPECT_EQ(f.GetHeight(), 16) << "the first glyph's height";
    const std::vector<engGlyph> glyphs = {{65, 0, 0, 10, 16, 9, 1, 2},
                                          {86, 10, 0, 8, 16, 7, -1, 2},
                                          {66, 20, 0, 6, 16, 6, 0, 2},
                                          {0xFFC0, 30, 0, 5, 16, 5, 0, 2}};
    EXPECT_EQ(f.GetGlyphs(), glyphs);
    EXPECT_EQ(f.GetKerning(), (std::vector<engKerningPair>{{32, 65, -2}, {65, 86, -3}}));
    EXPECT_TRUE(f.HasGlyph(u'V'));
    EXPECT_FALSE(f.HasGlyph(u'W'));

    // Without glyphs the height is the font's own.
    WriteFont("bare", R"(<font fontHeight="20" />)");
    engFont bare;
    EXPECT_TRUE(bare.LoadFromPath(u"bare.fnt"));
    EXPECT_EQ(bare.GetHeight(), 20);
}

TEST_F(FontTest, AdvancesKerningAndSpecialCodes)
{
    engFont& f = Sample();
    struct Case
    {
        std::u16string text;
        int32_t width;
    };
    const Case cases[] = {
        {u"A", 10 - 1},                // the last glyph ends at its right edge: w - dx
        {u"AV", -3 + 9 + 1 + (8 + 1)}, // kerning + advx + charDx, then V's w - dx
        {u"A ", (9 + 1) + 5},          // a trailing space: spaceWidth without kerning
        {u" A", (5 - 2) + 9},          // a space takes its kerning with the next
        {u"AWA", (9 + 1) + 0 + 9},     // no glyph: no space
        {u"\x13", 2},                  // half a space, rounded down
        {u"\n\r\uFEFF", 0},            // line breaks and the byte-order mark
        {u"\u3000", 30},               // the ideographic space
        {u"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.GetTextWidth(c.text), c.width) << WideToUtf8String(c.text);
    EXPECT_EQ(f.GetTextSize(u"AV"), vec2i(16, 16));
    // Narrow bytes above 0x7F widen with their sign: 0xC0 is the code 0xFFC0.
    EXPECT_EQ(f.GetTextWidth(std::string_view("A\xC0")), 9 + 1 + 5);
    EXPECT_EQ(f.GetTextWidth(std::string_view("AV")), f.GetTextWidth(u"AV"));

    f.Unload();
    EXPECT_EQ(f.GetTextWidth(u"AV"), 0) << "nothing is measured before the font is precached";
}

TEST_F(FontTest, SubstitutionsLendGlyphsToOtherCharacters)
{
    // "ÀÁ=A" maps both to A; a line without "=" maps what stands before its last character's first
    // occurrence; blanks are skipped; a later line replaces an earlier mapping.
    work.Dir().Write("sample.txt", Utf16(u"  \u00C0 \u00C1=A  \r\n\n   \r\n\u0412\u00C2V\n\u00C2B\nW"));
    engFont& f = Sample();
    const std::map<char16_t, char16_t> expected = {
        {u'\u00C0', u'A'}, {u'\u00C1', u'A'}, {u'\u0412', u'V'}, {u'\u00C2', u'B'}};
    EXPECT_EQ(f.GetSubstitutions(), expected);
    EXPECT_EQ(f.FindGlyph(u'\u00C0'), f.FindGlyph(u'A'));
    EXPECT_EQ(f.GetTextWidth(u"\u00C0\u0412"), f.GetTextWidth(u"AV") + 3) << "kerning stays with the written pair";
    EXPECT_TRUE(f.HasGlyph(u'\u00C1'));
    EXPECT_FALSE(f.HasGlyph(u'W'));

    // A file that ends in half a character is read up to it.
    work.Dir().Write("sample.txt", Utf16(u"\u00C0A") + "B");
    engFont odd;
    ASSERT_TRUE(odd.LoadFromPath(u"sample.fnt"));
    EXPECT_EQ(odd.GetSubstitutions(), (std::map<char16_t, char16_t>{{u'\u00C0', u'A'}}));
}

TEST_F(FontTest, DamagedFilesAreLoggedAndRefused)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::u16string why;
    };
    const Case cases[] = {
        {"code", R"(<font><char code="70000" w="1" h="1" /></font>)", u"glyph 0 has a value out of range"},
        {"width", R"(<font><char code="65" w="300" h="1" /></font>)", u"glyph 0 has a value out of range"},
        {"place", R"(<font><char code="65" /><char code="66" x="-1" /></font>)", u"glyph 1 has a value out of range"},
        {"advance", R"(<font><char code="65" advx="256" /></font>)", u"glyph 0 has a value out of range"},
        {"pair", R"(<font><kerning c1="65" c2="65536" offset="1" /></font>)",
         u"kerning pair 0 names a character out of range"},
        {"text", "this is no font", u"not a font description"},
    };
    for (const Case& c : cases)
    {
        WriteFont(c.name, c.text);
        engFont damaged;
        const std::u16string path = Utf8ToWideString(std::string(c.name) + ".fnt");
        EXPECT_FALSE(damaged.LoadFromPath(path)) << c.name;
        EXPECT_TRUE(damaged.GetGlyphs().empty()) << c.name;
        EXPECT_EQ(damaged.GetTextWidth(u"A"), 0) << c.name;
        EXPECT_TRUE(heard.Heard(u"Font '" + path + u"' refused: " + c.why)) << c.name;
    }

    // A missing picture refuses the font and forgets its description.
    work.Dir().Write("nopicture.fnt", R"(<font Description="system"><char code="65" /></font>)");
    engFont lost;
    EXPECT_FALSE(lost.LoadFromPath(u"nopicture.fnt"));
    EXPECT_EQ(lost.GetDescription(), "");
    EXPECT_TRUE(heard.Heard(u"Font 'nopicture.fnt' refused: its picture 'nopicture' is missing"));
    EXPECT_FALSE(lost.Precache());
}

TEST_F(FontTest, SaveThenLoadGivesTheSameBytes)
{
    engFont& f = Sample();
    ASSERT_TRUE(f.SaveFnt(u"copy.fnt"));
    const std::string saved = work.Dir().Read("copy.fnt");
    EXPECT_NE(saved.find(R"(<char c="65" code="65" x="0" y="0" w="10" h="16" dx="1" dy="2" advx="9" />)"),
              std::string::npos);
    EXPECT_NE(saved.find(R"(<char code="65472" x="30")"), std::string::npos) << "no c beyond code 122";
    EXPECT_NE(saved.find(R"(CharFlag3="7")"), std::string::npos);

    engine.AddPicture(u"copy", 64, 32);
    engine.existing.insert(u"copy.png");
    engFont copy;
    ASSERT_TRUE(copy.LoadFromPath(u"copy.fnt"));
    EXPECT_EQ(copy.GetGlyphs(), f.GetGlyphs());
    EXPECT_EQ(copy.GetKerning(), f.GetKerning());
    ASSERT_TRUE(copy.SaveFnt(u"again.fnt"));
    EXPECT_EQ(work.Dir().Read("again.fnt"), saved);

    // A write that does not reach the disk leaves the saved file as it was.
    engine.failCloses = true;
    EXPECT_FALSE(copy.SaveFnt(u"again.fnt"));
    engine.failCloses = false;
    EXPECT_EQ(work.Dir().Read("again.fnt"), saved);
}

TEST_F(FontTest, GlyphsAreDrawnTurnedAndScaledAlongThePen)
{
    engFont& f = Sample();
    const int handle = f.GetImage()->GetHandle();
    const std::string h = std::to_string(handle);
    f.DrawText(vec2f(10, 20), std::u16string_view(u"AV"), 0.0f, vec2f(1, 1));
    EXPECT_EQ(engine.Calls("DrawImageRectEx"),
              (std::vector<std::string>{"DrawImageRectEx " + h + " 9 22 360 1 1 5 8 0 0 10 16 0",
                                        "DrawImageRectEx " + h + " 18 22 360 1 1 4 8 10 0 8 16 0"}));

    // Turned by 90 degrees and scaled by 2 the text runs up the screen (y grows downwards).
    engine.calls.clear();
    f.DrawText(vec2f(10, 20), std::u16string_view(u"AV"), 90.0f, vec2f(2, 2));
    EXPECT_EQ(engine.Calls("DrawImageRectEx"),
              (std::vector<std::string>{"DrawImageRectEx " + h + " 14 22 270 2 2 5 8 0 0 10 16 0",
                                        "DrawImageRectEx " + h + " 14 4 270 2 2 4 8 10 0 8 16 0"}));

    // Spaces move the pen by the scaled advance, the ideographic space by 30 at any scale.
    engine.calls.clear();
    f.DrawText(vec2f(0, 0), std::u16string_view(u" \u3000A"), 0.0f, vec2f(2, 2));
    EXPECT_EQ(engine.Calls("DrawImageRectEx"),
              (std::vector<std::string>{"DrawImageRectEx " + h + " 38 4 360 2 2 5 8 0 0 10 16 0"}));

    f.Unload();
    engine.calls.clear();
    f.DrawText(vec2f(0, 0), std::u16string_view(u"A"), 0.0f, vec2f(1, 1));
    EXPECT_TRUE(engine.calls.empty()) << "nothing is drawn before the font is precached";
}

TEST_F(FontTest, QuadsCoverEachGlyphInThePicture)
{
    engFont& f = Sample();
    const int handle = f.GetImage()->GetHandle();
    std::vector<engQuad> quads;
    f.BuildTextQuads(vec2i(10, 20), std::string_view("A\xC0V"), &quads);
    const std::vector<engQuad> expected = {
        engQuad(9, 22, 10, 16, handle, 0, 0, 10 / 64.0f, 16 / 32.0f),
        engQuad(20, 22, 5, 16, handle, 30 / 64.0f, 0, 35 / 64.0f, 16 / 32.0f),
        engQuad(27, 22, 8, 16, handle, 10 / 64.0f, 0, 18 / 64.0f, 16 / 32.0f),
    };
    EXPECT_EQ(quads, expected);

    f.BuildTextQuads(vec2i(0, 0), std::u16string_view(u"A"), nullptr);
    engine.calls.clear();
    f.DrawTextBatched(vec2i(10, 20), std::u16string_view(u"AV"));
    EXPECT_EQ(engine.Calls("DrawQuadTextured").size(), 2u);
    EXPECT_EQ(engine.calls.size(), 2u) << "in the current colour";
}

TEST_F(FontTest, GlyphsAreHeldInsideTheRealPicture)
{
    // The file states a picture of 16 x 8 and glyphs beyond it: the font loads all the same and
    // writes the stated size back. The real picture is 64 x 32: a glyph touching its right edge
    // is drawn whole, one crossing it is cut there, one beyond it is not drawn.
    WriteFont("edges", R"(<font imgWidth="16" imgHeight="8" spaceWidth="5">
        <char code="65" x="54" y="0" w="10" h="16" advx="10" />
        <char code="66" x="58" y="20" w="10" h="16" advx="10" />
        <char code="67" x="64" y="0" w="10" h="16" advx="10" />
    </font>)");
    engFont f;
    ASSERT_TRUE(f.LoadFromPath(u"edges.fnt"));
    ASSERT_TRUE(f.Precache());
    EXPECT_EQ(f.GetGlyphs().size(), 3u);
    ASSERT_TRUE(f.SaveFnt(u"edges_copy.fnt"));
    EXPECT_NE(work.Dir().Read("edges_copy.fnt").find(R"(imgWidth="16" imgHeight="8")"), std::string::npos);

    const std::string h = std::to_string(f.GetImage()->GetHandle());
    engine.calls.clear();
    f.DrawText(vec2f(0, 0), std::u16string_view(u"ABC"), 0.0f, vec2f(1, 1));
    EXPECT_EQ(engine.Calls("DrawImageRectEx"),
              (std::vector<std::string>{"DrawImageRectEx " + h + " 0 0 360 1 1 5 8 54 0 10 16 0",
                                        "DrawImageRectEx " + h + " 10 0 360 1 1 3 6 58 20 6 12 0"}));
    std::vector<engQuad> quads;
    f.BuildTextQuads(vec2i(0, 0), std::u16string_view(u"ABC"), &quads);
    const int handle = f.GetImage()->GetHandle();
    EXPECT_EQ(quads, (std::vector<engQuad>{engQuad(0, 0, 10, 16, handle, 54 / 64.0f, 0, 1, 16 / 32.0f),
                                           engQuad(10, 0, 6, 12, handle, 58 / 64.0f, 20 / 32.0f, 1, 1)}));
    EXPECT_EQ(f.GetTextWidth(std::u16string_view(u"ABC")), 30) << "measuring is not changed";
}

TEST_F(FontTest, AlignmentPlacesTheTextInItsRectangle)
{
    engFont& f = Sample();
    const engRectf rect(100, 50, 200, 40);
    // "AV" is 16 wide, the font 16 high.
    struct Case
    {
        int32_t alignment;
        vec2f at;
    };
    const Case cases[] = {
        {0, {100, 50}},
        {1, {192, 50}},
        {2, {284, 50}},
        {3, {0, 50}},
        {1 | (1 << 15), {192, 62}},
        {2 << 15, {100, 74}},
        {3 << 15, {100, 0}},
        {2 | (2 << 15), {284, 74}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.AlignInRect(rect, c.alignment, f.GetTextWidth(u"AV")), c.at) << c.alignment;

    f.DrawTextInRect(rect, 1 | (1 << 15), std::u16string_view(u"AV"));
    ASSERT_EQ(engine.Calls("DrawImageRectEx").size(), 2u);
    EXPECT_EQ(engine.Calls("DrawImageRectEx")[0].find("DrawImageRectEx " + std::to_string(f.GetImage()->GetHandle()) +
                                                      " 191 64 360 1 1"),
              0u);

    // Quads start on whole pixels, halves rounded up.
    // The rectangle at x centres the text at x + 0.5; A is drawn 1 pixel left of the pen.
    for (const auto& [x, pen] : {std::pair{0.0f, 1.0f}, std::pair{-1.0f, 0.0f}})
    {
        std::vector<engQuad> quads;
        f.BuildTextQuadsInRect(engRectf(x, 0, 17, 16), 1, std::u16string_view(u"AV"), &quads);
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_EQ(quads[0].corners[0].x, pen - 1) << "x " << x;
    }
}

TEST_F(FontTest, StylesScaleDrawWithShadowAndReleaseTheFont)
{
    engFont& f = Sample();
    f.Unload();
    {
        engFontRef style(&f);
        EXPECT_TRUE(f.IsPrecached()) << "a style precaches its font";
        EXPECT_EQ(style.GetHeight(), 16.0f);
        style.SetHeight(24);
        EXPECT_EQ(style.GetScale(), vec2f(1.5f, 1.5f));
        EXPECT_EQ(style.GetTextWidth(u"AV"), 1.5f * 16);
        EXPECT_EQ(style.GetTextSize(std::string_view("AV")), vec2f(24, 24));
        style.SetScale(2);
        EXPECT_EQ(style.GetHeight(), 32.0f);

        style.SetScale(1);
        style.SetColor(10, 20, 30, 200);
        engine.calls.clear();
        style.DrawText(vec2i(10, 20), std::u16string_view(u"A"), 1);
        const std::string h = std::to_string(f.GetImage()->GetHandle());
        EXPECT_EQ(engine.calls, (std::vector<std::string>{"SetColor 0 0 0 255",
                                                          "DrawImageRectEx " + h + " 11 24 360 1 1 5 8 0 0 10 16 0",
                                                          "SetColor 10 20 30 200",
                                                          "DrawImageRectEx " + h + " 9 22 360 1 1 5 8 0 0 10 16 0"}));
        engine.calls.clear();
        style.DrawText(10.0f, 20.0f, std::string_view("A"), 0);
        EXPECT_EQ(engine.Calls("DrawImageRectEx").size(), 1u);
    }
    EXPECT_FALSE(f.IsPrecached()) << "the last style to go unloads the font";

    // A style outliving its font no longer reaches it.
    auto* doomed = new engFont();
    engFontRef orphan(doomed);
    delete doomed;
    EXPECT_EQ(orphan.GetFont(), nullptr);
    EXPECT_FALSE(orphan.IsLoaded());
}
