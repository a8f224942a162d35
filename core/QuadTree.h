// Spatial index of points over a rectangle, queried by rectangle, circle and grid cell.
#pragma once

#include "core/BBox.h"
#include "core/IQuadTreePoint.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <vector>

namespace QuadTrees
{
// A node of the tree. Points live only in nodes whose smaller side is at most minSize; the tree
// grows where points are inserted. The tree does not own the points: they must be removed before
// they die and relocated after they move.
//
// A root reserves, when it is made, room for every node its area can split into and for each
// leaf's first points (NodeArena), so that the tree growing into a new part of the world later,
// as objects walk there, takes its nodes and lists from that room instead of the heap. Only a
// list that outgrows its first room (and the root's outside list) ever asks the heap again.
class QuadTree
{
public:
    // Lists of points: the queries' answers, and each node's own points (those drawing on the
    // root's reserved room). Callers' lists use the ordinary heap.
    using PointList = std::pmr::vector<IQuadTreePoint*>;

    // Side length below which children are always made no larger.
    static constexpr int32_t kChildMinSize = 240;
    // Initial room of a leaf's point list.
    static constexpr size_t kLeafReserve = 8;
    // The most nodes a root reserves room for; a larger tree makes its further nodes on the heap.
    static constexpr size_t kMaxReservedNodes = size_t{1} << 15;

    // With root null the node is a root.
    QuadTree(const BBox& bounds, int32_t depth, QuadTree* root, int32_t minSize);
    ~QuadTree();
    QuadTree(const QuadTree&) = delete;
    QuadTree& operator=(const QuadTree&) = delete;

    // Null when the point lies outside this node; otherwise the node that now holds it.
    QuadTree* Insert(IQuadTreePoint* point);
    void Remove(IQuadTreePoint* point);
    // Moves every point that left its node. A point that left the whole tree's area is kept
    // aside by the root, still found by queries, and put back when it returns.
    void Relocate();

    // Each query appends the points whose kind mask meets mask; out is not cleared.
    // By position, or by bounds while UseBoundsTest() is set.
    void QueryRect(const BBox& box, PointList& out, uint32_t mask) const;
    // Each point taken by at least one box is appended once.
    void QueryRects(const std::vector<BBox>& boxes, PointList& out, uint32_t mask) const;
    // Points whose squared distance from the box's position is at most radiusSquared.
    void QueryCircle(const BBox& box, float radiusSquared, PointList& out, uint32_t mask) const;
    void QueryRadius(const vec2f& centre, float radius, PointList& out, uint32_t mask) const;
    void QueryCell(const vec2i& cell, PointList& out, uint32_t mask) const;
    void QueryCellRadius(const vec2i& cell, float radiusInCells, PointList& out, uint32_t mask) const;

    // Process-wide: rectangle queries test the points' bounds instead of their positions.
    // Callers set it around a query and restore it.
    static bool UseBoundsTest() { return s_boundsTest; }
    static void SetUseBoundsTest(bool on) { s_boundsTest = on; }

    const BBox& GetBounds() const { return m_bounds; }
    const PointList& GetPoints() const { return m_points; }
    const QuadTree* GetChild(int index) const { return m_children[index]; }
    // Points the root keeps because they moved out of its area.
    const PointList& GetOutside() const { return m_outside; }

    // The nodes a root of these bounds and minSize can grow to (itself included), at most
    // kMaxReservedNodes, and the leaves among them.
    static size_t FullNodeCount(const BBox& bounds, int32_t minSize, size_t* leaves = nullptr);

private:
    // The root's room for its nodes and the leaves' first points: one block taken when the root
    // is made and handed out in order; what is given back inside it waits for the root to go.
    // Requests past its end go to the heap one by one (and back to it when given back).
    class NodeArena final : public std::pmr::memory_resource
    {
    public:
        explicit NodeArena(size_t bytes);

    private:
        void* do_allocate(size_t bytes, size_t alignment) override;
        void do_deallocate(void* p, size_t bytes, size_t alignment) override;
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

        std::unique_ptr<std::byte[]> m_block;
        size_t m_size = 0;
        size_t m_used = 0;
    };

    static bool IsLeafSize(float width, float height, int32_t minSize)
    {
        return static_cast<float>(minSize) >= std::min(width, height);
    }
    bool IsLeaf() const { return IsLeafSize(m_bounds.GetWidth(), m_bounds.GetHeight(), m_minSize); }
    std::pmr::memory_resource* NodeResource() const { return m_root->m_arena.get(); }
    void Split();
    bool RemoveGuided(IQuadTreePoint* point, const vec2f& position);
    bool RemoveAnywhere(IQuadTreePoint* point);
    void RelocateNode();
    static bool TakesByRect(const BBox& box, const IQuadTreePoint* point);
    void QueryRectNode(const BBox& box, PointList& out, uint32_t mask) const;
    void QueryRectsNode(const std::vector<BBox>& boxes, PointList& out, uint32_t mask) const;
    void QueryCircleNode(const BBox& box, float radiusSquared, PointList& out, uint32_t mask) const;

    static inline bool s_boundsTest = false;

    // Root only (null in the other nodes); made before and dropped after every list drawing on it.
    std::unique_ptr<NodeArena> m_arena;
    BBox m_bounds;
    int32_t m_depth;
    int32_t m_minSize;
    PointList m_points;
    QuadTree* m_children[4] = {nullptr, nullptr, nullptr, nullptr};
    QuadTree* m_root;
    vec2f m_cellSize{static_cast<float>(BBox::kCellSize), static_cast<float>(BBox::kCellSize)};
    // Root only: points that moved out of the root's bounds.
    PointList m_outside;
};
} // namespace QuadTrees
