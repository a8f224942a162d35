// The pictures of the start-up screens: the logo's emblem, the paging arrows, three loading pictures (a dawn over
// hills, a lit cave and a night over the mountains), the level choice's sky, its star strip, the
// planets of the campaign's levels and the padlock of a locked level.
#pragma once

#include "tools/picturegen/ItemPictures.h"
#include "tools/picturegen/Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace picturegen
{
// A repeatable noise value in [0, 1) for a cell and a seed.
inline double MenuNoise(int x, int y, int seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFFu) / 65536.0;
}

// Noise smoothed over cells of the size, for patches of land and clouds.
inline double MenuSmoothNoise(double x, double y, int cell, int seed)
{
    const double fx = x / cell, fy = y / cell;
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    const double tx = fx - ix, ty = fy - iy;
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const double a = MenuNoise(ix, iy, seed), b = MenuNoise(ix + 1, iy, seed);
    const double c = MenuNoise(ix, iy + 1, seed), d = MenuNoise(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

inline uint8_t MenuMix(uint8_t a, uint8_t b, double t) { return uint8_t(std::clamp(a + (b - a) * t, 0.0, 255.0)); }

// The colours of a planet: its sea, its land, its poles and its glow.
struct PlanetColours
{
    uint8_t sea[3], land[3], pole[3], glow[3];
    double landShare;
};

// A lit planet of side pixels: land patches over the sea, white poles, light from the upper left
// and a thin glowing rim.
inline Picture Planet(const PlanetColours& c, int seed)
{
    constexpr int kSide = 256;
    Picture p(kSide, kSide);
    const double centre = kSide / 2.0, radius = kSide / 2.0 - 10;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            const double dx = (x + 0.5 - centre) / radius, dy = (y + 0.5 - centre) / radius;
            const double r = std::hypot(dx, dy);
            if (r > 1.08)
                continue;
            if (r > 1.0)
            {
                const double a = (1.08 - r) / 0.08;
                p.Set(x, y, c.glow[0], c.glow[1], c.glow[2], uint8_t(160 * a * a));
                continue;
            }
            const double n = 0.65 * MenuSmoothNoise(x, y, 40, seed) + 0.35 * MenuSmoothNoise(x, y, 13, seed + 1);
            const uint8_t* base = n < c.landShare ? c.land : c.sea;
            uint8_t col[3] = {base[0], base[1], base[2]};
            if (std::abs(dy) > 0.82 - 0.08 * MenuSmoothNoise(x, y, 9, seed + 2))
                col[0] = c.pole[0], col[1] = c.pole[1], col[2] = c.pole[2];
            // Light from the upper left, darker towards the night side.
            const double light = std::clamp(0.35 + 0.9 * (1.0 - std::hypot(dx + 0.45, dy + 0.45) / 1.6), 0.15, 1.15);
            const double edge = r > 0.93 ? (r - 0.93) / 0.07 : 0.0;
            for (int k = 0; k < 3; ++k)
                col[k] = MenuMix(uint8_t(std::min(255.0, col[k] * light)), c.glow[k], edge * 0.6);
            p.Set(x, y, col[0], col[1], col[2]);
        }
    return p;
}

inline const PlanetColours kGreenPlanet = {{40, 90, 160}, {70, 150, 60}, {235, 240, 245}, {140, 200, 255}, 0.5};
inline const PlanetColours kFrostPlanet = {{90, 130, 170}, {200, 215, 230}, {250, 252, 255}, {190, 225, 255}, 0.45};
inline const PlanetColours kEmberPlanet = {{120, 40, 20}, {200, 110, 40}, {90, 80, 80}, {255, 150, 80}, 0.55};
inline const PlanetColours kTemplePlanet = {{60, 70, 120}, {190, 160, 90}, {230, 220, 190}, {240, 210, 140}, 0.5};
inline const PlanetColours kRockPlanet = {{70, 70, 80}, {130, 120, 110}, {220, 220, 225}, {200, 190, 170}, 0.6};

// A strip of stars, twice as wide as high, that repeats from side to side.
inline Picture StarStrip()
{
    Picture p(512, 128);
    for (int i = 0; i < 140; ++i)
    {
        const int x = int(MenuNoise(i, 1, 71) * 512), y = int(MenuNoise(i, 2, 71) * 128);
        const uint8_t bright = uint8_t(150 + 105 * MenuNoise(i, 3, 71));
        p.Set(x, y, bright, bright, 255, 255);
        if (MenuNoise(i, 4, 71) > 0.8)
            for (const auto& d : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
                p.Set((x + d.first + 512) % 512, std::clamp(y + d.second, 0, 127), bright, bright, 255, 110);
    }
    return p;
}

// The deep sky behind the stars: a dark blue that lightens towards the bottom, with a faint haze.
inline Picture MenuSky()
{
    Picture p(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            const double t = y / 255.0, haze = 0.25 * MenuSmoothNoise(x, y, 48, 5);
            p.Set(x, y, uint8_t(8 + 30 * t + 40 * haze), uint8_t(10 + 25 * t + 20 * haze),
                  uint8_t(30 + 60 * t + 50 * haze));
        }
    return p;
}

// A padlock: a grey shackle over a golden body with a keyhole.
inline Picture Padlock()
{
    Picture p(64, 64);
    const uint8_t shackle[3] = {170, 175, 185}, body[3] = {215, 170, 60}, dark[3] = {60, 45, 20};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const double r = std::hypot(x + 0.5 - 32, y + 0.5 - 26);
            if (y < 30 && r >= 13 && r <= 19)
                p.Set(x, y, shackle[0], shackle[1], shackle[2]);
        }
    Fill(p, 12, 28, 40, 30, body, 91, 0.08);
    Frame(p, 12, 28, 40, 30, dark);
    Fill(p, 29, 36, 6, 8, dark, 92, 0.0);
    Fill(p, 31, 42, 2, 9, dark, 93, 0.0);
    return p;
}

inline const uint8_t kRuneGrey[3] = {190, 195, 205};

// The logo's emblem: a ring of stone around a mountain with a crossed pick and a glowing vein.
inline Picture LogoEmblem()
{
    constexpr int kSide = 256;
    Picture p(kSide, kSide);
    const uint8_t stone[3] = {120, 115, 110}, rim[3] = {60, 55, 50}, snow[3] = {240, 240, 245},
                  vein[3] = {255, 200, 90};
    const std::vector<Point> mountain = {{48, 190}, {110, 80}, {135, 120}, {160, 95}, {208, 190}};
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            const double r = std::hypot(x + 0.5 - 128, y + 0.5 - 128);
            if (r > 120)
                continue;
            if (r > 104)
            {
                const double g = MenuNoise(x / 6, y / 6, 17) * 0.2;
                p.Set(x, y, uint8_t(stone[0] * (0.9 + g)), uint8_t(stone[1] * (0.9 + g)),
                      uint8_t(stone[2] * (0.9 + g)));
                if (r > 118 || r < 106)
                    p.Set(x, y, rim[0], rim[1], rim[2]);
                continue;
            }
            const double t = y / 255.0;
            p.Set(x, y, uint8_t(25 + 40 * t), uint8_t(30 + 50 * t), uint8_t(70 + 60 * t));
            if (InsidePolygon(mountain, x + 0.5, y + 0.5))
            {
                const bool top = y < 105 && (x < 125 || y < 100);
                const uint8_t* c = top ? snow : stone;
                p.Set(x, y, c[0], c[1], c[2]);
                if (std::abs((x - 90) - (y - 150) * 0.8) < 2.0 && y > 130 && y < 185)
                    p.Set(x, y, vein[0], vein[1], vein[2]);
            }
        }
    // The pick: a handle from lower left to upper right and its head.
    for (int i = 0; i < 120; ++i)
    {
        const int x = 70 + i, y = 200 - i;
        for (int w = -3; w <= 3; ++w)
            p.Set(std::clamp(x + w, 0, 255), y, 125, 80, 40);
    }
    const std::vector<Point> head = {{150, 60}, {195, 70}, {230, 105}, {200, 85}, {165, 80}, {135, 95}};
    Shape(
        p, 0, 0, kSide, [&](double x, double y) { return InsidePolygon(head, x, y); }, kRuneGrey, kBlack);
    return p;
}

