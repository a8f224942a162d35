// A farm block: the block object of a cell whose block type has "farm". It keeps the farm manager's
// runs in step with the farm blocks as they are placed, moved and removed, and marks the spawn
// column of its run with the block type's skeletal animation.
#pragma once

#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/BlockInstance.h"
#include "core/ReferenceCount.h"

#include <cstdint>

class BlocksManager;

class Farm : public BlockInstance
{
public:
    // The layers of the spawn column: the skeleton and the block type's third picture.
    static constexpr int32_t kSkeletonLayer = 76;
    static constexpr int32_t kPictureLayer = 80;

    // Joins the farm manager's runs.
    Farm(const CellPos& cell, int32_t blockType);
    // Leaves the runs while its world goes on; when the blocks manager that holds it is torn down
    // with its world (or replaced by the next world's), the runs of that world are forgotten
    // instead, without a recount, since their animals may be gone already.
    ~Farm() override;

    // Advances the spawn-column animation; a finished "destroy" ends it.
    void Update(float dt) override;
    // Once a second: Refresh.
    void Tick(float elapsed) override;
    // Leaves the runs at the old cell and joins them at the new one.
    void SetCell(const CellPos& oldCell, const CellPos& newCell) override;
    // In the first layer pass: the first draw refreshes; while active and in view, the third
    // picture of the block type in layer 80 and the skeleton in layer 76, lit by the cell.
    void Draw(float x, float y, int32_t pass) override;

    // Whether the farm's column is its run's spawn column: its animation arrives (or plays "main"
    // at once on the first refresh); otherwise an active animation plays "destroy".
    void Refresh();

    bool IsActive() const { return m_active != 0; }
    bool IsLeaving() const { return m_leaving != 0; }
    SpineAnimationEntity* GetAnimation() const { return m_animation.Get(); }

private:
    uint8_t m_active = 0;
    Ref<SpineAnimationEntity> m_animation;
    uint8_t m_firstRefresh = 1;
    uint8_t m_leaving = 0;
    // The blocks manager current when the farm was made: the one that holds it.
    const BlocksManager* m_owner = nullptr;
};
