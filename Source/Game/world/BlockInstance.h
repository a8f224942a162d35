// The state and behaviour of one block cell beyond its id in the grid (seeds, spawners, traps,
// plants ...), owned by the blocks manager.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>

class IEnemyBase;

class BlockInstance : public ReferenceCount
{
public:
    BlockInstance(const CellPos& cell, int32_t blockType) : m_cell(cell), m_blockType(blockType) {}
    ~BlockInstance() override = default;
    BlockInstance(const BlockInstance&) = delete;
    BlockInstance& operator=(const BlockInstance&) = delete;

    // Every frame with the seconds since the last frame.
    virtual void Update(float dt) { (void)dt; }
    // About once a second with the seconds accumulated since the last tick (1 or more).
    virtual void Tick(float elapsed) { (void)elapsed; }
    // From the world's layer drawing, for instances on cells that are not hidden; (x, y) is the
    // drawing offset and pass the layer pass (0, 1 or 2).
    virtual void Draw(float x, float y, int32_t pass) { (void)x, (void)y, (void)pass; }
    // The manager drops an instance that reports dead.
    virtual bool IsDead() const { return m_dead != 0; }
    // An attack on a cell this instance claims; the attacker may be null.
    virtual void OnAttack(IEnemyBase* attacker) { (void)attacker; }
    // The claimed cell's block is about to go; false keeps the block.
    virtual bool OnCrash(const CellPos& cell)
    {
        (void)cell;
        return true;
    }
    // Whether the instance claims the cell (a multi-cell instance claims more than its own);
    // typeIndex is -1 when the caller has no block type.
    virtual bool OccupiesCell(const CellPos& cell, int32_t typeIndex) const
    {
        (void)cell, (void)typeIndex;
        return false;
    }
    // The instance's block moved from one cell to another.
    virtual void SetCell(const CellPos& oldCell, const CellPos& newCell)
    {
        (void)oldCell;
        m_cell = newCell;
    }
    // After the draw layers, with the world's camera offset.
    virtual void DrawOnTop(const vec2f& cameraOffset) { (void)cameraOffset; }

    const CellPos& GetCell() const { return m_cell; }
    int32_t GetBlockType() const { return m_blockType; }
    uint8_t GetKindByte() const { return m_kindByte; }
    // Whether the instance draws its cell's block itself, so that the grid draws no base picture
    // beneath it.
    bool DrawsCell() const { return m_drawsCell != 0; }
    bool IsReplaceable() const { return m_replaceable != 0; }
    void SetDead() { m_dead = 1; }

protected:
    CellPos m_cell;
    // Index of the world's block table of the type that made the instance.
    int32_t m_blockType = -1;
    uint8_t m_dead = 0;
    // Free for the kinds: the bed kind sets it to 1.
    uint8_t m_kindByte = 0;
    // 1: the instance ends as soon as its cell's front block is replaced.
    uint8_t m_replaceable = 0;
    // 1: the kind draws its cell's block itself.
    uint8_t m_drawsCell = 0;
};
