// The ribbons of the banner in the middle of the screen (the skeleton gfx/spine/banner/banner.json
// of the "ui_fade" layout): one ribbon picture for each of its skins, the plain message, a friendly
// match or a win, a war match, and a defeat.
#pragma once

#include "tools/picturegen/Pictures.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace picturegen
{
constexpr int kBannerWidth = 512;
constexpr int kBannerHeight = 96;

// Which part of the ribbon a pixel centre lies in: 0 none, 1 the front band, 2 a folded tail
// behind it.
inline int BannerPart(double x, double y)
{
    if (x >= 36 && x <= kBannerWidth - 36 && y >= 12 && y <= 76)
        return 1;
    const double mx = std::min(x, kBannerWidth - x);
    if (InsidePolygon({{0, 28}, {52, 28}, {52, 88}, {0, 88}, {18, 58}}, mx, y))
        return 2;
    return 0;
}

// The ribbon in its colour: the tails darker, a light stripe along the top of the band, a dark
// one-pixel outline around each part.
inline Picture Banner(const uint8_t colour[3])
{
    Picture p(kBannerWidth, kBannerHeight);
    const auto part = [](int x, int y) {
        return x < 0 || y < 0 || x >= kBannerWidth || y >= kBannerHeight ? 0 : BannerPart(x + 0.5, y + 0.5);
    };
    const auto scaled = [&](int k, double f) { return static_cast<uint8_t>(std::clamp(colour[k] * f, 0.0, 255.0)); };
    for (int y = 0; y < kBannerHeight; ++y)
        for (int x = 0; x < kBannerWidth; ++x)
        {
            const int here = part(x, y);
            if (here == 0)
                continue;
            const bool edge =
                part(x - 1, y) != here || part(x + 1, y) != here || part(x, y - 1) != here || part(x, y + 1) != here;
            double f = here == 2 ? 0.7 : 1.0;
            if (here == 1 && y >= 16 && y <= 22)
                f = 1.18;
            if (edge)
                f = 0.35;
            p.Set(x, y, scaled(0, f), scaled(1, f), scaled(2, f));
        }
    return p;
}

inline std::vector<Output> BannerOutputs()
{
    static const uint8_t kParchment[3] = {214, 190, 140};
    static const uint8_t kGreen[3] = {80, 165, 85};
    static const uint8_t kRed[3] = {195, 62, 52};
    static const uint8_t kGrey[3] = {105, 98, 118};
    const std::string folder = "gfx/spine/banner/";
    return {
        {folder + "ribbon_message.png", Banner(kParchment), {}},
        {folder + "ribbon_green.png", Banner(kGreen), {}},
        {folder + "ribbon_red.png", Banner(kRed), {}},
        {folder + "ribbon_lose.png", Banner(kGrey), {}},
    };
}
} // namespace picturegen
