// The pictures of the shipped frame animations (content/gfx/animations): a torch flame in four
// cells with a soft glow drawn under it, and two cells of rising sparks.
#pragma once

#include "tools/picturegen/Pictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace picturegen
{
constexpr int kFlameCell = 16, kFlameHeight = 24, kFlameCells = 4;

// Four 16 × 24 cells of a flame whose tip sways and grows from cell to cell: an orange teardrop
// with a yellow core, outlined in dark red.
inline Picture TorchFlame()
{
    Picture p(kFlameCell * kFlameCells, kFlameHeight);
    const uint8_t orange[3] = {245, 130, 30}, core[3] = {255, 225, 90}, rim[3] = {150, 40, 20};
    const double sways[kFlameCells] = {0.0, 1.5, 0.5, -1.0};
    const double tips[kFlameCells] = {3.0, 1.5, 2.5, 1.0};
    for (int cell = 0; cell < kFlameCells; ++cell)
    {
        const double sway = sways[cell], tip = tips[cell];
        // A disc at the bottom narrowing into a tip that leans by the sway.
        const auto flame = [&](double x, double y, double shrink) {
            const double t = (y - tip) / (kFlameHeight - 2 - tip);
            if (t < 0 || t > 1)
                return false;
            const double centre = 8 + sway * (1 - t);
            const double half =
                (t < 0.7 ? 6.5 * std::sqrt(t / 0.7) : 6.5 * std::sqrt(1 - (t - 0.7) / 0.3 * 0.6)) - shrink;
            return std::fabs(x - centre) < half;
        };
        Shape(
            p, cell * kFlameCell, 0, kFlameHeight, [&](double x, double y) { return x < kFlameCell && flame(x, y, 0); },
            orange, rim);
        for (int y = 0; y < kFlameHeight; ++y)
            for (int x = 0; x < kFlameCell; ++x)
                if (flame(x + 0.5, y + 0.5, 3.5) && y > kFlameHeight / 2 && y < kFlameHeight - 4)
                    p.Set(cell * kFlameCell + x, y, core[0], core[1], core[2]);
    }
    return p;
}

// The glow under the flame, the same four cells: a warm blot whose alpha falls off from the middle
// of the lower half (the mask colour, white unless an owner tints it, multiplies it).
inline Picture TorchGlow()
{
    Picture p(kFlameCell * kFlameCells, kFlameHeight);
    for (int cell = 0; cell < kFlameCells; ++cell)
        for (int y = 0; y < kFlameHeight; ++y)
            for (int x = 0; x < kFlameCell; ++x)
            {
                const double d = std::hypot((x + 0.5 - 8) / 8, (y + 0.5 - 15) / 9);
                if (d < 1)
                    p.Set(cell * kFlameCell + x, y, 255, 170, 60, uint8_t(230 * std::sqrt(1 - d)));
            }
    return p;
}

// Two 12 × 12 cells of sparks: three yellow 2 × 2 dots with an orange edge, placed differently in
// each cell. Dots of one texel would vanish where the drawing shrinks the cell by its half-texel
// inset.
inline Picture TorchSparks()
{
    constexpr int kCell = 12;
    Picture p(kCell * 2, kCell);
    const Point dots[2][3] = {{{2, 8}, {6, 3}, {8, 9}}, {{1, 3}, {5, 7}, {9, 1}}};
    for (int cell = 0; cell < 2; ++cell)
        for (const Point& dot : dots[cell])
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 3; ++dx)
                {
                    const int x = cell * kCell + int(dot.x) + dx, y = int(dot.y) + dy;
                    if (dx < 2)
                        p.Set(x, y, 255, 240, 120);
                    else
                        p.Set(x, y, 255, 200, 60, 160);
                }
    return p;
}

inline std::vector<Output> AnimationOutputs()
{
    return {
        {"gfx/animations/torch_flame.png", TorchFlame(), {}},
        {"gfx/animations/torch_glow.png", TorchGlow(), {}},
        {"gfx/animations/torch_sparks.png", TorchSparks(), {}},
    };
}
} // namespace picturegen
