// A point light that follows a point (a torch carried by a creature, a glowing object); it is off
// until switched on.
#pragma once

#include "Source/Game/render/DLight.h"

#include <algorithm>

class DLightPos : public DLight
{
public:
    DLightPos(const vec2f& position, int32_t range, float intensity, const Color3i& colour, bool registerLight)
        : DLight(range, intensity, colour, registerLight), m_position(position)
    {
    }

    // The position divided by the cell size, truncated (held inside the integers for positions far
    // off any world).
    vec2i GetCell(int32_t cellSize) const override
    {
        if (cellSize == 0)
            return vec2i(0, 0);
        const auto cell = [cellSize](float v) {
            const float c = v / static_cast<float>(cellSize);
            return c == c ? static_cast<int32_t>(std::clamp(c, -2.0e9f, 2.0e9f)) : 0;
        };
        return vec2i(cell(m_position.x), cell(m_position.y));
    }
    vec2f GetPosition(int32_t cellSize) const override
    {
        (void)cellSize;
        return m_position;
    }
    bool IsActive() const override { return m_active != 0; }

    void SetPosition(const vec2f& position)
    {
        if (position.x == m_position.x && position.y == m_position.y)
            return;
        m_position = position;
        Changed();
    }
    void SetActive(bool active)
    {
        if ((m_active != 0) == active)
            return;
        m_active = active ? 1 : 0;
        Changed();
    }

private:
    vec2f m_position;
    uint8_t m_active = 0;
};
