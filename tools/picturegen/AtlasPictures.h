// The block texture atlases of the default data and their descriptions: a stone wall (with its
// corners, edges, corner stubs and border strips, plain and grassy), a wooden bridge, a clay roof
// and a stone column, each tile kind a strip of 32-pixel tiles drawn by code. The descriptions
// ("data/*_atlas.csv") say where each kind's tiles lie.
#pragma once

#include "tools/picturegen/Pictures.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace picturegen
{
// A repeatable value in [0, 1) for a pixel and a seed (a small integer hash).
inline double Noise(int x, int y, int seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return double(h & 0xFFFFu) / 65536.0;
}

inline uint8_t Channel(double v) { return uint8_t(std::clamp(v, 0.0, 255.0)); }

// One tile kind's place in its atlas: a grid of columns x rows tiles over the region.
struct AtlasPiece
{
    const char* kind;
    int columns, rows, x, y, width, height;
};

// Sets a pixel of the tile at (x0, y0) with a colour shaded by light (1 = as given).
inline void Shade(Picture& p, int x, int y, const double rgb[3], double light, uint8_t alpha = 255)
{
    p.Set(x, y, Channel(rgb[0] * light), Channel(rgb[1] * light), Channel(rgb[2] * light), alpha);
}

// Stone bricks: rows of 8 pixels, bricks 16 wide, every other row shifted by 8, grey mortar.
inline void Bricks(Picture& p, int x0, int y0, int w, int h, int seed, double tone)
{
    static const double stone[3] = {128, 120, 110}, mortar[3] = {70, 66, 60};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int row = y / 8;
            const int bx = (x + (row % 2) * 8) % 16;
            const bool joint = y % 8 == 7 || bx == 15;
            const int brick = (x + (row % 2) * 8) / 16 + row * 7;
            const double light = tone * (0.85 + 0.2 * Noise(brick, row, seed) + 0.08 * Noise(x, y, seed + 1));
            Shade(p, x0 + x, y0 + y, joint ? mortar : stone, joint ? tone : light);
        }
}

// The wall's tile kinds: plain bricks, corners cut on a diagonal, edges darkened on one side, a
// ceiling shadowed at its top, corner stubs, and the border strips (dark, or green with grass).
inline void WallTile(Picture& p, const char* kind, int tile, int x0, int y0, int w, int h)
{
    const std::string k = kind;
    const int seed = tile * 31 + int(k.size());
    if (k.rfind("border", 0) == 0)
    {
        static const double earth[3] = {84, 62, 42}, grass[3] = {70, 150, 60};
        const bool gr = k.size() > 3 && k.compare(k.size() - 3, 3, "_gr") == 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // Strong along the middle of the strip (the cell's edge), fading outwards.
                const double across =
                    w > h ? std::fabs(y + 0.5 - h / 2.0) / (h / 2.0) : std::fabs(x + 0.5 - w / 2.0) / (w / 2.0);
                const double blade = gr ? Noise(w > h ? x : y, 0, seed) : 0.5;
                const double alpha = (1.0 - across) * (gr ? 0.6 + 0.4 * blade : 0.8) * 255;
                Shade(p, x0 + x, y0 + y, gr ? grass : earth, 0.8 + 0.3 * Noise(x, y, seed), Channel(alpha));
            }
        return;
    }
    if (k == "stubs")
    {
        // A quarter disc of bricks in one corner: top-left, top-right, bottom-right, bottom-left.
        static const double stone[3] = {128, 120, 110};
        const int cx = (tile == 1 || tile == 2) ? w : 0, cy = tile >= 2 ? h : 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) < w * 0.45)
                    Shade(p, x0 + x, y0 + y, stone, 0.8 + 0.2 * Noise(x, y, seed));
        return;
    }
    Bricks(p, x0, y0, w, h, seed, tile % 2 ? 0.92 : 1.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* px = &p.rgba[(size_t(y0 + y) * size_t(p.width) + size_t(x0 + x)) * 4];
            double light = 1.0;
            if (k == "corner_left" && x > y)
                px[3] = 0;
            else if (k == "corner_right" && w - 1 - x > y)
                px[3] = 0;
            else if (k == "wall_left" && x < 4)
                light = 0.55 + 0.1 * x;
            else if (k == "wall_right" && x > w - 5)
                light = 0.55 + 0.1 * (w - 1 - x);
            else if (k == "ceiling" && y < 5)
                light = 0.5 + 0.1 * y;
            for (int c = 0; c < 3; ++c)
                px[c] = Channel(px[c] * light);
        }
}

// Wooden planks, lengthwise along x (or y for the posts), with dark seams and a grain.
inline void BridgeTile(Picture& p, const char* kind, int tile, int x0, int y0, int w, int h)
{
    static const double wood[3] = {150, 104, 60}, rope[3] = {200, 180, 120};
    const std::string k = kind;
    const bool post = k == "bridge_column";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int along = post ? y : x, across = post ? x : y;
            if (post && (x < 10 || x > 21))
                continue; // a post is narrower than its tile
            if (!post && k != "bridge_center" && across < 12)
                continue; // the deck lies in the tile's lower part
            const bool seam = post ? (x == 10 || x == 21) : across % 6 == 5 || (along + tile * 11) % 24 == 0;
            const double grain = 0.85 + 0.15 * std::sin((along + 3 * Noise(across, 0, tile)) * 0.7);
            Shade(p, x0 + x, y0 + y, wood, seam ? 0.5 : grain);
        }
    if (k == "bridge_edge")
        for (int y = 12; y < h; ++y)
            for (int x = 0; x < 3; ++x)
                Shade(p, x0 + (tile ? w - 1 - x : x), y0 + y, rope, 0.9 + 0.1 * (y % 2));
}

