// Small routines the level generator's passes share: random choice and shuffling of candidate
// lists, a clamped linear interpolation, proximity tests on lists of boxes, a clamp and a tolerant
// number parse. They hold no state.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "Tarnex/portable/Portable.h"
#include "core/BBox.h"
#include "core/Random.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace GeneratorUtils
{
// An element drawn with the runtime's rand() (index rand() mod count); none for an empty list.
template <class T>
std::optional<T> PickRandom(const std::vector<T>& list)
{
    if (list.empty())
        return std::nullopt;
    return list[static_cast<size_t>(EngRand()) % list.size()];
}

// An element drawn with the shared generator (Random::Int of the count); none for an empty list.
std::optional<int32_t> PickRandomMt(const std::vector<int32_t>& list);

// Shuffles in place with the runtime's rand(): for k from the count down to 2, swaps the elements
// k - 1 and rand() mod k. A list of fewer than two elements is left alone.
template <class T>
void ShuffleRand(std::vector<T>& list)
{
    for (size_t k = list.size(); k >= 2; --k)
    {
        const size_t j = static_cast<size_t>(EngRand()) % k;
        std::swap(list[k - 1], list[j]);
    }
}

// The value a at point ta, b at tb: a when t lies before both points, b when after both,
// otherwise the straight line between them (single precision, truncated towards zero).
int32_t LerpClamped(int32_t a, int32_t ta, int32_t b, int32_t tb, float t);
// True when some box's position (not its corners) lies less than 10 from the point.
bool IsNearAnyBox(const std::vector<BBox>& boxes, float x, float y);
// True when the box overlaps a box of the list; boxes that only touch do not overlap.
bool OverlapsAnyBox(const BBox& box, const std::vector<BBox>& boxes);
// min(max(v, lo), hi): with lo above hi the result is hi.
float ClampFloat(float v, float lo, float hi);
// The leading integer of the text in the base (strtol's reading, clamped to the int range); a
// result of 0, written or because the text holds no number, gives the default.
int32_t ParseIntOr(std::string_view text, int32_t base, int32_t def);
} // namespace GeneratorUtils
