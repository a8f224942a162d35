// One surface template of the template document: the block of the surface layer, its depth, the
// share of oases and the planets and humidities it is made for.
#pragma once

#include "core/HashString.h"

#include <cstdint>
#include <vector>

struct SurfaceTemplate
{
    // Block-table index of the surface layer's block in the world being generated; -1 for none.
    int32_t block = -1;
    // Share of the level's width, in percent, that oases take.
    float oasisPercent = 0.0f;
    // Width range of one oasis, in cells.
    int32_t oasisWidthMin = 0;
    int32_t oasisWidthMax = 0;
    // Depth range of the surface layer, in cells.
    int32_t depthMin = 0;
    int32_t depthMax = 0;
    // The planet type names and humidity template names it holds for; "any" holds for all.
    std::vector<HashString> planets;
    std::vector<HashString> humidities;
};
