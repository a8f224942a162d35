// The instance of a block that now and then grows a hanging root into the empty cell below it.
#pragma once

#include "Source/Game/world/BlockInstance.h"

class RootsGrowth : public BlockInstance
{
public:
    RootsGrowth(const CellPos& cell, int32_t blockType) : BlockInstance(cell, blockType) {}

    void Update(float dt) override;
    void Tick(float elapsed) override;

    // Seconds until the next root; -1 while no growth runs.
    float GetGrowthTimer() const { return m_growthTimer; }
    void SetGrowthTimer(float seconds) { m_growthTimer = seconds; }

private:
    float m_growthTimer = -1.0f;
};
