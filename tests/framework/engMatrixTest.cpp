// Matrices and transforms: the matrix convention, products, inverse, and the transform's setters.
#include "framework/engMatrix.h"
#include "framework/engTransform.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
::testing::AssertionResult Maps(const engMatrix& m, vec2f from, vec2f to)
{
    // The tolerance is needed because the sine and cosine of a right angle are not exact in single
    // precision. On failure the message gives the point, where it went and where it should have
    // gone.
    const vec2f got = m.TransformPoint(from);
    if (std::abs(got.x - to.x) < 1e-4f && std::abs(got.y - to.y) < 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << from.x << ", " << from.y << ") -> (" << got.x << ", " << got.y
                                         << "), expected (" << to.x << ", " << to.y << ")";
}

// Multiply changes its receiver, so the first matrix is taken by value and the caller's stays as
// it was. The result applies first, then the other.
engMatrix Product(engMatrix first, const engMatrix& then)
{
    first.Multiply(then);
    return first;
}
} // namespace

TEST(engMatrix, PointsMapAsTheConstructorsSay)
{
    struct Case
    {
        const char* what;
        engMatrix m;
        vec2f from, to;
    };
    // y grows down the screen, so a turn by 90 degrees takes (1, 0) up to (0, -1). A transform
    // scales, turns, then moves: (1, 0) becomes (2, 0), then (0, -2), then (10, 18). Order matters
    // in a product: moving first gives (1 + 5) * 2 = 12, scaling first 1 * 2 + 5 = 7.
    const Case cases[] = {
        {"identity", engMatrix(), {3, 4}, {3, 4}},
        {"rotation 90 turns x up the screen", engMatrix::Rotation(90), {1, 0}, {0, -1}},
        {"rotation 90 turns y right", engMatrix::Rotation(90), {0, 1}, {1, 0}},
        {"radians", engMatrix::RotationRadians(3.14159265f), {1, 0}, {-1, 0}},
        {"scaling pair", engMatrix::Scaling(vec2f(2, 3)), {1, 1}, {2, 3}},
        {"uniform scaling", engMatrix::Scaling(4.0f), {1, -1}, {4, -4}},
        {"translation", engMatrix::Translation({5, -6}), {1, 1}, {6, -5}},
        {"transform", engMatrix::FromTransform({10, 20}, 90, {2, 3}), {1, 0}, {10, 18}},
        {"transform, y axis", engMatrix::FromTransform({10, 20}, 90, {2, 3}), {0, 1}, {13, 20}},
        {"uniform transform", engMatrix::FromTransform({1, 1}, 0, 5.0f), {1, 1}, {6, 6}},
        {"receiver first", Product(engMatrix::Translation({5, 0}), engMatrix::Scaling(2.0f)), {1, 0}, {12, 0}},
        {"other order", Product(engMatrix::Scaling(2.0f), engMatrix::Translation({5, 0})), {1, 0}, {7, 0}},
        {"transform is scale, rotation, move",
         Product(Product(engMatrix::Scaling(vec2f(2, 3)), engMatrix::Rotation(30)), engMatrix::Translation({7, 8})),
         {1, 2},
         engMatrix::FromTransform({7, 8}, 30, {2, 3}).TransformPoint({1, 2})},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Maps(c.m, c.from, c.to)) << c.what;
}

