// The light arithmetic: each channel of a sum and a tint lands in its own channel, clamped as
// the lighting expects, whatever the channels hold (data may give values outside 0..255).
#include "Source/Game/render/LightColour.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
TEST(LightColourTest, PackedKeepsEachChannelInItsPlace)
{
    const struct
    {
        int32_t r, g, b;
    } cases[] = {{0, 0, 0},
                 {1, 2, 3},
                 {255, 0, 7},
                 {-1, 255, -1},
                 {INT32_MIN, 0, INT32_MAX},
                 {0x12345678, -0x789ABC, 0x7F},
                 {-255, -254, -253}};
    for (const auto& c : cases)
    {
        const Color3i packed = LightColour::Packed(c.r, c.g, c.b);
        EXPECT_EQ(packed, Color3i(c.r, c.g, c.b)) << c.r << ", " << c.g << ", " << c.b;
    }
}

TEST(LightColourTest, SumsAndTintsWorkChannelByChannel)
{
    const struct
    {
        Color3i a, b, sum, tint;
    } cases[] = {
        {{10, 20, 30}, {1, 2, 3}, {11, 22, 33}, {0, 0, 0}},
        {{200, 100, 0}, {100, 200, 255}, {255, 255, 255}, {78, 78, 0}},
        {{255, 128, 64}, {255, 255, 255}, {255, 255, 255}, {255, 128, 64}},
        {{-20, 300, 5}, {10, -10, 250}, {0, 255, 255}, {0, -11, 4}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(LightColour::Add(c.a, c.b), c.sum);
        EXPECT_EQ(LightColour::Tint(c.a, c.b), c.tint);
    }
}
} // namespace
