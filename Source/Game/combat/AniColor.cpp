// The colour tween of the portals' flashes.
#include "Source/Game/combat/AniColor.h"

#include "Source/Game/render/AnimationContainer.h"

#include <algorithm>
#include <cmath>

// Fades a target between two colours: Start stores the per-channel difference, and each Update
// adds the eased share of it to the start colour, so Start must run before Update.
void AniColor::Start()
{
    for (size_t i = 0; i < m_difference.size(); ++i)
        m_difference[i] = m_to[i] - m_from[i];
}

void AniColor::Update(float dt)
{
    if (!IsFinished())
        m_elapsed = std::min(m_elapsed + dt, m_duration);
    // A zero duration counts as complete, which avoids dividing by zero.
    const float v = Ease(m_duration > 0.0f ? m_elapsed / m_duration : 1.0f);
    std::array<int32_t, 4> bytes{};
    // The cast drops the fraction (0.5 gives 127), and the clamp catches an ease that overshoots.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::clamp(static_cast<int32_t>((m_from[i] + m_difference[i] * v) * 255.0f), 0, 255);
    if (AnimationContainer* target = GetTarget())
        target->SetColor(Color4i(bytes[0], bytes[1], bytes[2], bytes[3]));
}

AniColor::Rgba AniColor::ColourOf(const AnimationContainer& target)
{
    const Color4i* c = target.GetColor();
    if (!c)
        return {1.0f, 1.0f, 1.0f, 1.0f};
    return {static_cast<float>(c->r) / 255.0f, static_cast<float>(c->g) / 255.0f, static_cast<float>(c->b) / 255.0f,
            static_cast<float>(c->a) / 255.0f};
}
