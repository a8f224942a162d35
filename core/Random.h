// The game's shared random generator (MT19937) and the draws built on it.
#pragma once

#include "core/BaseString.h"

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
// An index drawn from the weights divided by their count (not their sum), so a list whose mean
// weight is below 1 falls back to the index of the largest weight the rest of the time. World
// generation is tuned to this distribution.
int PickIndexByWeight(const std::vector<float>& weights);
