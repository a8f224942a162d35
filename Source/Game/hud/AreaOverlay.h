// What the world-space area overlays share: their colour parameter, their draw gate, the cell
// sets of their shapes and the drawing of one square per cell.
#pragma once

#include "core/BaseString.h"
#include "core/Vec2.h"

#include <algorithm>
#include <array>
#include <cstdint>

class GameBehaviour;
class World;

namespace AreaOverlay
{
// Red, green, blue, alpha in 0..1.
using Colour = std::array<float, 4>;
inline constexpr Colour kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// World units per cell of the overlays' margins and the side of their squares.
inline constexpr float kSquareSide = 60.0f;
// No world is wider or higher than 500 cells, so a shape reaching further than this from its
// object only adds squares off the grid; the bound keeps absurd data from stalling a frame.
inline constexpr int32_t kMaxReach = 1000;

// "r|g|b" or "r|g|b|a": with at least three fields the colour takes them (a field that is no
// number counts as 0); with fewer the colour is left as it is.
void ReadColour(const String& text, Colour& colour);
// The text "true" exactly.
bool ReadFlag(const String& text);
// Two numbers separated by "," (one number sets both), each rounded to the nearest whole cell
// and held within the reach.
vec2i ReadCellPair(const String& text);

// The draw gate: the object lies inside the world grown by the margin, its cell is not hidden,
// and, with the hover test, the pointer lies inside its size rectangle. The object's world when
// the gate passes, else null.
World* PassGate(const GameBehaviour& behaviour, float margin, bool hoverTest);

// Calls fn(cell) for every cell of the disc of the radius around the centre: rows from top to
// bottom, left to right within a row.
template <class Fn>
void ForEachDiscCell(const vec2i& centre, int32_t radius, Fn&& fn)
{
    const int64_t r = std::min(radius, kMaxReach);
    for (int64_t j = -r; j <= r; ++j)
        for (int64_t i = -r; i <= r; ++i)
            if (i * i + j * j <= r * r)
                fn(vec2i(centre.x + static_cast<int32_t>(i), centre.y + static_cast<int32_t>(j)));
}

// Calls fn(cell) for every cell from start (included) to end (excluded) relative to the centre,
// row by row.
template <class Fn>
void ForEachRectCell(const vec2i& centre, const vec2i& start, const vec2i& end, Fn&& fn)
{
    for (int32_t i = start.y; i < end.y; ++i)
        for (int32_t j = start.x; j < end.x; ++j)
            fn(vec2i(centre.x + j, centre.y + i));
}

// Sets the drawing colour (each channel x 255, held within 0..255).
void SetDrawColour(const Colour& colour);
// The square of one cell, centred on the cell's centre.
void DrawCellSquare(const vec2i& cell, int32_t cellSize, bool filled);
} // namespace AreaOverlay
