// The instance of a garland block: a switched-off point light of its own and four lamps that the
// block's skeleton animation switches on and off, each in a random colour, by its events.
#pragma once

#include "Source/Game/render/DLightPos.h"
#include "Source/Game/world/BlockInstance.h"

#include <array>
#include <memory>

class Garland : public BlockInstance, public DLightPos
{
public:
    static constexpr int32_t kLamps = 4;

    Garland(const CellPos& cell, int32_t blockType, const vec2f& centre);
    ~Garland() override;

    // Makes the lamps on the first call, then applies the skeleton's pending lamp events.
    void Update(float dt) override;
    bool OccupiesCell(const CellPos& cell, int32_t typeIndex) const override
    {
        (void)typeIndex;
        return cell == m_cell;
    }

    // Null until the first update.
    const DLightPos* GetLamp(int32_t i) const { return m_lamps[static_cast<size_t>(i)].get(); }

private:
    vec2f m_centre;
    std::array<std::unique_ptr<DLightPos>, kLamps> m_lamps;
};
