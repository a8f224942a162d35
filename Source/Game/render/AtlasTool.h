// The block texture atlases: where the tiles of each piece kind of walls, bridges, roofs and
// columns lie in an atlas picture, read from four description files, and the drawing of a tile or
// of a cell's border pieces. The picture itself is the caller's (a block type's atlas image).
//
// A description file is text: line 1 a heading (ignored); line 2 the picture's size, "512x256"
// (one number sets both); every further line "kind;columns;rows;XxY;WxH": the piece kind, its grid
// of equal tiles and the grid's region (origin and size in pixels). Lines that name no known kind
// or have fewer than five fields are skipped (and logged); a later line of the same kind replaces it.
#pragma once

#include "core/Color3i.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <array>
#include <cstdint>
#include <string_view>

class engImage;

class AtlasTool : public IInstance<AtlasTool>
{
public:
    static constexpr int32_t kEntryCount = 26;
    // The piece kinds in entry order.
    static constexpr std::array<std::string_view, kEntryCount> kKindNames = {
        "block",           "corner_left",   "corner_right",     "wall_left",     "wall_right",    "ceiling",
        "stubs",           "border_left",   "border_right",     "border_top",    "border_bottom", "border_left_gr",
        "border_right_gr", "border_top_gr", "border_bottom_gr", "bridge_center", "bridge_tile",   "bridge_edge",
        "bridge_column",   "roof_left",     "roof_right",       "roof_tile",     "column_top",    "column_tile",
        "column_bottom",   "column_base"};
    enum Kind : int32_t
    {
        kBlock = 0,
        kStubs = 6,
        kBorderLeft = 7,
        kBorderRight = 8,
        kBorderTop = 9,
        kBorderBottom = 10,
        kBorderLeftGr = 11,
        kBorderRightGr = 12,
        kBorderTopGr = 13,
        kBorderBottomGr = 14,
    };
    // Side bits of DrawBorders: a plain and a "_gr" bit per side.
    enum Side : int32_t
    {
        kTop = 0x01,
        kBottom = 0x02,
        kLeft = 0x04,
        kRight = 0x08,
        kTopGr = 0x10,
        kBottomGr = 0x20,
        kLeftGr = 0x40,
        kRightGr = 0x80,
    };
    // The description files, read in this order.
    static constexpr std::array<const char*, 4> kDescriptionFiles = {"data/wall_atlas.csv", "data/bridge_atlas.csv",
                                                                     "data/roof_atlas.csv", "data/column_atlas.csv"};

    // One piece kind's grid; every field 0 until a line names the kind.
    struct Entry
    {
        int32_t kind = 0;
        int32_t columns = 0;
        int32_t rows = 0;
        // The grid's region in pixels, and the same divided by the picture's size.
        float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
        float u = 0.0f, v = 0.0f, uWidth = 0.0f, vHeight = 0.0f;
        // The picture's size in pixels.
        float textureWidth = 0.0f, textureHeight = 0.0f;
    };

    // Reads the four description files through the engine's files; a missing file leaves its
    // entries at zero.
    AtlasTool();
    // Nothing read: every entry zero (for a caller that feeds descriptions itself).
    struct Empty
    {
    };
    explicit AtlasTool(Empty) {}

    // Applies one description file's text (file names it in the log). Numbers that do not parse
    // read as 0; a picture size that is not above 0 leaves the entries' texture coordinates at 0
    // (and is logged), and so are a line that is skipped and a text that gives no entry.
    void ReadDescription(std::string_view text, std::string_view file = {});

    // The entry index of a kind name (exact, case-sensitive), or -1.
    static int32_t FindEntryByName(std::string_view name);
    // The entry, or an all-zero one for an index out of range.
    const Entry& GetEntry(int32_t entry) const;

    // False when the entry has no columns or no rows (or is out of range); otherwise the tile
    // (taken modulo the tile count) has its pixel size and its region in texture coordinates.
    bool GetTileUV(int32_t entry, int32_t tile, vec2f& tileSize, vec2f& regionStart, vec2f& regionEnd) const;

    // One tile of the image at the position with the caller's size and corner colours (top-left,
    // top-right, bottom-right, bottom-left): queued on the layer, or drawn at once (the layer then
    // unused). Nothing for a null image or an entry without tiles.
    void DrawTile(int32_t entry, int32_t tile, int32_t layer, const vec2f& position, const vec2f& size, engImage* image,
                  const Color3i colours[4], bool zoom, bool queue) const;
    // Queues (zoomed) the border pieces around a cell whose top-left corner is the position: for
    // each side in the mask, in the order top, bottom, left, right, tile 0 of its plain piece (or
    // of its "_gr" piece when only that bit is set), scaled so that its larger side is the cell
    // size, centred on that edge, coloured with the cell's two corner colours of that side.
    void DrawBorders(engImage* image, const vec2f& position, float cellSize, int32_t sideMask, int32_t layer,
                     const Color3i colours[4]) const;

private:
    std::array<Entry, kEntryCount> m_entries{};
};
