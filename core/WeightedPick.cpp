// The proportional pick over (value, weight) pairs.
#include "core/WeightedPick.h"

#include "core/Random.h"

int PickWeightedIndex(const std::vector<std::pair<int, float>>& pairs)
{
    if (pairs.empty())
        return -1;
    float sum = 0.0f;
    for (const auto& [value, weight] : pairs)
        if (weight > 0.0f)
            sum += weight;
    if (sum <= 0.0f)
        return pairs.front().first;
    const float target = Random::Float() * sum;
    float total = 0.0f;
    int last = pairs.front().first;
    for (const auto& [value, weight] : pairs)
    {
        if (weight <= 0.0f)
            continue;
        total += weight;
        last = value;
        if (target < total)
            return value;
    }
    // Rounding can leave the draw at the very top of the sum.
    return last;
}
