// A block of a generated pyramid that gives way under a creature standing on it: the block
// vanishes, so the creature falls, and a collapse animation plays; a recovering trap fills its
// cell with "dirt1" once the animation is over. Block instances are not saved: a loaded world
// makes the traps again from its blocks.
#pragma once

#include "Source/Game/world/BlockInstance.h"
#include "core/ReferenceCount.h"

class SpineAnimationEntity;
class World;

class PyramidTrap : public BlockInstance
{
public:
    // A creature this close to the cell's centre (world units) or off the ground sets it off.
    static constexpr float kTriggerReach = 15.0f;
    static constexpr const char* kRecoverBlock = "dirt1";

    // Keeps the skeleton named by the type's "param1" when the type exists.
    PyramidTrap(World* world, const CellPos& cell, int32_t blockType);
    ~PyramidTrap() override;

    // Refills a recovering trap once the collapse is over; gives way under the first creature in
    // the cell above; advances the collapse while the cell is seen close up.
    void Update(float dt) override;
    // The collapse animation at the cell's bottom centre, in pass 1, once triggered.
    void Draw(float x, float y, int32_t pass) override;

    bool IsTriggered() const { return m_triggered; }
    bool IsFinished() const { return m_finished; }
    SpineAnimationEntity* GetSkeleton() const { return m_skeleton.Get(); }

private:
    World* m_world;
    bool m_finished = false;
    bool m_triggered = false;
    Ref<SpineAnimationEntity> m_skeleton;
};
