// The behaviour-tree node that plays a named layout animation on a layout object (the logo
// screen's tree, for example): running while the animation plays.
#pragma once

#include "Source/Game/ai/BehaviourTree.h"
#include "framework/layout/engLayoutAnimation.h"

#include <string_view>

class engLayoutObject;

namespace Behaviour
{
class LayoutAnimation : public Node
{
public:
    // Copies the registered animation of that name; an unknown name leaves an empty animation.
    LayoutAnimation(std::string name, engLayoutObject* object, std::string_view animation, bool startArgument);
    // Advances the animation by the frame time; running while it plays, else success.
    NodeStatus Tick(TickContext time) override;
    // Starts the animation on the object and updates the object once with no time.
    void Start() override;
    // Also stops the animation.
    void Finish() override;
    const engLayoutAnimation& GetAnimation() const { return m_animation; }

private:
    engLayoutObject* m_object = nullptr;
    engLayoutAnimation m_animation;
    bool m_startArgument = false;
};
} // namespace Behaviour
