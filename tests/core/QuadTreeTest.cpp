// Quadtree: where points are stored, relocation, and queries by rectangle, circle and cell.
#include "core/QuadTree.h"
#include "tests/support/AllocationProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using QuadTrees::IQuadTreePoint;
using QuadTrees::QuadTree;

namespace
{
struct Point : IQuadTreePoint
{
    Point(float x, float y, uint32_t mask = 1, vec2f size = {10, 10}) : position(x, y), size(size), mask(mask) {}
    vec2f GetQuadTreePosition() const override { return position; }
    BBox GetQuadTreeBounds() const override { return BBox(position, size, {0.5f, 0.5f}); }
    uint32_t GetQuadTreeMask() const override { return mask; }

    vec2f position;
    vec2f size;
    uint32_t mask;
};

BBox Corners(float x0, float y0, float x1, float y1)
{
    BBox b;
    b.SetMinMax({x0, y0}, {x1, y1});
    return b;
}

std::unique_ptr<QuadTree> MakeTree(float side = 960)
{
    return std::make_unique<QuadTree>(Corners(0, 0, side, side), 10, nullptr, 240);
}

bool Has(const QuadTree::PointList& list, const IQuadTreePoint* p)
{
    return std::count(list.begin(), list.end(), p) == 1;
}
} // namespace

TEST(QuadTree, InsertOutsideStoresNothing)
{
    auto tree = MakeTree();
    Point outside(-1, 10);
    EXPECT_EQ(tree->Insert(&outside), nullptr);
    QuadTree::PointList out;
    tree->QueryRect(Corners(-100, -100, 2000, 2000), out, ~0u);
    EXPECT_TRUE(out.empty());
}

TEST(QuadTree, PointsEndInLeavesOfAtMostMinSize)
{
    auto tree = MakeTree();
    Point p(100, 100);
    QuadTree* leaf = tree->Insert(&p);
    ASSERT_NE(leaf, nullptr);
    EXPECT_FLOAT_EQ(leaf->GetBounds().GetWidth(), 240);
    EXPECT_FLOAT_EQ(leaf->GetBounds().GetHeight(), 240);
    EXPECT_EQ(leaf, tree->GetChild(0)->GetChild(0));
    EXPECT_TRUE(Has(leaf->GetPoints(), &p));

    // On the line between children 0 and 1: child 0 wins.
    Point edge(480, 100);
    QuadTree* edgeLeaf = tree->Insert(&edge);
    ASSERT_NE(edgeLeaf, nullptr);
    EXPECT_FLOAT_EQ(edgeLeaf->GetBounds().GetMax().x, 480);
}

TEST(QuadTree, RelocateMovesPointsBetweenQuadrants)
{
    auto tree = MakeTree();
    Point p(100, 100);
    QuadTree* oldLeaf = tree->Insert(&p);
    p.position = {800, 800};
    tree->Relocate();
    EXPECT_FALSE(Has(oldLeaf->GetPoints(), &p));
    QuadTree::PointList out;
    tree->QueryRect(Corners(700, 700, 900, 900), out, 1);
    EXPECT_EQ(out, QuadTree::PointList({&p}));
    out.clear();
    tree->QueryRect(Corners(0, 0, 200, 200), out, 1);
    EXPECT_TRUE(out.empty());
}

TEST(QuadTree, PointLeavingTheRootAreaIsKeptAndComesBack)
{
    auto tree = MakeTree();
    Point p(100, 100);
    tree->Insert(&p);
    p.position = {-50, 100};
    tree->Relocate();
    EXPECT_EQ(tree->GetOutside(), QuadTree::PointList({&p}));

    QuadTree::PointList out;
    tree->QueryRect(Corners(-100, 50, 0, 150), out, 1);
    EXPECT_EQ(out, QuadTree::PointList({&p}));
    out.clear();
    tree->QueryRadius({-40, 100}, 20, out, 1);
    EXPECT_EQ(out, QuadTree::PointList({&p}));

    p.position = {500, 500};
    tree->Relocate();
    EXPECT_TRUE(tree->GetOutside().empty());
    out.clear();
    tree->QueryCell({8, 8}, out, 1);
    EXPECT_EQ(out, QuadTree::PointList({&p}));

    // Removal finds it outside as well.
    p.position = {2000, 2000};
    tree->Relocate();
    tree->Remove(&p);
    EXPECT_TRUE(tree->GetOutside().empty());
}

