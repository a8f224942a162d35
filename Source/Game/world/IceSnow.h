// The instance of an ice or snow block that melts: at once where the level is warm enough, under
// deep water, and into water of its own when it goes.
#pragma once

#include "Source/Game/world/BlockInstance.h"

class IceSnow : public BlockInstance
{
public:
    IceSnow(const CellPos& cell, int32_t blockType) : BlockInstance(cell, blockType) {}

    // Whether an ice or snow block at the cell gets an instance: below the frozen line always,
    // above it only with a third-layer block.
    static bool IsIceSnowCell(const CellPos& cell);

    void Tick(float elapsed) override;

    // Seconds until the block melts; -1 while it does not melt.
    float GetMeltTimer() const { return m_meltTimer; }

private:
    float m_meltTimer = -1.0f;
};
