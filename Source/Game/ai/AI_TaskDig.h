// The monster task that digs one cell: the creature strikes the block at each "attack" event of
// its animation until the block breaks or goes; then it enters the state after digging.
#pragma once

#include "Source/Game/ai/AI_TaskBaseCommon.h"
#include "Source/Game/ai/CanDigs.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

class AI_TaskDig : public AI_TaskBaseCommon
{
public:
    static constexpr const char* kAttackEvent = "attack";

    AI_TaskDig(AI* creature, const vec2i& target, int32_t strength, int32_t after)
        : AI_TaskBaseCommon(creature), stateAfter(after), strikeStrength(strength), cell(target)
    {
    }
    // Finishes at once (2) when the cell has nothing to dig.
    int32_t Start() override;
    int32_t Update(float dt) override;

    int32_t stateAfter = 0;
    int32_t strikeStrength = 0;
    vec2i cell;
    Ref<CanDigs> tracker;
};
