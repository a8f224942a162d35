// The creature and animation nodes of the behaviour trees.
#include "Source/Game/ai/BehaviourAniNodes.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/render/IAnimation.h"

namespace Behaviour
{
namespace
{
// Turns tree ticks into calls on one creature and reads the creature's animations back as node
// statuses. The setting and starting nodes act and answer within one tick. The two waiting nodes
// start nothing and only poll, so something else must have started the animation they watch.
bool HasAnimation(const AI& creature, int32_t index) { return creature.GetAnimation(index) != nullptr; }
} // namespace

NodeStatus AiSetState::Tick(TickContext time)
{
    (void)time;
    if (m_creature)
        m_creature->SetState(m_state);
    return kSuccess;
}

NodeStatus AiSetTask::Tick(TickContext time)
{
    (void)time;
    if (m_creature)
        m_creature->SetActivity(m_activity);
    return kSuccess;
}

NodeStatus StartAni::Tick(TickContext time)
{
    (void)time;
    if (!m_creature || !HasAnimation(*m_creature, m_index))
        return kFailure;
    m_creature->SetAnimation(m_index);
    m_creature->PlayCurrentAnimation(m_loop);
    return kSuccess;
}

NodeStatus UsingAni::Tick(TickContext time)
{
    (void)time;
    // Asked again at each tick, so a changed answer switches the animation while the tree keeps
    // ticking this node.
    if (m_indexFn)
        m_index = m_indexFn();
    if (!m_creature || !HasAnimation(*m_creature, m_index))
        return kFailure;
    // A finished animation that does not loop also stays as it is; only a finished looping one
    // falls through to the restart.
    if (m_creature->GetAnimationIndex() == m_index && (!m_loop || !m_creature->GetAnimation(m_index)->IsFinished()))
        return kSuccess;
    m_creature->SetAnimation(m_index);
    m_creature->PlayCurrentAnimation(m_loop);
    return kSuccess;
}

NodeStatus WaitForAniDone::Tick(TickContext time)
{
    (void)time;
    if (!m_creature)
        return kSuccess;
    // The -1 is resolved at each tick, so the wait moves to another animation if the creature
    // changes to one.
    const int32_t index = m_index == -1 ? m_creature->GetAnimationIndex() : m_index;
    if (index < 0)
        return kSuccess;
    const IAnimation* animation = m_creature->GetAnimation(index);
    return animation && !animation->IsFinished() ? kRunning : kSuccess;
}

NodeStatus WaitForAniEvent::Tick(TickContext time)
{
    (void)time;
    if (!m_creature)
        return kRunning;
    if (m_index != -1 && m_creature->GetAnimationIndex() != m_index)
        return kFailure;
    IAnimation* animation = m_creature->GetCurrentAnimation();
    if (!animation)
        return kRunning;
    // Tested before the event, so an event still set on a finished or paused animation does not
    // count.
    if (animation->IsPaused() || animation->IsFinished())
        return kFailure;
    if (animation->GetEvent() != m_event)
        return kRunning;
    animation->ClearEvent();
    return kSuccess;
}
} // namespace Behaviour
