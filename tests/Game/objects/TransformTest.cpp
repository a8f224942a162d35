// Transforms: cells and their truncation, rotation, the hierarchy with relative positions, the
// lazy matrix and the saved record in its three layouts.
#include "Source/Game/objects/Transform.h"
#include "core/Config.h"
#include "tests/Game/objects/ObjectTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

using objtest::Bytes;
using testsupport::MemoryByteStream;

// With the default cell size of 60, -119.9 / 60 is about -1.998 and gives cell -1, where rounding
// down would give -2. Cell 0 therefore reaches from just above -60 to just below 60.
TEST(Transform, CellOfPositionTruncatesTowardZero)
{
    struct Case
    {
        float x, y;
        int cx, cy;
    };
    const Case cases[] = {
        {-30.0f, 59.0f, 0, 0},  {-61.0f, 120.0f, -1, 2},   {59.9f, -0.5f, 0, 0},
        {60.0f, -60.0f, 1, -1}, {-119.9f, 179.99f, -1, 2},
    };
    for (const Case& c : cases)
    {
        Transform t;
        t.SetPosition(c.x, c.y);
        EXPECT_EQ(t.GetCell(), vec2i(c.cx, c.cy)) << c.x << ", " << c.y;
    }
}

TEST(Transform, CellMatchesIntegerDivisionForEveryCellSize)
{
    const int32_t sizes[] = {1, 7, 40, 60, 64, 1000};
    // Not every edge survives as a float: 2147483647 becomes 2147483648, one past the int32 range,
    // while 2147483520 is the largest float below it and stays exact.
    const int32_t edges[] = {0, 1, -1, 59, 60, 61, -59, -60, -61, 2147483647, -2147483647 - 1, 2147483520, -2147483520};
    for (int32_t size : sizes)
    {
        // A new Config becomes the shared instance, which the Transform reads while it is
        // constructed. Releasing it before the checks shows that the Transform holds its own cell
        // size.
        auto* config = new Config();
        config->blocksize = size;
        Transform t;
        Config::ReleaseInstance();
        for (int32_t v = -5000; v <= 5000; ++v)
            ASSERT_EQ(t.CellOfCoordinate(static_cast<float>(v)), v / size) << v << " / " << size;
        for (int32_t v : edges)
        {
            const float f = static_cast<float>(v);
            // The expected value follows the float and not v: it is widened to 64 bits and clamped
            // before the division, so 2147483648 counts as 2147483647. Casting it straight to
            // int32 would be undefined.
            const int64_t truncated =
                std::clamp<int64_t>(static_cast<int64_t>(static_cast<double>(f)), INT32_MIN, INT32_MAX);
            EXPECT_EQ(t.CellOfCoordinate(f), static_cast<int32_t>(truncated) / size) << v << " / " << size;
        }
    }
}

// Converting NaN or an out-of-range float to int is undefined in C++, so the cell has to come from
// a guarded conversion: NaN gives 0, and huge values stop at the int32 limits, which makes 1e30
// the cell 35791394.
TEST(Transform, OutOfRangePositionsGiveDefinedCells)
{
    Transform t;
    t.SetPosition(NAN, 1e30f);
    EXPECT_EQ(t.GetCell(), vec2i(0, 2147483647 / 60));
    t.SetPosition(-1e30f, 0.0f);
    EXPECT_EQ(t.GetCell().x, static_cast<int>(-2147483648LL / 60));
}

TEST(Transform, CellSizeComesFromConfiguration)
{
    auto* config = new Config();
    config->blocksize = 40;
    Transform t;
    EXPECT_EQ(t.GetCellSize(), 40);
    // The centre is cell * 40 + 20, so cell (2, 3) lands on (100, 140).
    t.SetCell(2, 3);
    EXPECT_EQ(t.GetPosition(), vec2f(100.0f, 140.0f));
    // A configuration without a positive block size leaves the default.
    config->blocksize = 0;
    // Each temporary Transform is built after the configuration changed, because the cell size is
    // taken at construction; t above would still hold 40.
    EXPECT_EQ(Transform().GetCellSize(), 60);
    Config::ReleaseInstance();
    EXPECT_EQ(Transform().GetCellSize(), 60);
}

