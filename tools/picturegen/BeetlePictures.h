// The pictures of the beetles and their nests: the beetle's shell, head and leg, and the nest's
// earth mound in a bare and a mossy kind with the hole the beetles crawl out of.
#pragma once

#include "tools/picturegen/ItemPictures.h"
#include "tools/picturegen/Pictures.h"

#include <string>
#include <vector>

namespace picturegen
{
inline const uint8_t kBeetleShell[3] = {70, 95, 60};
inline const uint8_t kBeetleDark[3] = {30, 40, 28};
inline const uint8_t kNestEarth[3] = {110, 80, 50};
inline const uint8_t kNestMoss[3] = {80, 120, 55};

// An ellipse of the colour inside the box, outlined in the dark colour; what falls outside the
// picture is cut off.
inline void Oval(Picture& p, int x0, int y0, int w, int h, const uint8_t fill[3], const uint8_t outline[3])
{
    const double cx = w / 2.0, cy = h / 2.0;
    const auto in = [&](int x, int y) {
        const double dx = (x + 0.5 - cx) / cx, dy = (y + 0.5 - cy) / cy;
        return x >= 0 && y >= 0 && x < w && y < h && dx * dx + dy * dy <= 1.0;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (!in(x, y) || x0 + x < 0 || y0 + y < 0 || x0 + x >= p.width || y0 + y >= p.height)
                continue;
            const bool edge = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
            const uint8_t* c = edge ? outline : fill;
            p.Set(x0 + x, y0 + y, c[0], c[1], c[2]);
        }
}

// 36 × 20: the domed shell with the line between its wing cases.
inline Picture BeetleShell()
{
    Picture p(36, 20);
    Oval(p, 0, 0, 36, 20, kBeetleShell, kBeetleDark);
    for (int y = 2; y < 18; ++y)
        p.Set(18, y, kBeetleDark[0], kBeetleDark[1], kBeetleDark[2]);
    return p;
}

// 14 × 12: the head with its two mandibles.
inline Picture BeetleHead()
{
    Picture p(14, 12);
    Oval(p, 0, 2, 10, 10, kBeetleDark, kBlack);
    Fill(p, 9, 3, 5, 2, kBeetleDark, 301, 0.0);
    Fill(p, 9, 8, 5, 2, kBeetleDark, 302, 0.0);
    return p;
}

// 4 × 10: one leg.
inline Picture BeetleLeg()
{
    Picture p(4, 10);
    Fill(p, 1, 0, 2, 10, kBeetleDark, 303, 0.0);
    return p;
}

// 64 × 32: the earth mound with its dark hole; the mossy kind has a green crown.
inline Picture NestMound(bool mossy)
{
    Picture p(64, 32);
    // The upper half of a tall oval: the picture cuts off the rest.
    Oval(p, 0, 4, 64, 56, kNestEarth, kDarkTimber);
    if (mossy)
        for (int x = 12; x < 52; ++x)
            for (int y = 6; y < 10; ++y)
                if (Noise(x, y, 311) > 0.3)
                    p.Set(x, y, kNestMoss[0], kNestMoss[1], kNestMoss[2]);
    Oval(p, 24, 16, 16, 12, kBlack, kBeetleDark);
    return p;
}

inline std::vector<Output> BeetleOutputs()
{
    return {
        {"gfx/spine/beetle/shell.png", BeetleShell(), {}},
        {"gfx/spine/beetle/head.png", BeetleHead(), {}},
        {"gfx/spine/beetle/leg.png", BeetleLeg(), {}},
        {"gfx/spine/beetle_nest/mound.png", NestMound(false), {}},
        {"gfx/spine/beetle_nest/mound_mossy.png", NestMound(true), {}},
    };
}
} // namespace picturegen
