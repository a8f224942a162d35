// The tween list of an animated object and its update pass.
#include "Source/Game/render/AnimationContainer.h"

#include <utility>

AnimationContainer::~AnimationContainer() { StopAll(); }

void AnimationContainer::AddAnimation(AnimationBase* tween, float delay, bool held)
{
    if (!tween)
        return;
    m_tweens.emplace_back(tween);
    tween->SetTarget(this);
    if (!(delay > 0.0f))
        tween->Start();
    tween->SetDelay(delay);
    tween->SetHeld(held);
    m_emptied = false;
}

void AnimationContainer::UpdateAnimations(float dt)
{
    size_t i = 0;
    while (i < m_tweens.size())
    {
        // Held here so that a tween which stops its own container is not destroyed mid-step.
        const Ref<AnimationBase> tween = m_tweens[i];
        if (tween->IsHeld())
        {
            ++i;
            continue;
        }
        if (tween->GetDelay() != AnimationBase::kStarted)
        {
            tween->SetDelay(tween->GetDelay() - dt);
            if (tween->GetDelay() > 0.0f)
            {
                ++i;
                continue;
            }
            tween->Start();
            tween->SetDelay(AnimationBase::kStarted);
        }
        tween->Update(dt);
        if (i < m_tweens.size() && m_tweens[i] == tween && tween->IsFinished())
        {
            // The last tween moves into the freed place and is looked at next, so no tween loses
            // its update in the pass in which another one finished.
            m_tweens[i] = std::move(m_tweens.back());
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
    // Moved out first: a tween released here may not find itself in the list any more.
    std::vector<Ref<AnimationBase>> tweens = std::move(m_tweens);
    m_tweens.clear();
    tweens.clear();
    m_emptied = false;
}

bool AnimationContainer::IsAnyPlaying() const
{
    for (const Ref<AnimationBase>& tween : m_tweens)
        if (!tween->IsHeld())
            return true;
    return false;
}