TEST(QuadTree, RemoveFindsPointsEvenAfterTheyMoved)
{
    auto tree = MakeTree();
    Point a(100, 100), b(110, 100), c(120, 100);
    QuadTree* leaf = tree->Insert(&a);
    tree->Insert(&b);
    tree->Insert(&c);
    b.position = {900, 900}; // moved without a relocation
    tree->Remove(&b);
    EXPECT_EQ(leaf->GetPoints(), QuadTree::PointList({&a, &c}));
    tree->Remove(&a);
    EXPECT_EQ(leaf->GetPoints(), QuadTree::PointList({&c}));
}

TEST(QuadTree, QueriesFilterByMaskAndTestPositionOrBounds)
{
    auto tree = MakeTree();
    Point ground(100, 100, 0x1);
    Point air(105, 100, 0x2);
    Point big(300, 300, 0x1, {200, 200});
    for (Point* p : {&ground, &air, &big})
        tree->Insert(p);

    struct Case
    {
        BBox box;
        uint32_t mask;
        bool bounds;
        std::vector<const IQuadTreePoint*> expected;
    };
    const Case cases[] = {
        {Corners(50, 50, 150, 150), 0x3, false, {&ground, &air}},
        {Corners(50, 50, 150, 150), 0x2, false, {&air}},
        {Corners(50, 50, 150, 150), 0x0, false, {}},
        // Only nodes that meet the box are searched, so the box must reach the point's node.
        {Corners(250, 250, 260, 260), 0x1, false, {}},
        {Corners(250, 250, 260, 260), 0x1, true, {&big}},
    };
    for (const Case& c : cases)
    {
        QuadTree::SetUseBoundsTest(c.bounds);
        QuadTree::PointList out;
        tree->QueryRect(c.box, out, c.mask);
        QuadTree::SetUseBoundsTest(false);
        std::vector<const IQuadTreePoint*> got(out.begin(), out.end());
        std::sort(got.begin(), got.end());
        std::vector<const IQuadTreePoint*> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
    }

    // Two overlapping boxes take each point once.
    QuadTree::PointList out;
    tree->QueryRects({Corners(50, 50, 150, 150), Corners(90, 90, 400, 400)}, out, 0x1);
    std::sort(out.begin(), out.end());
    QuadTree::PointList expected{&ground, &big};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(out, expected);
}

TEST(QuadTree, CircleTakesPointsExactlyAtTheRadius)
{
    auto tree = MakeTree();
    Point on(130, 100), beyond(131, 100), centre(100, 100);
    for (Point* p : {&on, &beyond, &centre})
        tree->Insert(p);
    QuadTree::PointList out;
    tree->QueryRadius({100, 100}, 30, out, 1);
    std::sort(out.begin(), out.end());
    QuadTree::PointList expected{&on, &centre};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(out, expected);

    // Half a cell around cell (1, 1), centred at (90, 90).
    out.clear();
    tree->QueryCellRadius({1, 1}, 0.5f, out, 1);
    EXPECT_EQ(out, QuadTree::PointList({&centre}));
}

TEST(QuadTree, CellQueryCoversOneCell)
{
    auto tree = MakeTree();
    Point inCell(61, 119), nextCell(121, 100);
    tree->Insert(&inCell);
    tree->Insert(&nextCell);
    QuadTree::PointList out;
    tree->QueryCell({1, 1}, out, 1);
    EXPECT_EQ(out, QuadTree::PointList({&inCell}));
}

TEST(QuadTree, QueriesMatchABruteForceSearchAfterManyMoves)
{
    auto tree = MakeTree(3000);
    std::vector<std::unique_ptr<Point>> points;
    uint32_t seed = 1;
    auto next = [&seed](float range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * range;
    };
    for (int i = 0; i < 400; ++i)
    {
        points.push_back(std::make_unique<Point>(next(3000), next(3000), 1u << (i % 3)));
        ASSERT_NE(tree->Insert(points.back().get()), nullptr);
    }
    for (int round = 0; round < 20; ++round)
    {
        // Moves of up to 200 units, some of them out of the area and back.
        for (auto& p : points)
            p->position = p->position + vec2f(next(400) - 200, next(400) - 200);
        tree->Relocate();
        const BBox query = BBox({next(3400) - 200, next(3400) - 200}, {800, 600}, {0.5f, 0.5f});
        const uint32_t mask = 1u << (round % 3) | 1u;
        QuadTree::PointList got;
        tree->QueryRect(query, got, mask);
        QuadTree::PointList expected;
        for (auto& p : points)
            if ((p->mask & mask) != 0 && query.Contains(p->position))
                expected.push_back(p.get());
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(got, expected) << "round " << round;
    }
    for (auto& p : points)
        tree->Remove(p.get());
    QuadTree::PointList rest;
    tree->QueryRect(BBox({0, 0}, {1e6f, 1e6f}, {0.5f, 0.5f}), rest, ~0u);
    EXPECT_TRUE(rest.empty());
}

