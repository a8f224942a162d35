// Bounding box: consistency of its fields, tests, grid cells, saving and outlines.
#include "core/BBox.h"
#include "core/SegmentsIntersect.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <bit>
#include <initializer_list>
#include <vector>

namespace
{
void ExpectVec(const vec2f& v, float x, float y)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
}

// The pivot is the default (0.5, 0.5), so the position of such a box is its centre.
BBox Corners(float x0, float y0, float x1, float y1)
{
    BBox b;
    b.SetMinMax({x0, y0}, {x1, y1});
    return b;
}

// A stream holding the given floats in their little-endian byte form, positioned at the start.
testsupport::MemoryByteStream Floats(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes;
    for (float f : values)
    {
        // Shifting the bit pattern out low byte first fixes the order whatever the host's is:
        // 9.0f, 0x41100000, becomes 00 00 10 41.
        const uint32_t bits = std::bit_cast<uint32_t>(f);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(bits >> shift));
    }
    return testsupport::MemoryByteStream(std::move(bytes));
}
} // namespace

TEST(BBox, DefaultAndExpand)
{
    BBox b;
    EXPECT_FALSE(b.IsValid());
    ExpectVec(b.GetPivot(), 0.5f, 0.5f);
    EXPECT_FALSE(b.Contains({0, 0}));
    EXPECT_TRUE(b.IsZero());

    // The first point replaces the empty box. Were it merged with the zero corners, the minimum
    // would stay at (0, 0).
    b.Expand({10, 20});
    EXPECT_TRUE(b.IsValid());
    ExpectVec(b.GetMin(), 10, 20);
    ExpectVec(b.GetMax(), 10, 20);
    ExpectVec(b.GetPosition(), 10, 20);
    ExpectVec(b.GetSize(), 0, 0);

    b.Expand({30, 50});
    ExpectVec(b.GetMin(), 10, 20);
    ExpectVec(b.GetMax(), 30, 50);
    ExpectVec(b.GetSize(), 20, 30);
    // The position follows the pivot: 10 + 20 * 0.5 = 20 and 20 + 30 * 0.5 = 35.
    ExpectVec(b.GetPosition(), 20, 35);

    // The corners are sorted for each axis, so the points may come in either order.
    BBox p = BBox::FromPoints({5, 9}, {1, 3});
    ExpectVec(p.GetMin(), 1, 3);
    ExpectVec(p.GetMax(), 5, 9);
}

TEST(BBox, SettersKeepCornersConsistentAroundThePivot)
{
    // The arguments are position, size and pivot. The minimum is position less size times pivot:
    // 100 - 20 * 0 = 100 and 100 - 10 * 1 = 90.
    BBox b({100, 100}, {20, 10}, {0.0f, 1.0f});
    ExpectVec(b.GetMin(), 100, 90);
    ExpectVec(b.GetMax(), 120, 100);

    b.Translate(5, -5);
    ExpectVec(b.GetMin(), 105, 85);
    // Changing the pivot holds the position (105, 95) and moves the corners around it: 105 - 10 =
    // 95 and 95 - 5 = 90.
    b.SetPivot(0.5f, 0.5f);
    ExpectVec(b.GetMin(), 95, 90);
    ExpectVec(b.GetPosition(), 105, 95);

    b.SetMinMax({0, 0}, {40, 60});
    ExpectVec(b.GetSize(), 40, 60);
    ExpectVec(b.GetPosition(), 20, 30);

    BBox c = BBox::FromCornerSize({-10, -10}, {20, 40});
    ExpectVec(c.GetMax(), 10, 30);
    ExpectVec(c.GetPosition(), 0, 10);
}

