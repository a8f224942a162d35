// The free nodes of ended searches, and the storage of deleted nodes.
#include "Source/Game/ai/PathScratch.h"

#include "Source/Game/ai/PathPoint.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A kept block is poisoned, so that the sanitizer still reports a use of a deleted node.
#define QM_POISON_BLOCK(block) ASAN_POISON_MEMORY_REGION(block, sizeof(PathPoint))
#define QM_UNPOISON_BLOCK(block) ASAN_UNPOISON_MEMORY_REGION(block, sizeof(PathPoint))
#else
#define QM_POISON_BLOCK(block) ((void)(block))
#define QM_UNPOISON_BLOCK(block) ((void)(block))
#endif

namespace
{
// Set once the thread's block shelf is gone: nodes made later (by objects that end after it) take
// storage of their own from the heap.
thread_local bool t_blocksGone = false;

// The storage of nodes comes from the heap in runs of blocks, so that a search that needs more
// nodes than were ever live at once allocates once per run rather than once per node. A run is
// never given back while the program runs (its blocks are scattered over the nodes and shelves of
// every thread): the nodes' storage stays at the most that was ever live at once.
struct Runs
{
    std::mutex lock;
    std::vector<void*> starts;
};

Runs& AllRuns()
{
    // Made once and kept to the end of the program: blocks of a run may be deleted by any thread,
    // also after its own thread's shelf is gone.
    static Runs* const runs = new Runs();
    return *runs;
}

// Whether the block lies in one of the runs (only asked once the thread's shelf is gone).
bool IsRunBlock(const void* block)
{
    Runs& runs = AllRuns();
    const std::lock_guard<std::mutex> held(runs.lock);
    const std::less<const void*> before;
    for (const void* start : runs.starts)
    {
        const void* end = static_cast<const char*>(start) + PathScratch::kBlocksPerRun * sizeof(PathPoint);
        if (!before(block, start) && before(block, end))
            return true;
    }
    return false;
}

// The storage blocks of deleted nodes, and those of a new run not handed out yet.
struct BlockShelf
{
    BlockShelf() { blocks.reserve(PathScratch::kKeptNodeBlocks); }
    BlockShelf(const BlockShelf&) = delete;
    BlockShelf& operator=(const BlockShelf&) = delete;
    // The blocks stay in their runs, which outlive the thread.
    ~BlockShelf() { t_blocksGone = true; }
    std::vector<void*> blocks;
};

BlockShelf& Blocks()
{
    thread_local BlockShelf shelf;
    return shelf;
}

// A new run of node storage, listed among the runs.
char* NewRun()
{
    char* const run = static_cast<char*>(::operator new(PathScratch::kBlocksPerRun * sizeof(PathPoint)));
    Runs& runs = AllRuns();
    const std::lock_guard<std::mutex> held(runs.lock);
    runs.starts.push_back(run);
    return run;
}

// Puts the run's blocks from the first one on on the shelf, last first, so that they are handed
// out in the order of their addresses.
void ShelveRun(char* run, size_t first, std::vector<void*>& blocks)
{
    for (size_t i = PathScratch::kBlocksPerRun; i-- > first;)
    {
        void* block = run + i * sizeof(PathPoint);
        QM_POISON_BLOCK(block);
        blocks.push_back(block);
    }
}

// Holds one count of every kept node and releases them when its thread ends.
struct NodeShelf
{
    // Room for every kept node at once: keeping one never allocates.
    NodeShelf() { nodes.reserve(PathScratch::kKeptNodes); }
    NodeShelf(const NodeShelf&) = delete;
    NodeShelf& operator=(const NodeShelf&) = delete;
    ~NodeShelf()
    {
        for (PathPoint* node : nodes)
            node->Release();
    }
    std::vector<PathPoint*> nodes;
};

NodeShelf& Nodes()
{
    thread_local NodeShelf shelf;
    return shelf;
}
} // namespace

namespace PathScratch
{
PathPoint* TakeNode()
{
    std::vector<PathPoint*>& nodes = Nodes().nodes;
    if (nodes.empty())
        return nullptr;
    PathPoint* node = nodes.back();
    nodes.pop_back();
    return node;
}

void GiveNode(PathPoint* node)
{
    std::vector<PathPoint*>& nodes = Nodes().nodes;
    if (node->GetRefCount() != 1 || nodes.size() >= kKeptNodes)
    {
        node->Release();
        return;
    }
    nodes.push_back(node);
}

void KeepNodeBlocks(size_t count)
{
    if (t_blocksGone)
        return;
    std::vector<void*>& blocks = Blocks().blocks;
    if (blocks.size() >= count)
        return;
    while (blocks.size() < count)
        ShelveRun(NewRun(), 0, blocks);
    // Room for every block of the runs and of one run more, so that giving a block back does not
    // grow the shelf while the nodes stay within that storage.
    size_t runCount = 0;
    {
        Runs& runs = AllRuns();
        const std::lock_guard<std::mutex> held(runs.lock);
        runCount = runs.starts.size();
    }
    blocks.reserve((runCount + 1) * kBlocksPerRun);
}

size_t KeptNodeBlockCount() { return t_blocksGone ? 0 : Blocks().blocks.size(); }
} // namespace PathScratch

void* PathPoint::operator new(size_t size)
{
    if (size != sizeof(PathPoint) || t_blocksGone)
        return ::operator new(size);
    std::vector<void*>& blocks = Blocks().blocks;
    if (blocks.empty())
    {
        // A new run: its first block is handed out, the others wait on the shelf, last first, so
        // that blocks are handed out in the order of their addresses.
        char* const run = NewRun();
        ShelveRun(run, 1, blocks);
        return run;
    }
    void* block = blocks.back();
    blocks.pop_back();
    QM_UNPOISON_BLOCK(block);
    return block;
}

void PathPoint::operator delete(void* block, size_t size)
{
    if (!block)
        return;
    if (size != sizeof(PathPoint))
    {
        ::operator delete(block);
        return;
    }
    if (t_blocksGone)
    {
        // A block of a run stays in its run; one the heap gave after the shelf went goes back.
        if (!IsRunBlock(block))
            ::operator delete(block);
        return;
    }
    QM_POISON_BLOCK(block);
    Blocks().blocks.push_back(block);
}
