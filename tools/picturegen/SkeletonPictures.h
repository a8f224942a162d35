// The pictures of the shipped skeletons (content/gfx/spine): a bird, a flight of bats, the test
// skeleton, a walking figure, a hanging lantern and a creature's parachute, one picture per
// attachment; and the equipment skin that retextures the dwarf's torso.
#pragma once

#include "tools/picturegen/Pictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace picturegen
{
// An ellipse filling a w × h picture.
inline Picture Ellipse(int w, int h, const uint8_t fill[3], const uint8_t outline[3])
{
    Picture p(w, h);
    const double rx = w / 2.0, ry = h / 2.0;
    const auto inside = [&](double x, double y) {
        const double dx = (x - rx) / rx, dy = (y - ry) / ry;
        return dx * dx + dy * dy < 1;
    };
    Shape(p, 0, 0, std::max(w, h), inside, fill, outline);
    return p;
}

// A polygon inside a w × h picture.
inline Picture Polygon(int w, int h, const std::vector<Point>& polygon, const uint8_t fill[3], const uint8_t outline[3])
{
    Picture p(w, h);
    const auto inside = [&](double x, double y) { return x < w && y < h && InsidePolygon(polygon, x, y); };
    Shape(p, 0, 0, std::max(w, h), inside, fill, outline);
    return p;
}

// A square of one colour with a black edge.
inline Picture Square(int size, const uint8_t fill[3])
{
    return Polygon(size, size, {{0, 0}, {double(size), 0}, {double(size), double(size)}, {0, double(size)}}, fill,
                   kBlack);
}

inline std::vector<Output> SkeletonOutputs()
{
    const uint8_t brown[3] = {150, 100, 60}, darkBrown[3] = {70, 45, 25}, sand[3] = {205, 170, 120};
    const uint8_t beak[3] = {240, 190, 40}, bat[3] = {70, 50, 90}, batEdge[3] = {25, 15, 35};
    const uint8_t membrane[3] = {110, 90, 120};
    const uint8_t red[3] = {220, 30, 30}, green[3] = {30, 200, 50}, blue[3] = {40, 70, 230};
    const uint8_t cloth[3] = {60, 110, 160}, clothEdge[3] = {25, 45, 70}, skin[3] = {225, 180, 140};
    const uint8_t skinEdge[3] = {120, 80, 50}, iron[3] = {150, 155, 165}, ironEdge[3] = {60, 62, 70};
    const uint8_t flame[3] = {255, 210, 96}, bronze[3] = {190, 120, 60}, bronzeEdge[3] = {90, 50, 20};
    const uint8_t wheatEar[3] = {225, 185, 80}, wheatStraw[3] = {150, 120, 50};
    const uint8_t canopy[3] = {200, 60, 50}, canopyEdge[3] = {90, 25, 20}, cord[3] = {230, 220, 190};

    // The bird's head looks right: a round head with a beak at its right edge.
    Picture head = Ellipse(12, 12, brown, darkBrown);
    for (int y = 5; y < 8; ++y)
        for (int x = 9 + (y == 6 ? 0 : 1); x < 12; ++x)
            head.Set(x, y, beak[0], beak[1], beak[2]);
    head.Set(7, 4, 0, 0, 0);

    return {
        {"gfx/spine/bird/body.png", Ellipse(32, 16, brown, darkBrown), {}},
        {"gfx/spine/bird/head.png", head, {}},
        {"gfx/spine/bird/wing.png",
         Polygon(24, 12, {{0, 3}, {6, 0}, {24, 2}, {20, 7}, {24, 12}, {4, 10}}, sand, darkBrown),
         {}},
        {"gfx/spine/bird/tail.png", Polygon(12, 8, {{0, 2}, {12, 0}, {12, 8}, {0, 6}}, darkBrown, kBlack), {}},
        {"gfx/spine/bats/body.png", Ellipse(10, 14, bat, batEdge), {}},
        {"gfx/spine/bats/wing.png",
         Polygon(20, 12, {{0, 2}, {20, 0}, {17, 6}, {14, 4}, {11, 8}, {8, 6}, {5, 11}, {0, 9}}, membrane, batEdge),
         {}},
        {"gfx/spine/test/box.png", Square(16, red), {}},
        {"gfx/spine/test/flag.png", Square(16, green), {}},
        {"gfx/spine/test/tail.png", Square(16, blue), {}},
        // The figure's limbs lie along their bones (the width runs from joint to end).
        {"gfx/spine/figure/torso.png", Ellipse(22, 16, cloth, clothEdge), {}},
        {"gfx/spine/figure/torso_iron.png", Ellipse(22, 16, iron, ironEdge), {}},
        // An equipment skin: the picture that takes the place of the dwarf's torso in the bronze vest.
        {"gfx/equip_skins/bronze_vest.png", Ellipse(22, 16, bronze, bronzeEdge), {}},
        {"gfx/spine/figure/head.png", Ellipse(14, 14, skin, skinEdge), {}},
        {"gfx/spine/figure/arm.png", Polygon(14, 6, {{0, 1}, {14, 0}, {14, 6}, {0, 5}}, skin, skinEdge), {}},
        {"gfx/spine/figure/leg.png", Polygon(20, 7, {{0, 0}, {20, 1}, {20, 6}, {0, 7}}, clothEdge, kBlack), {}},
        {"gfx/spine/lantern/chain.png", Polygon(18, 4, {{0, 0}, {18, 0}, {18, 4}, {0, 4}}, iron, ironEdge), {}},
        {"gfx/spine/lantern/lamp.png", Polygon(12, 14, {{2, 0}, {10, 0}, {12, 14}, {0, 14}}, flame, ironEdge), {}},
        {"gfx/spine/lantern/lamp_green.png",
         Polygon(12, 14, {{2, 0}, {10, 0}, {12, 14}, {0, 14}}, green, ironEdge),
         {}},
        {"gfx/spine/lantern/glow.png", Ellipse(28, 28, flame, flame), {}},
        // The wheat crop: a stalk with its ear, one per stalk bone.
        {"gfx/spine/wheat/stalk.png",
         Polygon(8, 40, {{3, 40}, {3, 12}, {0, 6}, {4, 0}, {8, 6}, {5, 12}, {5, 40}}, wheatEar, wheatStraw),
         {}},
        // The parachute: a domed canopy and the cords that run down to the creature.
        {"gfx/spine/parashute/canopy.png",
         Polygon(48, 20, {{0, 20}, {4, 8}, {14, 1}, {24, 0}, {34, 1}, {44, 8}, {48, 20}, {24, 16}}, canopy, canopyEdge),
         {}},
        {"gfx/spine/parashute/cords.png", Polygon(40, 30, {{0, 0}, {40, 0}, {22, 30}, {18, 30}}, cord, canopyEdge), {}},
    };
}
} // namespace picturegen
