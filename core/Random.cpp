// The game's shared random generator and the draws built on it.
#include "core/Random.h"

#include "Tarnex/portable/Portable.h"
#include "core/DateTime.h"

#include <algorithm>
#include <random>

namespace
{
// std::mt19937 is exactly the standard 32-bit Mersenne Twister with its standard seeding, and its
// default seed is 5489.
std::mt19937& Generator()
{
    static std::mt19937 s_generator;
    return s_generator;
}

// Uniform in low .. low + span - 1 for a span of 1 to 2^32 values: draws are taken until one
// falls below the largest whole multiple of the span, so every value is equally likely.
int DrawInSpan(int low, uint64_t span)
{
    if (span <= 1)
        return low;
    if (span > 0xFFFFFFFFull)
        return static_cast<int>(static_cast<uint32_t>(low) + Random::Next());
    const uint32_t m = static_cast<uint32_t>(span);
    const uint32_t limit = 0xFFFFFFFFu / m;
    const bool exact = 0xFFFFFFFFu % m == m - 1;
    uint32_t x;
    do
        x = Random::Next();
    while (!exact && x / m >= limit);
    return static_cast<int>(static_cast<uint32_t>(low) + x % m);
}
} // namespace

namespace Random
{
void Seed() { Seed(static_cast<uint32_t>(static_cast<uint64_t>(DateTime::Now().time))); }

void Seed(uint32_t seed) { Generator().seed(seed); }

uint32_t Next() { return static_cast<uint32_t>(Generator()()); }

float Float()
{
    // The top 24 bits are exactly what a float holds below 1, so the division never rounds up to 1.
    return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f);
}

int Int(int n)
{
    if (n <= 1)
        return 0;
    return DrawInSpan(0, static_cast<uint64_t>(n));
}

int Range(int a, int b)
{
    const int low = std::min(a, b);
    const int high = std::max(a, b);
    return DrawInSpan(low, static_cast<uint64_t>(static_cast<int64_t>(high) - low) + 1);
}

int RangeCrt(std::pair<int, int> lowHigh)
{
    const uint32_t d = static_cast<uint32_t>(lowHigh.second) - static_cast<uint32_t>(lowHigh.first);
    if (d > 2147483646u)
        return lowHigh.first;
    return static_cast<int>(static_cast<uint32_t>(lowHigh.first) + static_cast<uint32_t>(EngRand()) % (d + 1));
}
} // namespace Random

bool RandomChance(float p)
{
    if (p == 1.0f)
        return true;
    return p >= Random::Float();
}

String RandomNameByWeight(const std::vector<NameWeight>& list, const String& defaultName)
{
    const int picked = RandomIndexByWeight(list.size(), [&list](size_t i) { return list[i].weight; });
    return picked < 0 ? defaultName : list[static_cast<size_t>(picked)].name;
}

int PickIndexByWeight(const std::vector<float>& weights)
{
    if (weights.empty())
        return 0;
    const float count = static_cast<float>(weights.size());
    std::vector<std::pair<float, int>> pairs;
    pairs.reserve(weights.size());
    for (size_t i = 0; i < weights.size(); ++i)
        pairs.emplace_back(weights[i] / count, static_cast<int>(i));
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first < b.first; });

    const float u = Random::Float();
    float total = 0.0f;
    for (const auto& p : pairs)
    {
        total += p.first;
        if (total > u)
            return p.second;
    }
    size_t best = 0;
    for (size_t i = 1; i < pairs.size(); ++i)
        if (pairs[i].first > pairs[best].first)
            best = i;
    return pairs[best].first > 0.0f ? pairs[best].second : pairs.front().second;
}