TEST(Transform, SetCellPutsThePositionAtTheCentre)
{
    Transform t;
    // UpdateMatrix clears the change flags a new Transform starts with, so the flag checked below
    // can only come from SetCell.
    t.UpdateMatrix();
    t.SetCell(2, 3);
    EXPECT_EQ(t.GetPosition(), vec2f(150.0f, 210.0f));
    EXPECT_EQ(t.GetCell(), vec2i(2, 3));
    EXPECT_TRUE(t.IsPositionChanged());
    // The same cell again changes nothing, even after the position moved inside it.
    t.UpdateMatrix();
    t.SetPosition(130.0f, 190.0f);
    t.UpdateMatrix();
    // 130 / 60 and 190 / 60 truncate to 2 and 3, so the Transform is already in this cell and is
    // not pulled back to the centre at (150, 210).
    t.SetCell(2, 3);
    EXPECT_EQ(t.GetPosition(), vec2f(130.0f, 190.0f));
    EXPECT_FALSE(t.IsPositionChanged());
}

TEST(Transform, SettersReportOnlyChanges)
{
    Transform t;
    // Each UpdateMatrix in this test resets the flags, so that the next check sees only the setter
    // called after it.
    t.UpdateMatrix();
    t.SetPosition(5.0f, 6.0f);
    t.UpdateMatrix();
    t.SetPosition(5.0f, 6.0f);
    EXPECT_FALSE(t.IsPositionChanged());
    t.Translate(vec2f(0.0f, 0.0f));
    EXPECT_FALSE(t.IsPositionChanged());
    // From (5, 6) this gives (-65, 66), and the cell follows without an UpdateMatrix: -65 / 60
    // truncates to -1 and 66 / 60 to 1.
    t.Translate(vec2f(-70.0f, 60.0f));
    EXPECT_TRUE(t.IsPositionChanged());
    EXPECT_EQ(t.GetPosition(), vec2f(-65.0f, 66.0f));
    EXPECT_EQ(t.GetCell(), vec2i(-1, 1));
    t.SetScale(1.0f, 1.0f);
    EXPECT_FALSE(t.IsScaleChanged());
    t.SetScale(1.0f, 2.0f);
    EXPECT_TRUE(t.IsScaleChanged());
    // A full turn wraps to 0, the angle already held, so the comparison has to be made on the
    // wrapped value for the flag to stay clear.
    t.SetRotation(360.0f);
    EXPECT_FALSE(t.IsRotationChanged());
}

TEST(Transform, RotationIsKeptWithinOneTurn)
{
    struct Case
    {
        float in, out;
    };
    // The case -1e-6 is the delicate one: adding 360 to it rounds to exactly 360 in a float,
    // outside the half-open range, so it has to end as 0.
    const Case cases[] = {
        {-90.0f, 270.0f}, {720.0f, 0.0f}, {45.0f, 45.0f},  {-720.0f, 0.0f},
        {359.5f, 359.5f}, {-1e-6f, 0.0f}, {400.0f, 40.0f},
    };
    for (const Case& c : cases)
    {
        Transform t;
        t.SetRotation(c.in);
        EXPECT_FLOAT_EQ(t.GetRotation(), c.out) << c.in;
        EXPECT_GE(t.GetRotation(), 0.0f);
        EXPECT_LT(t.GetRotation(), 360.0f);
    }
}

