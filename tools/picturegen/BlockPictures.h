// The pictures of the block grid: every block of "data/blocks.xml" with its variants, the corner
// pictures of dirt and stone, the edge-shading masks of "data/masks.xml", the four crack
// pictures, the eleven water tiles, the sky pictures and the resource markers. Each block kind
// has its own colour and pattern, so that a newcomer tells them apart at a glance.
#pragma once

#include "tools/picturegen/AtlasPictures.h"
#include "tools/picturegen/Pictures.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace picturegen
{
constexpr int kTile = 32;

// Pixel patterns of block faces.
enum class Face
{
    Speckled, // soil: fine noise with darker grains
    Cobbled,  // stone: rounded cobbles with dark seams
    Grainy,   // sand: light noise with fine stripes
    Glowing,  // lava: bright veins over dark red
    Glassy,   // ice: diagonal shine over pale blue
    Veined,   // ore: stone with coloured nuggets
    Planks,   // wood: vertical boards
};

inline Picture BlockFace(Face face, const double base[3], int seed)
{
    Picture p(kTile, kTile);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
        {
            const double n = Noise(x, y, seed);
            double light = 0.9 + 0.2 * n;
            const double* colour = base;
            switch (face)
            {
            case Face::Speckled:
                if (Noise(x / 2, y / 2, seed + 7) > 0.86)
                    light = 0.6;
                break;
            case Face::Cobbled:
            {
                // Cells of a coarse grid, each a cobble with a seam at its edge.
                const int cx = (x + (y / 10) * 5) % 11, cy = y % 10;
                light = (cx == 0 || cy == 0) ? 0.45 : 0.85 + 0.25 * Noise((x + (y / 10) * 5) / 11, y / 10, seed);
                break;
            }
            case Face::Grainy: light = 0.92 + 0.12 * n - ((y + x / 6) % 7 == 0 ? 0.08 : 0.0); break;
            case Face::Glowing:
                light = std::fabs(std::sin((x + 2.0 * std::sin(y * 0.4 + seed)) * 0.45)) < 0.25 ? 1.5 : 0.7 + 0.2 * n;
                break;
            case Face::Glassy: light = ((x + y) % 12 < 2) ? 1.25 : 0.95 + 0.08 * n; break;
            case Face::Veined:
                if (Noise(x / 4, y / 4, seed + 3) > 0.8)
                {
                    static const double copper[3] = {210, 120, 60};
                    colour = copper;
                }
                break;
            case Face::Planks: light = (x % 8 == 0) ? 0.5 : 0.85 + 0.15 * Noise(x / 8, y / 3, seed); break;
            }
            Shade(p, x, y, colour, light);
        }
    // A darker rim, so that single blocks read as blocks.
    for (int i = 0; i < kTile; ++i)
        for (auto [x, y] : {std::pair{i, 0}, std::pair{i, kTile - 1}, std::pair{0, i}, std::pair{kTile - 1, i}})
        {
            uint8_t* px = &p.rgba[(size_t(y) * kTile + size_t(x)) * 4];
            for (int c = 0; c < 3; ++c)
                px[c] = uint8_t(px[c] * 3 / 4);
        }
    return p;
}

// The rock behind dug tunnels: one picture covers 2 x 2 cells, dim layered strata with cracks,
// so that the far wall reads as deeper than any block in front of it.
inline Picture CaveRock(int seed)
{
    constexpr int kSide = 2 * kTile;
    static const double rock[3] = {95, 82, 70};
    Picture p(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            const double strata = 0.08 * std::sin((y + 3.0 * std::sin(x * 0.15 + seed)) * 0.5);
            double light = 0.7 + 0.15 * Noise(x / 3, y / 3, seed) + strata;
            // Thin dark cracks that wander down the picture.
            if (std::fabs(x - (20 + 14 * seed % 24) - 6.0 * std::sin(y * 0.2 + seed)) < 0.8)
                light = 0.4;
            Shade(p, x, y, rock, light);
        }
    return p;
}

// A thing standing in a cell on a clear background, drawn by a test of the pixel centre.
inline Picture Thing(int w, int h, const std::function<bool(double, double)>& inside, const uint8_t fill[3],
                     const uint8_t outline[3])
{
    Picture p(w, h);
    Shape(
        p, 0, 0, std::max(w, h), [&](double x, double y) { return x < w && y < h && inside(x, y); }, fill, outline);
    return p;
}

// A corner piece: a rounded lump of the block's colour that covers a corner seam, 16 x 16.
inline Picture CornerPiece(const double base[3], int corner)
{
    Picture p(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const double d = std::hypot(x + 0.5 - 8, y + 0.5 - 8);
            if (d < 7 + corner % 2)
                Shade(p, x, y, base, d > 6 ? 0.6 : 0.9 + 0.15 * Noise(x, y, corner));
        }
    return p;
}

// Edge shading: a shadow falling in from the sides that tile n names (bit 0 top, 1 left, 2 right,
// 3 bottom of n + 1), dark at the edge and clear a third into the cell.
inline Picture EdgeMask(int tile)
{
    Picture p(kTile, kTile);
    const int sides = (tile + 1) & 15;
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
        {
            double shadow = 0;
            const int distances[4] = {y, x, kTile - 1 - x, kTile - 1 - y};
            for (int side = 0; side < 4; ++side)
                if (sides & (1 << side))
                    shadow = std::max(shadow, 1.0 - distances[side] / 11.0);
            if (shadow > 0)
                p.Set(x, y, 0, 0, 0, uint8_t(200 * shadow));
        }
    return p;
}

// A crack picture: stage 1 to 4 lines from the middle outwards, each stage longer and more.
inline Picture Crack(int stage)
{
    Picture p(kTile, kTile);
    for (int line = 0; line < stage + 1; ++line)
    {
        double x = 16, y = 16;
        const double angle = line * 2.4 + 0.3;
        for (int step = 0; step < 4 + stage * 3; ++step)
        {
            x += std::cos(angle + 0.6 * (Noise(line, step, 5) - 0.5));
            y += std::sin(angle + 0.6 * (Noise(line, step, 6) - 0.5));
            if (x >= 0 && y >= 0 && x < kTile && y < kTile)
                p.Set(int(x), int(y), 20, 15, 10, 230);
        }
    }
    return p;
}

// Water tiles: 0-4 the body rows (bit k's fifth, 0 the bottom), 5-8 the surface pieces (5 closed
// on both sides, 6 on the right, 7 open, 8 on the left), 9 and 10 the backdrop near the surface
// and deeper, in five rows each.
inline Picture WaterTile(int tile)
{
    if (tile >= 9)
    {
        Picture p(kTile, kTile);
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x)
            {
                const double depth = (tile == 9 ? 0 : 1) + y / double(kTile);
                const double c[3] = {30, 80 - 25 * depth, 150 - 40 * depth};
                Shade(p, x, y, c, 0.9 + 0.1 * Noise(x / 3, y, tile), 170);
            }
        return p;
    }
    Picture p(kTile, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < kTile; ++x)
        {
            const double c[3] = {40.0, 110.0 - tile * 4.0, 200.0 - tile * 6.0};
            double light = 0.9 + 0.1 * Noise(x / 4, y + tile * 8, 9);
            if (tile >= 5 && y < 2)
            {
                // The surface's bright line, rounded off towards an open side.
                const bool openLeft = tile == 6 || tile == 7, openRight = tile == 7 || tile == 8;
                const bool rounded = (openLeft && x < 3) || (openRight && x > kTile - 4);
                light = rounded ? 1.0 : 1.6;
            }
            Shade(p, x, y, c, light, 200);
        }
    return p;
}