// A loading picture, 640 × 360: a sky of the colours, three ridges of hills and a lit window or
// lantern in the front; kind 0 a dawn, 1 a cave, 2 a night over the mountains.
inline Picture LoadingPicture(int kind)
{
    constexpr int kW = 640, kH = 360;
    Picture p(kW, kH);
    const uint8_t skies[3][2][3] = {
        {{250, 180, 120}, {90, 120, 190}}, {{40, 30, 30}, {15, 12, 12}}, {{20, 25, 60}, {5, 8, 25}}};
    const uint8_t ridges[3][3][3] = {{{110, 100, 130}, {70, 90, 80}, {40, 60, 40}},
                                     {{80, 65, 55}, {60, 48, 40}, {38, 30, 26}},
                                     {{50, 55, 85}, {35, 40, 65}, {20, 24, 40}}};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
        {
            const double t = double(y) / kH;
            const uint8_t* a = skies[kind][1];
            const uint8_t* b = skies[kind][0];
            p.Set(x, y, MenuMix(a[0], b[0], t), MenuMix(a[1], b[1], t), MenuMix(a[2], b[2], t));
        }
    if (kind == 0)
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (std::hypot(x - 470.0, y - 150.0) < 34)
                    p.Set(x, y, 255, 230, 170);
    if (kind == 2)
        for (int i = 0; i < 90; ++i)
            p.Set(int(MenuNoise(i, 7, 3) * kW), int(MenuNoise(i, 8, 3) * kH * 0.6), 230, 230, 255);
    for (int ridge = 0; ridge < 3; ++ridge)
    {
        const double base = kH * (0.55 + 0.15 * ridge), height = kH * (kind == 2 ? 0.3 : 0.16);
        for (int x = 0; x < kW; ++x)
        {
            const double top = base - height * MenuSmoothNoise(x, ridge, 90 - 20 * ridge, 40 + kind * 3 + ridge);
            for (int y = std::max(0, int(top)); y < kH; ++y)
            {
                const uint8_t* c = ridges[kind][ridge];
                const double grain = 0.9 + 0.1 * MenuNoise(x / 3, y / 3, ridge + 9);
                p.Set(x, y, uint8_t(c[0] * grain), uint8_t(c[1] * grain), uint8_t(c[2] * grain));
            }
        }
    }
    // A warm light in the front ridge: a window, a fire or a lantern.
    const int lx = kind == 1 ? 320 : 160, ly = kH - 60;
    for (int y = ly - 30; y < ly + 30; ++y)
        for (int x = lx - 30; x < lx + 30; ++x)
        {
            const double r = std::hypot(x - lx, y - ly);
            if (r < 30 && y >= 0 && y < kH)
            {
                const double a = (30 - r) / 30.0;
                uint8_t* px = &p.rgba[(size_t(y) * kW + size_t(x)) * 4];
                px[0] = MenuMix(px[0], 255, a * 0.8);
                px[1] = MenuMix(px[1], 190, a * 0.7);
                px[2] = MenuMix(px[2], 90, a * 0.4);
            }
        }
    return p;
}

