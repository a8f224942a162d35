// A resource block mined in stages that grows back.
#include "Source/Game/world/SpawnResource.h"

#include "Source/Game/world/World.h"
#include "core/NetNotifyFlag.h"
#include "core/Random.h"

namespace
{
// Breaks per stage and the regrowth time in whole seconds, both bounds included.
constexpr int32_t kResourceMinHits = 5;
constexpr int32_t kResourceMaxHits = 15;
constexpr int32_t kResourceMinRegrow = 600;
constexpr int32_t kResourceMaxRegrow = 3600;

float DrawRegrowTime() { return static_cast<float>(Random::Range(kResourceMinRegrow, kResourceMaxRegrow)); }
} // namespace

SpawnResource::SpawnResource(const CellPos& cell, int32_t blockType) : BlockInstance(cell, blockType)
{
    const WorldCell* stored = CurrentWorld ? CurrentWorld->GetCell(cell) : nullptr;
    // A stage outside 1..4 cannot come from this kind; stepping the block index by it would leave
    // the block table, so such a cell starts afresh.
    if (stored && (stored->instanceStateA != 0 || stored->instanceStateB != 0) &&
        stored->instanceStateB >= kExhaustedStage && stored->instanceStateB <= kFullStage)
    {
        m_hitsLeft = stored->instanceStateA;
        m_stage = stored->instanceStateB;
        if (m_stage == kExhaustedStage)
            m_regrowTimer = DrawRegrowTime();
    }
    else
        m_hitsLeft = Random::Range(kResourceMinHits, kResourceMaxHits);
}

void SpawnResource::StoreState() const
{
    if (WorldCell* cell = CurrentWorld ? CurrentWorld->GetCell(m_cell) : nullptr)
    {
        cell->instanceStateA = static_cast<int16_t>(m_hitsLeft);
        cell->instanceStateB = static_cast<int16_t>(m_stage);
    }
}

bool SpawnResource::OnCrash(const CellPos& cell)
{
    (void)cell;
    if (m_stage <= kExhaustedStage)
        return false;
    const bool wasEmpty = m_hitsLeft < 1;
    if (m_hitsLeft >= 1)
        --m_hitsLeft;
    if (wasEmpty || m_hitsLeft == 0)
    {
        m_hitsLeft = Random::Range(kResourceMinHits, kResourceMaxHits);
        --m_stage;
        --m_blockType;
        // The smaller stage goes to the peers even while a received change is being applied.
        PushNetworkSendSwitchOn();
        if (CurrentWorld)
            CurrentWorld->SetFrontBlock(m_cell.x, m_cell.y, m_blockType, true);
        PopNetworkSendSwitch();
        if (m_stage <= kExhaustedStage)
        {
            m_stage = kExhaustedStage;
            m_regrowTimer = DrawRegrowTime();
        }
    }
    StoreState();
    return false;
}

void SpawnResource::Tick(float elapsed)
{
    if (m_regrowTimer == -1.0f)
        return;
    m_regrowTimer -= elapsed;
    if (m_regrowTimer > 0.0f)
        return;
    m_regrowTimer = -1.0f;
    m_blockType += kFullStage - m_stage;
    m_stage = kFullStage;
    m_hitsLeft = Random::Range(kResourceMinHits, kResourceMaxHits);
    if (CurrentWorld)
        CurrentWorld->SetFrontBlock(m_cell.x, m_cell.y, m_blockType, true);
    StoreState();
}
