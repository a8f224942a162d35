// The colours of the players of a networked game, one per player slot.
#pragma once

#include <array>
#include <cstdint>

namespace PlayerColorTable
{
struct Colour
{
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
};
inline constexpr std::array<Colour, 8> kColours = {{{230, 60, 50},
                                                    {60, 120, 230},
                                                    {70, 190, 70},
                                                    {240, 200, 40},
                                                    {170, 80, 210},
                                                    {240, 140, 40},
                                                    {60, 200, 200},
                                                    {230, 110, 180}}};
// The colour of a slot; white for an index outside the table.
inline Colour Get(int32_t slot)
{
    return slot >= 0 && static_cast<size_t>(slot) < kColours.size() ? kColours[static_cast<size_t>(slot)] : Colour{};
}
} // namespace PlayerColorTable
