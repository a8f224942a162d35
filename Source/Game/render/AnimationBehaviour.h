// The state machine of a game object's skeletal animation: named states that each play one of
// their animations (drawn by weight), last a given time, lead to a next state and accept entry
// only from given states; linking animations between given states, blend times between them, and
// listeners told when a state changes or ends. The current state is kept in the save.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/Delegate.h"
#include "core/HashString.h"
#include "core/SafeRef.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class engXmlNode;
class SpineAnimationEntity;

class AnimationBehaviour : public GameBehaviour
{
public:
    struct WeightedAnimation
    {
        std::string name;
        float weight = 1.0f;
    };
    struct AnimationState
    {
        HashString name;
        std::vector<WeightedAnimation> animations;
        bool loop = false;
        // The empty name: none.
        HashString next;
        // Seconds; 0: the state lasts until its animation finishes.
        float duration = 0.0f;
        // Not empty: the state is entered only from one of these.
        std::vector<HashString> allow;
        // The state is never entered from one of these.
        std::vector<HashString> denied;
        // Entering starts the animation at a random point of its length.
        bool randomTime = false;
    };
    struct AnimationTransition
    {
        std::vector<HashString> from;
        std::vector<HashString> to;
        std::string animation;
    };
    struct AnimationMix
    {
        std::vector<HashString> from;
        std::vector<HashString> to;
        float duration = 0.0f;
    };
    using StateChangedListener = delegate<void(const HashString& previous, const HashString& current)>;
    using StateEndedListener = delegate<void(const HashString& current)>;

    AnimationBehaviour();
    ~AnimationBehaviour() override;

    // "track" from the parameters; the states of the configuration's "states" element unless
    // states were loaded already.
    void Awake() override;
    // Binds the object's skeleton when none was set, then enters the pending state, else the
    // first one, when no state is current yet.
    void Start() override;
    // Enters a pending state, counts the state's time down, and ends the state when its time is
    // up or its animation finished: the ended listeners run, then the next state (if any) is
    // entered even when it is the same state.
    void Update(float dt) override;
    // Clears the behaviour's track on the skeleton and lets the skeleton go.
    void OnDestroy() override;
    // After the base's enabled byte: the current state's 32-bit hash, then its name.
    void SaveState(IByteStream& stream) override;
    // The saved state becomes the pending one, entered at the next update that has a skeleton
    // (the name decides; a record without one is found by its hash). False when the enabled byte
    // (where the file's version has it), the hash or the name cannot be read.
    bool LoadState(IByteStream& stream) override;

    // Replaces the states with the element's "state" children (and appends its "transition" and
    // "mix" children), starting at its first "state" child; other children are ignored.
    void LoadStates(const engXmlNode& element);
    // Enters the named state: nothing when it is the current one and force is false, when no state
    // has that name, or when its allow or denied list refuses the current state. Without a
    // skeleton the name is only remembered for the next update. duration is used when the state
    // has none.
    virtual void SetState(const HashString& name, float duration = 0.0f, bool force = false);
    // Appends a state of one animation of weight 1.
    void AddState(const HashString& name, const std::string& animation, bool loop, const HashString& next);
    // The empty name (hash 0) while no state has started.
    const HashString& GetCurrentState() const { return m_currentState; }
    SpineAnimationEntity* GetSkeleton() const { return m_skeleton.Get(); }
    void SetSkeleton(SpineAnimationEntity* skeleton);
    // A state of that name exists, with or without a skeleton.
    bool HasState(const HashString& name) const { return FindState(name.Hash()) != nullptr; }
    // A state of that name exists and one of its animations is in the skeleton's data; false
    // without a skeleton.
    bool HasPlayableState(const HashString& name) const;
    // The first state the predicate accepts; -1 when none.
    int32_t FindStateIndex(const std::function<bool(const AnimationState&)>& predicate) const;

    void AddStateChangedListener(StateChangedListener listener) { m_changedListeners.push_back(std::move(listener)); }
    void AddStateEndedListener(StateEndedListener listener) { m_endedListeners.push_back(std::move(listener)); }

    const std::vector<AnimationState>& GetStates() const { return m_states; }
    const std::vector<AnimationTransition>& GetTransitions() const { return m_transitions; }
    const std::vector<AnimationMix>& GetMixes() const { return m_mixes; }
    int32_t GetTrack() const { return m_track; }
    void SetTrack(int32_t track) { m_track = track; }
    float GetStateTimer() const { return m_stateTimer; }
    // The hash of the state waiting for a skeleton or the next update; 0 when none.
    uint32_t GetPendingState() const { return m_pendingHash; }
    // States entered so far.
    int GetStateChangeCount() const { return m_stateChanges; }

private:
    const AnimationState* FindState(uint32_t hash) const;
    // Enters the pending state (if any) and clears it.
    void EnterPending();

    std::vector<StateChangedListener> m_changedListeners;
    std::vector<StateEndedListener> m_endedListeners;
    SafeRef<SpineAnimationEntity> m_skeleton;
    std::vector<AnimationState> m_states;
    std::vector<AnimationTransition> m_transitions;
    std::vector<AnimationMix> m_mixes;
    HashString m_currentState;
    // A pending state loaded from a save may be known by its hash alone.
    uint32_t m_pendingHash = 0;
    String m_pendingText;
    int32_t m_track = 0;
    float m_stateTimer = 0.0f;
    int m_stateChanges = 0;
};
