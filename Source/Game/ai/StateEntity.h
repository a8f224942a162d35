// The named states of a placed entity: each state plays its animation, looping or once, and a
// state that plays once moves on to its next state when the animation ends.
// Stand-in: the state table, the current, previous and pending states, the animation of a state
// and the hooks; the state's save record and sending the state to the other players come with the
// multiplayer layer.
#pragma once

#include "Source/Game/items/Item.h"
#include "core/BaseString.h"
#include "core/HashString.h"

#include <cstdint>
#include <vector>

class IAnimation;

class StateEntity
{
public:
    using State = Item::State;

    StateEntity();
    virtual ~StateEntity() = default;
    StateEntity(const StateEntity&) = delete;
    StateEntity& operator=(const StateEntity&) = delete;

    // Appends a state, or overwrites the state of the same name where it stands.
    void AddState(const HashString& name, bool loop, const HashString& next);
    void AddStates(const std::vector<State>& states);
    const std::vector<State>& GetStates() const { return m_states; }

    bool IsState(const HashString& name) const { return m_current.Hash() == name.Hash(); }
    const HashString& GetCurrentState() const { return m_current; }
    const HashString& GetPreviousState() const { return m_previous; }
    // Nothing changes for the current state. Otherwise the current state becomes the previous
    // one and, once the owner's media are ready, the new state's animation plays and
    // OnStateChanged runs.
    virtual void SetState(const HashString& name);
    // Entered by the next SyncAnimationState (a loaded state, say).
    void SetPendingState(const HashString& name) { m_pending = name; }
    // The next end of a state that plays once returns to the previous state instead of going on.
    void ReturnToPrevious() { m_returnToPrevious = 1; }

    // The per-frame step, called by the owner from its update: enters the pending state, else the
    // first state when there is none yet; at the end of a state that plays once, runs
    // OnStateAnimationDone and goes on to the next state. A copy that awaits the server only runs
    // the hook and replays a state that follows itself. Nothing without an animation.
    void SyncAnimationState();

protected:
    virtual void OnStateChanged(const HashString& name) { (void)name; }
    virtual void OnStateAnimationDone(const HashString& name) { (void)name; }

    // The owner: its animation (null when none), the animation a state plays, whether its media
    // are ready to play, and whether it is a joined client's copy that awaits the server.
    virtual IAnimation* GetStateAnimation() = 0;
    virtual String GetStateAnimationName(const HashString& state) const = 0;
    virtual bool IsStateOwnerReady() = 0;
    virtual bool IsStateOwnerAwaitingServer() const = 0;

private:
    // The record of the current state; a blank record (once, no next state) for a state without.
    const State& CurrentRecord() const;
    void PlayStateAnimation();

    std::vector<State> m_states;
    State m_blank;
    HashString m_current;
    HashString m_previous;
    HashString m_pending;
    uint8_t m_loop = 0;
    uint8_t m_returnToPrevious = 0;
};
