// The dig tracker of a digging monster: it claims the one cell being dug, turns the creature to
// it, sets up the block's dig strength, shares the strike strength among all the monsters digging
// the same cell, and lets everything go when the block breaks or the dig is abandoned.
// Stand-in: the creature's own list of cells to dig, the rooms (a block inside one keeps its plain
// strength) and the block flags that make a block give way at 0.1 come with the creature base,
// the buildings and the block types; until then every block counts as outside a room, and the
// colleagues counted are the live trackers digging the cell (every digging monster is attackable).
#pragma once

#include "Source/Game/ai/Activities.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class AI;
class IByteStream;

class CanDigs : public ReferenceCount
{
public:
    // The movement state of a creature that digs.
    static constexpr int32_t kStateDigging = Activities::kStateDigging;
    // The cell flag of a block under a strike mark.
    static constexpr uint16_t kMarkFlag = 0x4;

    explicit CanDigs(AI* owner);
    ~CanDigs() override;

    // Claims the cell, saves the creature's activity and state and turns it to the cell (digging
    // at once when the cell is in its column).
    void AddDigCell(const vec2i& cell);
    // In the digging state: reads the block once (no block cancels) and makes the cell's dig mark,
    // then keeps the mark alive and cancels when the block changed.
    void Update(float dt);
    // One strike, shared among the monsters digging the cell; true when the block broke.
    bool StrikeBlock(float strength);
    // Abandons the dig: restores the creature's activity and state and forgets the target.
    void Cancel();
    // The strength one strike takes off a block for n diggers, with the share factor.
    static float StrikeStrength(float strength, int32_t diggers, float factor);

    // int32 saved value, read-block byte, int32 block index, saved byte, target (two int32).
    virtual bool SaveState(IByteStream& stream) const;
    // Reads the saved byte from files that carry it, and the target likewise; the block is read
    // again at the next update. False on a short read, keeping what was read.
    virtual bool LoadState(IByteStream& stream);

    AI* GetOwner() const { return m_owner; }
    const vec2i& GetTarget() const { return m_target; }
    int32_t GetBlockIndex() const { return m_blockIndex; }
    bool IsReadingBlock() const { return m_readBlock != 0; }
    // The live trackers (for counting the diggers of one cell).
    static const std::vector<CanDigs*>& GetAll();

private:
    void FinishDig();

    AI* m_owner = nullptr;
    int32_t m_blockIndex = -1;
    int32_t m_savedValue = 0;
    uint8_t m_savedByte = 0;
    uint8_t m_readBlock = 0;
    vec2i m_target{0, 0};
};
