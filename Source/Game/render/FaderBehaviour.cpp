// The alpha fader of objects with a colour.
#include "Source/Game/render/FaderBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/IColor.h"
#include "Tarnex/portable/Portable.h"

#include <cmath>

REGISTER_GAME_BEHAVIOUR(FaderBehaviour)

namespace
{
float FaderParam(const GameBehaviour& behaviour, const char* name)
{
    const String& text = behaviour.GetParam(HashString(name));
    return text.empty() ? 0.0f : EngStrToFloat(text.c_str());
}

bool IsColorOnObject(GameObject& owner, const IColor* target)
{
    if (dynamic_cast<IColor*>(&owner) == target)
        return true;
    for (GameBehaviour* behaviour : owner.GetBehaviours())
        if (dynamic_cast<IColor*>(behaviour) == target)
            return true;
    return false;
}
} // namespace

FaderBehaviour::FaderBehaviour(float duration, float targetAlpha) : m_duration(duration), m_targetAlpha(targetAlpha) {}

void FaderBehaviour::Awake()
{
    if (const float duration = FaderParam(*this, "duration"); duration != 0.0f)
        m_duration = duration;
    m_duration *= kDurationShare;
    if (const float alpha = FaderParam(*this, "dest_alpha"); alpha != 0.0f)
        m_targetAlpha = alpha;
}

void FaderBehaviour::Update(float dt)
{
    GameObject* owner = GetOwner();
    // The target is not owned: a behaviour that left the object since the last frame is dropped
    // before it is used.
    if (m_target && (!owner || !IsColorOnObject(*owner, m_target)))
        m_target = nullptr;
    if (!m_target && owner)
    {
        m_target = dynamic_cast<IColor*>(owner);
        for (size_t i = 0; !m_target && i < owner->GetBehaviours().size(); ++i)
            m_target = dynamic_cast<IColor*>(owner->GetBehaviours()[i]);
    }
    if (!m_target)
        return;
    Color4f colour = m_target->GetColor();
    float alpha = colour.a;
    if (m_startAlphaGiven)
    {
        alpha = m_startAlpha;
        m_startAlphaGiven = false;
    }
    // A fade of no duration reaches the target at once rather than dividing by zero.
    const float k = m_duration > 0.0f ? dt / m_duration : 1.0f;
    colour.a = (1.0f - k) * alpha + m_targetAlpha * k;
    if (std::fabs(colour.a - m_targetAlpha) < kCloseEnough)
    {
        colour.a = m_targetAlpha;
        GameBehaviour::Destroy(this);
    }
    m_target->SetColor(colour);
}
