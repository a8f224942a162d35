// Baking TrueType glyphs into a picture page and a ".fnt" description.
#include "tools/fontbaker/FontBaker.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fontbaker
{
namespace
{
// Blank pixels around every glyph cell, so that filtering never reaches a neighbour.
constexpr int kPadding = 2;

std::vector<char16_t> Range(char16_t first, char16_t last)
{
    std::vector<char16_t> codes;
    for (char32_t c = first; c <= last; ++c)
        codes.push_back(static_cast<char16_t>(c));
    return codes;
}

std::vector<char16_t> Sorted(std::vector<char16_t> codes)
{
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

struct Cell
{
    char16_t code = 0;
    int glyph = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int advance = 0;
    int pageX = 0, pageY = 0;
};

void PngBytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// The document printed as the game's own XML writer prints it, so that a baked font reads back
// and saves to the same bytes.
std::string Printed(const TiXmlDocument& document)
{
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.Str();
}

void SetInt(TiXmlElement& element, const char* name, int value)
{
    element.SetAttribute(name, std::to_string(value).c_str());
}
} // namespace

std::vector<FontSpec> DefaultFonts()
{
    FontSpec system;
    system.ttf = "DejaVuSans.ttf";
    system.pixelHeight = 22;
    system.fontName = "DejaVu Sans";
    system.description = "system";
    system.weight = 400;
    // Printable ASCII, Latin-1, the Russian alphabet, and the dashes, quotes, ellipsis and number
    // sign of both languages' typography.
    std::vector<char16_t> codes = Range(33, 126);
    const std::vector<char16_t> latin1 = Range(0xA0, 0xFF), russian = Range(0x410, 0x44F);
    codes.insert(codes.end(), latin1.begin(), latin1.end());
    codes.insert(codes.end(), russian.begin(), russian.end());
    for (char16_t c :
         {u'\u0401', u'\u0451', u'\u2013', u'\u2014', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2026', u'\u2116'})
        codes.push_back(c);
    system.codes = Sorted(codes);
    system.pageWidth = 512;
    system.substitutions = {u"\u201A\u201B\u2032=\u2019", u"\u201E\u201F\u2033=\u201D", u"\u2010\u2011=-",
                            u"\u2012\u2015\u2212=\u2013"};
    system.base = "fonts/font_000";

    FontSpec numbers;
    numbers.ttf = "DejaVuSans-Bold.ttf";
    numbers.pixelHeight = 40;
    numbers.fontName = "DejaVu Sans Bold";
    numbers.description = "FatNumbers";
    numbers.weight = 700;
    // Printable ASCII and the multiplication sign: the counters and countdowns ("01h 02m",
    // "x3") and the tools that write names in this font (the frame-animation editor's layer
    // list and status line, its "^^^" scroll marks and "|" group marks).
    std::vector<char16_t> numberCodes = Range(32, 126);
    numberCodes.push_back(u'\u00D7');
    numbers.codes = Sorted(numberCodes);
    numbers.pageWidth = 512;
    numbers.substitutions = {u"\u2212\u2012\u2013\u2014=-"};
    numbers.base = "fonts/font_001";

    // The chat log's lines: the system font's letters, a size smaller, so that several lines
    // fit beside the play.
    FontSpec chat = system;
    chat.pixelHeight = 18;
    chat.description = "chat";
    chat.base = "fonts/font_002";
    return {system, numbers, chat};
}

bool Bake(const FontSpec& spec, const std::string& ttfPath, std::vector<Output>& out, std::string& error)
{
    std::ifstream file(ttfPath, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    stbtt_fontinfo info;
    const int offset = data.empty() ? -1 : stbtt_GetFontOffsetForIndex(bytes, 0);
    if (offset < 0 || !stbtt_InitFont(&info, bytes, offset))
    {
        error = "can't read the font " + ttfPath;
        return false;
    }
    const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(spec.pixelHeight));
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);

    // Every cell spans the whole line: from the highest ink (at least the ascent) to the lowest
    // (at least the descent), so that the first glyph's height is the font's line height.
    std::vector<Cell> cells;
    int top = -static_cast<int>(std::ceil(static_cast<float>(ascent) * scale));
    int bottom = static_cast<int>(std::ceil(static_cast<float>(-descent) * scale));
    for (char16_t code : spec.codes)
    {
        Cell cell;
        cell.code = code;
        cell.glyph = stbtt_FindGlyphIndex(&info, code);
        if (cell.glyph == 0)
            continue;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, cell.glyph, &advance, &bearing);
        cell.advance = static_cast<int>(std::lround(static_cast<float>(advance) * scale));
        stbtt_GetGlyphBitmapBox(&info, cell.glyph, scale, scale, &cell.x0, &cell.y0, &cell.x1, &cell.y1);
        if (cell.x1 > cell.x0 && cell.y1 > cell.y0)
        {
            top = std::min(top, cell.y0);
            bottom = std::max(bottom, cell.y1);
        }
        cells.push_back(cell);
    }
    const int height = bottom - top;
    if (height > 255)
    {
        error = spec.base + ": the line is taller than a glyph may be";
        return false;
    }

    int x = kPadding, y = kPadding;
    for (Cell& cell : cells)
    {
        const int w = cell.x1 - cell.x0;
        if (w > 255 || cell.advance > 255 || cell.advance < 0 || w + 2 * kPadding > spec.pageWidth)
        {
            error = spec.base + ": a glyph is wider than a glyph may be";
            return false;
        }
        if (x + w + kPadding > spec.pageWidth)
            x = kPadding, y += height + kPadding;
        cell.pageX = x, cell.pageY = y;
        x += w + kPadding;
    }
    int pageHeight = 1;
    while (pageHeight < y + height + kPadding)
        pageHeight *= 2;
    if (spec.pageWidth > 0xFFFF || pageHeight > 0xFFFF)
    {
        error = spec.base + ": the page is larger than a font may address";
        return false;
    }

    // White pixels whose alpha is the glyph's coverage, so that the drawing colour tints them.
    std::vector<uint8_t> rgba(size_t(spec.pageWidth) * size_t(pageHeight) * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    for (const Cell& cell : cells)
    {
        const int w = cell.x1 - cell.x0, h = cell.y1 - cell.y0;
        if (w <= 0 || h <= 0)
            continue;
        std::vector<unsigned char> coverage(size_t(w) * size_t(h), 0);
        stbtt_MakeGlyphBitmap(&info, coverage.data(), w, h, w, scale, scale, cell.glyph);
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column)
            {
                const size_t at =
                    (size_t(cell.pageY + cell.y0 - top + row) * size_t(spec.pageWidth) + size_t(cell.pageX + column)) *
                    4;
                rgba[at + 3] = coverage[size_t(row) * size_t(w) + size_t(column)];
            }
    }

    int spaceAdvance = 0, spaceBearing = 0;
    stbtt_GetCodepointHMetrics(&info, ' ', &spaceAdvance, &spaceBearing);

    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("1.0", "utf-8", "yes"));
    TiXmlElement root("font");
    root.SetAttribute("FontName", spec.fontName.c_str());
    root.SetAttribute("Description", spec.description.c_str());
    for (int n = 0; n < 16; ++n)
        SetInt(root, ("CharFlag" + std::to_string(n)).c_str(), 0);
    for (const char* border : {"charBorderLeft", "charBorderRight", "charBorderUp", "charBorderDown"})
        SetInt(root, border, 0);
    SetInt(root, "fontHeight", height);
    SetInt(root, "fontWidth", 0);
    SetInt(root, "fontWeight", spec.weight);
    SetInt(root, "charDx", 0);
    SetInt(root, "lineDy", static_cast<int>(std::lround(static_cast<float>(lineGap) * scale)));
    SetInt(root, "imgWidth", spec.pageWidth);
    SetInt(root, "imgHeight", pageHeight);
    SetInt(root, "spaceWidth", static_cast<int>(std::lround(static_cast<float>(spaceAdvance) * scale)));
    for (const Cell& cell : cells)
    {
        TiXmlElement glyph("char");
        if (cell.code >= 32 && cell.code <= 122)
            SetInt(glyph, "c", cell.code);
        SetInt(glyph, "code", cell.code);
        SetInt(glyph, "x", cell.pageX);
        SetInt(glyph, "y", cell.pageY);
        SetInt(glyph, "w", cell.x1 - cell.x0);
        SetInt(glyph, "h", height);
        SetInt(glyph, "dx", -cell.x0);
        SetInt(glyph, "dy", 0);
        SetInt(glyph, "advx", cell.advance);
        root.InsertEndChild(glyph);
    }
    // Kerning between every two baked characters and the space, in ascending order of the pair,
    // where it moves the next glyph by a whole pixel or more.
    std::vector<std::pair<char16_t, int>> kerned = {{u' ', stbtt_FindGlyphIndex(&info, ' ')}};
    for (const Cell& cell : cells)
        kerned.emplace_back(cell.code, cell.glyph);
    std::sort(kerned.begin(), kerned.end());
    for (const auto& [c1, g1] : kerned)
        for (const auto& [c2, g2] : kerned)
        {
            const int amount =
                static_cast<int>(std::lround(static_cast<float>(stbtt_GetGlyphKernAdvance(&info, g1, g2)) * scale));
            if (amount == 0)
                continue;
            TiXmlElement pair("kerning");
            SetInt(pair, "c1", c1);
            SetInt(pair, "c2", c2);
            SetInt(pair, "offset", amount);
            root.InsertEndChild(pair);
        }
    document.InsertEndChild(root);

    out.push_back({spec.base + ".fnt", Printed(document)});
    Output png{spec.base + ".png", {}};
    if (!stbi_write_png_to_func(&PngBytes, &png.bytes, spec.pageWidth, pageHeight, 4, rgba.data(), spec.pageWidth * 4))
    {
        error = spec.base + ": can't encode the picture";
        return false;
    }
    out.push_back(std::move(png));
    if (!spec.substitutions.empty())
    {
        Output text{spec.base + ".txt", {}};
        for (const std::u16string& line : spec.substitutions)
            for (char16_t c : line + u"\n")
            {
                text.bytes.push_back(static_cast<char>(c & 0xFF));
                text.bytes.push_back(static_cast<char>(c >> 8));
            }
        out.push_back(std::move(text));
    }
    return true;
}

bool BakeAll(const std::string& fontFolder, std::vector<Output>& out, std::string& error)
{
    std::string list;
    for (const FontSpec& spec : DefaultFonts())
    {
        if (!Bake(spec, fontFolder + "/" + spec.ttf, out, error))
            return false;
        // The list holds the number of each font file.
        list += std::to_string(std::stoi(spec.base.substr(spec.base.rfind('_') + 1))) + "\n";
    }
    out.push_back({"fonts/_fonts.txt", list});
    return true;
}
} // namespace fontbaker
