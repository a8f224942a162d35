// The instance of a resource block that is mined in stages and grows back: each break uses up
// one of a random number of hits, a used-up stage turns the block into the next smaller stage
// (the previous entry of the block table), and the smallest stage regrows into the full block
// after a random time. The stage and the hits left live in the cell, so they survive a save.
#pragma once

#include "Source/Game/world/BlockInstance.h"

class SpawnResource : public BlockInstance
{
public:
    static constexpr int32_t kFullStage = 4;
    static constexpr int32_t kExhaustedStage = 1;

    // Takes the stage and hits kept in the cell, else starts a full block with fresh hits.
    SpawnResource(const CellPos& cell, int32_t blockType);

    void Tick(float elapsed) override;
    // Always false: the block stays; a break uses a hit and may step the stage.
    bool OnCrash(const CellPos& cell) override;
    bool OccupiesCell(const CellPos& cell, int32_t typeIndex) const override
    {
        (void)typeIndex;
        return cell == m_cell;
    }

    int32_t GetStage() const { return m_stage; }
    int32_t GetHitsLeft() const { return m_hitsLeft; }
    // Seconds until the block regrows; -1 when it is not growing.
    float GetRegrowTimer() const { return m_regrowTimer; }

private:
    void StoreState() const;

    float m_regrowTimer = -1.0f;
    int32_t m_stage = kFullStage;
    int32_t m_hitsLeft = 0;
};
