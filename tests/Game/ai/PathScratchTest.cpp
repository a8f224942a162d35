// The kept storage of path searches: a list that outgrows its room takes the kept list with the
// least room that fits and leaves its own on the shelf, the shelves filled ahead of the searches, and node storage
// kept ahead of the nodes. Each shelf is the thread's own: the tests that need empty shelves run
// on a thread of their own.
#include "Source/Game/ai/PathScratch.h"
#include "Source/Game/ai/PathOpenList.h"
#include "Source/Game/ai/PathPoint.h"
#include "tests/support/AllocationProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

namespace
{
// The element of the lists these tests keep: no search keeps lists of it.
struct ScratchItem
{
    int value = 0;
};

using ItemList = std::vector<ScratchItem>;

ItemList ListWithRoom(size_t room)
{
    ItemList list;
    list.reserve(room);
    return list;
}
} // namespace

TEST(PathScratchLists, AListThatOutgrowsItsRoomTakesAKeptListWithTheRoomOrGrowsItself)
{
    struct Case
    {
        const char* name;
        std::vector<size_t> kept;
        size_t listRoom;
        size_t size;
        size_t count;
        size_t grownRoom;
        // The kept list whose storage the list takes, -1 for none.
        int takes;
        // The room the list has at least afterwards.
        size_t room;
    };
    const Case cases[] = {
        {"the kept list with the least room that fits", {64, 8, 32, 4}, 4, 4, 5, 8, 1, 8},
        {"the last of kept lists with equal room", {4, 16, 16, 2}, 2, 2, 9, 4, 2, 16},
        {"no kept list has the room", {4, 6}, 4, 4, 7, 8, -1, 8},
        {"the count past the grown room", {}, 4, 3, 12, 8, -1, 12},
        {"room enough already", {64}, 16, 5, 9, 32, -1, 16},
        {"an empty list", {2, 16}, 0, 0, 10, 10, 1, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<ItemList>& shelf = *PathScratch::ListShelf<ScratchItem, PathScratch::ListUse::kAny>();
        shelf.clear();
        std::vector<const ScratchItem*> keptStorage;
        for (size_t room : c.kept)
        {
            shelf.push_back(ListWithRoom(room));
            keptStorage.push_back(shelf.back().data());
        }
        ItemList list = ListWithRoom(c.listRoom);
        for (size_t i = 0; i < c.size; ++i)
            list.push_back(ScratchItem{static_cast<int>(i) + 1});
        const ScratchItem* const own = list.data();
        const size_t ownRoom = list.capacity();

        PathScratch::GrowList(list, c.count, c.grownRoom);

        EXPECT_GE(list.capacity(), c.room);
        ASSERT_EQ(list.size(), c.size);
        for (size_t i = 0; i < c.size; ++i)
            EXPECT_EQ(list[i].value, static_cast<int>(i) + 1) << "element " << i;
        const bool tookKept = c.takes >= 0;
        EXPECT_TRUE(!tookKept || list.data() == keptStorage[static_cast<size_t>(c.takes)]);
        // No list on the shelf shares the storage the list now holds; a list that took a kept
        // one left its own storage there, empty, in that one's stead.
        for (const ItemList& kept : shelf)
        {
            EXPECT_NE(kept.data(), list.data());
            EXPECT_TRUE(kept.empty());
        }
        // The kept lists stay but the one taken; the list's own storage takes its place when it had
        // any.
        EXPECT_EQ(shelf.size(), c.kept.size() - (tookKept && ownRoom == 0 ? 1 : 0));
        const bool ownKept =
            std::any_of(shelf.begin(), shelf.end(), [own](const ItemList& kept) { return kept.data() == own; });
        EXPECT_EQ(ownKept, tookKept && ownRoom > 0);
        // A list with the room already keeps its storage.
        EXPECT_TRUE(ownRoom < c.count || list.data() == own);
    }
    PathScratch::ListShelf<ScratchItem, PathScratch::ListUse::kAny>()->clear();
}

TEST(PathScratchLists, KeptListsFillTheShelfToTheCountWithTheirRoom)
{
    std::vector<ItemList>& shelf = *PathScratch::ListShelf<ScratchItem, PathScratch::ListUse::kAny>();
    shelf.clear();
    shelf.push_back(ListWithRoom(3));
    PathScratch::KeepLists<ScratchItem>(5, 40);
    ASSERT_EQ(shelf.size(), 5u);
    EXPECT_EQ(shelf.front().capacity(), 3u);
    for (size_t i = 1; i < shelf.size(); ++i)
        EXPECT_GE(shelf[i].capacity(), 40u);
    // A shelf holding the count already is left as it is; the count stops at the shelf's bound.
    PathScratch::KeepLists<ScratchItem>(2, 80);
    EXPECT_EQ(shelf.size(), 5u);
    PathScratch::KeepLists<ScratchItem>(PathScratch::kKeptLists + 10, 1);
    EXPECT_EQ(shelf.size(), PathScratch::kKeptLists);
    // Lists given back past the bound are not kept, and keeping one up to it never allocates.
    shelf.resize(PathScratch::kKeptLists - 1);
    ItemList last = ListWithRoom(2);
    testsupport::allocprobe::Arm();
    PathScratch::GiveList(last);
    const int allocations = testsupport::allocprobe::Disarm();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(shelf.size(), PathScratch::kKeptLists);
    ItemList past = ListWithRoom(2);
    PathScratch::GiveList(past);
    EXPECT_EQ(shelf.size(), PathScratch::kKeptLists);
    shelf.clear();
}

TEST(PathScratchLists, AnOpenListThatOutgrowsItsRoomTakesTheLongerListsKeptForIt)
{
    constexpr size_t kNodes = 300;
    int allocations = -1;
    bool inOrder = false;
    bool lowestFirst = false;
    size_t keptEntries = 0;
    bool shelfHoldsListInUse = true;
    std::thread search([&] {
        // A long list of each kind first, then a short one, which the next open list takes.
        PathOpenList::KeepStorageFor(1, 4 * kNodes);
        PathOpenList::KeepStorageFor(2, 8);
        std::vector<Ref<PathPoint>> nodes;
        nodes.reserve(kNodes);
        for (size_t i = 0; i < kNodes; ++i)
        {
            nodes.emplace_back(new PathPoint(static_cast<int32_t>(i), 1, nullptr));
            nodes.back()->f = static_cast<int32_t>((i * 7919) % 1000);
        }
        testsupport::allocprobe::Arm();
        {
            PathOpenList open;
            for (const Ref<PathPoint>& node : nodes)
                open.Push(node.Get());
            allocations = testsupport::allocprobe::Disarm();
            inOrder = std::equal(open.Entries().begin(), open.Entries().end(), nodes.begin(),
                                 [](PathPoint* entry, const Ref<PathPoint>& node) { return entry == node.Get(); });
            PathPoint* lowest = nodes.front().Get();
            for (const Ref<PathPoint>& node : nodes)
                if (node->f < lowest->f)
                    lowest = node.Get();
            lowestFirst = open.Lowest() == lowest;
            const auto& shelf = *PathScratch::ListShelf<PathPoint*, PathScratch::ListUse::kOpenEntries>();
            keptEntries = shelf.size();
            shelfHoldsListInUse = std::any_of(shelf.begin(), shelf.end(), [&open](const std::vector<PathPoint*>& kept) {
                return kept.data() == open.Entries().data();
            });
            open.Clear();
        }
    });
    search.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(lowestFirst);
    // The short list's storage waits on the shelf instead of the long one the list holds.
    EXPECT_EQ(keptEntries, 1u);
    EXPECT_FALSE(shelfHoldsListInUse);
}

TEST(PathScratchNodes, KeptNodeBlocksServeAsManyNodesEachInABlockOfItsOwn)
{
    constexpr size_t kNodes = 2 * PathScratch::kBlocksPerRun + 5;
    int allocations = -1;
    size_t keptBefore = 0;
    size_t keptAfter = 0;
    size_t distinct = 0;
    std::thread maker([&] {
        PathScratch::KeepNodeBlocks(kNodes);
        keptBefore = PathScratch::KeptNodeBlockCount();
        std::vector<Ref<PathPoint>> nodes;
        nodes.reserve(kNodes);
        testsupport::allocprobe::Arm();
        for (size_t i = 0; i < kNodes; ++i)
            nodes.emplace_back(new PathPoint(static_cast<int32_t>(i), 0, nullptr));
        allocations = testsupport::allocprobe::Disarm();
        keptAfter = PathScratch::KeptNodeBlockCount();
        std::set<const PathPoint*> blocks;
        for (const Ref<PathPoint>& node : nodes)
            blocks.insert(node.Get());
        distinct = blocks.size();
    });
    maker.join();
    EXPECT_GE(keptBefore, kNodes);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(keptAfter, keptBefore - kNodes);
    EXPECT_EQ(distinct, kNodes);
}
