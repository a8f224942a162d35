// The named states of a placed entity: each state plays its animation, looping or once, and a
// state that plays once moves on to its next state when the animation ends.
// The state is saved with the entity by name and sent to the other players as message 51.
#pragma once

#include "Source/Game/items/Item.h"
#include "core/BaseString.h"
#include "core/HashString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class IAnimation;
class IByteStream;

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

    // The state message: id 51, the owner's 64-bit network id, the current state's hash.
    static constexpr uint8_t kStateMessage = 51;
    static constexpr size_t kStateMessageSize = 13;
    // Sends the current state to the peers while sending is on in a network game.
    void SendState();
    // Reads a state message: false unless it is exactly 13 bytes with the id 51.
    static bool ReadStateMessage(const uint8_t* bytes, size_t size, uint64_t& networkId, uint32_t& stateHash);
    // A state received from a peer: SetState with the record of that hash; false (nothing changes)
    // for a hash the table does not know or a state the owner holds back.
    bool ApplyStateHash(uint32_t stateHash);

    // The current state's name; until a state is entered after a load, the name the load read
    // (a save right after a load writes back what it read, whatever the owner made pending), or
    // the current one when the load found no state.
    virtual void SaveState(IByteStream& stream);
    // The saved state becomes pending (entered, with its animation, by the next update). Files
    // that store names give it by name; older ones by its case-insensitive sdbm hash as a 64-bit
    // value, matched against the table (no match: nothing pending). False on a failed read, the
    // state unchanged.
    virtual bool LoadState(IByteStream& stream);
    const HashString& GetPendingState() const { return m_pending; }

    // The per-frame step, called by the owner from its update: enters the pending state, else the
    // first state when there is none yet; at the end of a state that plays once, runs
    // OnStateAnimationDone and goes on to the next state. A copy that awaits the server only runs
    // the hook and replays a state that follows itself. Nothing without an animation.
    void SyncAnimationState();

protected:
    virtual void OnStateChanged(const HashString& name) { (void)name; }
    virtual void OnStateAnimationDone(const HashString& name) { (void)name; }
    // Whether a state received from a peer replaces the current one now (an owner that holds it
    // back may enter it later); every state by default.
    virtual bool AcceptsReceivedState(const HashString& name)
    {
        (void)name;
        return true;
    }

    // The owner: its animation (null when none), the animation a state plays, whether its media
    // are ready to play, and whether it is a joined client's copy that awaits the server.
    virtual IAnimation* GetStateAnimation() = 0;
    virtual String GetStateAnimationName(const HashString& state) const = 0;
    virtual bool IsStateOwnerReady() = 0;
    virtual bool IsStateOwnerAwaitingServer() const = 0;
    // The owner's network id, and whether the server wants the state sent again (to a joining
    // player); none and no by default.
    virtual uint64_t GetStateOwnerNetworkId() const { return 0; }
    virtual bool IsStateResendWanted() const { return false; }

private:
    // The record of the current state; a blank record (once, no next state) for a state without.
    const State& CurrentRecord() const;
    void PlayStateAnimation();
    // The pending, first and next states of an owner that decides its own state.
    void AdvanceState(IAnimation& animation);

    std::vector<State> m_states;
    State m_blank;
    HashString m_current;
    HashString m_previous;
    HashString m_pending;
    // The name the last load read (the matched table state for a hashed record), kept until the
    // pending state or another one is entered.
    HashString m_loaded;
    uint8_t m_loop = 0;
    uint8_t m_returnToPrevious = 0;
};
