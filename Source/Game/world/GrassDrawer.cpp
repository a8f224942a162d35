// The grass drawer of a cell.
#include "Source/Game/world/GrassDrawer.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Border.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldCell.h"

void GrassDrawer::Draw()
{
    if (!m_type)
        return;
    Border* border = m_type->grassBorder.Get();
    if (!border && m_type->GetBase())
        border = m_type->GetBase()->grassBorder.Get();
    if (!border)
        return;
    // Held for the call: an animation started here must not outlive its border.
    const Ref<Border> hold(border);
    const WorldCell* cell = m_world.GetCell(m_cell.x, m_cell.y);
    const int32_t variant = cell ? cell->variants : 0;
    border->DrawAnimated(m_cell, m_cameraOffset, static_cast<float>(m_world.GetCellSize()), variant, Border::kTop,
                         true);
}
