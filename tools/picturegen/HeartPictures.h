// The hearts of the health bars: green for monsters, yellow for animals, red for dwarves and pets,
// stone grey for buildings.
#pragma once

#include "tools/picturegen/OverlayPictures.h"
#include "tools/picturegen/Pictures.h"

#include <cmath>
#include <string>
#include <vector>

namespace picturegen
{
// Two round lobes over a point, filling most of a 32 × 32 picture.
inline bool Heart(double x, double y)
{
    const bool lobes = std::hypot(x - 10.5, y - 11.5) <= 7.0 || std::hypot(x - 21.5, y - 11.5) <= 7.0;
    return lobes || InsidePolygon({{4.2, 14.5}, {27.8, 14.5}, {16, 28}}, x, y);
}

inline std::vector<Output> HeartOutputs()
{
    static const uint8_t kGreen[3] = {70, 200, 80};
    static const uint8_t kYellow[3] = {240, 205, 50};
    static const uint8_t kRed[3] = {220, 45, 50};
    static const uint8_t kStone[3] = {175, 165, 150};
    const std::string folder = "gfx/characters/extra/";
    return {
        {folder + "heart_green.png", Mark(Heart, kGreen), {}},
        {folder + "heart_yellow.png", Mark(Heart, kYellow), {}},
        {folder + "heart.png", Mark(Heart, kRed), {}},
        {folder + "build_hp.png", Mark(Heart, kStone), {}},
    };
}
} // namespace picturegen
