// Channel arithmetic of the integer red, green, blue colour.
#include "core/Color3i.h"

// Channel-wise integer arithmetic in which each operation returns a new colour, cuts quotients
// toward zero and leaves results unclamped.
Color3i Color3i::Average(const Color3i& a, const Color3i& b)
{
    return {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2};
}

Color3i Color3i::AverageOf(const Color3i* colours, int count)
{
    // No colours gives black and avoids a null read.
    if (!colours || count < 1)
        return {};
    Color3i sum;
    for (int i = 0; i < count; ++i)
    {
        sum.r += colours[i].r;
        sum.g += colours[i].g;
        sum.b += colours[i].b;
    }
    // Dividing once, after summing, loses less: 1, 1 and 2 give 4 / 3 = 1.
    return Divide(sum, count);
}

Color3i Color3i::Multiply(const Color3i& a, const Color3i& b)
{
    // The product comes first: 128 * 128 / 255 = 64, whereas 128 / 255 would already be 0.
    return {a.r * b.r / 255, a.g * b.g / 255, a.b * b.b / 255};
}

Color3i Color3i::Scale(const Color3i& c, int level)
{
    return {level * c.r / 255, level * c.g / 255, level * c.b / 255};
}

Color3i Color3i::Divide(const Color3i& c, int divisor)
{
    if (divisor == 0)
        return c;
    return {c.r / divisor, c.g / divisor, c.b / divisor};
}
