// The cave god's blessing of the land, one of the timed tasks: a radius grows from its start to
// its end value over the duration; each new whole radius is handed to the god's conversion of the
// land, and at the end the god plants its forest once.
#pragma once

#include "Source/Game/ai/AI_TaskInterface.h"

#include <cstdint>
#include <functional>

class AI_TaskCaveGodConvertToDirtAndTrees : public AI_TaskInterface
{
public:
    using RadiusFn = std::function<void(int32_t radius)>;
    using EndFn = std::function<void()>;

    AI_TaskCaveGodConvertToDirtAndTrees(int32_t from, int32_t to, float seconds, RadiusFn onRadius, EndFn onEnd);

    // The start radius at once.
    int32_t Start() override;
    // r = trunc(from + (to - from) x elapsed / duration); a changed r is converted; once the
    // duration is over the forest is planted and the task ends (2).
    int32_t Update(float dt) override;

    int32_t GetRadius() const { return m_radius; }

private:
    void Convert(int32_t radius);

    int32_t m_from = 0;
    int32_t m_to = 0;
    int32_t m_radius = -1;
    RadiusFn m_onRadius;
    EndFn m_onEnd;
};
