// The shared random generator: its sequence, seeding and the draws built on it.
#include "core/Random.h"

#include "Tarnex/portable/Portable.h"

#include <gtest/gtest.h>

#include <map>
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