TEST(BBox, SetSizeTouchesValidOnlyWhenTheSizeChanges)
{
    BBox b;
    // Setting the size it already has leaves the box invalid, so a size of zero cannot make a new
    // box valid.
    b.SetSize(0, 0);
    EXPECT_FALSE(b.IsValid());
    b.SetSize(10, 10);
    EXPECT_TRUE(b.IsValid());

    BBox r({50, 50}, {10, 10}, {0.0f, 0.0f});
    // Reset returns the position to the origin but keeps the pivot, which is why the new size then
    // spans (0, 0) to (4, 6).
    r.Reset();
    EXPECT_FALSE(r.IsValid());
    ExpectVec(r.GetPivot(), 0, 0);
    r.SetSize(4, 6);
    ExpectVec(r.GetMin(), 0, 0);
    ExpectVec(r.GetMax(), 4, 6);
}

TEST(BBox, IntersectsCountsTouchingEdgesOverlapDoesNot)
{
    const BBox a = Corners(0, 0, 10, 10);
    const BBox touching = Corners(10, 0, 20, 10);
    vec2f depth;
    EXPECT_TRUE(a.Intersects(touching));
    EXPECT_FALSE(a.Overlap(touching, depth));

    const BBox inside = Corners(8, 7, 20, 20);
    // Overlap raises the depth passed in and does not lower it. The boxes share 10 - 8 = 2 by 10 -
    // 7 = 3, so x grows from 0 to 2 while y keeps its 5. Clear the depth first to get the depth of
    // one pair alone.
    depth = {0, 5};
    EXPECT_TRUE(a.Overlap(inside, depth));
    EXPECT_FLOAT_EQ(depth.x, 2);
    EXPECT_FLOAT_EQ(depth.y, 5);
    depth = {};
    a.Overlap(inside, depth);
    EXPECT_FLOAT_EQ(depth.y, 3);

    EXPECT_FALSE(a.Intersects(Corners(11, 0, 20, 10)));
}

