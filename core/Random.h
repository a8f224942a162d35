// The game's shared random generator (MT19937) and the draws built on it.
#pragma once

#include "core/BaseString.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// One generator for the whole process, main thread only (it has no lock). It starts with the
// standard default seed 5489, so a run that never reseeds draws the standard MT19937 sequence.
namespace Random
{
// Reseeds from the low 32 bits of the wall clock counted in 100-nanosecond ticks since 1970.
void Seed();
// Reseeds with the standard MT19937 seeding; the same seed gives the same draws.
void Seed(uint32_t seed);
// One raw 32-bit draw.
uint32_t Next();
// Uniform in [0, 1); never 1.
float Float();
// Uniform in [0, n - 1]; 0 without a draw when n is 1 or less.
int Int(int n);
// Uniform between a and b inclusive, in either order; a without a draw when they are equal.
int Range(int a, int b);
// low + EngRand() mod (high - low + 1), the runtime generator's way; low when high is below low
// or the span is 2^31 or more.
int RangeCrt(std::pair<int, int> lowHigh);
} // namespace Random

struct NameWeight
{
    NameWeight() = default;
    NameWeight(String name_, float weight_) : name(std::move(name_)), weight(weight_) {}

    String name;
    float weight = 0.0f;
};

// Permutes the list uniformly at random with the shared generator (Fisher-Yates, from the back).
template <class T>
void ShuffleList(std::vector<T>& list)
{
    for (size_t i = list.size(); i > 1; --i)
    {
        const size_t j = static_cast<size_t>(Random::Int(static_cast<int>(i)));
        std::swap(list[i - 1], list[j]);
    }
}

// True when p is 1 or when p is at least one Random::Float() draw.
bool RandomChance(float p);
// A name drawn with probability proportional to its weight; defaultName for an empty list or one
// without a positive weight.
String RandomNameByWeight(const std::vector<NameWeight>& list, const String& defaultName);

// The index of the entry RandomNameByWeight draws from count entries whose weights weightOf(i)
// gives, with the same draw of the shared generator; -1 where it answers the default name. The
// entries are taken in the order of their shares (weight / sum), equal shares in list order.
// Allocates nothing for up to kWeightsInPlace entries, so that a caller need not copy its names.
inline constexpr size_t kWeightsInPlace = 32;
template <class WeightOf>
int RandomIndexByWeight(size_t count, WeightOf weightOf)
{
    if (count == 0)
        return -1;
    float sum = 0.0f;
    bool anyPositive = false;
    for (size_t i = 0; i < count; ++i)
    {
        const float weight = weightOf(i);
        sum += weight;
        anyPositive = anyPositive || weight > 0.0f;
    }
    // Without a positive weight (a sum of 0 included) there is nothing to divide by or to draw.
    if (!anyPositive || sum == 0.0f)
        return -1;
    const auto share = [&](size_t i) { return weightOf(i) / sum; };
    // A stable insertion sort of the indices by share.
    size_t inPlace[kWeightsInPlace];
    std::vector<size_t> spilled;
    if (count > kWeightsInPlace)
        spilled.resize(count);
    size_t* order = count > kWeightsInPlace ? spilled.data() : inPlace;
    for (size_t i = 0; i < count; ++i)
    {
        const float own = share(i);
        size_t j = i;
        for (; j > 0 && own < share(order[j - 1]); --j)
            order[j] = order[j - 1];
        order[j] = i;
    }
    const float u = Random::Float();
    float total = 0.0f;
    for (size_t k = 0; k < count; ++k)
    {
        total += share(order[k]);
        if (total > 0.0f && total > u)
            return static_cast<int>(order[k]);
    }
    // Rounding can leave the total just under the draw: the heaviest entry takes the rest.
    size_t best = 0;
    for (size_t k = 1; k < count; ++k)
        if (share(order[k]) > share(order[best]))
            best = k;
    return share(order[best]) > 0.0f ? static_cast<int>(order[best]) : -1;
}
// An index drawn from the weights divided by their count (not their sum), so a list whose mean
// weight is below 1 falls back to the index of the largest weight the rest of the time. World
// generation is tuned to this distribution.
int PickIndexByWeight(const std::vector<float>& weights);
