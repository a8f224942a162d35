// The shared random generator: its sequence, seeding and the draws built on it.
#include "core/Random.h"

#include "Tarnex/portable/Portable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

TEST(Random, StandardSequenceAfterTheDefaultSeed)
{
    Random::Seed(5489u);
    EXPECT_EQ(Random::Next(), 3499211612u);
    EXPECT_EQ(Random::Next(), 581869302u);
    EXPECT_EQ(Random::Next(), 3890346734u);
    // The 10000th draw of a standard MT19937 from the default seed.
    Random::Seed(5489u);
    uint32_t last = 0;
    for (int i = 0; i < 10000; ++i)
        last = Random::Next();
    EXPECT_EQ(last, 4123659995u);
}

TEST(Random, SameSeedSameDraws)
{
    Random::Seed(0xDEADBEEFu);
    std::vector<uint32_t> first;
    for (int i = 0; i < 20; ++i)
        first.push_back(Random::Next());
    Random::Seed(0xDEADBEEFu);
    for (uint32_t v : first)
        EXPECT_EQ(Random::Next(), v);

    // Clock seeding changes the sequence without failing.
    Random::Seed();
    Random::Float();
}

TEST(Random, FloatStaysBelowOne)
{
    Random::Seed(7u);
    for (int i = 0; i < 100000; ++i)
    {
        const float f = Random::Float();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
}

TEST(Random, IntegerRanges)
{
    Random::Seed(1u);
    // No draw for n of 1 or less.
    for (int n : {1, 0, -5})
    {
        Random::Seed(3u);
        EXPECT_EQ(Random::Int(n), 0);
        const uint32_t next = Random::Next();
        Random::Seed(3u);
        EXPECT_EQ(Random::Next(), next);
    }
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i)
    {
        const int v = Random::Range(7, 3);
        ASSERT_GE(v, 3);
        ASSERT_LE(v, 7);
        seen.insert(v);
        const int k = Random::Int(6);
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 6);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(Random::Range(4, 4), 4);
    EXPECT_EQ(Random::Range(-3, -3), -3);
    const int wide = Random::Range(-2147483647 - 1, 2147483647); // every int, one raw draw
    (void)wide;
    const int v = Random::Range(-10, 10);
    EXPECT_GE(v, -10);
    EXPECT_LE(v, 10);
}

TEST(Random, RangeCrt)
{
    EngSrand(11u);
    EXPECT_EQ(Random::RangeCrt({5, 2}), 5);
    EXPECT_EQ(Random::RangeCrt({-2147483647 - 1, 2147483647}), -2147483647 - 1);
    EXPECT_EQ(Random::RangeCrt({8, 8}), 8);
    for (int i = 0; i < 1000; ++i)
    {
        const int v = Random::RangeCrt({0, 99});
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 99);
    }
}

TEST(Random, Chance)
{
    Random::Seed(5u);
    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_TRUE(RandomChance(1.0f));
        EXPECT_FALSE(RandomChance(-0.5f));
    }
    int hits = 0;
    for (int i = 0; i < 10000; ++i)
        hits += RandomChance(0.25f) ? 1 : 0;
    EXPECT_NEAR(hits, 2500, 300);
}

TEST(Random, NameByWeight)
{
    Random::Seed(17u);
    EXPECT_EQ(RandomNameByWeight({}, "none"), "none");
    EXPECT_EQ(RandomNameByWeight({{"a", 0}, {"b", 0}}, "none"), "none");
    EXPECT_EQ(RandomNameByWeight({{"a", 1}, {"b", -1}}, "none"), "none");
    std::map<std::string, int> counts;
    for (int i = 0; i < 10000; ++i)
    {
        EXPECT_EQ(RandomNameByWeight({{"a", 1}}, "none"), "a");
        ++counts[RandomNameByWeight({{"a", 1}, {"b", 3}, {"c", 0}}, "none")];
    }
    EXPECT_EQ(counts.count("c"), 0u);
    EXPECT_NEAR(counts["b"], 7500, 300);
}

namespace
{
// The weighted draw as a sorted copy of the list makes it: the shares sorted stably, summed
// until they pass one draw, the heaviest share taking what rounding leaves.
int ReferenceIndexByWeight(const std::vector<float>& weights)
{
    float sum = 0.0f;
    bool anyPositive = false;
    for (float w : weights)
    {
        sum += w;
        anyPositive = anyPositive || w > 0.0f;
    }
    if (weights.empty() || !anyPositive || sum == 0.0f)
        return -1;
    std::vector<std::pair<float, int>> sorted;
    for (size_t i = 0; i < weights.size(); ++i)
        sorted.emplace_back(weights[i] / sum, static_cast<int>(i));
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const float u = Random::Float();
    float total = 0.0f;
    for (const auto& [share, index] : sorted)
    {
        total += share;
        if (total > 0.0f && total > u)
            return index;
    }
    size_t best = 0;
    for (size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i].first > sorted[best].first)
            best = i;
    return sorted[best].first > 0.0f ? sorted[best].second : -1;
}
} // namespace

TEST(Random, IndexByWeightDrawsAsTheSortedCopyDoes)
{
    // Lists of 1 to 40 entries (past the room kept in place), with ties, zeros and negative
    // weights: the same pick and the same draws of the shared generator.
    std::mt19937 lists(91u);
    for (int round = 0; round < 2000; ++round)
    {
        std::vector<float> weights(1 + lists() % 40);
        for (float& w : weights)
            w = static_cast<float>(static_cast<int>(lists() % 7) - 1) * (lists() % 2 ? 0.5f : 1.0f);
        Random::Seed(static_cast<uint32_t>(round));
        const int expected = ReferenceIndexByWeight(weights);
        const uint32_t expectedNext = Random::Next();
        Random::Seed(static_cast<uint32_t>(round));
        const int picked = RandomIndexByWeight(weights.size(), [&weights](size_t i) { return weights[i]; });
        ASSERT_EQ(picked, expected) << "round " << round << ", " << weights.size() << " entries";
        ASSERT_EQ(Random::Next(), expectedNext) << "round " << round;
    }
}

TEST(Random, PickIndexByWeightDividesByTheCount)
{
    Random::Seed(23u);
    EXPECT_EQ(PickIndexByWeight({}), 0);
    // No positive weight: the first index in sorted order.
    EXPECT_EQ(PickIndexByWeight({0.0f, 0.0f}), 0);
    EXPECT_EQ(PickIndexByWeight({0.0f, -1.0f}), 1);

    // Weights 0, 1, 1, 0 have a mean of 0.5: index 1 and 2 each take a quarter of the draws as
    // their share, and the other half falls back to the first largest weight in sorted order,
    // index 1. Zero weights are never picked.
    std::map<int, int> counts;
    for (int i = 0; i < 20000; ++i)
        ++counts[PickIndexByWeight({0.0f, 1.0f, 1.0f, 0.0f})];
    EXPECT_EQ(counts.count(0) + counts.count(3), 0u);
    EXPECT_NEAR(counts[1], 15000, 400);
    EXPECT_NEAR(counts[2], 5000, 400);

    // Weights that sum to their count are drawn in proportion.
    counts.clear();
    for (int i = 0; i < 20000; ++i)
        ++counts[PickIndexByWeight({0.5f, 1.5f})];
    EXPECT_NEAR(counts[0], 5000, 400);
    EXPECT_NEAR(counts[1], 15000, 400);
}
