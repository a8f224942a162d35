// The storage of path nodes: nodes made and released on different threads, nodes released after
// their thread's shelves went, and nodes made then. The sanitizer build reports a block given back
// to the heap that the heap never gave, and a node used after its storage went.
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/ai/PathScratch.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// Nodes held past the end of a thread's node shelves: made before the shelves (so destroyed after
// them), it releases its nodes last, and makes and releases one more on the way.
struct LateHolder
{
    LateHolder() = default;
    LateHolder(const LateHolder&) = delete;
    LateHolder& operator=(const LateHolder&) = delete;
    ~LateHolder()
    {
        Ref<PathPoint> late(new PathPoint(7, 8, nullptr));
        late->g = 3;
        *lateMade = late->x == 7 && late->g == 3;
        late = nullptr;
        nodes.clear();
    }
    std::vector<Ref<PathPoint>> nodes;
    bool* lateMade = nullptr;
};

// Set by the holder of the thread that ends.
bool g_lateMade = false;
} // namespace

TEST(PathNodeStorage, NodesLiveOnAcrossThreadsAndAfterTheirThreadsShelvesWent)
{
    // More nodes than one run of blocks holds, made on a thread that ends while the main thread
    // still holds half of them.
    constexpr size_t kNodes = PathScratch::kBlocksPerRun * 3 + 17;
    std::vector<Ref<PathPoint>> kept;
    std::thread maker([&kept] {
        std::vector<Ref<PathPoint>> made;
        for (size_t i = 0; i < kNodes; ++i)
            made.emplace_back(new PathPoint(static_cast<int32_t>(i), -static_cast<int32_t>(i), nullptr));
        // Half go back to this thread's shelf now, the other half to the main thread later.
        for (size_t i = 0; i < made.size(); ++i)
            if (i % 2 == 0)
                kept.push_back(made[i]);
    });
    maker.join();
    ASSERT_EQ(kept.size(), (kNodes + 1) / 2);
    for (size_t i = 0; i < kept.size(); ++i)
    {
        EXPECT_EQ(kept[i]->x, static_cast<int32_t>(2 * i));
        EXPECT_EQ(kept[i]->y, -static_cast<int32_t>(2 * i));
        kept[i]->f = static_cast<int32_t>(i);
    }
    // Released here, their blocks serve this thread's next nodes, each a node of its own.
    kept.clear();
    std::vector<Ref<PathPoint>> again;
    for (size_t i = 0; i < kNodes; ++i)
        again.emplace_back(new PathPoint(1, static_cast<int32_t>(i), nullptr));
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_EQ(again[i]->y, static_cast<int32_t>(i));

    // A thread whose nodes outlive its shelves: the holder is made first, so it ends last.
    g_lateMade = false;
    std::thread late([] {
        thread_local LateHolder holder;
        holder.lateMade = &g_lateMade;
        for (int32_t i = 0; i < 40; ++i)
            holder.nodes.emplace_back(new PathPoint(i, i, nullptr));
        // And a node released while the shelves still stand.
        Ref<PathPoint> early(new PathPoint(0, 0, nullptr));
    });
    late.join();
    EXPECT_TRUE(g_lateMade);
}
