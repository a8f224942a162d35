// The picture rectangle of a block or resource inside its cell.
#include "Source/Game/world/ResourceImageRect.h"

#include "core/Properties.h"
#include "core/PropertyValue.h"

namespace
{
constexpr int kCentre = PropertyValue::DirCenter;
constexpr int kTop = PropertyValue::DirUp;
constexpr int kBottom = PropertyValue::DirDown;
constexpr int kLeft = PropertyValue::DirLeft;
constexpr int kRight = PropertyValue::DirRight;
// The cell's width in the units of the draw offsets.
constexpr float kOffsetUnits = 60.0f;

bool Has(const Properties& p, PropertyEnum number) { return p.FindValue(number).key != Prop_none; }

// The horizontal place of the right or left flags; a mirrored picture swaps them.
void PlaceHorizontally(int flags, bool mirrored, float c, const vec2f& size, vec2f& offset)
{
    // The flag that leads to the right edge is the left one for a mirrored picture. With both
    // flags set the picture goes right in either case.
    const bool right = mirrored ? (flags & kLeft) != 0 : (flags & kRight) != 0;
    offset.x = right ? c - size.x : 0.0f;
}
} // namespace

// The size is settled first, then the alignment places that final size, and the draw offsets shift
// the result.
void ComputeResourceImageRect(const Properties* properties, const vec2f& imageSize, bool mirrored, float cellSize,
                              vec2f& offset, vec2f& size, float scale)
{
    if (!properties)
        return;
    const Properties& p = *properties;
    const float c = cellSize;
    size = vec2f(c, c);
    if (Has(p, Prop_max_image))
    {
        const float m = p.GetFloat(Prop_max_image, c, c);
        // Both sides take the same ratio, so the proportions stay: a 30 by 60 picture with a
        // maximum of 60 gives 0.5 and a size of 15 by 30. A maximum of 0 gives an empty size
        // instead of a division by zero.
        const float k = m != 0.0f ? imageSize.x / m : 0.0f;
        size = vec2f(k * imageSize.x, k * imageSize.y);
        offset = vec2f((c - size.x) * 0.5f, (c - size.y) * 0.5f);
    }
    else if (p.HasFlag(Prop_scale_yaxis))
    {
        // The height stays the cell's and the width follows the picture: 20 by 80 in a cell of 40
        // becomes 10 by 40. A picture without height keeps the full square.
        if (imageSize.y != 0.0f)
            size.x = c / imageSize.y * imageSize.x;
    }
    else if (p.HasFlag(Prop_scale_xaxis))
    {
        if (imageSize.x != 0.0f)
            size.y = c / imageSize.x * imageSize.y;
    }
    const float factor = p.GetFloat(Prop_scale, 1.0f, 1.0f) * scale;
    size = vec2f(size.x * factor, size.y * factor);

    int flags = 255;
    if (Has(p, Prop_draw_align))
        flags = p.GetFlags(Prop_draw_align);
    else if (Has(p, Prop_align))
        flags = p.GetFlags(Prop_align);
    // Centre is tested first and overrides any side flags set with it.
    if (flags & kCentre)
        offset = vec2f(c / 2 - size.x / 2, c / 2 - size.y / 2);
    else if (flags & (kTop | kBottom))
    {
        // Top wins when both vertical flags are set.
        offset.y = (flags & kTop) ? 0.0f : c - size.y;
        if (flags & (kRight | kLeft))
            PlaceHorizontally(flags, mirrored, c, size, offset);
        else
            offset.x = c / 2 - size.x / 2;
    }
    else if (flags & (kRight | kLeft))
    {
        PlaceHorizontally(flags, mirrored, c, size, offset);
        offset.y = c / 2 - size.y / 2;
    }
    // Added after the alignment and not turned round by mirroring: 15 in a cell of 40 moves the
    // picture by 10.
    if (Has(p, Prop_draw_offset_x))
        offset.x += p.GetFloat(Prop_draw_offset_x, 1.0f, 0.0f) * c / kOffsetUnits;
    if (Has(p, Prop_draw_offset_y))
        offset.y += p.GetFloat(Prop_draw_offset_y, 1.0f, 0.0f) * c / kOffsetUnits;
}
