// The monster task that holds a creature at a point while it plays an animation, as when it pulls
// itself over an edge; it ends when the animation finishes (1) or another one became current (1),
// and puts back the animation the creature had.
// Stand-in: the creature base keeps no named animation points yet, so the creature is held at the
// fallback position; the anchor comes into use with those points.
#pragma once

#include "Source/Game/ai/AI_TaskBaseCommon.h"
#include "core/BaseString.h"
#include "core/Vec2.h"

class AI_TaskFollowToAniPoint : public AI_TaskBaseCommon
{
public:
    AI_TaskFollowToAniPoint(AI* creature, const vec2f& anchorAt, const vec2f& fallbackAt, String point,
                            int32_t animation)
        : AI_TaskBaseCommon(creature),
          pointName(std::move(point)),
          fallback(fallbackAt),
          anchor(anchorAt),
          animationIndex(animation)
    {
    }
    // 2 without a creature; else the animation becomes current; 1.
    int32_t Start() override;
    int32_t Update(float dt) override;
    // Both put back the animation saved at the start (when the task had started).
    void OnDone() override;
    void OnFailed() override;

    String pointName;
    vec2f fallback;
    vec2f anchor;
    int32_t animationIndex = -1;
    int32_t savedAnimation = -1;

private:
    void Restore();
};
