// Tagged values: readers with their defaults and the text form.
#include "core/SimpleVariant.h"

#include <gtest/gtest.h>

#include <limits>

TEST(SimpleVariant, ReadersConvertOnlyTheirTags)
{
    const SimpleVariant f(2.5f);
    EXPECT_EQ(f.AsInt(9), 2);
    EXPECT_EQ(f.AsUInt64(9), 2u);
    EXPECT_EQ(f.AsVec2i(), vec2i(2, 2));
    EXPECT_EQ(SimpleVariant(-1.5f).AsInt(0), -1);
    EXPECT_EQ(SimpleVariant(-3).AsFloat(0), -3.0f);
    EXPECT_EQ(SimpleVariant(-3).AsUInt64(0), 0xFFFFFFFFFFFFFFFDull);
    EXPECT_EQ(SimpleVariant(true).AsInt(7), 7);
    EXPECT_EQ(SimpleVariant("abc").AsFloat(4.0f), 4.0f);
    EXPECT_EQ(SimpleVariant(vec2f(1.5f, -2.5f)).AsVec2f(), vec2f(1.5f, -2.5f));
    EXPECT_EQ(SimpleVariant(vec2f(1.5f, -2.5f)).AsVec2i(), vec2i(1, -2));
    EXPECT_EQ(SimpleVariant(uint64_t(0x100000000ull)).AsUInt64(0), 0x100000000ull);
    SimpleVariant tag8;
    tag8.type = SimpleVariant::UInt32;
    EXPECT_EQ(tag8.AsInt(5), 5);
    // Floats that no int can hold saturate instead of being undefined.
    EXPECT_EQ(SimpleVariant(1e30f).AsInt(0), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(SimpleVariant(std::numeric_limits<float>::quiet_NaN()).AsInt(3), 0);
}

TEST(SimpleVariant, TextForm)
{
    const String def("dflt");
    EXPECT_EQ(SimpleVariant(true).ToString(def, ','), "true");
    EXPECT_EQ(SimpleVariant(false).ToString(def, ','), "false");
    EXPECT_EQ(SimpleVariant(-12).ToString(def, ','), "-12");
    EXPECT_EQ(SimpleVariant(1.5f).ToString(def, ','), "1.50");
    EXPECT_EQ(SimpleVariant("hit").ToString(def, ','), "hit");
    EXPECT_EQ(SimpleVariant(vec2f(10.0f, 0.5f)).ToString(def, ','), "10,0.5");
    EXPECT_EQ(SimpleVariant(vec2f(2.25f, 3.0f)).ToString(def, ','), "2.25,3");
    EXPECT_EQ(SimpleVariant(vec2f(10.0f, 0.0f)).ToString(def, '-'), "10-0");
    EXPECT_EQ(SimpleVariant(vec2f(-0.1f, 0.0f)).ToString(def, ','), "-0.1,0");
    EXPECT_EQ(SimpleVariant().ToString(def, ','), "dflt");
    EXPECT_EQ(SimpleVariant::MakeColor(SimpleVariant::Color255, 1, 2, 3, 4).ToString(def, ','), "dflt");
    EXPECT_EQ(SimpleVariant(uint32_t(5)).ToString(def, ','), "dflt");
}
