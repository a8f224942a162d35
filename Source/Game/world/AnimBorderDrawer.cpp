// The animated border drawer of a cell.
#include "Source/Game/world/AnimBorderDrawer.h"

#include "Source/Game/render/Border.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"

namespace
{
Border* Animated(const BlockType* type)
{
    Border* border = type ? type->border.Get() : nullptr;
    return border && !border->GetAnimations().empty() ? border : nullptr;
}

constexpr int32_t kSides[4] = {Border::kTop, Border::kBottom, Border::kLeft, Border::kRight};
} // namespace

Border* AnimBorderDrawer::AnimatedBorderOf(const BlockType* type)
{
    if (Border* own = Animated(type))
        return own;
    return type ? Animated(type->GetBase()) : nullptr;
}

void AnimBorderDrawer::Draw()
{
    Border* border = AnimatedBorderOf(m_type);
    if (!border)
        return;
    // Held for the call: an animation started here must not outlive its border.
    const Ref<Border> hold(border);
    const int32_t variant = m_world.IsInside(m_cell.x, m_cell.y) ? m_world.GetCellVariantByte(m_cell.x, m_cell.y) : 0;
    const float size = static_cast<float>(m_world.GetCellSize());
    // One side at a time: each strip is placed and turned toward its own side.
    for (int32_t side : kSides)
        if (m_sides & side)
            border->DrawAnimated(m_cell, m_cameraOffset, size, variant, side, false);
}
