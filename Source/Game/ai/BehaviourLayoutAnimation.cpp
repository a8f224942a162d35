// Layout animations in behaviour trees.
#include "Source/Game/ai/BehaviourLayoutAnimation.h"

#include "framework/layout/engLayoutAnimationRegistry.h"
#include "framework/layout/engLayoutObject.h"

namespace Behaviour
{
// Plays its own copy of a registered layout animation under the control of a tree. Start binds the
// copy to the object, ticks advance it, and Finish stops it, also when the node is cut short.
// Without a registry the copy stays empty, as for an unknown name.
LayoutAnimation::LayoutAnimation(std::string name, engLayoutObject* object, std::string_view animation,
                                 bool startArgument)
    : Node(std::move(name)), m_object(object), m_startArgument(startArgument)
{
    const engLayoutAnimationRegistry* registry = engLayoutAnimationRegistry::Instance();
    const int index = registry ? registry->FindAnimation(animation) : -1;
    if (const engLayoutAnimation* found = index >= 0 ? registry->GetRegisteredAnimation(index) : nullptr)
        m_animation = *found;
}

void LayoutAnimation::Start()
{
    Node::Start();
    if (!m_object)
        return;
    m_animation.Start(m_object, m_startArgument);
    m_object->Update(0.0f);
}

NodeStatus LayoutAnimation::Tick(TickContext time)
{
    m_animation.Update(time.dt);
    // Asked after the advance, so the tick in which playback ends already answers success.
    return m_animation.IsPlaying() ? kRunning : kSuccess;
}

void LayoutAnimation::Finish()
{
    Node::Finish();
    m_animation.Stop();
}
} // namespace Behaviour
