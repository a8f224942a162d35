// The proportional pick over (value, weight) pairs.
#include "core/WeightedPick.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <map>

TEST(WeightedPick, DrawsInProportionToTheSumOfThePositiveWeights)
{
    Random::Seed(31u);
    EXPECT_EQ(PickWeightedIndex({}), -1);
    EXPECT_EQ(PickWeightedIndex({{7, 0.0f}, {9, -2.0f}}), 7) << "no positive weight: the first value";
    std::map<int, int> counts;
    for (int i = 0; i < 20000; ++i)
        ++counts[PickWeightedIndex({{10, 3.0f}, {20, 0.0f}, {30, 1.0f}, {40, -5.0f}})];
    EXPECT_EQ(counts.count(20) + counts.count(40), 0u) << "weights of 0 or below are never drawn";
    EXPECT_NEAR(counts[10], 15000, 400);
    EXPECT_NEAR(counts[30], 5000, 400);
}

// The share draw with its answer for no choice: the pairs are ordered by share, smallest first,
// so a draw below the smallest share picks the smallest weight, whatever the list order.
TEST(WeightedPick, ShareDrawOrdersBySmallestShareFirst)
{
    struct Case
    {
        std::vector<std::pair<int, float>> pairs;
        // The answer for a draw r.
        int (*expected)(float r);
        const char* what;
    };
    const Case cases[] = {
        {{{0, 1.0f}, {5, 3.0f}}, [](float r) { return r < 0.25f ? 0 : 5; }, "dig 1, build 3"},
        {{{5, 3.0f}, {0, 1.0f}}, [](float r) { return r < 0.25f ? 0 : 5; }, "the list order does not matter"},
        {{{2, 0.0f}, {7, 2.0f}}, [](float) { return 7; }, "a zero weight is never drawn"},
        {{{3, 1.0f}, {3, 1.0f}, {4, 2.0f}}, [](float r) { return r < 0.5f ? 3 : 4; }, "duplicates stay duplicates"},
        {{{0, 0.0f}, {5, 0.0f}}, [](float) { return -1; }, "all weights 0: no choice"},
        {{}, [](float) { return -1; }, "an empty list: no choice"},
    };
    for (const Case& c : cases)
        for (uint32_t seed = 1; seed <= 40; ++seed)
        {
            Random::Seed(seed);
            const float r = Random::Float();
            const uint32_t after = Random::Next();
            Random::Seed(seed);
            EXPECT_EQ(PickWeightedIndex(c.pairs, -1), c.expected(r)) << c.what << ", r = " << r;
            EXPECT_EQ(Random::Next(), after) << c.what << ": exactly one draw";
        }
}