namespace
{
// Points on a grid over the tree's whole area, spaced so that no leaf holds more than its first
// room.
std::vector<Point> GridOver(float width, float height, float spacing, float offset)
{
    std::vector<Point> points;
    for (float y = offset; y <= height; y += spacing)
        for (float x = offset; x <= width; x += spacing)
            points.emplace_back(x, y);
    return points;
}
} // namespace

// A tree made for an area grows into every part of it, is emptied, and is filled again elsewhere
// without asking the heap: its nodes and the leaves' first lists come from the room the root
// reserved when it was made (the world's start), not from a split in a later frame.
TEST(QuadTree, FillingEmptyingAndRefillingTheAreaAllocatesNothing)
{
    struct Case
    {
        const char* name;
        float width, height;
        // Wide enough that no leaf gets more points than its first room.
        float spacing;
    };
    // The largest world of 500 cells a side with its margin, a wide world, and a small area.
    const Case cases[] = {{"largest world", 510 * 60.0f, 510 * 60.0f, 120.0f},
                          {"wide world", 510 * 60.0f, 90 * 60.0f, 240.0f},
                          {"small area", 960.0f, 960.0f, 120.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QuadTree tree(Corners(0, 0, c.width, c.height), 10, nullptr, 240);
        std::vector<Point> first = GridOver(c.width, c.height, c.spacing, 0.0f);
        std::vector<Point> second = GridOver(c.width, c.height, c.spacing, 55.0f);
        QuadTree::PointList found;
        found.reserve(first.size() + second.size());

        testsupport::allocprobe::Arm();
        for (Point& p : first)
            ASSERT_NE(tree.Insert(&p), nullptr);
        const int firstFill = testsupport::allocprobe::Disarm();
        tree.QueryRect(Corners(0, 0, c.width, c.height), found, ~0u);
        EXPECT_EQ(found.size(), first.size());

        testsupport::allocprobe::Arm();
        for (Point& p : first)
            tree.Remove(&p);
        for (Point& p : second)
            ASSERT_NE(tree.Insert(&p), nullptr);
        // Half of them walk to the next leaf over.
        for (size_t i = 0; i < second.size(); i += 2)
            second[i].position = second[i].position + vec2f(-110.0f, 0.0f);
        tree.Relocate();
        const int refill = testsupport::allocprobe::Disarm();

        EXPECT_EQ(firstFill, 0);
        EXPECT_EQ(refill, 0);
        found.clear();
        tree.QueryRect(Corners(-200, -200, c.width, c.height), found, ~0u);
        EXPECT_EQ(found.size(), second.size());
    }
}

// A root larger than the room it reserves makes its further nodes on the heap; they are found,
// removed and given back like the others.
TEST(QuadTree, NodesPastTheReservedRoomWorkAlike)
{
    const float side = 240.0f * 1024.0f;
    ASSERT_EQ(QuadTree::FullNodeCount(Corners(0, 0, side, side), 240), QuadTree::kMaxReservedNodes);
    QuadTree tree(Corners(0, 0, side, side), 10, nullptr, 240);
    std::vector<Point> points;
    for (int i = 0; i < 4000; ++i)
        points.emplace_back(static_cast<float>((i * 7919) % 1024) * 240.0f + 17.0f,
                            static_cast<float>((i * 104729) % 1024) * 240.0f + 29.0f);
    for (Point& p : points)
        ASSERT_NE(tree.Insert(&p), nullptr);
    QuadTree::PointList found;
    tree.QueryRect(Corners(0, 0, side, side), found, ~0u);
    EXPECT_EQ(found.size(), points.size());
    found.clear();
    tree.QueryCell(
        {static_cast<int32_t>(points[5].position.x / 60.0f), static_cast<int32_t>(points[5].position.y / 60.0f)}, found,
        ~0u);
    EXPECT_TRUE(Has(found, &points[5]));
    for (Point& p : points)
        tree.Remove(&p);
    found.clear();
    tree.QueryRect(Corners(0, 0, side, side), found, ~0u);
    EXPECT_TRUE(found.empty());
}
