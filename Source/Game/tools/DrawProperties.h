// The draw settings of a block or an item as the editors show them: alignment, scale (on both
// axes or one), mirroring and offset, read from and written back to the items of a property set.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <string>
#include <vector>

class Properties;

struct DrawProperties
{
    // Flags: 2 down, 4 up, 8 left, 16 right, 32 center; 0 for none.
    uint8_t align = 0;
    float scale = 1.0f;
    bool mirror = false;
    // 0 scales both axes, 1 only x, 2 only y.
    int32_t axis = 0;
    vec2f offset{0.0f, 0.0f};

    static constexpr uint8_t kDown = 2;
    static constexpr uint8_t kUp = 4;
    static constexpr uint8_t kLeft = 8;
    static constexpr uint8_t kRight = 16;
    static constexpr uint8_t kCenter = 32;

    // From "draw_align", "scale", "scale_xaxis" or "scale_yaxis", "mirrorx", "draw_offset_x" and
    // "draw_offset_y"; what is missing takes its default.
    void Read(const Properties& properties);
    // Appends the property items of what differs from the defaults, in this order: the alignment
    // words (left, right, up, down, center joined by "|"), "scale=%.2f", the axis flag, "mirrorx"
    // (unless the list holds it already) and the offset with one decimal each.
    void Write(std::vector<std::string>& items) const;
    // The widget in the current GUI window: a 3 by 3 grid of alignment buttons, the three axis
    // buttons, "mirror", the scale field and slider and the offset. True on the frame a field
    // changed. The center flag has no button: a loaded one stays until a button is pressed.
    bool Edit();
};
