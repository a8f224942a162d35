// Quadtree of points: insertion, removal, relocation and the spatial queries.
#include "core/QuadTree.h"

#include "core/qoArray.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace QuadTrees
{
namespace
{
// The bounds of a node's first child, worked out as Split makes them.
BBox FirstChildBounds(const BBox& parent)
{
    const vec2f quarter = parent.GetSize() * 0.25f;
    const vec2f half = parent.GetSize() * 0.5f;
    BBox child;
    child.SetPivot(0.5f, 0.5f);
    // Goes through centre and size and then min and max, the same steps Split and the constructor
    // take, so that rounding comes out the same.
    const BBox made(parent.GetMin() + quarter, half, {0.5f, 0.5f});
    child.SetMinMax(made.GetMin(), made.GetMax());
    return child;
}

// 13 bytes at alignment 8 give 20 / 8 * 8 = 16 in whole-number division. The alignment must not be
// 0.
constexpr size_t RoundUp(size_t bytes, size_t alignment) { return (bytes + alignment - 1) / alignment * alignment; }
} // namespace

// The block is left uninitialised, as nodes and lists are constructed in it later. Space is handed
// out from front to back, and releasing a piece does not make it available again.
QuadTree::NodeArena::NodeArena(size_t bytes)
    : m_block(std::make_unique_for_overwrite<std::byte[]>(bytes)), m_size(bytes)
{
}

void* QuadTree::NodeArena::do_allocate(size_t bytes, size_t alignment)
{
    const size_t at = RoundUp(m_used, alignment);
    // Testing the offset first keeps m_size - at from wrapping below zero.
    if (at <= m_size && bytes <= m_size - at)
    {
        m_used = at + bytes;
        return m_block.get() + at;
    }
    // A full arena is no error: the request goes to the heap, and do_deallocate tells the two
    // apart by address.
    return std::pmr::new_delete_resource()->allocate(bytes, alignment);
}

void QuadTree::NodeArena::do_deallocate(void* p, size_t bytes, size_t alignment)
{
    const std::byte* at = static_cast<const std::byte*>(p);
    if (at >= m_block.get() && at < m_block.get() + m_size)
        return;
    std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
}

size_t QuadTree::FullNodeCount(const BBox& bounds, int32_t minSize, size_t* leaves)
{
    BBox level;
    level.SetPivot(0.5f, 0.5f);
    level.SetMinMax(bounds.GetMin(), bounds.GetMax());
    size_t nodes = 1;
    size_t width = 1;
    // Every node of a level has the first child's size; a size that stops halving (an endless
    // or broken box) ends at the limit.
    while (!IsLeafSize(level.GetWidth(), level.GetHeight(), minSize) && nodes < kMaxReservedNodes)
    {
        // Each level has four times the nodes of the one above: two rounds of splitting give 1 + 4
        // + 16 = 21 nodes, 16 of them leaves.
        width *= 4;
        nodes += width;
        level = FirstChildBounds(level);
        // Split gives children this minimum, so only the first level is measured by the caller's.
        minSize = kChildMinSize;
    }
    if (leaves)
        *leaves = width;
    return std::min(nodes, kMaxReservedNodes);
}

namespace
{
size_t ArenaBytes(const BBox& bounds, int32_t minSize, size_t nodeSize, size_t leafRoom)
{
    size_t leaves = 0;
    const size_t nodes = QuadTrees::QuadTree::FullNodeCount(bounds, minSize, &leaves);
    leaves = std::min(leaves, nodes);
    // Each node, and each leaf's first points with as much again for the lists that grow.
    return nodes * RoundUp(nodeSize, alignof(std::max_align_t)) + 2 * leaves * leafRoom;
}
} // namespace

// Members initialise in declaration order, so m_arena has to be declared before m_points, whose
// allocator comes from it. Only a root makes an arena; other nodes draw on their root's and so
// must not outlive it.
QuadTree::QuadTree(const BBox& bounds, int32_t depth, QuadTree* root, int32_t minSize)
    : m_arena(root ? nullptr
                   : std::make_unique<NodeArena>(
                         ArenaBytes(bounds, minSize, sizeof(QuadTree), kLeafReserve * sizeof(IQuadTreePoint*)))),
      m_depth(depth),
      m_minSize(minSize),
      m_points(root ? root->m_arena.get() : m_arena.get()),
      m_root(root ? root : this)
{
    m_bounds.SetPivot(0.5f, 0.5f);
    m_bounds.SetMinMax(bounds.GetMin(), bounds.GetMax());
}

QuadTree::~QuadTree()
{
    // Children are built with placement new in memory from NodeResource, so each is destroyed by
    // hand and its memory given back. This runs before the members go, while the root's arena
    // still exists.
    for (QuadTree*& child : m_children)
    {
        if (!child)
            continue;
        child->~QuadTree();
        NodeResource()->deallocate(child, sizeof(QuadTree), alignof(QuadTree));
        child = nullptr;
    }
}

// Makes all four children in one go, which lets other methods test m_children[0] alone. A node
// from 0 to 100 on both axes gets the centres (25, 25), (75, 25), (25, 75) and (75, 75).
void QuadTree::Split()
{
    const vec2f quarter = m_bounds.GetSize() * 0.25f;
    const vec2f half = m_bounds.GetSize() * 0.5f;
    const vec2f& mn = m_bounds.GetMin();
    const vec2f& mx = m_bounds.GetMax();
    const vec2f centres[4] = {
        mn + quarter,
        {mx.x - quarter.x, mn.y + quarter.y},
        {mn.x + quarter.x, mx.y - quarter.y},
        mx - quarter,
    };
    for (int i = 0; i < 4; ++i)
    {
        void* at = NodeResource()->allocate(sizeof(QuadTree), alignof(QuadTree));
        m_children[i] = new (at) QuadTree(BBox(centres[i], half, {0.5f, 0.5f}), m_depth, m_root, kChildMinSize);
    }
}

// Walks down to a leaf, creating children on the way, and returns the leaf that took the point. On
// null the point is stored nowhere, and the caller has to keep it, as RelocateNode does with
// m_outside.
QuadTree* QuadTree::Insert(IQuadTreePoint* point)
{
    if (!point || !m_bounds.Contains(point->GetQuadTreePosition()))
        return nullptr;
    if (IsLeaf())
    {
        // Room for a few points at once, so that objects wandering between leaves seldom make
        // a list grow again once the tree has been filled.
        if (m_points.capacity() == 0)
            m_points.reserve(kLeafReserve);
        m_points.push_back(point);
        return this;
    }
    if (!m_children[0])
        Split();
    for (QuadTree* child : m_children)
        if (QuadTree* holder = child->Insert(point))
            return holder;
    return nullptr;
}

bool QuadTree::RemoveGuided(IQuadTreePoint* point, const vec2f& position)
{
    if (EraseFirst(m_points, point))
        return true;
    if (!m_children[0])
        return false;
    // Goes on to the next child if one that contains the position lacks the point, since more than
    // one may contain it.
    for (QuadTree* child : m_children)
        if (child->m_bounds.Contains(position) && child->RemoveGuided(point, position))
            return true;
    return false;
}

bool QuadTree::RemoveAnywhere(IQuadTreePoint* point)
{
    if (EraseFirst(m_points, point))
        return true;
    if (!m_children[0])
        return false;
    for (QuadTree* child : m_children)
        if (child->RemoveAnywhere(point))
            return true;
    return false;
}

void QuadTree::Remove(IQuadTreePoint* point)
{
    if (!point)
        return;
    // A point is usually still where it was last relocated to, so its position leads to it
    // quickly; one that moved since is searched for everywhere.
    if (RemoveGuided(point, point->GetQuadTreePosition()) || RemoveAnywhere(point))
        return;
    // Only a root looks here; Remove called on a child searches that child's part of the tree
    // alone.
    if (m_root == this)
        EraseFirst(m_outside, point);
}

void QuadTree::Relocate()
{
    // The outside list goes first, so that points thrown out by RelocateNode in this call are not
    // tested twice.
    if (m_root == this)
    {
        // Points that come back into the area return to the tree.
        for (size_t i = 0; i < m_outside.size();)
        {
            IQuadTreePoint* point = m_outside[i];
            if (m_bounds.Contains(point->GetQuadTreePosition()))
            {
                // The last entry fills the gap, which avoids shifting but changes the order. The
                // index stays, as the slot now holds an untested point.
                m_outside[i] = m_outside.back();
                m_outside.pop_back();
                Insert(point);
            }
            else
            {
                ++i;
            }
        }
    }
    RelocateNode();
}

void QuadTree::RelocateNode()
{
    for (size_t i = 0; i < m_points.size();)
    {
        IQuadTreePoint* point = m_points[i];
        if (m_bounds.Contains(point->GetQuadTreePosition()))
        {
            ++i;
            continue;
        }
        // The point leaves this list before it is inserted from the root, so it is not held twice.
        // A leaf reached later in the walk may meet it again and finds it inside.
        m_points[i] = m_points.back();
        m_points.pop_back();
        if (!m_root->Insert(point))
            m_root->m_outside.push_back(point);
    }
    if (!m_children[0])
        return;
    for (QuadTree* child : m_children)
        child->RelocateNode();
}

bool QuadTree::TakesByRect(const BBox& box, const IQuadTreePoint* point)
{
    return s_boundsTest ? box.Intersects(point->GetQuadTreeBounds()) : box.Contains(point->GetQuadTreePosition());
}

void QuadTree::QueryRect(const BBox& box, PointList& out, uint32_t mask) const
{
    // Results are appended, and out is not cleared. Points in m_outside belong to no node, so a
    // root tests them apart.
    QueryRectNode(box, out, mask);
    if (m_root == this)
        for (IQuadTreePoint* point : m_outside)
            if ((point->GetQuadTreeMask() & mask) != 0 && TakesByRect(box, point))
                out.push_back(point);
}

void QuadTree::QueryRectNode(const BBox& box, PointList& out, uint32_t mask) const
{
    if (!m_bounds.Intersects(box))
        return;
    // One shared mask bit is enough for a point to pass; a mask of 0 matches nothing.
    for (IQuadTreePoint* point : m_points)
        if ((point->GetQuadTreeMask() & mask) != 0 && TakesByRect(box, point))
            out.push_back(point);
    if (!m_children[0])
        return;
    for (const QuadTree* child : m_children)
        child->QueryRectNode(box, out, mask);
}

void QuadTree::QueryRects(const std::vector<BBox>& boxes, PointList& out, uint32_t mask) const
{
    QueryRectsNode(boxes, out, mask);
    if (m_root == this)
        for (IQuadTreePoint* point : m_outside)
            if ((point->GetQuadTreeMask() & mask) != 0 &&
                std::any_of(boxes.begin(), boxes.end(), [point](const BBox& b) { return TakesByRect(b, point); }))
                out.push_back(point);
}

void QuadTree::QueryRectsNode(const std::vector<BBox>& boxes, PointList& out, uint32_t mask) const
{
    if (std::none_of(boxes.begin(), boxes.end(), [this](const BBox& b) { return m_bounds.Intersects(b); }))
        return;
    // A point is added once even where boxes overlap, which separate QueryRect calls would not
    // ensure.
    for (IQuadTreePoint* point : m_points)
        if ((point->GetQuadTreeMask() & mask) != 0 &&
            std::any_of(boxes.begin(), boxes.end(), [point](const BBox& b) { return TakesByRect(b, point); }))
            out.push_back(point);
    if (!m_children[0])
        return;
    for (const QuadTree* child : m_children)
        child->QueryRectsNode(boxes, out, mask);
}

namespace
{
bool WithinRadius(const vec2f& centre, float radiusSquared, const IQuadTreePoint* point)
{
    // Comparing squares needs no square root, and the rim counts as inside: an offset of (3, 4)
    // gives 25, which a radius of 5 still takes.
    const vec2f d = point->GetQuadTreePosition() - centre;
    return d.x * d.x + d.y * d.y <= radiusSquared;
}
} // namespace

// The box prunes nodes and its position serves as the circle's centre, so callers must pass a box
// with a centred pivot that encloses the circle. A smaller box would lose points in skipped nodes.
void QuadTree::QueryCircle(const BBox& box, float radiusSquared, PointList& out, uint32_t mask) const
{
    QueryCircleNode(box, radiusSquared, out, mask);
    if (m_root == this)
        for (IQuadTreePoint* point : m_outside)
            if ((point->GetQuadTreeMask() & mask) != 0 && WithinRadius(box.GetPosition(), radiusSquared, point))
                out.push_back(point);
}

void QuadTree::QueryCircleNode(const BBox& box, float radiusSquared, PointList& out, uint32_t mask) const
{
    if (!m_bounds.Intersects(box))
        return;
    for (IQuadTreePoint* point : m_points)
        if ((point->GetQuadTreeMask() & mask) != 0 && WithinRadius(box.GetPosition(), radiusSquared, point))
            out.push_back(point);
    if (!m_children[0])
        return;
    for (const QuadTree* child : m_children)
        child->QueryCircleNode(box, radiusSquared, out, mask);
}

void QuadTree::QueryRadius(const vec2f& centre, float radius, PointList& out, uint32_t mask) const
{
    QueryCircle(BBox(centre, {2.0f * radius, 2.0f * radius}, {0.5f, 0.5f}), radius * radius, out, mask);
}

void QuadTree::QueryCell(const vec2i& cell, PointList& out, uint32_t mask) const
{
    // Half a cell is added to reach the middle: cell (2, 3) with cells of 32 by 32 has its centre
    // at (80, 112) and covers 64 to 96 by 96 to 128.
    const vec2f centre((static_cast<float>(cell.x) + 0.5f) * m_cellSize.x,
                       (static_cast<float>(cell.y) + 0.5f) * m_cellSize.y);
    QueryRect(BBox(centre, m_cellSize, {0.5f, 0.5f}), out, mask);
}

void QuadTree::QueryCellRadius(const vec2i& cell, float radiusInCells, PointList& out, uint32_t mask) const
{
    const vec2f centre((static_cast<float>(cell.x) + 0.5f) * m_cellSize.x,
                       (static_cast<float>(cell.y) + 0.5f) * m_cellSize.y);
    // The radius is measured in cell widths for both axes: 1.5 cells of width 32 give 48.
    const float r = m_cellSize.x * radiusInCells;
    QueryCircle(BBox(centre, {2.0f * r, 2.0f * r}, {0.5f, 0.5f}), r * r, out, mask);
}
} // namespace QuadTrees