TEST(Transform, MatrixIsRebuiltFromTheChangedParts)
{
    Transform t;
    t.SetPosition(10.0f, 20.0f);
    t.SetRotation(90.0f);
    t.SetScale(2.0f, 3.0f);
    t.UpdateMatrix();
    // The reference stays bound to the Transform's own matrix, so the checks at the end read the
    // rebuilt values through it.
    const engMatrix& m = t.GetMatrix();
    EXPECT_NEAR(m.At(0, 0), 0.0f, 1e-6f);
    // The sine terms carry no scale: at 90 degrees they are 1 and -1 although the scale is (2, 3).
    // Scale multiplies only the cosines on the diagonal, and the position sits in the third
    // column.
    EXPECT_FLOAT_EQ(m.At(0, 1), 1.0f);
    EXPECT_FLOAT_EQ(m.At(0, 2), 10.0f);
    EXPECT_FLOAT_EQ(m.At(1, 0), -1.0f);
    EXPECT_NEAR(m.At(1, 1), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(m.At(1, 2), 20.0f);
    EXPECT_FLOAT_EQ(m.At(2, 2), 1.0f);
    EXPECT_FALSE(t.IsPositionChanged() || t.IsRotationChanged() || t.IsScaleChanged());

    // A scale change alone rewrites only the diagonal, with the cached cosine.
    t.SetRotation(0.0f);
    t.UpdateMatrix();
    t.SetScale(4.0f, 5.0f);
    t.UpdateMatrix();
    EXPECT_FLOAT_EQ(m.At(0, 0), 4.0f);
    EXPECT_FLOAT_EQ(m.At(1, 1), 5.0f);
    EXPECT_FLOAT_EQ(m.At(0, 1), 0.0f);
}

TEST(Transform, RelativeChildFollowsItsParent)
{
    Transform parent, child;
    parent.SetPosition(125.0f, 70.0f);
    parent.SetScale(2.0f, 2.0f);
    child.SetRelative(true);
    child.SetPosition(30.0f, -10.0f);
    parent.AddChild(&child);
    // The parent's scale applies to the child's offset: 125 + 30 * 2 = 185 and 70 - 10 * 2 = 50.
    EXPECT_EQ(child.GetPosition(), vec2f(185.0f, 50.0f));
    // Parent cell (2, 1) plus trunc(30 * 2 / 60) = 1 and trunc(-10 * 2 / 60) = 0: not the cell of the
    // world position (3, 0).
    EXPECT_EQ(child.GetCell(), vec2i(3, 1));
    // The chain is followed at every call.
    parent.SetPosition(0.0f, 0.0f);
    // Only the parent moved, yet the child reads 0 + 30 * 2 = 60 and 0 - 10 * 2 = -20, so no world
    // position is cached in the child.
    EXPECT_EQ(child.GetPosition(), vec2f(60.0f, -20.0f));

    // Not relative, or relative without a parent: the local values.
    Transform lone;
    lone.SetRelative(true);
    lone.SetPosition(-30.0f, 59.0f);
    EXPECT_EQ(lone.GetPosition(), vec2f(-30.0f, 59.0f));
    EXPECT_EQ(lone.GetCell(), vec2i(0, 0));
    // Clearing the flag does not convert the stored values: the offset (30, -10) is now read as a
    // position, even though the parent is still linked.
    child.SetRelative(false);
    EXPECT_EQ(child.GetPosition(), vec2f(30.0f, -10.0f));
}

TEST(Transform, ARelativeChildTakesEachOfItsParentsScalesOnItsOwnAxis)
{
    Transform parent, child;
    parent.SetPosition(125.0f, 70.0f);
    parent.SetScale(2.0f, 3.0f);
    child.SetRelative(true);
    child.SetPosition(45.0f, 40.0f);
    parent.AddChild(&child);
    // The two scales differ so that a swapped axis shows: 125 + 45 * 2 = 215 and 70 + 40 * 3 =
    // 190.
    EXPECT_EQ(child.GetPosition(), vec2f(215.0f, 190.0f));
    // Parent cell (2, 1) plus trunc(45 * 2 / 60) = 1 and trunc(40 * 3 / 60) = 2.
    EXPECT_EQ(child.GetCell(), vec2i(3, 3));
}

TEST(Transform, DetachingARelativeChildLeavesItWhereItsParentStands)
{
    Transform parent, relative, plain;
    parent.SetPosition(100.0f, 50.0f);
    relative.SetRelative(true);
    relative.SetPosition(10.0f, 0.0f);
    plain.SetPosition(10.0f, 0.0f);
    relative.SetParent(&parent);
    plain.SetParent(&parent);
    ASSERT_EQ(parent.GetChildren().size(), 2u);

    relative.SetParent(nullptr);
    plain.SetParent(nullptr);
    // The relative child takes the parent's position itself and its offset of 10 is dropped; it
    // does not keep the world position (110, 50). The plain child keeps its own values.
    EXPECT_EQ(relative.GetLocalPosition(), vec2f(100.0f, 50.0f));
    // The flag survives the detaching, which does no harm to the position because a relative
    // Transform without a parent reads its local values.
    EXPECT_TRUE(relative.IsRelative());
    EXPECT_EQ(plain.GetLocalPosition(), vec2f(10.0f, 0.0f));
    EXPECT_TRUE(parent.GetChildren().empty());
}

TEST(Transform, HierarchyLinksStayConsistent)
{
    Transform a, b, c;
    c.SetParent(&a);
    b.SetParent(&a);
    c.SetParent(&b); // moves: leaves a's list
    EXPECT_EQ(a.GetChildren(), std::vector<Transform*>{&b});
    EXPECT_EQ(b.GetChildren(), std::vector<Transform*>{&c});
    c.SetParent(&b); // same parent: nothing
    EXPECT_EQ(b.GetChildren().size(), 1u);

    // A loop is refused: a Transform never becomes its own ancestor.
    a.SetParent(&c);
    a.SetParent(&a);
    // At this point c hangs under b and b under a, so taking c as parent would have closed a ring
    // that any walk up the parents would follow forever.
    EXPECT_EQ(a.GetParent(), nullptr);

    // Only direct children are let go: b loses its parent, while c stays under b.
    a.DetachChildren();
    EXPECT_EQ(b.GetParent(), nullptr);
    EXPECT_TRUE(a.GetChildren().empty());
    EXPECT_EQ(c.GetParent(), &b);

    {
        // The children outlive this parent, so its destructor has to clear their parent pointers.
        // One is linked by AddChild and the other by SetParent, which must both register the
        // child.
        Transform dying;
        dying.AddChild(&a);
        b.SetParent(&dying);
    }
    EXPECT_EQ(a.GetParent(), nullptr);
    EXPECT_EQ(b.GetParent(), nullptr);
}

TEST(Transform, RecordRoundTripsInTheCurrentLayout)
{
    Transform parent, t;
    parent.SetId(7);
    t.SetId(12);
    t.SetParent(&parent);
    t.SetPosition(-61.5f, 120.25f);
    t.SetRotation(30.0f);
    t.SetScale(2.0f, -1.0f);
    t.SetRelative(true);

    MemoryByteStream out;
    t.SaveState(out);
    // The record holds the id, the parent's id, position, rotation, the two scales and the
    // relative flag: seven fields of 4 bytes and one byte, 29 in all. The position is the local
    // one, not the one worked out from the parent.
    const std::vector<uint8_t> expected =
        Bytes().I32(12).I32(7).F32(-61.5f).F32(120.25f).F32(30.0f).F32(2.0f).F32(-1.0f).U8(1).Get();
    ASSERT_EQ(out.Bytes(), expected);
    ASSERT_EQ(static_cast<int>(expected.size()), Transform::kRecordSize);

    MemoryByteStream in(out.Bytes());
    Transform loaded;
    ASSERT_TRUE(loaded.LoadState(in));
    EXPECT_EQ(loaded.GetId(), 12);
    EXPECT_EQ(loaded.GetParentId(), 7);
    // A loaded Transform knows its parent only by id, so until it is linked again a relative one
    // reports its local position.
    EXPECT_EQ(loaded.GetParent(), nullptr); // relinked by whoever loads the objects
    EXPECT_EQ(loaded.GetLocalPosition(), vec2f(-61.5f, 120.25f));
    EXPECT_EQ(loaded.GetLocalCell(), vec2i(-1, 2));
    EXPECT_TRUE(loaded.IsRelative());
    // Loading builds the matrix and clears the flags itself, which is why the matrix is read below
    // without an UpdateMatrix; 0.5 is the sine of 30 degrees.
    EXPECT_FALSE(loaded.IsPositionChanged() || loaded.IsRotationChanged() || loaded.IsScaleChanged());
    EXPECT_FLOAT_EQ(loaded.GetMatrix().At(0, 2), -61.5f);
    EXPECT_FLOAT_EQ(loaded.GetMatrix().At(0, 1), 0.5f);

    // Saving what was loaded gives the same bytes (the parent link is given back by id first).
    loaded.SetParent(&parent);
    MemoryByteStream again;
    loaded.SaveState(again);
    // Equal bytes also show that linking a parent leaves the local position as it was loaded.
    EXPECT_EQ(again.Bytes(), expected);
}

TEST(Transform, OlderLayoutsLackIdsAndTheRelativeFlag)
{
    struct Case
    {
        int version;
        std::vector<uint8_t> bytes;
        int id;
        int parentId;
        bool relative;
    };
    // The five floats shared by all layouts: position, rotation and scale. The position (90, 30)
    // gives cell (1, 0) in every case.
    const Bytes core = Bytes().F32(90.0f).F32(30.0f).F32(0.0f).F32(1.0f).F32(1.0f);
    std::vector<uint8_t> v504 = core.Get();
    std::vector<uint8_t> v524 = Bytes().I32(3).I32(2).Get();
    v524.insert(v524.end(), v504.begin(), v504.end());
    std::vector<uint8_t> v525 = v524;
    v525.push_back(1);
    // The versions sit on both sides of each change: ids appear at 505 and the relative flag at
    // 525, so the records are 20, 28 and 29 bytes long.
    const Case cases[] = {
        {504, v504, 99, -1, false},
        {505, v524, 3, 2, false},
        {524, v524, 3, 2, false},
        {525, v525, 3, 2, true},
    };
    for (const Case& c : cases)
    {
        // The load version holds for as long as this object lives, so it must be a named local
        // that is still in scope when LoadState runs.
        const FileUtils::LoadVersionScope version(c.version);
        Transform t;
        // An id set beforehand shows which layouts overwrite it: the one without ids keeps 99 and
        // reports -1 as parent id.
        t.SetId(99);
        MemoryByteStream in(c.bytes);
        ASSERT_TRUE(t.LoadState(in)) << c.version;
        // The record has to be consumed to its exact end, since a byte too many or too few would
        // shift whatever is read after it.
        EXPECT_EQ(in.Position(), c.bytes.size()) << c.version;
        EXPECT_EQ(t.GetId(), c.id) << c.version;
        EXPECT_EQ(t.GetParentId(), c.parentId) << c.version;
        EXPECT_EQ(t.IsRelative(), c.relative) << c.version;
        EXPECT_EQ(t.GetLocalCell(), vec2i(1, 0)) << c.version;
    }
}

TEST(Transform, ShortRecordFailsAndKeepsWhatWasRead)
{
    const std::vector<uint8_t> full =
        Bytes().I32(4).I32(-1).F32(15.0f).F32(25.0f).F32(0.0f).F32(1.0f).F32(1.0f).U8(0).Get();
    // The loop stops short of the full 29 bytes, so every length tried lacks at least the last
    // byte and must fail, even when only the relative flag is missing.
    for (size_t length = 0; length < full.size(); ++length)
    {
        MemoryByteStream in(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)));
        Transform t;
        EXPECT_FALSE(t.LoadState(in)) << length;
        // Two ids and the x coordinate take the first 12 bytes, so from that length on x has been
        // read, and the failure must not undo it.
        if (length >= 12)
        {
            EXPECT_EQ(t.GetLocalPosition().x, 15.0f) << length;
        }
    }
}
