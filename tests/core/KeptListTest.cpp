// Borrowed kept lists: a borrower starts empty with the room an earlier one left, and borrowers
// alive at once never share a list.
#include "core/KeptList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace
{
struct KeptListTestTag;
using TestList = KeptList<std::vector<int>, KeptListTestTag>;

TEST(KeptList, NextBorrowerTakesTheRoomEmptied)
{
    const size_t before = TestList::KeptCount();
    const int* storage = nullptr;
    {
        TestList first;
        first.Get().assign({1, 2, 3, 4, 5, 6, 7, 8});
        storage = first.Get().data();
    }
    // The first borrower took a kept list if there was one, or made one; either way it came back.
    const size_t kept = std::max<size_t>(before, 1);
    EXPECT_EQ(TestList::KeptCount(), kept);
    TestList second;
    // The same storage, with nothing of the first borrower's entries left.
    EXPECT_TRUE(second.Get().empty());
    EXPECT_GE(second.Get().capacity(), 8u);
    second.Get().push_back(9);
    EXPECT_EQ(second.Get().data(), storage);
    EXPECT_EQ(TestList::KeptCount(), kept - 1);
}

TEST(KeptList, BorrowersAliveAtOnceHaveListsOfTheirOwn)
{
    {
        TestList kept;
        kept.Get().assign({1, 2, 3});
    }
    TestList outer;
    outer.Get().assign({10, 11});
    {
        // A use inside another (a callback that borrows the same kind of list) changes nothing of
        // the outer list.
        TestList inner;
        EXPECT_TRUE(inner.Get().empty());
        inner.Get().assign({20, 21, 22, 23});
        EXPECT_NE(inner.Get().data(), outer.Get().data());
    }
    EXPECT_EQ(outer.Get(), (std::vector<int>{10, 11}));
    // The next borrower takes the inner list back, never the outer one still out.
    TestList again;
    EXPECT_TRUE(again.Get().empty());
    EXPECT_NE(again.Get().data(), outer.Get().data());
}

TEST(KeptList, AnotherThreadKeepsItsOwnLists)
{
    const size_t before = TestList::KeptCount();
    {
        TestList kept;
        kept.Get().push_back(1);
    }
    size_t otherKept = 1;
    std::thread other([&otherKept] {
        TestList list;
        otherKept = TestList::KeptCount();
        list.Get().push_back(2);
    });
    other.join();
    EXPECT_EQ(otherKept, 0u);
    EXPECT_EQ(TestList::KeptCount(), std::max<size_t>(before, 1));
}
} // namespace
