// The pictures of the portals: the great portal's stone ring and the shard's stone (four frames of
// a glow turning inside each), the static portal's arch in four frames, the level portal's gate
// and the portal spell's swirl.
#pragma once

#include "tools/picturegen/ItemPictures.h"
#include "tools/picturegen/Pictures.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace picturegen
{
inline const uint8_t kPortalBlue[3] = {80, 150, 255};
inline const uint8_t kPortalViolet[3] = {150, 90, 230};
inline const uint8_t kRuneStone[3] = {105, 100, 115};

// A glow inside an ellipse (centre cx, cy; radii rx, ry) whose bright spoke turns with the phase.
inline void Swirl(Picture& p, int x0, double cx, double cy, double rx, double ry, double phase)
{
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width - x0 && x < int(2 * cx) + 1; ++x)
        {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            const double r = std::hypot(dx, dy);
            if (r >= 1.0)
                continue;
            const double a = std::atan2(dy, dx) + phase + r * 3.0;
            const double bright = 0.5 + 0.5 * std::cos(3.0 * a);
            const uint8_t* c = bright > 0.5 ? kPortalBlue : kPortalViolet;
            const double fade = 1.0 - r * 0.5;
            p.Set(x0 + x, y, uint8_t(c[0] * fade), uint8_t(c[1] * fade), uint8_t(c[2] * fade),
                  uint8_t(200 + 55 * bright));
        }
}

// Four frames side by side of a ring of stone blocks around a turning glow; w × h each.
inline Picture PortalRing(int w, int h, int frames)
{
    Picture p(w * frames, h);
    for (int f = 0; f < frames; ++f)
    {
        const int x0 = f * w;
        Fill(p, x0 + 2, h - 12, w - 4, 12, kRuneStone, 60 + f);
        Fill(p, x0 + 2, 4, 14, h - 16, kRuneStone, 61);
        Fill(p, x0 + w - 16, 4, 14, h - 16, kRuneStone, 62);
        Fill(p, x0 + 2, 2, w - 4, 14, kRuneStone, 63);
        Frame(p, x0 + 2, 2, w - 4, h - 2, kBlack);
        Swirl(p, x0 + 16, (w - 32) / 2.0, (h - 28) / 2.0 + 16, (w - 32) / 2.0, (h - 28) / 2.0, f * 1.57);
    }
    return p;
}

// Four 30 × 30 frames of a shard: a grey stone whose blue vein glows brighter and dimmer.
inline Picture PortalShard()
{
    constexpr int kSide = 30;
    Picture p(kSide * 4, kSide);
    const std::vector<Point> stone = {{4, 26}, {9, 6}, {18, 2}, {26, 12}, {24, 27}};
    for (int f = 0; f < 4; ++f)
    {
        const double glow = 0.6 + 0.4 * std::sin(f * 1.57);
        Shape(
            p, f * kSide, 0, kSide, [&](double x, double y) { return x < kSide && InsidePolygon(stone, x, y); },
            kRuneStone, kBlack);
        for (int i = 0; i < 16; ++i)
            p.Set(f * kSide + 9 + i / 2, 8 + i, uint8_t(kPortalBlue[0] * glow), uint8_t(kPortalBlue[1] * glow),
                  uint8_t(kPortalBlue[2] * glow));
    }
    return p;
}

// The great portal's skeleton: its empty stone frame (w × h, the pillars and lintel without the
// glow), the glow that fills it once it wakes, and the eleven rocks that the shards become, each
// a stone of its own outline with a glowing vein.
inline Picture GreatPortalFrame(int w, int h)
{
    Picture p(w, h);
    Fill(p, 2, h - 12, w - 4, 12, kRuneStone, 64);
    Fill(p, 2, 4, 14, h - 16, kRuneStone, 65);
    Fill(p, w - 16, 4, 14, h - 16, kRuneStone, 66);
    Fill(p, 2, 2, w - 4, 14, kRuneStone, 67);
    Frame(p, 2, 2, w - 4, h - 2, kBlack);
    return p;
}

inline Picture GreatPortalGlow(int w, int h)
{
    Picture p(w, h);
    Swirl(p, 0, w / 2.0, h / 2.0, w / 2.0 - 1, h / 2.0 - 1, 0.4);
    return p;
}

inline Picture GreatPortalRock(int number)
{
    constexpr int kSide = 24;
    Picture p(kSide, kSide);
    // Each rock leans its corners by its number, so that no two look alike.
    const double a = (number * 37 % 7) - 3.0, b = (number * 53 % 5) - 2.0;
    const std::vector<Point> stone = {{3, 21 + b / 2}, {6 + a / 2, 5}, {14, 2 + b / 2}, {21, 9 - a / 2}, {20, 22}};
    Shape(
        p, 0, 0, kSide, [&](double x, double y) { return x < kSide && InsidePolygon(stone, x, y); }, kRuneStone,
        kBlack);
    for (int i = 0; i < 12; ++i)
        p.Set(8 + (i + number) % 4 + i / 4, 6 + i, kPortalBlue[0], kPortalBlue[1], kPortalBlue[2]);
    return p;
}

// 180 × 180: the level's exit gate, two pillars under a lintel with an empty socket row.
inline Picture LevelPortalGate()
{
    Picture p(180, 180);
    Fill(p, 10, 30, 30, 150, kStoneGrey, 70);
    Fill(p, 140, 30, 30, 150, kStoneGrey, 71);
    Fill(p, 0, 0, 180, 34, kStoneGrey, 72);
    Frame(p, 0, 0, 180, 180, kBlack);
    for (int i = 0; i < 4; ++i)
        Frame(p, 30 + i * 34, 8, 18, 18, kBlack);
    Swirl(p, 40, 50.0, 105.0, 50.0, 70.0, 0.0);
    return p;
}

// 60 × 120: the portal spell's swirl standing on its cell.
inline Picture MagicPortal()
{
    Picture p(60, 120);
    Swirl(p, 4, 26.0, 64.0, 26.0, 54.0, 0.7);
    return p;
}

inline std::vector<Output> PortalOutputs()
{
    std::vector<Output> rocks;
    for (int i = 1; i <= 11; ++i)
    {
        char name[64];
        std::snprintf(name, sizeof name, "gfx/spine/greate_portal/rock_%02d.png", i);
        rocks.push_back({name, GreatPortalRock(i), {}});
    }
    std::vector<Output> outputs = {
        {"gfx/spine/greate_portal/frame.png", GreatPortalFrame(120, 160), {}},
        {"gfx/spine/greate_portal/glow.png", GreatPortalGlow(88, 132), {}},
        {"gfx/animations/greate_portal.png", PortalRing(180, 240, 4), {}},
        {"gfx/animations/static_portal.png", PortalRing(60, 120, 4), {}},
        {"gfx/animations/portal_shard.png", PortalShard(), {}},
        {"gfx/items/level_portal.png", LevelPortalGate(), {}},
        {"gfx/items/magic_portal.png", MagicPortal(), {}},
        {"gfx/resources/mportal.png", ResourceIcon(kPortalViolet, 3, 200), {}},
    };
    outputs.insert(outputs.end(), rocks.begin(), rocks.end());
    return outputs;
}
} // namespace picturegen