// A 32 × 32 arrow head pointing left or right, light with a dark outline, for the paging buttons.
inline Picture PagingArrow(bool left)
{
    Picture p(32, 32);
    const uint8_t fill[3] = {245, 235, 200}, outline[3] = {50, 35, 20};
    const std::vector<Point> right = {{9, 4}, {26, 16}, {9, 28}};
    Shape(
        p, 0, 0, 32, [&](double x, double y) { return InsidePolygon(right, left ? 32.0 - x : x, y); }, fill, outline);
    return p;
}

inline std::vector<Output> MenuOutputs()
{
    return {
        {"gfx/ui/logo/emblem.png", LogoEmblem(), {}},
        {"gfx/ui/loading/dawn.png", LoadingPicture(0), {}},
        {"gfx/ui/loading/cave.png", LoadingPicture(1), {}},
        {"gfx/ui/loading/night.png", LoadingPicture(2), {}},
        {"gfx/ui/choose_level/sky.png", MenuSky(), {}},
        {"gfx/ui/choose_level/stars.png", StarStrip(), {}},
        {"gfx/ui/choose_level/padlock.png", Padlock(), {}},
        {"gfx/ui/choose_level/arrow_left.png", PagingArrow(true), {}},
        {"gfx/ui/choose_level/arrow_right.png", PagingArrow(false), {}},
        {"gfx/ui/choose_level/planet_green.png", Planet(kGreenPlanet, 11), {}},
        {"gfx/ui/choose_level/planet_frost.png", Planet(kFrostPlanet, 23), {}},
        {"gfx/ui/choose_level/planet_ember.png", Planet(kEmberPlanet, 37), {}},
        {"gfx/ui/choose_level/planet_temple.png", Planet(kTemplePlanet, 41), {}},
        {"gfx/ui/choose_level/planet_rock.png", Planet(kRockPlanet, 53), {}},
    };
}
} // namespace picturegen
