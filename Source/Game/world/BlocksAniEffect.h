// A short visual effect that moves the drawn picture of one block cell (such as the shake of a
// struck block); the world's block-effect container keeps and advances it.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>

class BlocksAniEffect : public ReferenceCount
{
public:
    // Kind bits: which of the cell's blocks the offset moves.
    static constexpr uint8_t kMovesBack = 0x1;
    static constexpr uint8_t kMovesFront = 0x2;

    explicit BlocksAniEffect(uint8_t kind) : m_kind(kind) {}
    ~BlocksAniEffect() override = default;

    virtual void Update(float dt) { m_remaining -= dt; }

    const CellPos& GetCell() const { return m_cell; }
    void SetCell(const CellPos& cell) { m_cell = cell; }
    // The drawing offset in pixels.
    const vec2f& GetOffset() const { return m_offset; }
    // Seconds left; the effect ends at 0 or less.
    float GetRemaining() const { return m_remaining; }
    void SetRemaining(float seconds) { m_remaining = seconds; }
    uint8_t GetKind() const { return m_kind; }

protected:
    CellPos m_cell;
    vec2f m_offset{0.0f, 0.0f};
    float m_remaining = 0.0f;
    uint8_t m_kind = 0;
};