TEST(BBox, SegmentTests)
{
    const BBox b = Corners(0, 0, 10, 10);
    struct Case
    {
        vec2f p1, p2;
        bool expected;
    };
    // Touching counts as a hit, as for boxes. The corner case runs along x + y = 10, through the
    // corners (0, 10) and (10, 0).
    const Case cases[] = {
        {{-5, 5}, {15, 5}, true},    // straight through
        {{2, 2}, {3, 3}, true},      // inside
        {{-5, -5}, {-1, 20}, false}, // left of the box: rejected by extent
        {{-5, 15}, {15, -5}, true},  // across a corner region
        {{-5, 11}, {5, 21}, false},  // near but outside
        {{10, -5}, {10, 15}, true},  // along the right edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(b.IntersectsSegment(c.p1, c.p2), c.expected) << c.p1.x << "," << c.p1.y;

    EXPECT_TRUE(SegmentsIntersect({0, 0}, {10, 10}, {0, 10}, {10, 0}));
    EXPECT_TRUE(SegmentsIntersect({0, 0}, {5, 5}, {5, 5}, {10, 0}));   // ends touch
    EXPECT_FALSE(SegmentsIntersect({0, 0}, {10, 0}, {0, 1}, {10, 1})); // parallel
    // The segments do share points, but parallel lines are given up before that is looked at, so
    // callers cannot rely on this test for collinear ones.
    EXPECT_FALSE(SegmentsIntersect({0, 0}, {10, 0}, {2, 0}, {8, 0}));  // collinear: zero denominator
}

TEST(BBox, CellsAroundTheOriginTruncateTowardZero)
{
    struct Case
    {
        float v;
        int32_t cell;
    };
    // Cells are 60 units wide, and the value is rounded before it is divided: 59.6 counts as 60
    // and gives 1, while 59 gives 0. Truncation makes cell 0 reach to both sides of the origin, so
    // -30 and 30 share it.
    const Case cases[] = {{-30, 0}, {30, 0}, {-91, -1}, {59, 0}, {59.6f, 1}, {-60, -1}, {119, 1}, {-1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(BBox::CellOf(c.v), c.cell) << c.v;

    std::vector<vec2i> cells;
    EXPECT_TRUE(Corners(0, 0, 60, 60).GetCells(cells));
    // Cells come row by row with x running fastest, and the cell of the far edge, 60, is included.
    EXPECT_EQ(cells, std::vector<vec2i>({{0, 0}, {1, 0}, {0, 1}, {1, 1}}));

    cells.clear();
    Corners(-90, 10, -30, 20).GetCells(cells);
    EXPECT_EQ(cells, std::vector<vec2i>({{-1, 0}, {0, 0}}));

    // Existing entries count for the result.
    std::vector<vec2i> kept{{9, 9}};
    EXPECT_TRUE(Corners(0, 0, 60, 60).GetInsetCells(kept, {30, 30}));
    // An inset of 30 on each side shrinks the box to the point (30, 30), which adds {0, 0} behind
    // the entry already there.
    EXPECT_EQ(kept, std::vector<vec2i>({{9, 9}, {0, 0}}));
}

TEST(BBox, BorderAndSideCells)
{
    std::vector<vec2i> cells;
    Corners(0, 0, 130, 130).GetBorderCells(cells);
    // Columns 0..2, rows 0..2: rows first with both ends, then the middle column's top and bottom.
    EXPECT_EQ(cells, std::vector<vec2i>({{0, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {2, 2}, {1, 0}, {1, 2}}));

    cells.clear();
    Corners(10, 10, 50, 50).GetBorderCells(cells);
    // With a single column, both ends of the row are the same cell and it is entered twice. Users
    // of the list must cope with duplicates.
    EXPECT_EQ(cells, std::vector<vec2i>({{0, 0}, {0, 0}}));

    std::vector<vec2i> columns, rows;
    // One unit beyond each edge: columns cell(49) = 0 to cell(131) = 2, rows the same.
    Corners(50, 50, 130, 130).GetSideCells({-1, 1}, columns, rows);
    // The -1 in x picks the left side, column 0, and the 1 in y picks the far row, 2. Each list
    // runs the full length of its side, so the corner {0, 2} is in both.
    EXPECT_EQ(columns, std::vector<vec2i>({{0, 0}, {0, 1}, {0, 2}}));
    EXPECT_EQ(rows, std::vector<vec2i>({{0, 2}, {1, 2}, {2, 2}}));
    columns.clear();
    rows.clear();
    // A direction of 0 on an axis selects no side there, so neither list gets an entry.
    Corners(70, 70, 110, 110).GetSideCells({0, 0}, columns, rows);
    EXPECT_TRUE(columns.empty());
    EXPECT_TRUE(rows.empty());
}

TEST(BBox, SaveWritesCornersAndPivotAndLoadReadsEveryVersion)
{
    BBox b({10, 20}, {4, 6}, {0.25f, 0.5f});
    testsupport::MemoryByteStream s;
    ASSERT_TRUE(b.Save(s));
    // Six floats of 4 bytes: minimum, maximum and pivot. The position is not stored, since it
    // follows from them.
    ASSERT_EQ(s.Bytes().size(), 24u);
    // Little-endian 9.0f = 0x41100000 first.
    EXPECT_EQ(s.Bytes()[0], 0x00);
    EXPECT_EQ(s.Bytes()[3], 0x41);

    // Saving leaves the stream at its end, so it must be rewound before loading.
    s.Rewind();
    BBox loaded;
    ASSERT_TRUE(loaded.Load(s, 501));
    ExpectVec(loaded.GetMin(), 9, 17);
    ExpectVec(loaded.GetMax(), 13, 23);
    ExpectVec(loaded.GetPivot(), 0.25f, 0.5f);
    // Recomputed from the corners and the pivot: 9 + 4 * 0.25 = 10 and 17 + 6 * 0.5 = 20.
    ExpectVec(loaded.GetPosition(), 10, 20);
    EXPECT_TRUE(loaded.IsValid());

    testsupport::MemoryByteStream corners = Floats({1.0f, 2.0f, 5.0f, 8.0f});
    BBox fromCorners;
    fromCorners.SetPivot(0, 0);
    // Version 500 holds the corners without a pivot, so the box keeps its own. With (0, 0) the
    // position falls on the minimum.
    ASSERT_TRUE(fromCorners.Load(corners, 500));
    ExpectVec(fromCorners.GetPosition(), 1, 2);
    ExpectVec(fromCorners.GetSize(), 4, 6);

    testsupport::MemoryByteStream old = Floats({100.0f, 50.0f, 10.0f, 20.0f, 123.0f});
    BBox oldBox;
    ASSERT_TRUE(oldBox.Load(old, 251));
    EXPECT_FALSE(oldBox.IsValid()); // left as it was
    // This version holds position and size, and the corners come from the box's default pivot: 100
    // - 10 * 0.5 = 95 and 50 - 20 * 0.5 = 40. The fifth float is read past without affecting these
    // corners, hence the stream position of 20.
    ExpectVec(oldBox.GetMin(), 95, 40);
    EXPECT_EQ(old.Position(), 20u);

    testsupport::MemoryByteStream truncated = Floats({1.0f});
    BBox untouched({1, 1}, {2, 2}, {0.5f, 0.5f});
    // One float out of six makes the load fail, and the position must not have been half replaced
    // by then.
    EXPECT_FALSE(untouched.Load(truncated, 501));
    ExpectVec(untouched.GetPosition(), 1, 1);
}

namespace
{
struct DrawnRect
{
    float x, y, w, h;
};
// Kept at file level because the drawer and zoom hooks are lambdas without captures.
std::vector<DrawnRect> s_drawn;
float s_zoom = 2.0f;
} // namespace

TEST(BBox, OutlinesGoThroughTheDrawerWithTheZoom)
{
    BBox::SetOutlineDrawer([](float x, float y, float w, float h) { s_drawn.push_back({x, y, w, h}); });
    BBox::SetZoomSource([] { return s_zoom; });
    const BBox b = Corners(10, 20, 40, 60);
    // With the zoom of 2, the offset is added before scaling: (10 + 5) * 2 = 30 and (20 + 5) * 2 =
    // 50, with the size 30 by 40 doubled. Passing false leaves the zoom out.
    b.Draw(5, 5, true);
    b.Draw(5, 5, false);
    // The scale applies to the box but not to the offset, and the zoom to both: (10 * 0.5 + 1) * 2
    // = 12, (20 * 0.5 + 2) * 2 = 24, and a width of 30 * 0.5 * 2 = 30.
    b.DrawScaled(1, 2, 0.5f, true);
    // The hooks belong to the class, not to a box, so they are removed lest later tests draw into
    // this list.
    BBox::SetOutlineDrawer(nullptr);
    BBox::SetZoomSource(nullptr);
    b.Draw(0, 0, true); // no drawer: nothing
    ASSERT_EQ(s_drawn.size(), 3u);
    EXPECT_FLOAT_EQ(s_drawn[0].x, 30);
    EXPECT_FLOAT_EQ(s_drawn[0].y, 50);
    EXPECT_FLOAT_EQ(s_drawn[0].w, 60);
    EXPECT_FLOAT_EQ(s_drawn[0].h, 80);
    EXPECT_FLOAT_EQ(s_drawn[1].x, 15);
    EXPECT_FLOAT_EQ(s_drawn[1].w, 30);
    EXPECT_FLOAT_EQ(s_drawn[2].x, 12);
    EXPECT_FLOAT_EQ(s_drawn[2].y, 24);
    EXPECT_FLOAT_EQ(s_drawn[2].w, 30);
    // Without a zoom source the zoom falls back to 1, although s_zoom still holds 2.
    EXPECT_FLOAT_EQ(BBox::CurrentZoom(), 1.0f);
}
