// The free nodes of ended searches.
#include "Source/Game/ai/PathScratch.h"

#include "Source/Game/ai/PathPoint.h"

namespace
{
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
