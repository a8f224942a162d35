// Reading the atlas descriptions, and the tiles and border pieces drawn from them.
#include "Source/Game/render/AtlasTool.h"

#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "core/DataFileReport.h"
#include "core/TextLines.h"
#include "framework/engImage.h"
#include "framework/engTextFile.h"

#include <charconv>
#include <string>
#include <vector>

namespace
{
// The result is a view into the caller's text, so it lives no longer than that text. Text of
// blanks only gives an empty view; that early return also keeps npos out of the length arithmetic
// below.
std::string_view Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The number the text holds (blanks around it allowed); 0 when it holds none.
template <class T>
T ParseNumber(std::string_view text)
{
    // std::from_chars does not skip leading blanks, so " 12" would fail without the trim. It stops
    // at the first character that does not fit, so "12px" reads as 12; a number out of T's range
    // counts as an error and gives 0.
    text = Trimmed(text);
    T value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        return 0;
    return value;
}

float ParseFloat(std::string_view text) { return ParseNumber<float>(text); }

// "AxB" as two numbers; without the letter x one number gives both when single is set, else the
// second is 0.
vec2f ParsePair(std::string_view text, bool single)
{
    // Only the first x separates: "32x48" gives (32, 48). A missing side, as in "32x", reads as 0.
    const size_t x = text.find('x');
    if (x == std::string_view::npos)
    {
        const float v = ParseFloat(text);
        return vec2f(v, single ? v : 0.0f);
    }
    return vec2f(ParseFloat(text.substr(0, x)), ParseFloat(text.substr(x + 1)));
}

const AtlasTool::Entry& EmptyEntry()
{
    // One shared static object, so the reference that GetEntry hands out for a bad index stays
    // valid after the call.
    static const AtlasTool::Entry s_empty;
    return s_empty;
}
} // namespace

AtlasTool::AtlasTool()
{
    // All four files fill the same table, so a kind named in two of them keeps the values of the
    // later file.
    for (const char* path : kDescriptionFiles)
    {
        engTextFile file(std::string(path), engFile::kRead);
        if (!file.IsOpen())
            continue;
        std::string text, line;
        while (!file.IsEOF())
        {
            file.ReadLine(line, -1);
            text += line;
            text += '\n';
        }
        ReadDescription(text, path);
    }
}

void AtlasTool::ReadDescription(std::string_view text, std::string_view file)
{
    DataFileReport report(file);
    TextLines lines(text);
    std::string_view line;
    lines.Next(line); // the heading
    // Cleared so that a text with only a heading cannot have that heading parsed as the picture
    // size when the next read fails.
    line = {};
    // Tells a missing size line from a bad one: only a line that was there is reported as skipped
    // below.
    const bool sizeLine = lines.Next(line);
    const vec2f textureSize = ParsePair(Trimmed(line), true);
    const bool sized = textureSize.x > 0.0f && textureSize.y > 0.0f;
    // Tiles of a picture without size have no texture area.
    if (sizeLine && !sized)
        report.Skip(lines.LineNumber(), "the picture size as WIDTHxHEIGHT, or one number for both");
    int32_t read = 0;
    std::vector<std::string_view> fields;
    while (lines.Next(line))
    {
        fields.clear();
        // Splits at each ';' and keeps empty fields, so "a;;b" gives three. Even an empty line
        // gives one field, which makes fields[0] valid below. The fields are views into the text,
        // not copies.
        for (std::string_view rest = line;;)
        {
            const size_t end = rest.find(';');
            fields.push_back(rest.substr(0, end));
            if (end == std::string_view::npos)
                break;
            rest = rest.substr(end + 1);
        }
        const int32_t kind = FindEntryByName(Trimmed(fields[0]));
        if (kind < 0 || fields.size() < 5)
        {
            // Blank lines are passed over without a report, such as the one a final line end may
            // leave.
            if (!Trimmed(line).empty())
                report.Skip(lines.LineNumber(), kind < 0 ? "a piece kind name in field 1"
                                                         : "5 fields separated by ';': kind;columns;rows;origin;size");
            continue;
        }
        ++read;
        // The index comes from FindEntryByName and is not negative here, so it is within the
        // table. Every field is assigned below, so nothing of an earlier line for this kind
        // survives.
        Entry& e = m_entries[static_cast<size_t>(kind)];
        const vec2f origin = ParsePair(fields[3], false);
        const vec2f size = ParsePair(fields[4], false);
        e.kind = kind;
        e.columns = ParseNumber<int32_t>(fields[1]);
        e.rows = ParseNumber<int32_t>(fields[2]);
        e.x = origin.x, e.y = origin.y, e.width = size.x, e.height = size.y;
        // With a 512x256 picture, an origin of 128x64 gives u = 0.25 and v = 0.25. The sized test
        // keeps these divisions away from a zero size.
        e.u = sized ? origin.x / textureSize.x : 0.0f;
        e.v = sized ? origin.y / textureSize.y : 0.0f;
        e.uWidth = sized ? size.x / textureSize.x : 0.0f;
        e.vHeight = sized ? size.y / textureSize.y : 0.0f;
        e.textureWidth = textureSize.x;
        e.textureHeight = textureSize.y;
    }
    report.Finish(read == 0 ? "atlas entry" : "");
}

int32_t AtlasTool::FindEntryByName(std::string_view name)
{
    // The position in kKindNames is the entry index, so that list and the Kind values must stay in
    // the same order.
    for (int32_t i = 0; i < kEntryCount; ++i)
        if (kKindNames[static_cast<size_t>(i)] == name)
            return i;
    return -1;
}

