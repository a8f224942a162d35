// The proportional pick over (value, weight) pairs.
#include "core/WeightedPick.h"

#include "core/Random.h"

#include <algorithm>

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

int PickWeightedIndex(const std::vector<std::pair<int, float>>& pairs, int noChoice)
{
    float sum = 0.0f;
    for (const auto& [value, weight] : pairs)
        sum += weight;
    // Kept for its capacity: the job system draws several times per assignment pass, which
    // allocates nothing once the list has grown.
    static thread_local std::vector<std::pair<int, float>> shares;
    shares.clear();
    // A sum of 0 leaves every share without a number: nothing can be chosen, but the draw is
    // still made, so that the generator's sequence does not depend on the weights.
    if (sum != 0.0f)
    {
        shares.reserve(pairs.size());
        for (const auto& [value, weight] : pairs)
            shares.emplace_back(value, weight / sum);
        // Smallest share first, equal shares in their given order. An insertion in place: the
        // lists are short, and the library's stable sort takes a temporary buffer whose release
        // the address sanitizer of the test build reports as a mismatched free.
        const auto smaller = [](const auto& a, const auto& b) { return a.second < b.second; };
        for (auto it = shares.begin(); it != shares.end(); ++it)
            std::rotate(std::upper_bound(shares.begin(), it, *it, smaller), it, it + 1);
    }
    const float r = Random::Float();
    float running = 0.0f;
    for (const auto& [value, share] : shares)
    {
        running += share;
        if (running > 0.0f && r < running)
            return value;
    }
    int best = noChoice;
    float largest = 0.0f;
    for (const auto& [value, share] : shares)
        if (share > largest)
        {
            largest = share;
            best = value;
        }
    return best;
}
