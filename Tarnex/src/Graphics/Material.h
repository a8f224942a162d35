// A blend mode by handle: the pair of blend factors applied to everything drawn with it.
#pragma once

#include "Tarnex/src/Resource/IEngineResource.h"

#include <cstdint>

namespace Tarnex
{
class Material final : public AbstractEngineResourceT<kResourceMaterial>
{
public:
    // Handles of the three materials every engine has from start-up.
    static constexpr int kSolid = 0;
    static constexpr int kAlpha = 1;
    static constexpr int kAdditive = 2;

    Material() = default;
    Material(int32_t source, int32_t destination) : m_source(source), m_destination(destination) {}

    // Factor ids 1 to 10 stay; anything else means zero.
    static int32_t ClampFactor(int factor) { return factor >= 1 && factor <= 10 ? factor : 0; }

    int32_t Source() const { return m_source; }
    int32_t Destination() const { return m_destination; }
    void SetBlend(int source, int destination)
    {
        m_source = ClampFactor(source);
        m_destination = ClampFactor(destination);
    }

private:
    int32_t m_source = 0;
    int32_t m_destination = 0;
};
} // namespace Tarnex
