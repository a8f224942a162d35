// A point light fixed at a cell (a fire, a lit cell of a spell): it shines from the cell's centre.
#pragma once

#include "Source/Game/render/DLight.h"

class DLightCell : public DLight
{
public:
    DLightCell(const vec2i& cell, int32_t range, float intensity, const Color3i& colour, bool registerLight)
        : DLight(range, intensity, colour, registerLight), m_cell(cell)
    {
    }

    vec2i GetCell(int32_t cellSize) const override
    {
        (void)cellSize;
        return m_cell;
    }
    // The cell's centre: cell x cell size + cell size / 2.
    vec2f GetPosition(int32_t cellSize) const override
    {
        const float size = static_cast<float>(cellSize);
        return vec2f(static_cast<float>(m_cell.x) * size + size / 2.0f,
                     static_cast<float>(m_cell.y) * size + size / 2.0f);
    }

private:
    vec2i m_cell;
};
