// The pictures of the overlays over objects: the strip of lightning frames of the spark spell and
// the four order marks (target, scissors, lasso, release).
#pragma once

#include "tools/picturegen/Pictures.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace picturegen
{
// Seven 16 × 64 frames side by side, each a jagged bolt from the top to the bottom: a white core
// in a pale blue glow that fades outwards. Each frame bends differently.
inline Picture LightningStrip()
{
    constexpr int kFrames = 7, kWidth = 16, kHeight = 64;
    Picture p(kFrames * kWidth, kHeight);
    for (int frame = 0; frame < kFrames; ++frame)
    {
        // A small fixed generator, so the strip is the same on every run.
        uint32_t state = 2463534242u + uint32_t(frame) * 747796405u;
        auto next = [&state]() {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return state;
        };
        std::vector<double> centre(kHeight);
        double x = kWidth / 2.0;
        for (int y = 0; y < kHeight; ++y)
        {
            if (y % 6 == 0)
                x = std::clamp(x + double(int(next() % 7) - 3), 4.0, kWidth - 4.0);
            centre[size_t(y)] = x;
        }
        for (int y = 0; y < kHeight; ++y)
            for (int px = 0; px < kWidth; ++px)
            {
                const double d = std::fabs(px + 0.5 - centre[size_t(y)]);
                if (d < 1.0)
                    p.Set(frame * kWidth + px, y, 255, 255, 255);
                else if (d < 4.0)
                    p.Set(frame * kWidth + px, y, 170, 200, 255, uint8_t(200 - (d - 1.0) * 60));
            }
    }
    return p;
}

// A 32 × 32 mark drawn by a test of each pixel centre: inside the shape is the colour with a dark
// outline, the rest is clear.
inline Picture Mark(const std::function<bool(double, double)>& inside, const uint8_t colour[3])
{
    Picture p(32, 32);
    static const uint8_t kDark[3] = {30, 20, 20};
    Shape(p, 0, 0, 32, inside, colour, kDark);
    return p;
}

inline bool Ring(double x, double y, double cx, double cy, double inner, double outer)
{
    const double d = std::hypot(x - cx, y - cy);
    return d >= inner && d <= outer;
}

inline bool Bar(double x, double y, double ax, double ay, double bx, double by, double half)
{
    const double vx = bx - ax, vy = by - ay;
    const double t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    return std::hypot(x - (ax + t * vx), y - (ay + t * vy)) <= half;
}

inline std::vector<Output> OverlayOutputs()
{
    static const uint8_t kRed[3] = {230, 50, 40};
    static const uint8_t kSteel[3] = {200, 210, 220};
    static const uint8_t kRope[3] = {210, 170, 90};
    static const uint8_t kGreen[3] = {90, 210, 90};
    // clang-format off
    return {
        {"gfx/particles/lightining.png", LightningStrip(), {}},
        // A ring with a cross through it.
        {"gfx/extra/target.png", Mark([](double x, double y) {
             return Ring(x, y, 16, 16, 9, 13) || Bar(x, y, 16, 2, 16, 30, 1.5) || Bar(x, y, 2, 16, 30, 16, 1.5);
         }, kRed), {}},
        // Two crossed blades over two finger rings.
        {"gfx/extra/scissors.png", Mark([](double x, double y) {
             return Bar(x, y, 6, 4, 22, 22, 2) || Bar(x, y, 26, 4, 10, 22, 2) || Ring(x, y, 8, 25, 2, 5) ||
                    Ring(x, y, 24, 25, 2, 5);
         }, kSteel), {}},
        // A loop of rope with its end hanging down.
        {"gfx/extra/lasso.png", Mark([](double x, double y) {
             return Ring(x, y, 16, 12, 7, 10.5) || Bar(x, y, 16, 22, 22, 30, 1.5);
         }, kRope), {}},
        // An open ring with an arrow leaving it upwards.
        {"gfx/extra/release.png", Mark([](double x, double y) {
             return (Ring(x, y, 16, 20, 7, 10) && y > 14) || Bar(x, y, 16, 3, 16, 20, 1.5) || Bar(x, y, 16, 3, 10, 9, 1.5) ||
                    Bar(x, y, 16, 3, 22, 9, 1.5);
         }, kGreen), {}},
        // The dwarves' two shields: a plain one and one with a ring in its middle.
        {"gfx/extra/shield.png", Mark([](double x, double y) {
             return InsidePolygon({{6, 5}, {26, 5}, {26, 16}, {16, 29}, {6, 16}}, x, y);
         }, kSteel), {}},
        {"gfx/extra/shield_02.png", Mark([](double x, double y) {
             return InsidePolygon({{6, 5}, {26, 5}, {26, 16}, {16, 29}, {6, 16}}, x, y) &&
                    !Ring(x, y, 16, 14, 3, 5);
         }, kSteel), {}},
        // An arrow pointing down at drops the colony has not found yet.
        {"gfx/ui/icons/pointer_icon.png", Mark([](double x, double y) {
             return Bar(x, y, 16, 3, 16, 24, 2.5) || Bar(x, y, 16, 28, 7, 18, 2.5) || Bar(x, y, 16, 28, 25, 18, 2.5);
         }, kRope), {}},
    };
    // clang-format on
}
} // namespace picturegen