// A sky: a vertical gradient from the top colour to the horizon colour, 8 x 128.
inline Picture Sky(const double top[3], const double bottom[3])
{
    Picture p(8, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const double f = y / 127.0;
            p.Set(x, y, Channel(top[0] + (bottom[0] - top[0]) * f), Channel(top[1] + (bottom[1] - top[1]) * f),
                  Channel(top[2] + (bottom[2] - top[2]) * f));
        }
    return p;
}

inline std::vector<Output> BlockOutputs()
{
    std::vector<Output> out;
    auto add = [&](const std::string& path, Picture picture) {
        out.push_back({path + ".png", std::move(picture), {}});
    };
    const std::string tiles = "gfx/level_tiles/";
    static const double dirt[3] = {130, 90, 55}, stone[3] = {125, 125, 130}, sand[3] = {220, 195, 130},
                        lava[3] = {200, 70, 20}, ice[3] = {170, 215, 240}, wall[3] = {95, 85, 75},
                        ore[3] = {110, 105, 105}, wood[3] = {150, 105, 60}, water[3] = {50, 110, 210};
    // Blocks with two variants each where the ground shows most.
    for (int v = 0; v < 2; ++v)
    {
        const std::string n = v == 0 ? "" : "1";
        add(tiles + "dirt" + n, BlockFace(Face::Speckled, dirt, 10 + v));
        add(tiles + "stone" + n, BlockFace(Face::Cobbled, stone, 20 + v));
        add(tiles + "sand" + n, BlockFace(Face::Grainy, sand, 30 + v));
    }
    add(tiles + "lava", BlockFace(Face::Glowing, lava, 40));
    for (int v = 0; v < 3; ++v)
        add(tiles + "underground/rock" + (v == 0 ? std::string() : std::to_string(v)), CaveRock(v + 1));
    add(tiles + "ice", BlockFace(Face::Glassy, ice, 50));
    add(tiles + "stone_wall", BlockFace(Face::Cobbled, wall, 60));
    add(tiles + "window", [] {
        Picture p = BlockFace(Face::Cobbled, wall, 61);
        for (int y = 6; y < 26; ++y)
            for (int x = 8; x < 24; ++x)
                p.Set(x, y, x == 15 || x == 16 || y == 15 ? 60 : 150, x == 15 || x == 16 || y == 15 ? 50 : 200,
                      x == 15 || x == 16 || y == 15 ? 40 : 235);
        return p;
    }());
    add(tiles + "copper_vein", BlockFace(Face::Veined, ore, 70));
    // The rune blocks of the old doors: a wall stone with its rune cut in the rune's colour.
    const std::pair<const char*, std::array<uint8_t, 3>> runes[] = {
        {"rune_fire", {235, 110, 60}}, {"rune_water", {90, 150, 235}}, {"rune_earth", {140, 180, 80}}};
    int runeSeed = 1;
    for (const auto& [name, colour] : runes)
    {
        Picture tile = BlockFace(Face::Cobbled, wall, 62 + runeSeed);
        for (int stroke = 0; stroke < 3; ++stroke)
        {
            const double angle = (runeSeed * 37 + stroke * 61) % 180 * 3.14159265 / 180.0;
            const double cx = 10 + 6 * stroke, cy = 16;
            for (int t = -9; t <= 9; ++t)
            {
                const int x = int(cx + t * std::cos(angle)), y = int(cy + t * std::sin(angle));
                if (x >= 0 && x < tile.width && y >= 0 && y < tile.height)
                    tile.Set(x, y, colour[0], colour[1], colour[2]);
            }
        }
        add(tiles + name, std::move(tile));
        ++runeSeed;
    }
    for (int v = 0; v < 4; ++v)
    {
        const std::string n = v == 0 ? "" : std::to_string(v);
        add(tiles + "corners/dirt" + n, CornerPiece(dirt, v));
        add(tiles + "corners/stone" + n, CornerPiece(stone, v));
    }
    // The water block's tiles are its numbered pictures.
    for (int t = 0; t < 11; ++t)
        add(tiles + "water" + (t == 0 ? "" : std::to_string(t)), WaterTile(t));
    add(tiles + "water_surface", WaterTile(7));
    add(tiles + "water_fall", BlockFace(Face::Glassy, water, 80));
    // The animated water surfaces' picture: a bright surface band in its top tenth over a body that
    // darkens with depth, read whole (never from an atlas page) as the surfaces tile it.
    add("gfx/environment/water_strip", [] {
        Picture p(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const double depth = y < 7 ? 0.0 : (y - 7) / 57.0;
                const double c[3] = {45, 120 - 50 * depth, 215 - 70 * depth};
                const double light = y < 2 ? 1.6 : y < 7 ? 1.2 : 0.9 + 0.1 * Noise(x / 4, y, 12);
                Shade(p, x, y, c, light, y < 7 ? 230 : 190);
            }
        return p;
    }());
    // A spring block: cobbled stone with wet, blue seams; the dust a burnt block leaves.
    static const double spring[3] = {90, 120, 160}, dust[3] = {110, 100, 90};
    add(tiles + "spring", BlockFace(Face::Cobbled, spring, 81));
    add(tiles + "dust", BlockFace(Face::Speckled, dust, 82));
    add(tiles + "wooden_wall", BlockFace(Face::Planks, wood, 83));

    const uint8_t flame[3] = {255, 200, 60}, stick[3] = {120, 80, 40}, dark[3] = {40, 30, 20};
    add(tiles + "torch", Thing(
                             kTile, kTile,
                             [](double x, double y) {
                                 return (std::fabs(x - 16) < 2 && y > 12 && y < 30) || std::hypot(x - 16, y - 9) < 5;
                             },
                             flame, stick));
    const uint8_t glass[3] = {255, 230, 150}, frame[3] = {70, 60, 50};
    add(tiles + "lamp", Thing(
                            kTile, kTile,
                            [](double x, double y) {
                                return (std::fabs(x - 16) < 7 && y > 8 && y < 24) ||
                                       (std::fabs(x - 16) < 1.5 && y <= 8);
                            },
                            glass, frame));
    for (const char* name : {"door", "door_left", "door_right"})
    {
        const std::string n = name;
        const double hinge = n == "door_left" ? 6 : n == "door_right" ? 26 : 16;
        Picture p = BlockFace(Face::Planks, wood, 90);
        for (int y = 14; y < 18; ++y)
            for (int x = int(hinge) - 2; x < int(hinge) + 2; ++x)
                p.Set(x, y, 220, 200, 80);
        add(tiles + n, std::move(p));
    }
    const uint8_t pillar[3] = {185, 180, 170};
    add(tiles + "column", Thing(
                              kTile, kTile, [](double x, double) { return std::fabs(x - 16) < 9; }, pillar, dark));
    add(tiles + "column_pillar",
        Thing(
            kTile, kTile, [](double x, double) { return std::fabs(x - 16) < 8; }, pillar, dark));
    add(tiles + "column_top",
        Thing(
            kTile, kTile, [](double x, double y) { return y < 8 || std::fabs(x - 16) < 8; }, pillar, dark));
    add(tiles + "column_bottom",
        Thing(
            kTile, kTile, [](double x, double y) { return y > 24 || std::fabs(x - 16) < 8; }, pillar, dark));
    // The farm pen: two posts and two rails, see-through between them; its spawn column's nest.
    const uint8_t rail[3] = {165, 120, 70}, straw[3] = {225, 195, 110};
    add(tiles + "farm", Thing(
                            kTile, kTile,
                            [](double x, double y) {
                                return (y > 8 && (x < 4 || x > 27)) || std::fabs(y - 14) < 2 || std::fabs(y - 24) < 2;
                            },
                            rail, dark));
    add(tiles + "farm_nest",
        Thing(
            kTile, kTile, [](double x, double y) { return y > 20 && std::hypot((x - 16) / 13, (y - 29) / 9) < 1; },
            straw, stick));
    const uint8_t cap[3] = {200, 60, 50}, stem[3] = {230, 220, 200};
    add(tiles + "cave_mushroom", Thing(
                                     kTile, kTile,
                                     [](double x, double y) {
                                         return (y > 6 && y < 16 && std::hypot((x - 16) / 12, (y - 16) / 10) < 1) ||
                                                (std::fabs(x - 16) < 3 && y >= 14 && y < 31);
                                     },
                                     cap, stem));

    // Wheat: five stalks with their ears, drawn over the height the crop has grown.
    const uint8_t ear[3] = {225, 185, 80}, stalkStraw[3] = {190, 160, 70};
    add(tiles + "wheat", Thing(
                             kTile, kTile,
                             [](double x, double y) {
                                 for (const double stalk : {5.0, 11.0, 16.0, 21.0, 27.0})
                                 {
                                     if (std::fabs(x - stalk) < 1.2 && y >= 8)
                                         return true;
                                     if (std::hypot((x - stalk) / 2.2, (y - 6) / 5) < 1)
                                         return true;
                                 }
                                 return false;
                             },
                             ear, stalkStraw));

    for (int tile = 0; tile < 14; ++tile)
        add(tiles + "masks/edge" + std::to_string(tile), EdgeMask(tile));
    add(tiles + "masks/grass", [] {
        Picture p(kTile, kTile);
        for (int x = 0; x < kTile; ++x)
            for (int y = 0; y < 4 + int(4 * Noise(x, 0, 3)); ++y)
                p.Set(x, y, 60, 170, 50);
        return p;
    }());
    add(tiles + "masks/snow", [] {
        Picture p(kTile, kTile);
        for (int x = 0; x < kTile; ++x)
            for (int y = 0; y < 3 + int(3 * Noise(x, 0, 4)); ++y)
                p.Set(x, y, 245, 248, 255);
        return p;
    }());
    for (int stage = 1; stage <= 4; ++stage)
        add(tiles + "cracks/crack" + std::to_string(stage), Crack(stage));

    static const double dayTop[3] = {70, 130, 220}, dayLow[3] = {170, 210, 245}, stormTop[3] = {60, 65, 80},
                        stormLow[3] = {120, 125, 135}, sunsetTop[3] = {90, 70, 140}, sunsetLow[3] = {250, 150, 80},
                        nightTop[3] = {5, 8, 30}, nightLow[3] = {30, 40, 80};
    add(tiles + "BG/sky_day", Sky(dayTop, dayLow));
    add(tiles + "BG/sky_storm", Sky(stormTop, stormLow));
    add(tiles + "BG/sky_sunset", Sky(sunsetTop, sunsetLow));
    add(tiles + "BG/sky_night", Sky(nightTop, nightLow));
    const uint8_t ban[3] = {220, 40, 40}, lock[3] = {230, 190, 40}, marker[3] = {40, 40, 50};
    add("gfx/extra/activity_ban", Thing(
                                      24, 24,
                                      [](double x, double y) {
                                          const double d = std::hypot(x - 12, y - 12);
                                          return (d < 11 && d > 8) || (d < 11 && std::fabs((x - 12) - (y - 12)) < 2);
                                      },
                                      ban, kBlack));
    add("gfx/extra/lock_ban_up", Thing(
                                     24, 24,
                                     [](double x, double y) {
                                         return (y > 10 && y < 22 && std::fabs(x - 12) < 8) ||
                                                (y <= 10 && y > 3 && std::fabs(std::hypot(x - 12, y - 10) - 5) < 1.5);
                                     },
                                     lock, kBlack));
    add(tiles + "map_obj/res_markers/res_bg",
        Thing(
            32, 32, [](double x, double y) { return std::hypot(x - 16, y - 16) < 15; }, marker, kWhite));
    const uint8_t marker2[3] = {35, 45, 90}, rim2[3] = {240, 200, 90};
    add(tiles + "map_obj/res_markers/res_bg2",
        Thing(
            32, 32, [](double x, double y) { return std::hypot(x - 16, y - 16) < 15; }, marker2, rim2));
    return out;
}
} // namespace picturegen
