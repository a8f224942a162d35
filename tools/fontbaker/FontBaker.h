// The font baker: renders glyphs of a TrueType font into one picture page and writes the ".fnt"
// description the game's bitmap fonts read (glyph cells of the full line height, advances, kerning
// pairs), with an optional substitution file. It bakes the game's default fonts from the DejaVu
// fonts of Debian's fonts-dejavu-core package.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fontbaker
{
// The folder of the DejaVu fonts on Debian.
inline constexpr char kSystemFontFolder[] = "/usr/share/fonts/truetype/dejavu";

// What one baked font is made of.
struct FontSpec
{
    // File name of the TrueType font inside the font folder.
    std::string ttf;
    // Distance from the highest ascent to the lowest descent of the font, in pixels.
    int pixelHeight = 0;
    // Written as "FontName" and "Description" (the game finds fonts by their description).
    std::string fontName, description;
    int weight = 400;
    // The characters to bake, ascending; those the font lacks are left out.
    std::vector<char16_t> codes;
    // Width of the picture page; its height is the least power of two that holds every cell.
    int pageWidth = 256;
    // Lines of the substitution file (written as UTF-16LE); none when empty.
    std::vector<std::u16string> substitutions;
    // The file names are base + ".fnt", ".png" and ".txt".
    std::string base;
};

// One file to write: a path relative to the content folder and its bytes.
struct Output
{
    std::string path;
    std::string bytes;
};

// The game's fonts: font_000 "system", font_001 "FatNumbers" and font_002 "chat".
std::vector<FontSpec> DefaultFonts();
// Bakes one font from the TrueType file; false with a reason when the file cannot be read or a
// glyph does not fit the format.
bool Bake(const FontSpec& spec, const std::string& ttfPath, std::vector<Output>& out, std::string& error);
// Every file of content/fonts: the baked fonts and the font list "fonts/_fonts.txt".
bool BakeAll(const std::string& fontFolder, std::vector<Output>& out, std::string& error);
} // namespace fontbaker
