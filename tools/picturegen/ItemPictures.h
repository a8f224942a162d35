// The pictures of the placed things (the home, the workbench, the chest, the brazier) and the
// icons of the resources, which dropped resources show while they lie in the world.
#pragma once

#include "tools/picturegen/AtlasPictures.h"
#include "tools/picturegen/Pictures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace picturegen
{
// Fills the rectangle with the colour, shaded a little by noise so that it reads as a material.
inline void Fill(Picture& p, int x0, int y0, int w, int h, const uint8_t c[3], int seed, double grain = 0.1)
{
    for (int y = std::max(y0, 0); y < std::min(y0 + h, p.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x0 + w, p.width); ++x)
        {
            const double shade = 1.0 - grain + grain * Noise(x / 2, y / 2, seed);
            p.Set(x, y, uint8_t(c[0] * shade), uint8_t(c[1] * shade), uint8_t(c[2] * shade));
        }
}

// A one-pixel frame around the rectangle.
inline void Frame(Picture& p, int x0, int y0, int w, int h, const uint8_t c[3])
{
    for (int x = x0; x < x0 + w; ++x)
        for (int y : {y0, y0 + h - 1})
            if (x >= 0 && x < p.width && y >= 0 && y < p.height)
                p.Set(x, y, c[0], c[1], c[2]);
    for (int y = y0; y < y0 + h; ++y)
        for (int x : {x0, x0 + w - 1})
            if (x >= 0 && x < p.width && y >= 0 && y < p.height)
                p.Set(x, y, c[0], c[1], c[2]);
}

inline const uint8_t kTimber[3] = {150, 100, 55};
inline const uint8_t kDarkTimber[3] = {90, 58, 30};
inline const uint8_t kRoofRed[3] = {170, 60, 45};
inline const uint8_t kStoneGrey[3] = {135, 135, 140};
inline const uint8_t kGlassLit[3] = {255, 215, 120};

// 180 × 120: the colony's home, a timber hall on a stone footing under a red roof, with a door
// and two lit windows; it stands on the bottom edge of the picture.
inline Picture Home()
{
    Picture p(180, 120);
    // The roof: a triangle from the eaves (row 50) up to the ridge (row 4).
    for (int y = 4; y < 52; ++y)
    {
        const double half = 12 + (y - 4) * 80.0 / 48.0;
        for (int x = 0; x < 180; ++x)
            if (std::abs(x + 0.5 - 90) <= half)
            {
                const bool edge = std::abs(x + 0.5 - 90) > half - 2 || y < 6 || y > 49;
                const bool tiles = (y % 6) == 0 || ((x + (y / 6) * 5) % 10) == 0;
                const uint8_t* c = edge || tiles ? kDarkTimber : kRoofRed;
                p.Set(x, y, c[0], c[1], c[2]);
            }
    }
    Fill(p, 14, 52, 152, 52, kTimber, 3);
    for (int y = 58; y < 104; y += 8)
        for (int x = 14; x < 166; ++x)
            p.Set(x, y, kDarkTimber[0], kDarkTimber[1], kDarkTimber[2]);
    Fill(p, 8, 104, 164, 16, kStoneGrey, 5, 0.25);
    Frame(p, 8, 104, 164, 16, kDarkTimber);
    // The door in the middle, the windows either side.
    Fill(p, 76, 66, 28, 38, kDarkTimber, 7);
    Frame(p, 76, 66, 28, 38, kBlack);
    p.Set(98, 86, 230, 200, 90);
    for (int x0 : {30, 126})
    {
        Fill(p, x0, 64, 24, 20, kGlassLit, 9, 0.15);
        Frame(p, x0, 64, 24, 20, kDarkTimber);
        for (int y = 64; y < 84; ++y)
            p.Set(x0 + 12, y, kDarkTimber[0], kDarkTimber[1], kDarkTimber[2]);
    }
    Frame(p, 14, 52, 152, 52, kDarkTimber);
    return p;
}

// 120 × 60: a workbench, a thick top on two legs with a vice.
inline Picture Workbench()
{
    Picture p(120, 60);
    Fill(p, 4, 24, 112, 10, kTimber, 11);
    Frame(p, 4, 24, 112, 10, kDarkTimber);
    for (int x0 : {12, 96})
    {
        Fill(p, x0, 34, 12, 26, kDarkTimber, 12);
        Frame(p, x0, 34, 12, 26, kBlack);
    }
    Fill(p, 16, 48, 88, 5, kDarkTimber, 13);
    Fill(p, 84, 12, 20, 12, kStoneGrey, 14, 0.2);
    Frame(p, 84, 12, 20, 12, kBlack);
    return p;
}

// 60 × 60: a wooden chest with iron bands, standing on the bottom edge.
inline Picture Chest()
{
    Picture p(60, 60);
    Fill(p, 6, 22, 48, 38, kTimber, 15);
    Fill(p, 6, 22, 48, 12, kDarkTimber, 16);
    for (int x0 : {14, 42})
        Fill(p, x0, 22, 4, 38, kStoneGrey, 17, 0.2);
    Fill(p, 27, 32, 6, 8, kGlassLit, 18, 0.1);
    Frame(p, 6, 22, 48, 38, kBlack);
    return p;
}

// 60 × 120: a stone brazier on a post with a fire in its bowl.
inline Picture Brazier()
{
    Picture p(60, 120);
    Fill(p, 26, 50, 8, 62, kStoneGrey, 19, 0.2);
    Fill(p, 16, 110, 28, 10, kStoneGrey, 20, 0.2);
    Fill(p, 10, 38, 40, 12, kStoneGrey, 21, 0.2);
    Frame(p, 10, 38, 40, 12, kBlack);
    for (int y = 6; y < 38; ++y)
        for (int x = 12; x < 48; ++x)
        {
            const double dx = (x - 30) / 18.0;
            const double top = 38 - 32 * (1 - dx * dx) * (0.75 + 0.25 * Noise(x, 0, 22));
            if (y >= top)
            {
                const double t = (y - top) / std::max(1.0, 38 - top);
                p.Set(x, y, 255, uint8_t(120 + 120 * t), uint8_t(30 + 60 * t));
            }
        }
    return p;
}

// 60 × 60: the light spell's marker, a glowing orb whose light fades out to its edge.
inline Picture LightOrb()
{
    Picture p(60, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
        {
            const double d = std::sqrt((x - 29.5) * (x - 29.5) + (y - 29.5) * (y - 29.5)) / 28.0;
            if (d >= 1.0)
                continue;
            const double core = std::max(0.0, 1.0 - d * 2.5);
            p.Set(x, y, 255, uint8_t(235 + 20 * core), uint8_t(150 + 105 * core), uint8_t(255 * (1.0 - d) * (1.0 - d)));
        }
    return p;
}

// 40 × 40: a flying spell's glowing ball, a hot core fading to the colour at its rim.
inline Picture SpellBall(uint8_t r, uint8_t g, uint8_t b)
{
    Picture p(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const double d = std::sqrt((x - 19.5) * (x - 19.5) + (y - 19.5) * (y - 19.5)) / 18.0;
            if (d >= 1.0)
                continue;
            const double core = std::max(0.0, 1.0 - d * 2.0);
            p.Set(x, y, uint8_t(r + (255 - r) * core), uint8_t(g + (255 - g) * core), uint8_t(b + (255 - b) * core),
                  uint8_t(255 * (1.0 - d * d)));
        }
    return p;
}

// 40 × 60: the horn spell's marker, a curved horn on a post, standing on the bottom edge.
inline Picture HornMarker()
{
    Picture p(40, 60);
    Fill(p, 18, 24, 4, 36, kTimber, 23);
    for (int y = 4; y < 26; ++y)
        for (int x = 4; x < 36; ++x)
        {
            // A cone widening to the right along a gentle curve.
            const double t = (x - 4) / 31.0;
            const double centre = 18 - 8 * t * t;
            const double half = 1.5 + 6.5 * t * t;
            if (std::abs(y - centre) <= half)
                p.Set(x, y, uint8_t(200 + 30 * t), uint8_t(160 + 30 * t), uint8_t(90 + 20 * t));
        }
    return p;
}

// 12 × 12: the horn's close control, a white cross on a dark red disc.
inline Picture HornCloseMark()
{
    Picture p(12, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
        {
            const double cx = x + 0.5 - 6.0, cy = y + 0.5 - 6.0;
            if (std::hypot(cx, cy) > 6.0)
                continue;
            const bool cross = std::abs(std::abs(cx) - std::abs(cy)) < 1.2 && std::hypot(cx, cy) < 4.2;
            if (cross)
                p.Set(x, y, 250, 245, 240);
            else
                p.Set(x, y, 150, 30, 25);
        }
    return p;
}

// 60 × 120: a monster wave's portal, a dark violet oval with a glowing rim on two stone feet,
// standing on the bottom edge.
inline Picture HellPortal()
{
    Picture p(60, 120);
    Fill(p, 6, 108, 14, 12, kStoneGrey, 61);
    Fill(p, 40, 108, 14, 12, kStoneGrey, 62);
    for (int y = 4; y < 112; ++y)
        for (int x = 2; x < 58; ++x)
        {
            const double d = std::hypot((x + 0.5 - 30) / 27.0, (y + 0.5 - 58) / 53.0);
            if (d >= 1.0)
                continue;
            const double rim = std::max(0.0, 1.0 - std::abs(d - 0.9) / 0.1);
            const double swirl = 0.5 + 0.5 * std::sin(d * 18.0 + std::atan2(y - 58.0, x - 30.0) * 3.0);
            const double inner = (1.0 - rim) * (0.35 + 0.25 * swirl);
            p.Set(x, y, uint8_t(std::min(255.0, 60 * inner + 220 * rim)),
                  uint8_t(std::min(255.0, 20 * inner + 90 * rim)), uint8_t(std::min(255.0, 120 * inner + 255 * rim)));
        }
    return p;
}

// 60 × 240: the pirates' lighthouse, a tapering striped stone tower with a lamp room on top,
// standing on the bottom edge.
inline Picture Lighthouse()
{
    Picture p(60, 240);
    for (int y = 40; y < 240; ++y)
    {
        const double t = (y - 40) / 200.0;
        const int half = int(12 + 14 * t);
        const bool stripe = ((y - 40) / 25) % 2 == 1;
        for (int x = 30 - half; x < 30 + half; ++x)
        {
            const bool edge = x == 30 - half || x == 30 + half - 1;
            if (edge)
                p.Set(x, y, 50, 45, 40);
            else if (stripe)
                p.Set(x, y, 190, 50, 40);
            else
                p.Set(x, y, 225, 220, 205);
        }
    }
    Fill(p, 14, 14, 32, 26, kStoneGrey, 71);
    for (int y = 18; y < 36; ++y)
        for (int x = 18; x < 42; ++x)
            p.Set(x, y, 255, 220, 110);
    for (int y = 2; y < 14; ++y)
        for (int x = 30 - (y - 2) * 16 / 12; x < 30 + (y - 2) * 16 / 12; ++x)
            p.Set(x, y, 60, 55, 60);
    return p;
}

// 240 × 120: a pirate ship, a dark wooden hull with a mast and a ragged black sail, resting on the
// bottom edge.
inline Picture PirateShip()
{
    Picture p(240, 120);
    for (int y = 80; y < 120; ++y)
    {
        const int inset = (y - 80) * 30 / 40;
        for (int x = inset; x < 240 - inset; ++x)
            p.Set(x, y, uint8_t(95 - (y - 80)), uint8_t(60 - (y - 80) / 2), 35);
    }
    for (int y = 6; y < 80; ++y)
        for (int x = 116; x < 124; ++x)
            p.Set(x, y, 70, 45, 25);
    for (int y = 12; y < 66; ++y)
    {
        const int width = 24 + (y - 12) * 40 / 54;
        for (int x = 124; x < 124 + width; ++x)
            if ((x * 7 + y * 3) % 23 != 0)
                p.Set(x, y, 30, 28, 32);
    }
    return p;
}

// 40 × 40: a resource icon, a rounded lump in the resource's colour with a dark outline and a
// highlight; the kind gives its outline shape (0 lump, 1 block, 2 stick, 3 drop, 4 tool).
inline Picture ResourceIcon(const uint8_t colour[3], int kind, int seed)
{
    Picture p(40, 40);
    const uint8_t outline[3] = {uint8_t(colour[0] / 3), uint8_t(colour[1] / 3), uint8_t(colour[2] / 3)};
    auto inside = [kind](double x, double y) {
        switch (kind)
        {
        case 1: return x > 6 && x < 34 && y > 8 && y < 34;
        case 2: return std::abs((x - 20) + (y - 20)) < 6 && std::abs((x - 20) - (y - 20)) < 30;
        case 3: return std::hypot(x - 20, y - 24) < 11 || (y > 6 && y < 24 && std::abs(x - 20) < (y - 6) * 0.6);
        case 4: return (std::abs((x - 20) - (y - 20)) < 4 && x + y > 16) || (y > 6 && y < 14 && x > 8 && x < 32);
        default: return std::hypot((x - 20) / 1.15, y - 22) < 13;
        }
    };
    Shape(p, 0, 0, 40, inside, colour, outline);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            uint8_t* px = &p.rgba[(size_t(y) * 40 + size_t(x)) * 4];
            if (px[3] == 0 || (px[0] == outline[0] && px[1] == outline[1] && px[2] == outline[2]))
                continue;
            const double shade = 0.85 + 0.15 * Noise(x / 2, y / 2, seed) + (x + y < 34 ? 0.12 : 0.0);
            for (int k = 0; k < 3; ++k)
                px[k] = uint8_t(std::min(255.0, px[k] * shade));
        }
    return p;
}

// 48 × 48: the marker over a drop guarded for its owner, a white ring with four short rays that
// the game tints; transparent elsewhere.
inline Picture Shine()
{
    Picture p(48, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
        {
            const double dx = x + 0.5 - 24, dy = y + 0.5 - 24;
            const double d = std::hypot(dx, dy);
            const double ring = std::max(0.0, 1.0 - std::abs(d - 18) / 3.0);
            const double ray = (std::abs(dx) < 1.5 || std::abs(dy) < 1.5) && d > 18 && d < 24 ? 0.8 : 0.0;
            const double a = std::min(1.0, ring + ray);
            if (a > 0)
                p.Set(x, y, 255, 255, 255, uint8_t(255 * a));
        }
    return p;
}

// A glyph of three strokes in the colour, drawn into the square at (x0, y0) of the size; the seed
// turns the strokes, so that each rune reads differently.
inline void RuneGlyph(Picture& p, int x0, int y0, int size, const uint8_t c[3], int seed)
{
    for (int stroke = 0; stroke < 3; ++stroke)
    {
        const double angle = (seed * 37 + stroke * 61) % 180 * 3.14159265 / 180.0;
        const double cx = x0 + size * (0.3 + 0.2 * stroke), cy = y0 + size * 0.5;
        for (int t = -size * 4 / 10; t <= size * 4 / 10; ++t)
        {
            const int x = int(cx + t * std::cos(angle)), y = int(cy + t * std::sin(angle));
            for (int w = 0; w < 2; ++w)
                if (x + w >= 0 && x + w < p.width && y >= 0 && y < p.height)
                    p.Set(x + w, y, c[0], c[1], c[2]);
        }
    }
}

inline const uint8_t kAltarStone[3] = {120, 110, 100};
inline const uint8_t kTempleStone[3] = {170, 160, 140};
inline const uint8_t kDoorIron[3] = {80, 80, 90};
inline const uint8_t kRuneGlow[3] = {170, 120, 230};

// 60 × 60: the god altar, a stepped stone table with a glowing rune on its face.
inline Picture GodAltar()
{
    Picture p(60, 60);
    Fill(p, 4, 44, 52, 16, kAltarStone, 81);
    Fill(p, 10, 28, 40, 16, kAltarStone, 82);
    Fill(p, 6, 22, 48, 6, kDarkTimber, 83);
    Frame(p, 10, 28, 40, 16, kDarkTimber);
    RuneGlyph(p, 20, 30, 14, kRuneGlow, 3);
    return p;
}

// 60 × 120: the cave god's idol, a tall hooded figure of stone with two lit eyes.
inline Picture CaveGodIdol()
{
    Picture p(60, 120);
    for (int y = 10; y < 120; ++y)
    {
        const double half = 8 + (y - 10) * 18.0 / 110.0;
        for (int x = 0; x < 60; ++x)
            if (std::abs(x + 0.5 - 30) <= half)
            {
                const double shade = 0.8 + 0.2 * Noise(x / 2, y / 2, 84);
                p.Set(x, y, uint8_t(90 * shade), uint8_t(85 * shade), uint8_t(95 * shade));
            }
    }
    for (int eye : {24, 35})
        Fill(p, eye, 30, 3, 3, kGlassLit, 85, 0.0);
    return p;
}

// 40 × 14: the cave god's hands, a slab of the idol's stone held in front of it.
inline Picture CaveGodHands()
{
    Picture p(40, 14);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const double shade = 0.75 + 0.2 * Noise(x / 2, y / 2, 89);
            p.Set(x, y, uint8_t(90 * shade), uint8_t(85 * shade), uint8_t(95 * shade));
        }
    for (int finger : {6, 14, 24, 32})
        Fill(p, finger, 0, 2, 6, kGlassLit, 90, 0.0);
    return p;
}

// 120 × 120: an elemental temple, a stone shrine with columns, a pediment and a dark doorway.
inline Picture Temple()
{
    Picture p(120, 120);
    Fill(p, 4, 108, 112, 12, kTempleStone, 86);
    for (int column : {12, 36, 74, 98})
        Fill(p, column, 40, 10, 68, kTempleStone, 87);
    Fill(p, 46, 60, 28, 48, kDarkTimber, 88, 0.3);
    for (int y = 8; y < 40; ++y)
    {
        const double half = 12 + (y - 8) * 46.0 / 32.0;
        for (int x = 0; x < 120; ++x)
            if (std::abs(x + 0.5 - 60) <= half)
                p.Set(x, y, kTempleStone[0], kTempleStone[1], kTempleStone[2]);
    }
    RuneGlyph(p, 50, 18, 20, kRuneGlow, 5);
    return p;
}

// 60 × 120: a door of the old halls, two stone leaves bound with iron under a rune.
inline Picture AncientDoorPicture()
{
    Picture p(60, 120);
    Fill(p, 4, 8, 52, 112, kStoneGrey, 89);
    Frame(p, 4, 8, 52, 112, kDoorIron);
    for (int y = 8; y < 120; ++y)
        p.Set(29, y, kDoorIron[0], kDoorIron[1], kDoorIron[2]);
    RuneGlyph(p, 18, 20, 24, kRuneGlow, 7);
    return p;
}

// 60 × 120: a prison door, iron bars before a dark cell.
inline Picture PrisonDoorPicture()
{
    Picture p(60, 120);
    Fill(p, 4, 8, 52, 112, kDarkTimber, 90, 0.4);
    for (int bar = 8; bar < 56; bar += 9)
        Fill(p, bar, 8, 3, 112, kDoorIron, 91, 0.05);
    for (int rail : {14, 64, 110})
        Fill(p, 4, rail, 52, 3, kDoorIron, 92, 0.05);
    return p;
}

inline std::vector<Output> ItemOutputs()
{
    std::vector<Output> outputs = {
        {"gfx/items/home.png", Home(), {}},
        {"gfx/items/workbench.png", Workbench(), {}},
        {"gfx/items/chest.png", Chest(), {}},
        {"gfx/items/brazier.png", Brazier(), {}},
        {"gfx/level_tiles/voduv_res/shine.png", Shine(), {}},
        {"gfx/items/light_spell.png", LightOrb(), {}},
        {"gfx/items/horn_spell.png", HornMarker(), {}},
        {"gfx/spine/horn/horn.png", HornMarker(), {}},
        {"gfx/spine/horn/close.png", HornCloseMark(), {}},
        {"gfx/items/fireball.png", SpellBall(235, 90, 25), {}},
        {"gfx/items/ice_arrow.png", SpellBall(110, 180, 240), {}},
        {"gfx/items/hell_portal.png", HellPortal(), {}},
        {"gfx/items/pirate_lighthouse.png", Lighthouse(), {}},
        {"gfx/items/pirate_ship.png", PirateShip(), {}},
        {"gfx/items/god_altar.png", GodAltar(), {}},
        {"gfx/items/cave_god.png", CaveGodIdol(), {}},
        {"gfx/spine/cave_god/body.png", CaveGodIdol(), {}},
        {"gfx/spine/cave_god/hands.png", CaveGodHands(), {}},
        {"gfx/items/temple.png", Temple(), {}},
        {"gfx/items/ancient_door.png", AncientDoorPicture(), {}},
        {"gfx/items/prison_door.png", PrisonDoorPicture(), {}},
    };
    struct Icon
    {
        const char* name;
        uint8_t colour[3];
        int kind;
    };
    // clang-format off
    const Icon icons[] = {
        {"dirt", {130, 90, 55}, 0},          {"stone", {140, 140, 145}, 0},     {"sand", {220, 200, 130}, 0},
        {"ice", {180, 225, 245}, 1},         {"stone_wall", {120, 120, 128}, 1}, {"stone_column", {160, 155, 150}, 1},
        {"torch", {240, 170, 60}, 2},        {"lamp", {250, 220, 110}, 3},      {"window", {170, 210, 235}, 1},
        {"door", {150, 100, 55}, 1},         {"copper_ore", {200, 110, 60}, 0}, {"wood", {160, 110, 60}, 2},
        {"coal", {55, 55, 60}, 0},           {"mushroom", {200, 80, 70}, 3},    {"mushroom_spore", {220, 200, 230}, 3},
        {"water", {60, 120, 220}, 3},        {"bucket", {140, 140, 150}, 1},    {"copper_pick", {200, 120, 70}, 4},
        {"mexplosion", {235, 95, 35}, 3},    {"mlight", {250, 235, 150}, 3},    {"mhorn", {215, 180, 110}, 2},
        {"crystal", {200, 205, 215}, 1},     {"crystal_mask", {255, 255, 255}, 1}, {"ember_stone", {230, 90, 40}, 0},
        {"gold", {240, 200, 60}, 0},         {"firefly_jar", {210, 235, 120}, 3}, {"recipe", {235, 220, 180}, 1},
        {"resource_pack", {170, 130, 90}, 1}, {"stone_dagger", {150, 150, 155}, 4}, {"bed", {170, 90, 80}, 1},
        {"table", {150, 105, 60}, 1},        {"workbench", {140, 100, 65}, 1},  {"warehouse", {120, 95, 70}, 1},
        {"parachute", {230, 225, 210}, 3},   {"jetpack", {110, 115, 130}, 1},   {"diving_helmet", {195, 150, 70}, 1},
        {"autoladders", {165, 120, 70}, 2},  {"fish", {110, 160, 190}, 3},     {"fishing_rod", {150, 115, 70}, 2},
        {"wool", {235, 230, 215}, 0},        {"release_process", {200, 170, 90}, 4},
        {"rune_stone", {150, 110, 200}, 1},  {"rune_fire", {225, 90, 50}, 1},   {"rune_water", {70, 130, 225}, 1},
        {"rune_earth", {130, 160, 70}, 1},   {"farm", {165, 120, 70}, 2},       {"egg", {245, 235, 210}, 3},
        {"mfireball", {240, 110, 30}, 3},    {"micearrow", {120, 190, 240}, 3},   {"wheat", {225, 185, 80}, 2},
    };
    // clang-format on
    int seed = 40;
    for (const Icon& icon : icons)
        outputs.push_back(
            {std::string("gfx/resources/") + icon.name + ".png", ResourceIcon(icon.colour, icon.kind, seed++), {}});
    return outputs;
}
} // namespace picturegen
