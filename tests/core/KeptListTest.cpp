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

// Lists kept ready before their first borrowers: each borrower alive at once has one of its own,
// empty, with the room; the shelf keeps no more than its most.
TEST(KeptList, ListsKeptReadyServeTheFirstBorrowersWithTheirRoom)
{
    struct ReadyTag;
    using ReadyList = KeptList<std::vector<int>, ReadyTag>;
    ReadyList::KeepReady(3, 32);
    EXPECT_EQ(ReadyList::KeptCount(), 3u);
    {
        ReadyList first;
        ReadyList second;
        ReadyList third;
        for (ReadyList* borrower : {&first, &second, &third})
        {
            EXPECT_TRUE(borrower->Get().empty());
            EXPECT_GE(borrower->Get().capacity(), 32u);
        }
        EXPECT_NE(first.Get().data(), second.Get().data());
        EXPECT_NE(second.Get().data(), third.Get().data());
        EXPECT_EQ(ReadyList::KeptCount(), 0u);
        first.Get().assign({1, 2, 3});
    }
    EXPECT_EQ(ReadyList::KeptCount(), 3u);
    // Lists already kept get the larger room; no more lists than the shelf's most are kept.
    ReadyList::KeepReady(40, 64);
    EXPECT_EQ(ReadyList::KeptCount(), 16u);
    ReadyList borrowed;
    EXPECT_TRUE(borrowed.Get().empty()) << "no entry of an earlier borrower is left";
    EXPECT_GE(borrowed.Get().capacity(), 64u);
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