// Clay tiles in overlapping scalloped rows; the left and right pieces are the roof's slopes.
inline void RoofTile(Picture& p, const char* kind, int tile, int x0, int y0, int w, int h)
{
    static const double clay[3] = {176, 72, 48};
    const std::string k = kind;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (k == "roof_left" && x + y < w - 1)
                continue;
            if (k == "roof_right" && y < x)
                continue;
            const double row = std::fmod(y + 0.5, 8.0);
            const double arc = std::fabs(std::fmod(x + 0.5 + (y / 8 % 2) * 4 + tile * 2, 8.0) - 4.0);
            const bool edge = row > 6.5 || row < arc * 0.4;
            Shade(p, x0 + x, y0 + y, clay, edge ? 0.6 : 0.9 + 0.15 * Noise(x, y, tile + 9));
        }
}

// A fluted stone shaft, with a capital at the top, a foot at the bottom and a wide base.
inline void ColumnTile(Picture& p, const char* kind, int tile, int x0, int y0, int w, int h)
{
    static const double marble[3] = {200, 196, 184};
    const std::string k = kind;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            int half = 9; // half the shaft's width
            if (k == "column_top" && y < 8)
                half = 14 - y / 4;
            else if (k == "column_bottom" && y > h - 9)
                half = 12 + (y - (h - 9)) / 4;
            else if (k == "column_base")
                half = y < 6 ? 12 : 15;
            if (std::fabs(x + 0.5 - w / 2.0) > half)
                continue;
            const double flute = k == "column_base" ? 1.0 : 0.85 + 0.15 * std::cos((x - w / 2.0) * 1.2);
            Shade(p, x0 + x, y0 + y, marble, flute * (0.92 + 0.08 * Noise(x, y + tile * 40, 5)));
        }
}

// One atlas: its picture, drawn piece by piece, and its description text.
struct AtlasSheet
{
    std::string picture;
    std::string description;
    int width, height;
    std::vector<AtlasPiece> pieces;
    void (*paint)(Picture&, const char*, int, int, int, int, int);
};

inline std::vector<AtlasSheet> AtlasSheets()
{
    return {
        {"gfx/atlas/stone_wall.png",
         "data/wall_atlas.csv",
         256,
         128,
         {{"block", 4, 1, 0, 0, 128, 32},
          {"corner_left", 2, 1, 128, 0, 64, 32},
          {"corner_right", 2, 1, 192, 0, 64, 32},
          {"wall_left", 2, 1, 0, 32, 64, 32},
          {"wall_right", 2, 1, 64, 32, 64, 32},
          {"ceiling", 2, 1, 128, 32, 64, 32},
          {"stubs", 4, 1, 0, 64, 128, 32},
          {"border_top", 1, 1, 128, 64, 32, 8},
          {"border_bottom", 1, 1, 160, 64, 32, 8},
          {"border_top_gr", 1, 1, 128, 72, 32, 8},
          {"border_bottom_gr", 1, 1, 160, 72, 32, 8},
          {"border_left", 1, 1, 192, 64, 8, 32},
          {"border_right", 1, 1, 200, 64, 8, 32},
          {"border_left_gr", 1, 1, 208, 64, 8, 32},
          {"border_right_gr", 1, 1, 216, 64, 8, 32}},
         &WallTile},
        {"gfx/atlas/wood_bridge.png",
         "data/bridge_atlas.csv",
         128,
         64,
         {{"bridge_center", 2, 1, 0, 0, 64, 32},
          {"bridge_tile", 2, 1, 64, 0, 64, 32},
          {"bridge_edge", 2, 1, 0, 32, 64, 32},
          {"bridge_column", 2, 1, 64, 32, 64, 32}},
         &BridgeTile},
        {"gfx/atlas/clay_roof.png",
         "data/roof_atlas.csv",
         128,
         64,
         {{"roof_left", 2, 1, 0, 0, 64, 32}, {"roof_right", 2, 1, 64, 0, 64, 32}, {"roof_tile", 4, 1, 0, 32, 128, 32}},
         &RoofTile},
        {"gfx/atlas/stone_column.png",
         "data/column_atlas.csv",
         128,
         64,
         {{"column_top", 1, 1, 0, 0, 32, 32},
          {"column_tile", 2, 1, 32, 0, 64, 32},
          {"column_bottom", 1, 1, 96, 0, 32, 32},
          {"column_base", 2, 1, 0, 32, 64, 32}},
         &ColumnTile},
    };
}

inline std::vector<Output> AtlasOutputs()
{
    std::vector<Output> out;
    for (const AtlasSheet& sheet : AtlasSheets())
    {
        Picture picture(sheet.width, sheet.height);
        std::string text =
            "kind;columns;rows;origin;size\n" + std::to_string(sheet.width) + "x" + std::to_string(sheet.height) + "\n";
        for (const AtlasPiece& piece : sheet.pieces)
        {
            const int w = piece.width / piece.columns, h = piece.height / piece.rows;
            for (int tile = 0; tile < piece.columns * piece.rows; ++tile)
                sheet.paint(picture, piece.kind, tile, piece.x + tile % piece.columns * w,
                            piece.y + tile / piece.columns * h, w, h);
            text += std::string(piece.kind) + ";" + std::to_string(piece.columns) + ";" + std::to_string(piece.rows) +
                    ";" + std::to_string(piece.x) + "x" + std::to_string(piece.y) + ";" + std::to_string(piece.width) +
                    "x" + std::to_string(piece.height) + "\n";
        }
        out.push_back({sheet.picture, std::move(picture), {}});
        out.push_back({sheet.description, Picture(0, 0), std::move(text)});
    }
    return out;
}
} // namespace picturegen
