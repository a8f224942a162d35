// The free nodes of ended searches, and the storage of deleted nodes.
#include "Source/Game/ai/PathScratch.h"

#include "Source/Game/ai/PathPoint.h"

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
// Set once the thread's block shelf is gone: nodes deleted later (by objects that end after it)
// go straight back to the heap.
thread_local bool t_blocksGone = false;

// The storage blocks of deleted nodes, given back to the heap when the thread ends.
struct BlockShelf
{
    BlockShelf() { blocks.reserve(PathScratch::kKeptNodeBlocks); }
    BlockShelf(const BlockShelf&) = delete;
    BlockShelf& operator=(const BlockShelf&) = delete;
    ~BlockShelf()
    {
        t_blocksGone = true;
        for (void* block : blocks)
        {
            QM_UNPOISON_BLOCK(block);
            ::operator delete(block);
        }
    }
    std::vector<void*> blocks;
};

BlockShelf& Blocks()
{
    thread_local BlockShelf shelf;
    return shelf;
}

// Holds one count of every kept node and releases them when its thread ends.
struct NodeShelf
{
    NodeShelf() = default;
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
} // namespace PathScratch

void* PathPoint::operator new(size_t size)
{
    if (size == sizeof(PathPoint) && !t_blocksGone)
    {
        std::vector<void*>& blocks = Blocks().blocks;
        if (!blocks.empty())
        {
            void* block = blocks.back();
            blocks.pop_back();
            QM_UNPOISON_BLOCK(block);
            return block;
        }
    }
    return ::operator new(size);
}

void PathPoint::operator delete(void* block, size_t size)
{
    if (!block)
        return;
    if (size == sizeof(PathPoint) && !t_blocksGone)
    {
        std::vector<void*>& blocks = Blocks().blocks;
        if (blocks.size() < PathScratch::kKeptNodeBlocks)
        {
            QM_POISON_BLOCK(block);
            blocks.push_back(block);
            return;
        }
    }
    ::operator delete(block);
}
