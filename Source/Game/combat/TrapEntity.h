// The colony's trap: a placed device that snaps at the first creature of its "creature" kinds that
// steps into its cell close to it, deals "healt" (absolute, or relative to the creature's maximum
// health) and re-arms 3 seconds later; after its "count" snaps it fades out and goes. Only its
// snaps are saved; a loaded trap is armed.
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/render/AnimationContainer.h"
#include "core/QuadTree.h"

#include <cstdint>

class TrapEntity : public ItemEntity, public AnimationContainer
{
public:
    // A creature is caught only this close to the trap horizontally (world units).
    static constexpr float kReach = 10.0f;
    // Seconds from a snap to the trap's next state.
    static constexpr float kRearmTime = 3.0f;
    // The countdown of an armed trap.
    static constexpr float kArmed = -1.0f;
    // The fade after the last use: its delay and length, and the time until the world removes it.
    static constexpr float kFadeDelay = 0.4f;
    static constexpr float kFadeTime = 1.0f;
    static constexpr float kRemovalTime = 1.4f;
    // The match statistics counter of damage dealt on a biome level.
    static constexpr int32_t kStatDamage = 2;

    TrapEntity() = default;
    ~TrapEntity() override;

    // Its tweens; then, unless removed, the entity's frame and, on the machine that owns it, the
    // re-arm countdown or the watch over its cell.
    void Update(float dt) override;
    // Drawn in the colour of its fade.
    void DrawImage(float dx, float dy, int32_t index) override;

    bool IsArmed() const { return m_rearmCountdown == kArmed; }
    float GetRearmCountdown() const { return m_rearmCountdown; }
    int32_t GetUseCount() const { return m_useCount; }
    // Uses before the trap fades: "count", 1 by default.
    float GetUseLimit() const;

    // The snaps (int32), then the placed entity's record.
    void SaveState(IByteStream& stream) override;
    // The snaps only in files above 184; false at the first failed read.
    bool LoadState(IByteStream& stream) override;

private:
    // The first creature of the kinds in the cell close to the trap takes the snap.
    void Watch();

    float m_rearmCountdown = kArmed;
    int32_t m_useCount = 0;

    // The quadtree's answer of the last watch, kept so that a watch allocates nothing once the list
    // has grown.
    static inline QuadTrees::QuadTree::PointList s_found;
};
