// The instance of a dripping ceiling: a looping drip effect under the block that stops while the
// cells below hold water or are blocked, and starts again a few seconds later.
#pragma once

#include "Source/Game/world/BlockInstance.h"

class DropRain : public BlockInstance
{
public:
    DropRain(const CellPos& cell, int32_t blockType);
    ~DropRain() override;

    void Update(float dt) override;
    void Tick(float elapsed) override;

    // The running drip effect; -1 for none.
    int32_t GetEffectIndex() const { return m_effect; }
    float GetWaitTimer() const { return m_waitTimer; }

private:
    int32_t m_effect = -1;
    float m_waitTimer = 0.0f;
};
