// Releases water when the block its object stands on is destroyed: a source of its water count
// fills the cell, and the object goes.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

#include <cstdint>

class WaterFallOnCrashBehaviour : public GameBehaviour
{
public:
    // Takes the front block of its cell and "water_count" (an absent key gives 0).
    void Start() override;
    // Once the cell's front block differs from the one taken (or there was none), a source of the
    // water count joins the water at the cell and the object is destroyed.
    void Update(float dt) override;

    int32_t GetBlockIndex() const { return m_blockIndex; }
    int32_t GetWaterCount() const { return m_waterCount; }

private:
    int32_t m_blockIndex = -1;
    int32_t m_waterCount = 10;
};
