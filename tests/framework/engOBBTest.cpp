// Oriented boxes: placement, point containment on and off the edges, and overlap tests.
#include "framework/engOBB.h"
#include "framework/engBaseObject.h"
#include "framework/engMatrix.h"
#include "framework/engTransform.h"
#include "tests/framework/FakeImageEngine.h"

#include <gtest/gtest.h>

namespace
{
// The box is centred on the position, and the scale multiplies its size: {10, 10} with scale {2,
// 1} covers 20 by 10.
engOBB Placed(vec2f size, vec2f position, float angle = 0, vec2f scale = {1, 1})
{
    engOBB box;
    box.SetSize(size);
    box.SetTransform(engTransform(position, angle, scale));
    return box;
}

::testing::AssertionResult Near(vec2f a, vec2f b)
{
    if (std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ") vs (" << b.x << ", " << b.y << ")";
}
} // namespace

TEST(engOBB, ContainsOnlyStrictlyInside)
{
    const engOBB box = Placed({100, 40}, {200, 100});
    struct Case
    {
        vec2f point;
        bool inside;
    };
    // The box covers x from 150 to 250 and y from 80 to 120. A point on an edge or a corner is not
    // inside.
    for (const Case& c : {Case{{200, 100}, true}, Case{{249.9f, 119.9f}, true}, Case{{250, 100}, false},
                          Case{{150, 100}, false}, Case{{200, 80}, false}, Case{{200, 120}, false},
                          Case{{150, 80}, false}, Case{{251, 100}, false}, Case{{200, 60}, false}})
        EXPECT_EQ(box.Contains(c.point), c.inside) << c.point.x << ", " << c.point.y;
    EXPECT_TRUE(box.Contains(201, 101));
    EXPECT_TRUE(box.Contains(201.0f, 101.0f));
    EXPECT_EQ(box.GetBoundsRect(), engRectf(150, 80, 100, 40));
    // Rotated by 45 degrees the corner (245, 100) direction is outside, the diagonal inside.
    const engOBB turned = Placed({100, 100}, {0, 0}, 45);
    // A square of side 100 turned by 45 degrees has its tips 70.71 from the centre. So (65, 0) is
    // inside although the unturned square ends at 50, and (50, 50) is outside because x + y = 100
    // is beyond the slanted edge at 70.71.
    EXPECT_TRUE(turned.Contains(vec2f(65, 0)));
    EXPECT_FALSE(turned.Contains(vec2f(50, 50)));
    EXPECT_NEAR(turned.GetBoundsSize().x, 141.42f, 0.01f);
    EXPECT_NEAR(turned.GetBoundsSize().y, 141.42f, 0.01f);
    // A mirroring transform turns the edges round: nothing is inside.
    engOBB mirrored;
    mirrored.SetSize(10, 10);
    mirrored.SetMatrix(engMatrix::Scaling(vec2f(-1, 1)));
    // Even the centre is refused, as the containment test depends on the direction in which the
    // edges run.
    EXPECT_FALSE(mirrored.Contains(vec2f(0, 0)));
}

TEST(engOBB, PlacementByTransformAndMatrix)
{
    engOBB box;
    box.SetSize(20, 10);
    // Before any placement the box is centred on the origin, not laid out from a corner.
    EXPECT_EQ(box.GetBoundsRect(), engRectf(-10, -5, 20, 10));
    EXPECT_EQ(box.GetScale(), vec2f(1, 1));
    box.SetTransform(engTransform({50, 60}, 90, {2, 1}));
    EXPECT_EQ(box.GetCenter(), vec2f(50, 60));
    EXPECT_FLOAT_EQ(box.GetAngle(), 90);
    // The axes carry the scale in their length: x has length 2 and points up the screen, y has
    // length 1 and points right. Corner 0, locally (-10, -5), is therefore (50, 60) + (0, 20) +
    // (-5, 0) = (45, 80).
    EXPECT_TRUE(Near(box.GetAxisX(), {0, -2}));
    EXPECT_TRUE(Near(box.GetAxisY(), {1, 0}));
    // Edges run from corner k to corner k + 1; an index wraps modulo 4.
    EXPECT_TRUE(Near(box.GetEdge(0).from, {45, 80}));
    EXPECT_TRUE(Near(box.GetEdge(5).from, box.GetEdge(1).from));
    EXPECT_TRUE(Near(box.GetEdge(3).to, box.GetEdge(0).from));
    // The turn swaps the sides: the width of 20, doubled, lies along screen y, and the height of
    // 10 along x.
    EXPECT_TRUE(Near(box.GetBoundsSize(), {10, 40}));

    // From a matrix the angle comes from the x axis: 270 when it points down the screen.
    for (float angle : {90.0f, 270.0f, 30.0f})
    {
        // Scale and angle are both recovered from the matrix. The unequal scale shows that each
        // axis is measured by itself.
        box.SetMatrix(engMatrix::FromTransform({5, 5}, angle, {3, 2}));
        EXPECT_NEAR(box.GetAngle(), angle, 1e-3f);
        EXPECT_TRUE(Near(box.GetScale(), {3, 2}));
        EXPECT_TRUE(Near(box.GetCenter(), {5, 5}));
    }
}

TEST(engOBB, OverlapsCountTouching)
{
    // This box covers -5 to 5 both ways. A neighbour centred at 10 begins exactly at 5 and counts
    // as overlapping; one at 10.01 begins beyond it and does not.
    const engOBB a = Placed({10, 10}, {0, 0});
    EXPECT_TRUE(a.Intersects(Placed({10, 10}, {10, 0})));
    EXPECT_FALSE(a.Intersects(Placed({10, 10}, {10.01f, 0})));
    EXPECT_TRUE(a.Intersects(Placed({10, 10}, {0, -10})));
    // Scale counts: twice as wide reaches further.
    EXPECT_TRUE(a.Intersects(Placed({10, 10}, {14, 0}, 0, {2, 1})));
    // A diamond between two squares: apart along a diagonal, touching after a turn.
    EXPECT_FALSE(a.Intersects(Placed({10, 10}, {12, 12}, 45)));
    // The left tip is at 11 - 7.07 = 3.93, inside the limit of 5. At (12, 12) the bounds overlap
    // too, beginning at 4.93, and only the slanted axis tells the two apart.
    EXPECT_TRUE(a.Intersects(Placed({10, 10}, {11, 0}, 45)));
    // The right tip reaches 18.07, while the square begins at 20.
    EXPECT_FALSE(Placed({10, 10}, {11, 0}, 45).Intersects(Placed({10, 10}, {25, 0})));

    EXPECT_TRUE(a.IntersectsRect({5, -5, 10, 10})) << "shares an edge";
    // The rectangle is position and size, so it ends at -20 + 15 = -5, just at the corner of the
    // box.
    EXPECT_TRUE(a.IntersectsRect({-20, -20, 15, 15})) << "shares a corner";
    EXPECT_FALSE(a.IntersectsRect({5.5f, 0, 10, 10}));
    // It ends at -20 + 14.9 = -5.1, a little short of the box.
    EXPECT_FALSE(a.IntersectsRect({0, -20, 1, 14.9f}));
}

TEST(engOBB, DebugOutlineDrawsTheFourEdges)
{
    FakeImageEngine engine;
    engSetEngine(&engine);
    const engOBB box = Placed({4, 2}, {10, 10});
    engOBB copy = box;
    copy.DrawDebug();
    // The matrix is applied on top of the box's own placement: each corner moves by (1, 1), so the
    // first line starts at 9 10 instead of 8 9.
    copy.DrawDebug(engMatrix::Translation({1, 1}));
    EXPECT_EQ(engine.calls,
              (std::vector<std::string>{"DrawLine 8 9 12 9", "DrawLine 12 9 12 11", "DrawLine 12 11 8 11",
                                        "DrawLine 8 11 8 9", "DrawLine 9 10 13 10", "DrawLine 13 10 13 12",
                                        "DrawLine 13 12 9 12", "DrawLine 9 12 9 10"}));
    // The engine is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    engSetEngine(nullptr);
}
