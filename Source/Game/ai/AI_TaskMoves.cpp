// The direct movement tasks.
#include "Source/Game/ai/AI_TaskMoves.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/AniFadeIn.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/WorldTypes.h"

#include <algorithm>
#include <cmath>

namespace
{
// Moves a creature by setting its velocity on each update, or by putting it in place outright. The
// flight and the edge walk read the current position every time, limit the speed to what covers
// the remaining distance in one dt, and at the end set the exact spot, enter the state after
// arrival and stop the creature. The portal jump only waits between its two effects. The helpers
// give the cell size, 60 without a world, and play the portal effect when an Effecter exists.
float CellSizeOf(const AI& creature)
{
    const IGameWorld* world = IGameWorld::Of(creature.GetMoveWorld());
    return world ? static_cast<float>(world->GetCellSize()) : 60.0f;
}

void PlayPortal(const vec2f& at)
{
    if (Effecter* effects = Effecter::InstanceIfExists())
        effects->Play(AI_TaskTeleporting::kEffect, &at, false, false, 2.0f, 97, 0.0f, false, true, 0.0f, 0.0f);
}
} // namespace

int32_t AI_TaskDirectFly::Start()
{
    if (!owner)
        return kDoneAtOnce;
    owner->SetState(kStateMovedByTask);
    return kStarted;
}

int32_t AI_TaskDirectFly::Update(float dt)
{
    if (!owner)
        return kEndFailed;
    const vec2f position = owner->GetExactPosition();
    const vec2f d(target.x - position.x, target.y - position.y);
    const float squared = d.x * d.x + d.y * d.y;
    // The fraction is cut off, so arrival reaches slightly beyond 5 units: a squared distance of
    // 25.9 becomes 25 and ends the flight.
    const int64_t whole = static_cast<int64_t>(squared);
    if (whole > 25 && dt > 0.0f)
    {
        const float pace = speed != 0.0f ? speed : static_cast<float>(owner->GetWalkSpeed());
        // With a pace of 100, a dt of 0.1 and 6 units left, min(10, 6) / 0.1 gives a speed of 60,
        // so the last step does not overshoot. The test above keeps dt from being zero in the
        // division.
        const float step = std::min(pace * dt, std::sqrt(static_cast<float>(whole))) / dt;
        const float length = std::sqrt(squared);
        owner->SetVelocity(vec2f(d.x / length * step, d.y / length * step));
        owner->SetFacing(static_cast<int8_t>(d.x > 0.0f ? 1 : d.x < 0.0f ? -1 : 0));
        lastPosition = position;
        return kRunning;
    }
    owner->PlaceAtPoint(target);
    owner->SetState(stateAfter);
    owner->SetVelocity(vec2f(0.0f, 0.0f));
    return kEndFailed;
}

int32_t AI_TaskDirectFlyNoState::Start() { return owner ? kStarted : kDoneAtOnce; }

int32_t AI_TaskGotoEdge::Start()
{
    if (!owner)
        return kDoneAtOnce;
    owner->SetState(AI_TaskDirectFly::kStateMovedByTask);
    return kStarted;
}

int32_t AI_TaskGotoEdge::Update(float dt)
{
    if (!owner)
        return kEndFailed;
    const vec2f position = owner->GetExactPosition();
    const float inset = static_cast<float>(owner->GetWidth()) * 0.5f;
    // The count is never reset: a single update at an unchanged x is enough to end the walk below.
    if (position.x == lastPosition.x)
        ++stuck;
    const float size = CellSizeOf(*owner);
    const float column = static_cast<float>(owner->GetPositionCell().x);
    // With cells of 60, column 2 and a width of 20, the left edge gives 130, the right edge 170
    // and any other side the centre at 150. The column is read anew on each update.
    const float target = side == 0   ? column * size + inset
                         : side == 1 ? (column + 1.0f) * size - inset
                                     : (column + 0.5f) * size;
    const float distance = std::fabs(target - position.x);
    const vec2f velocity = owner->GetVelocity();
    if (distance > 5.0f && dt > 0.0f && stuck == 0)
    {
        const float step = std::min(static_cast<float>(owner->GetWalkSpeed()) * dt, distance) / dt;
        const float sign = target > position.x ? 1.0f : -1.0f;
        // Only x is steered; the vertical speed is passed through, so a rise or fall goes on
        // undisturbed.
        owner->SetVelocity(vec2f(step * sign, velocity.y));
        owner->SetFacing(static_cast<int8_t>(sign));
        lastPosition = position;
        return kRunning;
    }
    owner->SetExactPosition(vec2f(target, position.y));
    owner->SetState(stateAfter);
    owner->SetVelocity(vec2f(0.0f, velocity.y));
    // At an edge the creature looks towards it; at the centre it keeps the facing it walked with.
    if (side == 0)
        owner->SetFacing(-1);
    else if (side == 1)
        owner->SetFacing(1);
    return kEndFailed;
}

int32_t AI_TaskTeleporting::Start()
{
    if (!owner)
        return kDoneAtOnce;
    owner->AddAnimation(new AniFadeOut(kFadeOutSeconds));
    PlayPortal(owner->GetExactPosition());
    return kStarted;
}

int32_t AI_TaskTeleporting::Update(float dt)
{
    (void)dt;
    if (!owner)
        return kEndFailed;
    if (elapsed < duration)
        return kRunning;
    // The move comes before the second effect, so that the position read for it is the one at the
    // exit.
    owner->SetCell(target.x, target.y);
    owner->AddAnimation(new AniFadeIn(kFadeInSeconds));
    PlayPortal(owner->GetExactPosition());
    return kEndFailed;
}
