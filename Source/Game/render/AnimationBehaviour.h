// The state machine of a game object's skeletal animation: named states that play animations.
// Stand-in: the hashed name of the current state and the switch between states; the state list,
// its animations, transitions, mixes, timing, listeners, the skeleton and its registration by name
// come with the animation behaviour.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/HashString.h"

class AnimationBehaviour : public GameBehaviour
{
public:
    // Nothing when the current state has the same hash and force is false; otherwise the named
    // state starts (here: becomes the current state). The duration is used by states without one.
    virtual void SetState(const HashString& name, float duration = 0.0f, bool force = false)
    {
        (void)duration;
        if (!force && name.Hash() == m_currentState.Hash())
            return;
        m_currentState = name;
        ++m_stateChanges;
    }
    // The empty name (hash 0) while no state has started.
    const HashString& GetCurrentState() const { return m_currentState; }
    // States started so far.
    int GetStateChangeCount() const { return m_stateChanges; }

private:
    HashString m_currentState;
    int m_stateChanges = 0;
};
