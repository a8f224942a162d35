// Random switches between animation states.
#include "Source/Game/render/RandomStateBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/RandomDelay.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"

// Gives each configured switch its own repeating task on the behaviour's scheduler. When a task
// fires, it finds the owner's animation behaviour and changes its state only if the current state
// is the one the switch starts from.
REGISTER_GAME_BEHAVIOUR(RandomStateBehaviour)

namespace
{
struct StateSwitch
{
    // Copied into the task, so it outlives the configuration document, which is local to Awake.
    HashString state;
    HashString to;
    vec2f interval;
};

// The first behaviour of the object that is an animation behaviour, of that class or derived.
AnimationBehaviour* FirstAnimationBehaviour(const GameObject* object)
{
    if (!object)
        return nullptr;
    for (GameBehaviour* behaviour : object->GetBehaviours())
        if (auto* animation = dynamic_cast<AnimationBehaviour*>(behaviour))
            return animation;
    return nullptr;
}
} // namespace

void RandomStateBehaviour::Awake()
{
    // Cancelling before the configuration is read means a second Awake cannot double the tasks,
    // and a failed read leaves none.
    GetScheduler().CancelAll();
    engXml doc;
    if (!ReadConfig(&doc))
        return;
    for (engXmlNode node = doc.GetRoot().GetChild("switches").GetFirstChild(); node.IsValid(); node = node.GetNext())
    {
        const StateSwitch entry{HashString(XmlParam::GetString(node, "state", String())),
                                HashString(XmlParam::GetString(node, "to", String())),
                                XmlParam::GetString(node, "interval", String()).ToVec2f(',', vec2f(0.0f, 0.0f))};
        GetScheduler().Schedule([interval = entry.interval] { return RandomDelay::Draw(interval); },
                                [this, entry](tsc::TaskContext context) {
                                    // Looked up at each firing, not kept, so no pointer to the
                                    // behaviour is held between firings.
                                    AnimationBehaviour* animation = FirstAnimationBehaviour(GetOwner());
                                    if (animation && animation->GetCurrentState().Hash() == entry.state.Hash())
                                        animation->SetState(entry.to, 0.0f, false);
                                    // Repeats even when nothing matched; otherwise one miss would
                                    // end the switch for good.
                                    context.Repeat();
                                });
    }
}
