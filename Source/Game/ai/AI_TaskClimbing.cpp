// Climbing a wall.
#include "Source/Game/ai/AI_TaskClimbing.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldTypes.h"

#include <algorithm>
#include <cmath>

namespace
{
// Moves a creature vertically by setting its velocity each frame while its x is pinned to the
// chosen wall. Start saves the state and derives direction and target height from the target cell;
// Update measures the distance left and either goes on or restores that state. Both must use the
// same cell size, 60 without a world.
float CellSizeOf(const AI& creature)
{
    const IGameWorld* world = IGameWorld::Of(creature.GetMoveWorld());
    return world ? static_cast<float>(world->GetCellSize()) : 60.0f;
}
} // namespace

int32_t AI_TaskClimbing::Start()
{
    if (!owner)
        return kDoneAtOnce;
    const float size = CellSizeOf(*owner);
    direction = targetCell.y < owner->GetPositionCell().y ? -1 : 1;
    // With cells of 60 and target row 3, climbing up aims at 180 and climbing down at 235. The
    // creature's own row counts as down.
    targetY =
        direction < 0 ? static_cast<float>(targetCell.y) * size : static_cast<float>(targetCell.y + 1) * size - 5.0f;
    savedState = owner->GetState();
    owner->SetState(kStateClimbing);
    owner->SetAnimation(animationIndex);
    return kStarted;
}

int32_t AI_TaskClimbing::Update(float dt)
{
    // When something else changed the state, the saved one is not put back, so the new state
    // stands.
    if (!owner || owner->GetState() != kStateClimbing)
        return kEndFailed;
    const vec2f position = owner->GetExactPosition();
    // The count is not reset, so a single update without vertical movement ends the climb.
    if (position.y == lastPosition.y)
        ++stuck;
    if (side == 0)
        owner->SetFacing(-1);
    else if (side == 1)
        owner->SetFacing(1);
    const float ox = static_cast<float>(owner->GetWidth()) * 0.5f * static_cast<float>(owner->GetFacing());
    const float oy = -static_cast<float>(owner->GetHeight() / 2);
    const float size = CellSizeOf(*owner);
    const float column = static_cast<float>(owner->GetPositionCell().x);
    // The offset follows the facing. In column 2 with cells of 60 and a width of 40, the left wall
    // gives x 140 and the right wall 160.
    const float targetX = side == 1   ? (column + 1.0f) * size - ox
                          : side == 2 ? (column + 0.5f) * size
                                      : column * size - ox;
    const float reference =
        direction < 0 ? position.y + oy : static_cast<float>(owner->GetHeight() / 2) + position.y + 5.0f;
    const bool goesOn = direction < 0 ? targetY < reference : targetY > reference;
    const float distance = std::fabs(targetY - reference);
    const vec2f velocity = owner->GetVelocity();
    if (goesOn && dt > 0.0f && stuck == 0 && distance > 4.0f)
    {
        // The speed is capped to land on the target: speed 300 with dt 0.05 would cover 15, so a
        // distance of 6 gives 120.
        const float step = std::min(static_cast<float>(owner->GetClimbSpeed()) * dt, distance) / dt;
        owner->SetVelocity(vec2f(velocity.x, step * static_cast<float>(direction)));
        owner->SetExactPosition(vec2f(targetX, position.y));
        lastPosition = position;
        return kRunning;
    }
    owner->SetState(savedState);
    owner->SetVelocity(vec2f(velocity.x, 0.0f));
    return kEndFailed;
}
