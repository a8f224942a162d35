// Lazy query ranges: every kind, their laziness and the empty-range exception.
#include "core/Linq.h"
#include "core/HashString.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using Linq::InvalidOperationException;

TEST(Linq, EmptyContainerRangeThrowsOnRead)
{
    std::vector<int> empty;
    auto q = Linq::From(empty);
    EXPECT_TRUE(q.GetRange()->Empty());
    // Front only looks and PopFront also moves on, yet both throw on an empty range, so callers
    // have to ask Empty first.
    EXPECT_THROW(q.GetRange()->Front(), InvalidOperationException);
    EXPECT_THROW(q.GetRange()->PopFront(), InvalidOperationException);
}

TEST(Linq, ContainerAndArrayRangesIterateAndReset)
{
    std::list<int> values{1, 2, 3};
    auto q = Linq::From(values);
    Linq::Range<int>* r = q.GetRange();
    // PopFront hands back a pointer to the element it steps over. It gives 1 here, Front then sees
    // 2 without moving, and Reset brings the range back to 1.
    EXPECT_EQ(*r->PopFront(), 1);
    EXPECT_EQ(*r->Front(), 2);
    r->Reset();
    EXPECT_EQ(*r->Front(), 1);
    // Pointers lead to the elements themselves.
    *r->Front() = 10;
    EXPECT_EQ(values.front(), 10);

    const int raw[] = {4, 5};
    auto a = Linq::FromArray(raw, 2);
    EXPECT_EQ(a.ToVector(), std::vector<int>({4, 5}));
    // The second call has to give the same elements, so ToVector must not depend on where the
    // earlier pass stopped.
    EXPECT_EQ(a.ToVector(), std::vector<int>({4, 5}));
}

// The selector runs over the whole source in one go when the range is first asked anything, and
// the results serve that pass until Reset.
TEST(Linq, SelectRunsItsSelectorOncePerPassAtFirstUse)
{
    std::vector<int> values{1, 2, 3};
    int calls = 0;
    auto q = Linq::From(values).Select([&calls](int v) {
        ++calls;
        return std::to_string(v * 2);
    });
    // Building the query calls nothing. Even Empty then needs the mapped elements, so all three
    // are computed at once and the count goes from 0 to 3.
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(q.GetRange()->Empty());
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(*q.GetRange()->PopFront(), "2");
    q.GetRange()->Reset();
    // Reset alone runs no selector; it only makes the next question start a new pass. That is why
    // the count stays at 3 here and reaches 6 after Empty.
    EXPECT_EQ(calls, 3);
    q.GetRange()->Empty();
    EXPECT_EQ(calls, 6);
    EXPECT_EQ(q.ToVector(), std::vector<std::string>({"2", "4", "6"}));
}

TEST(Linq, WhereFiltersLazilyAndThrowsWhenNothingMatches)
{
    std::vector<int> values{1, 2, 3, 4, 5};
    auto evens = Linq::From(values).Where([](int v) { return v % 2 == 0; });
    EXPECT_EQ(evens.ToVector(), std::vector<int>({2, 4}));

    auto none = Linq::From(values).Where([](int) { return false; });
    EXPECT_TRUE(none.GetRange()->Empty());
    // The source has five elements but the filter lets none through, so reading throws just as it
    // does for an empty container.
    EXPECT_THROW(none.GetRange()->Front(), InvalidOperationException);
}

TEST(Linq, OrderByWithOneAndSeveralKeys)
{
    std::vector<int> values{3, 1, 2};
    EXPECT_EQ(Linq::From(values).OrderBy([](int v) { return v; }).ToVector(), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(Linq::From(values).OrderByDescending([](int v) { return v; }).ToVector(), std::vector<int>({3, 2, 1}));

    using P = std::pair<int, char>;
    std::vector<P> pairs{{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'a'}};
    auto sorted = Linq::From(pairs)
                      .OrderBy([](const P& p) { return p.first; })
                      .ThenByDescending([](const P& p) { return p.second; })
                      .ToVector();
    // The first key puts both 1s before both 2s. The second key only orders pairs whose first key
    // is equal, descending, so 'b' comes before 'a' and 'c' before 'a'.
    EXPECT_EQ(sorted, std::vector<P>({{1, 'b'}, {1, 'a'}, {2, 'c'}, {2, 'a'}}));
}

TEST(Linq, GroupByYieldsGroupsInKeyOrderKeepingSourceOrderInside)
{
    using P = std::pair<char, int>;
    std::vector<P> items{{'b', 1}, {'a', 2}, {'b', 3}};
    auto groups =
        Linq::From(items).GroupBy([](const P& p) { return p.first; }, [](const P& p) { return p.second; }).ToVector();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].first, 'a');
    EXPECT_EQ(groups[0].second, std::vector<int>({2}));
    EXPECT_EQ(groups[1].first, 'b');
    // The 'b' items stand apart in the source, with 'a' between them. They still form one group,
    // and 1 stays before 3 as in the source.
    EXPECT_EQ(groups[1].second, std::vector<int>({1, 3}));

    // Hashed names order by hash, not alphabetically.
    std::vector<std::string> names{"zeta", "alpha"};
    auto byHash = Linq::From(names).GroupBy([](const std::string& s) { return HashString(s); }).ToVector();
    ASSERT_EQ(byHash.size(), 2u);
    EXPECT_LT(byHash[0].first.Hash(), byHash[1].first.Hash());
}

