// Curve sampling between evenly spaced samples.
#include "core/CurveSample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Runs a table of curves through CurveSample: t is clamped to 0..1, an empty curve gives 0 and NaN
// gives the first sample. At 0.75, {0, 10, 20} lies halfway from 10 to 20: 15.
TEST(CurveSample, InterpolatesAndClampsTheParameter)
{
    struct Case
    {
        std::vector<float> curve;
        float t;
        float expected;
    };
    const Case cases[] = {
        {{0, 10}, 0.25f, 2.5f},
        {{0, 10}, 1.0f, 10.0f},
        {{0, 10}, 7.0f, 10.0f},
        {{0, 10}, -1.0f, 0.0f},
        {{0, 10, 20}, 0.75f, 15.0f},
        {{4}, 0.5f, 4.0f},
        {{1, 2, 3, 4}, 0.99999994f, 4.0f},
        {{}, 0.5f, 0.0f},
        {{3, 9}, std::nanf(""), 3.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CurveSample(c.curve, c.t), c.expected, 1e-4f) << c.t;
}
