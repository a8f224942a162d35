// The cave god's blessing of the land over time.
#include "Source/Game/ai/AI_TaskCaveGodConvertToDirtAndTrees.h"

#include <algorithm>
#include <utility>

// Turns the elapsed share of the duration into a whole radius and reports it through a callback
// when it changes. Start reports the first radius, Update the later ones, and the end callback
// follows the last radius.
AI_TaskCaveGodConvertToDirtAndTrees::AI_TaskCaveGodConvertToDirtAndTrees(int32_t from, int32_t to, float seconds,
                                                                         RadiusFn onRadius, EndFn onEnd)
    : m_from(from), m_to(to), m_onRadius(std::move(onRadius)), m_onEnd(std::move(onEnd))
{
    duration = seconds;
}

void AI_TaskCaveGodConvertToDirtAndTrees::Convert(int32_t radius)
{
    // The initial -1 lets a start radius of 0 through.
    if (radius == m_radius)
        return;
    m_radius = radius;
    if (m_onRadius)
        m_onRadius(radius);
}

int32_t AI_TaskCaveGodConvertToDirtAndTrees::Start()
{
    Convert(m_from);
    return kStarted;
}

int32_t AI_TaskCaveGodConvertToDirtAndTrees::Update(float dt)
{
    (void)dt;
    // A zero duration jumps straight to the end radius.
    const float share = duration > 0.0f ? elapsed / duration : 1.0f;
    // From 2 to 10 over 4 seconds, 1 second gives 4; the cap stops a late frame overshooting 10.
    Convert(
        static_cast<int32_t>(static_cast<float>(m_from) + static_cast<float>(m_to - m_from) * std::min(share, 1.0f)));
    if (elapsed < duration)
        return kRunning;
    if (m_onEnd)
        m_onEnd();
    return kEndDone;
}
