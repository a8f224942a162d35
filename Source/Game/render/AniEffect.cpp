// The movable particle effect.
#include "Source/Game/render/AniEffect.h"

#include "Source/Game/render/Effecter.h"

// Ties one playing effect of the shared registry to a tweened container: the constructor keeps the
// index Play returns, and moving, drawing and stopping hand that index back. Each call looks the
// registry up again, so one that is gone is skipped, not used.
AniEffect::AniEffect(const char* name, int32_t layer)
{
    if (Effecter* effects = Effecter::InstanceIfExists())
    {
        const vec2f origin(0.0f, 0.0f);
        m_index = effects->Play(name, &origin, true, true, -1.0f, layer, 0.0f, false, false, 0.0f, 0.0f);
    }
}

AniEffect::~AniEffect()
{
    if (m_index >= 0)
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->Stop(m_index);
}

void AniEffect::SetPosition(const vec2f& position)
{
    AnimationContainer::SetPosition(position);
    if (m_index >= 0)
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->SetPositionStatic(m_index, position);
}

void AniEffect::Draw() const
{
    if (m_index >= 0)
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->DrawEffect(m_index);
}
