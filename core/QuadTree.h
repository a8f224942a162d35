// Spatial index of points over a rectangle, queried by rectangle, circle and grid cell.
#pragma once

#include "core/BBox.h"
#include "core/IQuadTreePoint.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace QuadTrees
{
// A node of the tree. Points live only in nodes whose smaller side is at most minSize; the tree
// grows where points are inserted. The tree does not own the points: they must be removed before
// they die and relocated after they move.
class QuadTree
{
public:
    using PointList = std::vector<IQuadTreePoint*>;

    // Side length below which children are always made no larger.
    static constexpr int32_t kChildMinSize = 240;
    // Initial room of a leaf's point list.
    static constexpr size_t kLeafReserve = 8;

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

private:
    bool IsLeaf() const { return static_cast<float>(m_minSize) >= std::min(m_bounds.GetWidth(), m_bounds.GetHeight()); }
    void Split();
    bool RemoveGuided(IQuadTreePoint* point, const vec2f& position);
    bool RemoveAnywhere(IQuadTreePoint* point);
    void RelocateNode();
    static bool TakesByRect(const BBox& box, const IQuadTreePoint* point);
    void QueryRectNode(const BBox& box, PointList& out, uint32_t mask) const;
    void QueryRectsNode(const std::vector<BBox>& boxes, PointList& out, uint32_t mask) const;
    void QueryCircleNode(const BBox& box, float radiusSquared, PointList& out, uint32_t mask) const;

    static inline bool s_boundsTest = false;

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
