// The 99 ordered draw layers of a game frame.
// Stand-in: only the layers' disabled flags, which the start menu and the screen effects switch;
// queueing draw items and drawing the layers come with the draw layers.
#pragma once

#include "core/Singleton.h"

#include <array>
#include <cstdint>

class Render : public IInstance<Render>
{
public:
    static constexpr int32_t kLayerCount = 99;

    // Enables every layer again.
    void ResetLayerFlags() { m_disabled.fill(0); }
    // Out-of-range layers are ignored (and read as enabled).
    void SetLayerDisabled(int32_t layer, bool disabled)
    {
        if (layer >= 0 && layer < kLayerCount)
            m_disabled[static_cast<size_t>(layer)] = disabled ? 1 : 0;
    }
    bool IsLayerDisabled(int32_t layer) const
    {
        return layer >= 0 && layer < kLayerCount && m_disabled[static_cast<size_t>(layer)] != 0;
    }

private:
    std::array<uint8_t, kLayerCount> m_disabled{};
};
