// Colour conversions, channel arithmetic, rounding, the shared flag and the guarded float.
#include "core/Color3i.h"
#include "core/Color4f.h"
#include "core/Color4i.h"
#include "core/CoreServices.h"
#include "core/GlobalFlag.h"
#include "core/MathUtils.h"
#include "core/ProtectedFloat.h"
#include "core/VertexPosUV.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

TEST(Color, ConversionsClamp)
{
    // Channels are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 127. 1.2 and -0.1
    // are held at 255 and 0.
    EXPECT_EQ(Color4i::FromColor4f({1.2f, 0.5f, -0.1f, 1.0f}), Color4i(255, 127, 0, 255));
    // NaN compares false with everything, so a plain clamp could let it through to the integer
    // cast, where the result is undefined; here it must come out as 0. 0.999 gives 254.745, cut to
    // 254.
    EXPECT_EQ(Color4i::FromColor4f({std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f, 0.999f}),
              Color4i(0, 255, 0, 254));
    EXPECT_EQ(Color4f::FromColor4i({255, 0, 510, -5}), Color4f(1.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(Color4f::FromColor4i({51, 0, 0, 0}).r, 0.2f);
    EXPECT_EQ(Color4f::Scale({0.5f, 0.25f, 1.0f, 0.75f}, 2.0f), Color4f(1.0f, 0.5f, 1.0f, 1.0f));
    EXPECT_EQ(ColorFromARGB(0xAA112233u), Color4i(17, 34, 51, 170));
}

TEST(Color, ChannelArithmetic)
{
    EXPECT_EQ(Color4i::Multiply({255, 128, 0, 255}, {128, 255, 255, 0}), Color4i(128, 128, 0, 0));
    EXPECT_EQ(Color4i::MultiplyByDrawColor({10, 20, 30, 40}), Color4i(10, 20, 30, 40)) << "white by default";
    // The setting outlives this test, so the null at the end must stay: a source left in place
    // would break the white default checked above if that check ran again. Blue comes to 200 * 128
    // / 255 = 100.4, cut to 100.
    CoreServices::SetDrawColor([](int rgba[4]) {
        rgba[0] = 255;
        rgba[1] = 0;
        rgba[2] = 128;
        rgba[3] = 255;
    });
    EXPECT_EQ(Color4i::MultiplyByDrawColor({200, 200, 200, 200}), Color4i(200, 0, 100, 200));
    CoreServices::SetDrawColor(nullptr);

    EXPECT_EQ(Color3i::Average({10, 20, 31}, {20, 40, 0}), Color3i(15, 30, 15));
    const Color3i three[] = {{3, 6, 9}, {3, 0, 0}, {3, 0, 1}};
    EXPECT_EQ(Color3i::AverageOf(three, 3), Color3i(3, 2, 3));
    EXPECT_EQ(Color3i::Multiply({255, 128, 10}, {255, 255, 128}), Color3i(255, 128, 5));
    EXPECT_EQ(Color3i::Scale({255, 100, 0}, 128), Color3i(128, 50, 0));
    // Division drops the fraction toward zero: -9 / 2 is -4, where an arithmetic shift would give
    // -5.
    EXPECT_EQ(Color3i::Divide({9, 10, -9}, 2), Color3i(4, 5, -4));
    Color3i c;
    c.Set(7);
    EXPECT_EQ(c, Color3i(7, 7, 7));
}

TEST(Numbers, SignAndRounding)
{
    EXPECT_EQ(Sign(-7), -1);
    EXPECT_EQ(Sign(0), 0);
    EXPECT_EQ(Sign(3), 1);
    EXPECT_EQ(Sign(0.0f), 0.0f);
    EXPECT_EQ(Sign(-0.1f), -1.0f);
    EXPECT_EQ(Sign(std::numeric_limits<float>::quiet_NaN()), 0.0f);

    struct Case
    {
        // Halves go up, toward positive infinity, as floor(x + 0.5) does: -2.5 gives -2, where
        // std::round would give -3.
        float in, out;
    } cases[] = {{2.5f, 3}, {-2.5f, -2}, {-0.5f, 0}, {0.5f, 1}, {-1.5f, -1}, {1.49f, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(RoundFloat(c.in), c.out) << c.in;
    EXPECT_EQ(RoundToVec2i({2.5f, -2.5f}), vec2i(3, -2));

    EXPECT_TRUE(vec2f(-0.0f, 0.0f).IsZero());
    EXPECT_FALSE(vec2f(0.0f, 1e-9f).IsZero());
    EXPECT_TRUE(vec2i(0, 0).IsZeroInt());
    EXPECT_TRUE(vec2i(1, 2).Equals({1, 2}));
    EXPECT_FALSE(vec2i(1, 2) != vec2i(1, 2));

    VertexPosUV v(1, 2, 3, 4);
    EXPECT_EQ(v.u, 3.0f);
}

TEST(GlobalFlag, OneLevelSavedCopy)
{
    GlobalFlag::PushSet();
    GlobalFlag::Pop();
    bool start = GlobalFlag::Get();

    GlobalFlag::PushClear();
    EXPECT_FALSE(GlobalFlag::Get());
    // Pop returns the saved value, here the one PushClear found.
    EXPECT_EQ(GlobalFlag::Pop(), start);

    GlobalFlag::PushClear();
    GlobalFlag::Pop();
    GlobalFlag::PushClear(); // the flag is false now
    GlobalFlag::PushSet();   // saves false, overwriting nothing older
    GlobalFlag::PushClear(); // saves true: the first saved value is lost
    EXPECT_TRUE(GlobalFlag::Pop());
}

TEST(ProtectedFloat, KeepsValueAndHidesIt)
{
    ProtectedFloat p(123.5f);
    EXPECT_EQ(p.Get(), 123.5f);
    p.Rekey();
    EXPECT_EQ(p.Get(), 123.5f);
    p.Set(-4.0f);
    EXPECT_EQ(p.Get(), -4.0f);

    // The plain bits do not stand in the object.
    uint32_t plain = std::bit_cast<uint32_t>(-4.0f);
    // Each byte offset is compared, not just the aligned ones, so a plain copy at an odd position
    // would show too. The loop's bound keeps the four bytes read inside the object.
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(&p);
    for (size_t i = 0; i + 4 <= sizeof p; ++i)
        EXPECT_NE(std::memcmp(raw + i, &plain, 4), 0);

    // Little-endian bytes of 0x41200000. The stream holds a single float, so the second Load
    // fails, and a failed Load must leave the earlier value alone.
    testsupport::MemoryByteStream s({0, 0, 0x20, 0x41}); // 10.0f
    ASSERT_TRUE(p.Load(s));
    EXPECT_EQ(p.Get(), 10.0f);
    EXPECT_FALSE(p.Load(s)) << "nothing left to read";
    EXPECT_EQ(p.Get(), 10.0f);
}

TEST(ClampedInt, TruncatesWithinTheRangeAndHoldsEverythingElseAtItsEnds)
{
    struct Case
    {
        double value;
        int32_t low;
        int32_t high;
        int32_t expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN acts as a 0 that is then held to the range, so 1..10 gives 1. 2147483647.5 lies above
    // the top end but below the next integer, so holding and cutting both give INT32_MAX.
    const Case cases[] = {
        {2.9, INT32_MIN, INT32_MAX, 2},
        {-2.9, INT32_MIN, INT32_MAX, -2},
        {3e10, INT32_MIN, INT32_MAX, INT32_MAX},
        {-3e10, INT32_MIN, INT32_MAX, INT32_MIN},
        {inf, INT32_MIN, INT32_MAX, INT32_MAX},
        {-inf, INT32_MIN, INT32_MAX, INT32_MIN},
        {nan, INT32_MIN, INT32_MAX, 0},
        {nan, 1, 10, 1},
        {0.5, 1, 10, 1},
        {12.0, 1, 10, 10},
        {2147483647.5, INT32_MIN, INT32_MAX, INT32_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampedInt(c.value, c.low, c.high), c.expected) << c.value << " in " << c.low << ".." << c.high;
}