const AtlasTool::Entry& AtlasTool::GetEntry(int32_t entry) const
{
    if (entry < 0 || entry >= kEntryCount)
        return EmptyEntry();
    return m_entries[static_cast<size_t>(entry)];
}

bool AtlasTool::GetTileUV(int32_t entry, int32_t tile, vec2f& tileSize, vec2f& regionStart, vec2f& regionEnd) const
{
    const Entry& e = GetEntry(entry);
    // Keeps the remainder and the divisions below from dividing by zero. An index out of range
    // also ends here, because its all-zero entry has no columns.
    if (e.columns <= 0 || e.rows <= 0)
        return false;
    // Counts come from data files: the product is taken in 64 bits, and the tile number wraps
    // into 0..count-1 also when it is negative.
    const int64_t count = int64_t(e.columns) * int64_t(e.rows);
    // The remainder keeps the sign of the tile number: with 8 tiles, -1 gives -1, and adding the
    // count makes it 7, the last tile.
    int64_t index = int64_t(tile) % count;
    if (index < 0)
        index += count;
    tileSize = vec2f(e.width / static_cast<float>(e.columns), e.height / static_cast<float>(e.rows));
    // Tiles are numbered along the rows: with 4 columns, tile 6 lies in column 2 of row 1, both
    // counted from 0.
    const vec2f pixel(e.x + static_cast<float>(index % e.columns) * tileSize.x,
                      e.y + static_cast<float>(index / e.columns) * tileSize.y);
    if (e.textureWidth > 0.0f && e.textureHeight > 0.0f)
    {
        regionStart = vec2f(pixel.x / e.textureWidth, pixel.y / e.textureHeight);
        regionEnd = vec2f((pixel.x + tileSize.x) / e.textureWidth, (pixel.y + tileSize.y) / e.textureHeight);
    }
    else
        regionStart = regionEnd = vec2f();
    return true;
}

void AtlasTool::DrawTile(int32_t entry, int32_t tile, int32_t layer, const vec2f& position, const vec2f& size,
                         engImage* image, const Color3i colours[4], bool zoom, bool queue) const
{
    vec2f tileSize, start, end;
    // An entry without tiles would leave the region empty, which the layers read as the whole
    // picture: nothing is drawn instead.
    if (!image || !GetTileUV(entry, tile, tileSize, start, end))
        return;
    const int32_t texture = image->GetHandle();
    // The queue takes the colours as they are, while the immediate call below needs them packed
    // into 32 bits, in the same corner order.
    if (queue)
    {
        Render::Instance()->PushTextureRectQuadColors(layer, position, size, texture, start, end, colours, zoom);
        return;
    }
    const uint32_t packed[4] = {Render::PackColor(colours[0]), Render::PackColor(colours[1]),
                                Render::PackColor(colours[2]), Render::PackColor(colours[3])};
    Render::DrawTextureRegionNow(position.x, position.y, size.x, size.y, texture, start, end, zoom, packed);
}

void AtlasTool::DrawBorders(engImage* image, const vec2f& position, float cellSize, int32_t sideMask, int32_t layer,
                            const Color3i colours[4]) const
{
    if (!image)
        return;
    const Color3i& tl = colours[0];
    const Color3i& tr = colours[1];
    const Color3i& br = colours[2];
    const Color3i& bl = colours[3];
    struct Side
    {
        int32_t plainBit, grBit, plainEntry, grEntry;
        Color3i pieceColours[4];
    };
    // The row order is the drawing order, and the position branches below rely on it by index. For
    // top and bottom, both corners at one end share a colour, so the blend runs along the edge and
    // not across the piece's thickness.
    const Side sides[4] = {
        {kTop, kTopGr, kBorderTop, kBorderTopGr, {tl, tr, tr, tl}},
        {kBottom, kBottomGr, kBorderBottom, kBorderBottomGr, {bl, br, br, bl}},
        {kLeft, kLeftGr, kBorderLeft, kBorderLeftGr, {bl, tl, tl, bl}},
        {kRight, kRightGr, kBorderRight, kBorderRightGr, {tr, tr, br, br}},
    };
    const int32_t texture = image->GetHandle();
    for (int side = 0; side < 4; ++side)
    {
        const Side& s = sides[side];
        if (!(sideMask & (s.plainBit | s.grBit)))
            continue;
        vec2f tileSize, start, end;
        // The plain bit wins: a mask of 0x11 draws kBorderTop alone. If the chosen entry has no
        // tiles the side is left out, without trying the other piece.
        if (!GetTileUV((sideMask & s.plainBit) ? s.plainEntry : s.grEntry, 0, tileSize, start, end))
            continue;
        const vec2f size = FitSizeToSide(tileSize, cellSize);
        // Each piece straddles its edge. With a cell of 32 and a piece of 32x8, the top one starts
        // 4 pixels above the cell and the bottom one 28 pixels below the cell's top.
        vec2f at = position;
        if (side == 0)
            at.y -= size.y * 0.5f;
        else if (side == 1)
            at.y += cellSize - size.y * 0.5f;
        else if (side == 2)
            at.x -= size.x * 0.5f;
        else
            at.x += cellSize - size.x * 0.5f;
        Render::Instance()->PushTextureRectQuadColors(layer, at, size, texture, start, end, s.pieceColours, true);
    }
}
