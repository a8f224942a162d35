// A bed: the block object of a cell whose block type has "bed". It draws itself as a skeleton,
// made the first time the bed is in view, and shows the skeleton's name sign while a dwarf owns it.
#pragma once

#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/BlockInstance.h"
#include "core/ReferenceCount.h"

#include <cstdint>

class Bed : public BlockInstance
{
public:
    // The layer the bed's skeleton is drawn in.
    static constexpr int32_t kDrawLayer = 76;
    // The kind byte of beds.
    static constexpr uint8_t kKindByte = 1;

    Bed(const CellPos& cell, int32_t blockType);

    // Whether the bed is free, the sign's visibility by it, and the skeleton's step.
    void Update(float dt) override;
    // In the first layer pass: the skeleton (made once) queued in layer 76 while the cell is in
    // view and details show, lit by the cell's light and mirrored with the cell's mirror flag.
    void Draw(float x, float y, int32_t pass) override;

    bool IsFree() const { return m_free; }
    bool WasDrawn() const { return m_drawn; }
    SpineAnimationEntity* GetSkeleton() const { return m_skeleton.Get(); }

private:
    bool m_free = true;
    bool m_drawn = false;
    Ref<SpineAnimationEntity> m_skeleton;
};
