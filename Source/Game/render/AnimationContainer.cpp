// The tween list of an animated object.
#include "Source/Game/render/AnimationContainer.h"

AnimationContainer::~AnimationContainer() = default;

void AnimationContainer::AddAnimation(const Ref<AnimationBase>& tween, float delay, bool held)
{
    if (!tween)
        return;
    m_tweens.push_back(tween);
    tween->m_target = this;
    if (delay <= 0.0f)
        tween->Start();
    tween->m_delay = delay;
    tween->m_held = held;
    m_emptied = false;
}

void AnimationContainer::UpdateAnimations(float dt)
{
    for (size_t i = 0; i < m_tweens.size();)
    {
        AnimationBase* tween = m_tweens[i].Get();
        if (tween->m_held)
        {
            ++i;
            continue;
        }
        if (tween->m_delay != AnimationBase::kStarted)
        {
            tween->m_delay -= dt;
            if (tween->m_delay > 0.0f)
            {
                ++i;
                continue;
            }
            tween->Start();
            tween->m_delay = AnimationBase::kStarted;
        }
        tween->Update(dt);
        if (tween->IsFinished())
        {
            m_tweens[i] = m_tweens.back();
            m_tweens.pop_back();
            if (m_tweens.empty())
                m_emptied = true;
            continue;
        }
        ++i;
    }
}

void AnimationContainer::StopAll()
{
    m_tweens.clear();
    m_emptied = false;
}

bool AnimationContainer::IsAnyPlaying() const
{
    for (const Ref<AnimationBase>& tween : m_tweens)
        if (!tween->IsHeld())
            return true;
    return false;
}
