// Fuzz target: bitmap-font descriptions (".fnt"), their substitution files (".txt") and the colour
// tags, read the way the game reads them: through the font list "fonts/_fonts.txt" that names
// font 0. The first two bytes (little-endian) give the length of the ".fnt" part; the rest of the
// input is the substitution file "fonts/font_000.txt". The ".fnt" part also serves as
// "data/colors.xml". Every picture exists and makes a 64 × 32 image. The font then measures,
// draws and builds quads of texts taken from the input, is saved (writes fail in memory),
// reloaded, and drawn through a style.
#include "core/HashString.h"
#include "framework/engBaseObject.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"
#include "framework/engFontRef.h"
#include "framework/engLog.h"
#include "framework/engQuad.h"
#include "fuzz/support/PictureEngine.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
void Exercise(engFont& font, std::u16string_view wide, std::string_view narrow)
{
    font.Precache();
    (void)font.GetTextSize(wide);
    (void)font.GetTextWidth(narrow);
    font.DrawText(vec2f(10, 20), wide, 30.0f, vec2f(1.5f, 0.5f));
    font.DrawText(vec2f(-5, 7), narrow, 0.0f, vec2f(1, 1));
    std::vector<engQuad> quads;
    font.BuildTextQuads(vec2i(3, 4), wide, &quads);
    font.BuildTextQuadsInRect(engRectf(0, 0, 100, 30), 1 | (2 << 15), narrow, &quads);
    font.DrawTextInRect(engRectf(5, 5, 50, 50), 2 | (1 << 15), wide);
    font.DrawTextBatched(vec2i(1, 1), narrow);
    for (char16_t c : wide.substr(0, 16))
        (void)font.HasGlyph(c);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PictureEngine& engine = PictureEngine::Installed();
    if (size < 2)
        return 0;
    const size_t split = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    const std::string description(reinterpret_cast<const char*>(data) + 2, split);
    const std::string substitutions(reinterpret_cast<const char*>(data) + 2 + split, size - 2 - split);
    engine.files.clear();
    engine.files[u"fonts/_fonts.txt"] = "0\n";
    engine.files[u"fonts/font_000.fnt"] = description;
    engine.files[u"fonts/font_000.txt"] = substitutions;
    engine.files[u"data/colors.xml"] = description;

    // The substitution bytes double as texts to draw: as 16-bit units and as narrow bytes.
    std::u16string wide;
    for (size_t i = 0; i + 1 < substitutions.size() && wide.size() < 256; i += 2)
        wide += static_cast<char16_t>(uint8_t(substitutions[i]) | uint8_t(substitutions[i + 1]) << 8);
    const std::string_view narrow = std::string_view(substitutions).substr(0, 256);

    engFontManager fonts;
    fonts.LoadFonts();
    for (int32_t i = 0; i < fonts.GetTagCount(); ++i)
        (void)fonts.FindTag(fonts.GetTag(i).name);
    (void)fonts.FindTag(HashString("red"));
    engFont* font = fonts.GetFont(0);
    if (!font)
        return 0;
    Exercise(*font, wide, narrow);
    (void)font->SaveFnt(u"fonts/saved.fnt");
    fonts.ReloadFonts();
    {
        engFontRef style(font);
        style.SetHeight(30);
        style.SetAngle(-45);
        style.DrawText(vec2i(2, 3), wide, 1);
        (void)style.GetTextSize(narrow);
    }
    Exercise(*font, wide, narrow);
    return 0;
}