TEST(engMatrix, InverseTransposeAndIdentityKinds)
{
    const engMatrix m = engMatrix::FromTransform({10, -4}, 33, {2, 0.5f});
    const engMatrix inverse = engMatrix::Inverse(m);
    // The inverse is checked twice: it brings a mapped point back, and multiplied onto the matrix
    // it leaves a point where it was.
    EXPECT_TRUE(Maps(inverse, m.TransformPoint({3, 7}), {3, 7}));
    EXPECT_TRUE(Maps(Product(m, inverse), {-2, 9}, {-2, 9}));
    // A singular matrix has no inverse; the identity stands in.
    EXPECT_EQ(engMatrix::Inverse(engMatrix::Scaling(vec2f(0, 1))), engMatrix());

    // Transposing mirrors the nine values about the diagonal: 1, 5 and 9 stay, and 2 trades places
    // with 4.
    const engMatrix t = engMatrix::Transpose(engMatrix(1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(t, engMatrix(1, 4, 7, 2, 5, 8, 3, 6, 9));

    engMatrix k = m;
    // A kind that is neither zero nor identity changes nothing, so the matrix still equals m.
    k.SetIdentity(5);
    EXPECT_EQ(k, m);
    k.SetIdentity(engMatrix::kZero);
    EXPECT_EQ(k, engMatrix(0, 0, 0, 0, 0, 0, 0, 0, 0));
    k.SetIdentity(engMatrix::kIdentity);
    EXPECT_EQ(k, engMatrix());
}

namespace
{
// All three hooks feed one counter, so a test can tell that a change was reported once and a
// refused or equal value not at all.
class CountingTransform : public engTransform
{
public:
    using engTransform::engTransform;
    void OnPositionChanged() override { ++changes; }
    void OnAngleChanged() override { ++changes; }
    void OnScaleChanged() override { ++changes; }
    int changes = 0;
};
} // namespace

TEST(engTransform, AnglesWrapIntoOneTurn)
{
    struct Case
    {
        float given, stored;
    };
    // Whole turns are added or taken off until the angle lies from 0 up to but not including 360:
    // -90 + 360 = 270, and -720.5 + 3 * 360 = 359.5.
    for (const Case& c : {Case{-90, 270}, Case{720, 0}, Case{450, 90}, Case{-720.5f, 359.5f}, Case{359, 359}})
    {
        CountingTransform t;
        t.SetAngle(c.given);
        EXPECT_FLOAT_EQ(t.GetAngle(), c.stored) << c.given;
    }
    CountingTransform t;
    // The angle is wrapped before it is compared: 720 becomes 0, which is already stored, so the
    // setter answers false and no hook runs.
    EXPECT_FALSE(t.SetAngle(720)) << "already 0";
    EXPECT_EQ(t.changes, 0);
    EXPECT_TRUE(t.SetAngle(-90));
    EXPECT_TRUE(Maps(t.GetRotationMatrix(), {1, 0}, {0, 1}));
    EXPECT_EQ(t.changes, 1);
}

TEST(engTransform, SettersCompareRefuseAndMarkTheMatrix)
{
    CountingTransform t;
    // The matrix is read before the first change on purpose; the later reads then show that a
    // setter makes it be worked out anew.
    EXPECT_EQ(t.GetMatrix(), engMatrix());
    EXPECT_TRUE(t.SetPosition({5, 6}));
    EXPECT_FALSE(t.SetPosition({5, 6}));
    EXPECT_TRUE(Maps(t.GetMatrix(), {0, 0}, {5, 6}));
    // Both components must be above zero. One bad component is enough to refuse the pair, and the
    // old scale stays.
    for (vec2f bad : {vec2f(0, 1), vec2f(1, -1), vec2f(-2, -2)})
        EXPECT_FALSE(t.SetScale(bad));
    EXPECT_EQ(t.GetScale(), vec2f(1, 1));
    EXPECT_FALSE(t.SetScale({1, 1}));
    EXPECT_TRUE(t.SetScale({2, 2}));
    // (1, 0) is scaled to (2, 0) and moved by (5, 6), giving (7, 6).
    EXPECT_TRUE(Maps(t.GetMatrix(), {1, 0}, {7, 6}));
    // One position and one scale were accepted. The five calls with equal or refused values ran no
    // hook.
    EXPECT_EQ(t.changes, 2);

    // Built with values: kept as given, the angle too.
    const engTransform given({1, 2}, 400, {3, 4});
    // The constructor does not wrap as SetAngle does: 400 stays 400 rather than becoming 40.
    EXPECT_FLOAT_EQ(given.GetAngle(), 400);
    EXPECT_EQ(given.GetMatrix(), engMatrix::FromTransform({1, 2}, 400, {3, 4}));
}