// Each element is compared with the one before it, so {1, 2, 1} keeps both 1s. To drop every
// duplicate, sort first, as the chained query below does.
TEST(Linq, DistinctDropsOnlyNeighbouringDuplicates)
{
    struct Case
    {
        std::vector<int> source;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{1, 1, 2, 2, 2, 3}, {1, 2, 3}},
        {{1, 2, 1}, {1, 2, 1}},
        {{}, {}},
        {{4, 4, 4}, {4}},
    };
    for (const Case& c : cases)
    {
        std::vector<int> source = c.source;
        EXPECT_EQ(Linq::From(source).Distinct().ToVector(), c.expected);
    }
}

TEST(Linq, ConcatSkipAndReverse)
{
    std::vector<int> empty;
    std::vector<int> two{7, 8};
    std::vector<int> three{1, 2, 3};
    EXPECT_EQ(Linq::From(empty).Concat(Linq::From(two)).ToVector(), std::vector<int>({7, 8}));
    EXPECT_EQ(Linq::From(three).Concat(Linq::From(two)).ToVector(), std::vector<int>({1, 2, 3, 7, 8}));

    // Skipping more elements than there are leaves an empty range and is not an error in itself;
    // only reading from it throws.
    auto skipped = Linq::From(three).Skip(5);
    EXPECT_TRUE(skipped.GetRange()->Empty());
    EXPECT_THROW(skipped.GetRange()->PopFront(), InvalidOperationException);
    EXPECT_EQ(Linq::From(three).Skip(1).ToVector(), std::vector<int>({2, 3}));

    auto reversed = Linq::From(three).Reverse();
    EXPECT_EQ(reversed.ToVector(), std::vector<int>({3, 2, 1}));
    EXPECT_EQ(reversed.ToVector(), std::vector<int>({3, 2, 1}));
}

TEST(Linq, CloneStartsAtTheBeginningOverACloneOfTheSource)
{
    std::vector<int> values{5, 6, 7, 8};
    auto q = Linq::From(values).Where([](int v) { return v != 6; }).Select([](int v) { return v * 10; });
    // Moves the original past 50 before cloning, so that a clone which copied the position would
    // show 70 instead of 50.
    q.GetRange()->PopFront();
    std::unique_ptr<Linq::Range<int>> clone(q.GetRange()->Clone());
    EXPECT_EQ(*clone->Front(), 50);
    EXPECT_EQ(clone->ToVector(), std::vector<int>({50, 70, 80}));
    // The original keeps its own position.
    EXPECT_EQ(*q.GetRange()->Front(), 70);
}

TEST(Linq, ChainedQueryGivesTheSameResultEveryTime)
{
    std::vector<int> values{5, 3, 9, 3, 1, 9};
    auto q = Linq::From(values)
                 .Where([](int v) { return v > 1; })
                 .OrderBy([](int v) { return v; })
                 .Distinct()
                 .Select([](int v) { return v + 1; });
    // Where leaves 5, 3, 9, 3, 9, OrderBy makes that 3, 3, 5, 9, 9, Distinct gives 3, 5, 9 and
    // Select adds one to each. Distinct depends on the sort, since the two 3s are not neighbours
    // in the source.
    EXPECT_EQ(q.ToVector(), std::vector<int>({4, 6, 10}));
    EXPECT_EQ(q.ToVector(), std::vector<int>({4, 6, 10}));
}
