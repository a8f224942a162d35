// The configurable move tests of a data-driven mob: which steps up and sideways the path search
// may take for it ("can_climb", "can_fly_up", "can_jump", "can_rock_climb").
#pragma once

#include "Source/Game/ai/AI.h"
#include "Source/Game/objects/GameBehaviour.h"

class PathfindingBehaviour : public GameBehaviour
{
public:
    PathfindingBehaviour() = default;

    // The creature of the object; each flag is set exactly when its key's value is "true".
    void Awake() override;

    // The step from the node's cell (from) up to target, with the values the search recorded for
    // the node.
    virtual bool CanMoveUp(const vec2i& target, const vec2i& from, const AI::SearchNode& node) const;
    // The step from the node's cell (from) sideways to target.
    virtual bool CanMoveSideways(const vec2i& target, const vec2i& from, const AI::SearchNode& node) const;
    // Every cell passes.
    virtual bool AcceptsCell(const vec2i& cell) const
    {
        (void)cell;
        return true;
    }
    virtual bool CanClimb() const { return m_canClimb; }
    virtual bool CanRockClimb() const { return m_canRockClimb; }
    virtual bool CanFlyUp() const { return m_canFlyUp; }
    bool CanJump() const { return m_canJump; }
    AI* GetMob() const { return m_mob; }

private:
    bool m_canClimb = true;
    bool m_canFlyUp = false;
    bool m_canJump = true;
    bool m_canRockClimb = false;
    AI* m_mob = nullptr;
};
