// The small pictures of the default data and their descriptions, made by code: the mouse
// cursor, a spinner strip animation, an image pack of four icons, the particle pictures, and the
// frames, buttons and wait-screen pictures of the shipped layouts. The generator writes them under
// content/; the tests check that the committed files are still these.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace picturegen
{
// RGBA bytes, rows from the top.
struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    Picture(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
    void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
    {
        uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
};

struct Point
{
    double x, y;
};

// Even-odd rule on the polygon's edges.
inline bool InsidePolygon(const std::vector<Point>& polygon, double x, double y)
{
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
    {
        const Point& a = polygon[i];
        const Point& b = polygon[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// A shape filled in one colour with a one-pixel outline in another, at pixel centres, inside the
// box (x0, y0, size, size) of the picture.
inline void Shape(Picture& p, int x0, int y0, int size, const std::function<bool(double, double)>& inside,
                  const uint8_t fill[3], const uint8_t outline[3])
{
    auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < size && y < size && inside(x + 0.5, y + 0.5); };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            if (!in(x, y))
                continue;
            const bool edge = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
            const uint8_t* c = edge ? outline : fill;
            p.Set(x0 + x, y0 + y, c[0], c[1], c[2]);
        }
}

inline const uint8_t kBlack[3] = {0, 0, 0};
inline const uint8_t kWhite[3] = {255, 255, 255};

// A 32 × 32 arrow whose tip is the top-left pixel (the hot spot).
inline Picture Cursor()
{
    Picture p(32, 32);
    const std::vector<Point> arrow = {{0, 0}, {17, 17}, {10.5, 17.5}, {14, 25.5}, {10.5, 27}, {7, 19}, {0, 24}};
    Shape(
        p, 0, 0, 32, [&](double x, double y) { return InsidePolygon(arrow, x, y); }, kWhite, kBlack);
    return p;
}

// Eight 32 × 32 frames side by side: eight dots on a ring, the brightest one step further round
// in each frame.
inline Picture Spinner()
{
    constexpr int kFrames = 8;
    Picture p(32 * kFrames, 32);
    const double pi = 3.14159265358979;
    for (int frame = 0; frame < kFrames; ++frame)
        for (int dot = 0; dot < kFrames; ++dot)
        {
            const double a = 2 * pi * dot / kFrames;
            const double cx = 16 + 11 * std::cos(a), cy = 16 + 11 * std::sin(a);
            const int age = (frame - dot + kFrames) % kFrames;
            const uint8_t level = uint8_t(255 - age * 26);
            const uint8_t fill[3] = {level, level, level};
            Shape(
                p, frame * 32, 0, 32, [&](double x, double y) { return std::hypot(x - cx, y - cy) < 3.6; }, fill, fill);
        }
    return p;
}

// Four 16 × 16 icons side by side: a red disc, a green square, a blue triangle, a yellow diamond.
inline Picture Icons()
{
    Picture p(64, 16);
    const uint8_t red[3] = {220, 40, 40}, green[3] = {40, 200, 60}, blue[3] = {50, 90, 230}, yellow[3] = {240, 210, 40};
    Shape(
        p, 0, 0, 16, [](double x, double y) { return std::hypot(x - 8, y - 8) < 7; }, red, kBlack);
    Shape(
        p, 16, 0, 16, [](double x, double y) { return x > 2 && x < 14 && y > 2 && y < 14; }, green, kBlack);
    const std::vector<Point> triangle = {{8, 1.5}, {15, 14.5}, {1, 14.5}};
    Shape(
        p, 32, 0, 16, [&](double x, double y) { return InsidePolygon(triangle, x, y); }, blue, kBlack);
    Shape(
        p, 48, 0, 16, [](double x, double y) { return std::fabs(x - 8) + std::fabs(y - 8) < 7.5; }, yellow, kBlack);
    return p;
}

// White pictures of particles, coloured by their effects: alpha falls off from the middle.
// A soft dot, 16 × 16.
inline Picture ParticleDot()
{
    Picture p(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const double d = std::hypot(x + 0.5 - 8, y + 0.5 - 8) / 8;
            if (d < 1)
                p.Set(x, y, 255, 255, 255, uint8_t(255 * (1 - d) * (1 - d)));
        }
    return p;
}

// The minimap's dot, 12 × 12: a white disc with a soft edge, tinted by the map.
inline Picture MapDot()
{
    Picture p(12, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
        {
            const double d = std::hypot(x + 0.5 - 6, y + 0.5 - 6);
            if (d < 6)
                p.Set(x, y, 255, 255, 255, uint8_t(d < 5 ? 255 : 255 * (6 - d)));
        }
    return p;
}

// A thin soft ring, 32 × 32.
inline Picture ParticleRing()
{
    Picture p(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const double d = std::fabs(std::hypot(x + 0.5 - 16, y + 0.5 - 16) - 12) / 3;
            if (d < 1)
                p.Set(x, y, 255, 255, 255, uint8_t(255 * (1 - d)));
        }
    return p;
}

// Four 8 × 8 frames of a twinkling star in two rows of two: a plus that turns into a cross and
// back, its arms shorter in every other frame.
inline Picture ParticleSparks()
{
    Picture p(16, 16);
    for (int frame = 0; frame < 4; ++frame)
    {
        const int x0 = (frame % 2) * 8, y0 = (frame / 2) * 8;
        const int arm = frame % 2 == 0 ? 4 : 3;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const double dx = x + 0.5 - 4, dy = y + 0.5 - 4;
                const bool plus =
                    frame < 2 ? (std::fabs(dx) < 1 || std::fabs(dy) < 1) : std::fabs(std::fabs(dx) - std::fabs(dy)) < 1;
                const double d = std::hypot(dx, dy);
                if (plus && d < arm)
                    p.Set(x0 + x, y0 + y, 255, 255, 255, uint8_t(255 - d * 50));
            }
    }
    return p;
}

// A framed rectangle for nine-slice drawing: a one-pixel outline, a rim of rim pixels and the
// inside, each in one colour.
inline Picture Framed(int w, int h, int rim, const uint8_t outline[3], const uint8_t edge[3], const uint8_t fill[3])
{
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int d = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            const uint8_t* c = d == 0 ? outline : d <= rim ? edge : fill;
            p.Set(x, y, c[0], c[1], c[2]);
        }
    return p;
}

// The four state pictures of a dialog button (normal, hovered, pressed, disabled), 96 × 40, cut
// 12 pixels from each side.
inline Picture Button(int state)
{
    static const uint8_t outline[3] = {20, 30, 50};
    static const uint8_t edges[4][3] = {{60, 90, 140}, {70, 130, 80}, {40, 60, 100}, {90, 90, 90}};
    static const uint8_t fills[4][3] = {{90, 130, 190}, {110, 190, 120}, {60, 90, 150}, {140, 140, 140}};
    return Framed(96, 40, 8, outline, edges[state], fills[state]);
}

// A 64 × 64 slot of the crafting table, framed green when right and red when wrong.
inline Picture SlotFrame(bool right)
{
    static const uint8_t outline[3] = {20, 30, 50};
    static const uint8_t edges[2][3] = {{170, 50, 40}, {60, 160, 70}};
    static const uint8_t fills[2][3] = {{150, 110, 120}, {110, 170, 120}};
    return Framed(64, 64, 8, outline, edges[right ? 1 : 0], fills[right ? 1 : 0]);
}

// The frame of dialogs, 64 × 64, cut 16 pixels from each side.
inline Picture Panel()
{
    static const uint8_t outline[3] = {40, 30, 20}, edge[3] = {120, 90, 60}, fill[3] = {225, 210, 180};
    return Framed(64, 64, 12, outline, edge, fill);
}

// A plain white square that tinted widgets stretch over the screen.
inline Picture White()
{
    Picture p(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            p.Set(x, y, 255, 255, 255);
    return p;
}

// The 32 × 32 watch of the wait screen: a white dial with two hands.
inline Picture Watch()
{
    Picture p(32, 32);
    Shape(
        p, 0, 0, 32, [](double x, double y) { return std::hypot(x - 16, y - 16) < 15; }, kWhite, kBlack);
    for (int i = 0; i < 10; ++i)
        p.Set(16, 15 - i, 0, 0, 0);
    for (int i = 0; i < 7; ++i)
        p.Set(16 + i, 16, 0, 0, 0);
    return p;
}

// One file of the default data: a picture, or else a text.
struct Output
{
    std::string path;
    Picture picture{0, 0};
    std::string text;

    bool IsPicture() const { return picture.width > 0; }
};

inline std::vector<Output> Outputs()
{
    return {
        {"gfx/ui/cursor.png", Cursor(), {}},
        {"gfx/ui/spinner.png", Spinner(), {}},
        // Frame width, frame height, frame count, seconds per frame.
        {"gfx/ui/spinner.txt", Picture(0, 0), "32 32 8 0.1\n"},
        {"gfx/ui/icons.png", Icons(), {}},
        {"gfx/ui/icons.xml", Picture(0, 0),
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<imagepack image=\"gfx/ui/icons\" frameTime=\"0.25\">\n"
         "    <frame rect=\"0|0|16|16\"/>\n"
         "    <frame rect=\"16|0|16|16\"/>\n"
         "    <frame rect=\"32|0|16|16\"/>\n"
         "    <frame rect=\"48|0|16|16\"/>\n"
         "</imagepack>\n"},
        // The frames of dialogs and buttons, cut by their descriptions: left, centre width,
        // right, top, centre height, bottom. The button's state pictures share its cut.
        {"gfx/ui/panel.png", Panel(), {}},
        {"gfx/ui/panel.txt", Picture(0, 0), "16 32 16 16 32 16\n"},
        {"gfx/ui/button.png", Button(0), {}},
        {"gfx/ui/button.txt", Picture(0, 0), "12 72 12 12 16 12\n"},
        {"gfx/ui/button_hover.png", Button(1), {}},
        {"gfx/ui/button_pressed.png", Button(2), {}},
        {"gfx/ui/button_disabled.png", Button(3), {}},
        // The crafting table's slot frames: the slot holds what the recipe asks for (green), or
        // the stock lacks a unit the recipe still waits for (red).
        {"gfx/ui/new_interface/crafting/voduv_slot_right.png", SlotFrame(true), {}},
        {"gfx/ui/new_interface/crafting/voduv_slot_wrong.png", SlotFrame(false), {}},
        {"gfx/ui/white.png", White(), {}},
        {"gfx/ui/watch.png", Watch(), {}},
        {"gfx/particles/dot.png", ParticleDot(), {}},
        {"gfx/templates/round.png", MapDot(), {}},
        {"gfx/particles/ring.png", ParticleRing(), {}},
        {"gfx/particles/spark.png", ParticleSparks(), {}},
        // Frame width, frame height, frame count.
        {"gfx/particles/spark.txt", Picture(0, 0), "8 8 4\n"},
    };
}
} // namespace picturegen
