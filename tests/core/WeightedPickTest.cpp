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
