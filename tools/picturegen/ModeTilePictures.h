// The tiles of the expedition's game modes in the multiplayer settings window ("ui_multiplayer"),
// one picture per icon index: 0 the green surface of the first level, 1 the crystal biome, 2 the
// deep caves over lava, 3 the beetles' sands.
#pragma once

#include "tools/picturegen/Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace picturegen
{
constexpr int kModeTileSize = 128;

struct TileLayer
{
    std::function<bool(double, double)> inside;
    uint8_t colour[3];
};

// The layers painted in order (later ones over earlier ones) inside a square with rounded
// corners and a dark two-pixel frame.
inline Picture ModeTile(const std::vector<TileLayer>& layers)
{
    Picture p(kModeTileSize, kModeTileSize);
    const double n = kModeTileSize;
    const auto rounded = [n](double x, double y, double inset) {
        const double r = 14.0 - inset;
        const double cx = std::clamp(x, r + inset, n - r - inset);
        const double cy = std::clamp(y, r + inset, n - r - inset);
        return std::hypot(x - cx, y - cy) <= r && x >= inset && y >= inset && x <= n - inset && y <= n - inset;
    };
    for (int y = 0; y < kModeTileSize; ++y)
        for (int x = 0; x < kModeTileSize; ++x)
        {
            const double px = x + 0.5, py = y + 0.5;
            if (!rounded(px, py, 0.0))
                continue;
            if (!rounded(px, py, 2.0))
            {
                p.Set(x, y, 40, 30, 24);
                continue;
            }
            for (auto it = layers.rbegin(); it != layers.rend(); ++it)
                if (it->inside(px, py))
                {
                    p.Set(x, y, it->colour[0], it->colour[1], it->colour[2]);
                    break;
                }
        }
    return p;
}

inline std::vector<Output> ModeTileOutputs()
{
    const auto all = [](double, double) { return true; };
    const auto disc = [](double cx, double cy, double r) {
        return [=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; };
    };
    const std::string folder = "gfx/ui/";
    // A green hill under the sky with a tree on it.
    Picture surface = ModeTile({
        {all, {120, 180, 235}},
        {[](double x, double y) { return y > 84 - 10 * std::sin(x / 20.0); }, {80, 160, 70}},
        {[](double x, double y) { return x >= 58 && x <= 66 && y >= 52 && y <= 84; }, {110, 72, 40}},
        {disc(62, 46, 16), {50, 120, 50}},
    });
    // A cyan crystal on violet rock.
    Picture crystal = ModeTile({
        {all, {90, 60, 120}},
        {[](double, double y) { return y > 100; }, {60, 40, 80}},
        {[](double x, double y) {
             return InsidePolygon({{64, 18}, {86, 50}, {76, 104}, {52, 104}, {42, 50}}, x, y);
         },
         {90, 220, 230}},
        {[](double x, double y) {
             return InsidePolygon({{64, 18}, {70, 50}, {64, 104}, {52, 104}, {42, 50}}, x, y);
         },
         {150, 240, 245}},
    });
    // Stalactites over a lava lake in a dark cave.
    Picture caves = ModeTile({
        {all, {70, 50, 40}},
        {[](double x, double y) {
             const double tooth = 30.0 - std::fabs(std::fmod(x, 24.0) - 12.0) * 2.2;
             return y < tooth;
         },
         {45, 32, 26}},
        {[](double x, double y) { return y > 96 + 3 * std::sin(x / 9.0); }, {240, 110, 30}},
        {[](double x, double y) { return y > 104 + 3 * std::sin(x / 7.0 + 1.0); }, {250, 190, 60}},
    });
    // A dark beetle on the sand.
    Picture beetles = ModeTile({
        {all, {225, 195, 130}},
        {[](double x, double y) {
             for (int k = 0; k < 3; ++k)
             {
                 const double ly = 56 + 14 * k;
                 if (std::fabs(y - ly - (x < 64 ? (64 - x) * 0.3 : (x - 64) * 0.3)) < 2.2 && x > 28 && x < 100)
                     return true;
             }
             return false;
         },
         {50, 35, 30}},
        {[](double x, double y) {
             const double dx = (x - 64) / 24, dy = (y - 72) / 32;
             return dx * dx + dy * dy <= 1.0;
         },
         {70, 45, 60}},
        {disc(64, 36, 12), {50, 32, 45}},
        {[](double x, double y) { return std::fabs(x - 64) < 1.2 && y > 42 && y < 104; }, {30, 20, 28}},
    });
    return {
        {folder + "mode_0.png", surface, {}},
        {folder + "mode_1.png", crystal, {}},
        {folder + "mode_2.png", caves, {}},
        {folder + "mode_3.png", beetles, {}},
    };
}
} // namespace picturegen
