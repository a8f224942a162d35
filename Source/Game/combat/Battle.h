// The combat layer of classic creatures and of the dwarves: a creature (AI) that can be attacked
// (IEnemyBase), with named network parameters, timed affecters and a first-update hook. It keeps
// the current target, the attackables it has given up on for a while and those it saw while
// fleeing, runs the attack cycle (choose a target, keep or drop it, close in, queue up with the
// other attackers, face the target and hand the blows to the species), resolves the missiles that
// fly into it, follows its owner when it is another machine's copy and keeps the combat record.
// Not here yet: message 58 (the named network parameters travel with multiplayer).
#pragma once

#include "Source/Game/ai/AI.h"
#include "Source/Game/combat/Affecter.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/objects/FirstUpdateHelper.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class IByteStream;

class Battle : public AI,
               public IEnemyBase,
               public NetworkParamsManager,
               public AffecterContainer,
               public FirstUpdateHelper
{
public:
    // Seconds between two steps of the attack cycle of a creature that sets no interval of its
    // own; the memories and the turn timer age by the time that passed.
    static constexpr float kDefaultThinkInterval = 0.2f;
    // The keep time that stands for the tuning parameter "doagaintime".
    static constexpr float kKeepUntilMoved = -1.0f;
    static constexpr float kDefaultKeepTime = kKeepUntilMoved;
    // The layer of the object queries on which the attackable objects are found.
    static constexpr int32_t kAttackableLayer = 0x8;
    // The training device: a target that walks off is attacked again instead of dropped.
    static constexpr int32_t kTrainingDeviceType = 4153;
    // The queue position from which a melee creature leaves the target to the ones before it.
    static constexpr int32_t kQueueLimit = 3;
    // The attack cycle turns a creature at most once in this many seconds.
    static constexpr float kTurnInterval = 1.0f;

    // ---- Network messages of creatures (id, size) ----
    static constexpr uint8_t kStateMessage = 27;
    static constexpr size_t kStateMessageSize = 41;
    // The state record alone: the state message from the network id (byte 9) on, 32 bytes. The
    // older network layer batches these records and hands each one on behind the id byte, as a
    // message 27 of this size.
    static constexpr size_t kStateRecordSize = 32;
    static constexpr size_t kStateRecordMessageSize = 1 + kStateRecordSize;
    static constexpr uint8_t kPositionMessage = 28;
    static constexpr size_t kPositionMessageSize = 21;
    static constexpr uint8_t kAnimationMessage = 29;
    static constexpr size_t kAnimationMessageSize = 21;
    static constexpr uint8_t kStateActivityMessage = 36;
    static constexpr size_t kStateActivityMessageSize = 11;
    static constexpr uint8_t kAnnounceMessage = 43;
    static constexpr size_t kAnnounceMessageSize = 54;
    static constexpr size_t kAnnounceNameBytes = 30;
    static constexpr uint8_t kPushMessage = 63;
    static constexpr size_t kPushMessageSize = 17;
    static constexpr uint8_t kKeepAliveMessage = 88;
    static constexpr uint8_t kStateRequestMessage = 95;
    static constexpr size_t kIdMessageSize = 9;
    // The animation operations of message 29 (named apart from the creature base's animation
    // numbers, which every species uses unqualified).
    static constexpr int32_t kAnimOpStart = 0;
    static constexpr int32_t kAnimOpRun = 2;
    static constexpr int32_t kAnimOpStop = 3;
    // The replica's buffer of received positions keeps at most this many.
    static constexpr size_t kReplicaPathLimit = 15;
    // A received position farther than this (squared) snaps the replica.
    static constexpr float kSnapDistanceSq = 160000.0f;
    // Seconds of silence before a replica asks for its state, and between further requests.
    static constexpr float kResyncFirst = 10.0f;
    static constexpr float kResyncAgain = 20.0f;
    static constexpr float kKeepAliveInterval = 2.0f;
    // The owner's state pacing near a player and far from every one.
    static constexpr float kNetIntervalNear = 0.2f;
    static constexpr float kNetIntervalFar = 1.0f;
    // A forwarded blow older or newer than this many seconds is dropped.
    static constexpr float kDamageClockWindow = 4.0f;

    // One position received by a replica.
    struct ReplicaPoint
    {
        float clock = 0.0f;
        vec2f point{0.0f, 0.0f};
        float duration = 0.0f;
    };

    // One remembered attackable: given up on (ignore list) or seen while fleeing (flee list).
    // The object is only compared and, while it is registered, asked; null after loading.
    struct MemoryEntry
    {
        uint64_t id = 0;
        IEnemyBase* object = nullptr;
        vec2i cell{0, 0};
        float time = 0.0f;
        float keepTime = 0.0f;
    };

    explicit Battle(const String& kindName = String(), World* world = nullptr);
    ~Battle() override;

    // ---- The frame ----
    // The creature's frame: the first-update hook on the first frame, the affecters (their
    // multipliers hold for the rest of the frame), then the creature base's update.
    void Update(float dt) override;
    // The attack cycle, called by the species once a frame. It runs at the think interval with
    // the time that passed since its last run (0: every call).
    virtual void UpdateBattle(float dt);
    // The copy of another machine's creature: follows the owner's positions, asks for the state
    // after a silence, takes the missiles. Only in a network game and only for a replica.
    virtual void UpdateReplica(float dt);
    float GetThinkInterval() const { return m_thinkInterval; }
    void SetThinkInterval(float seconds) { m_thinkInterval = seconds; }
    // Plays the current animation; the owner in a network game tells the copies (message 29).
    void PlayCurrentAnimation(bool loop) override;
    void PauseAnimation(bool on) override;
    // Sends the current animation index with operation 0 and whether it is playing.
    void SendAnimationState(bool reliable);

    // A health affecter's step: the creature's health changes by delta within 0 and its maximum.
    void ChangeHealth(float delta) override;
    // The health and maximum health the state message carries and a copy takes from it: the
    // creature base's guarded values; a kind that keeps its own health answers with that.
    virtual float GetStateHealth() const { return AI::GetHealth(); }
    virtual float GetStateMaxHealth() const { return AI::GetMaxHealth(); }
    virtual void SetStateHealth(float health, float maximum)
    {
        AI::SetHealth(health);
        AI::SetMaxHealth(maximum);
    }

    // ---- The attackable side ----
    IEnemyBase* GetEnemyBase() { return this; }
    float GetMaxHealth() const override { return AI::GetMaxHealth(); }
    vec2f GetPosition() const override { return AI::GetPosition(); }
    vec2i GetCell() const override { return AI::GetCell(); }
    using AI::GetBounds;
    using IEnemyBase::GetBounds;
    IEnemyBase* GetTarget() const override { return GetAttackTarget(); }
    // A creature is a living target until it dies (its state or its flag), is taken out of play or
    // made inactive; a network copy taken out of play is gone at once. Without this a slain
    // creature stayed a target, and the dwarf that struck it down went on attacking its corpse.
    bool IsAlive() const override
    {
        if (IsReplica() && IsOutOfPlay())
            return false;
        if (GetState() == kStateDead || IsDead() || IsOutOfPlay() || !IsCreatureActive())
            return false;
        return IEnemyBase::IsAlive();
    }
    // The flying missiles that meet the creature's box: a roll against the shooter's hit chance;
    // a hit deals the missile's damage as an arrow. Not while dead, held or penned (unless marked
    // for attack).
    void UpdateMissileHits() override;
    // A push: an owner adds the impulse to its push velocity; a replica in a network game sends
    // it to its owner (message 63) instead.
    void AddImpulse(const vec2f& push) override;
    // Whether particle effects can be attached to it (the creatures keep them: the effects follow
    // the creature and stop with it); the base keeps none and drops what it is given.
    virtual bool KeepsAttachedEffects() const { return false; }
    virtual void AttachEffect(int32_t effect) { (void)effect; }

    // ---- The attack target ----
    // The object being attacked; null when none, also once its object is gone. Not owned.
    IEnemyBase* GetAttackTarget() const;
    void SetAttackTarget(IEnemyBase* target);
    // The second object some species follow; it also takes a melee target dropped out of range.
    IEnemyBase* GetSecondTarget() const;
    void SetSecondTarget(IEnemyBase* object);
    // The target's misses start again, the target goes, activity and state 0, not provoked.
    virtual bool ClearTarget();
    // False for none, for a target that is out of reach, and while attacking (activity 25) a
    // fleeing target (activity 21) farther than "params/radius" cells.
    virtual bool CanKeepTarget(IEnemyBase* target) const;
    // Empties both memories and finds the target again by the saved network id (none when no
    // registered object has it).
    virtual void ResetBattle();
    bool IsProvoked() const { return m_provoked; }
    void SetProvoked(bool on) { m_provoked = on; }
    bool IsRanged() const { return m_isRanged; }
    void SetRanged(bool on) { m_isRanged = on; }
    int32_t GetCandidateCount() const { return m_candidateCount; }
    void SetCandidateCount(int32_t count) { m_candidateCount = count; }
    const vec2i& GetTargetCellAtChase() const { return m_targetCell; }
    float GetVerticalReach() const { return m_verticalReach; }
    void SetVerticalReach(float factor) { m_verticalReach = factor; }
    float GetSpeciesTimer() const { return m_speciesTimer; }
    void SetSpeciesTimer(float seconds) { m_speciesTimer = seconds; }
    float GetTurnTimer() const { return m_turnTimer; }
    int8_t GetLastTurnDirection() const { return m_lastTurnDirection; }
    bool IsSideStepping() const { return m_sideStep; }
    uint64_t GetSavedTargetId() const { return m_targetId; }

    // ---- The steps of the cycle, which each species answers ----
    // The candidate to fight; none in the base.
    virtual IEnemyBase* FindTarget() { return nullptr; }
    // A candidate was found (the dwarves wake up: WakeForCombat).
    virtual void OnTargetFound(IEnemyBase* candidate);
    // The target was just taken: begin the attack (the dwarves: EngageTarget).
    virtual void StartAttack();
    // Whether to take the candidate (the dwarves: WantsToAttack).
    virtual bool CanEngage(IEnemyBase* candidate);
    // Whether to give the current target up (the dwarves: ShouldRetreat).
    virtual bool ShouldGiveUp(IEnemyBase* target);
    // The object is not or no longer engaged (the dwarves retreat from it: Retreat).
    virtual void OnCannotEngage(IEnemyBase* object);
    // The number of other monsters before this one on its side of the same target.
    virtual int32_t GetQueuePosition() const;
    // The cycle found nothing to fight (the dwarves and monsters look for a blocker ahead:
    // CheckPathBlocker).
    virtual void OnNoTarget();
    // Whether the creature may look for a target now (the dwarves: CanFight).
    virtual bool CanSeekTarget();
    // Closes in on the target again (the dwarves: ApproachTarget; the creatures path to it).
    virtual void ChaseTarget();
    // The other machines learn that the creature was made or removed (message 43).
    virtual void SendAnnounce(bool create, bool remove, uint8_t option);
    // The owner's state, position and activity for the copies, paced by the distance to the
    // players.
    virtual void SendNetState(float dt);
    // The owner's keep-alive (message 88) every kKeepAliveInterval seconds, so that the copies
    // do not ask for its state; also sent by creatures that skip the network step while waiting.
    void SendKeepAlive(float dt);
    // A copy's state or activity changed by a message.
    virtual void OnNetStateChanged() {}

    // The dwarves' names of the steps above (their own versions override these).
    virtual void WakeForCombat() {}
    virtual void EngageTarget() {}
    virtual bool WantsToAttack(IEnemyBase* candidate) { return candidate != nullptr; }
    virtual bool ShouldRetreat(IEnemyBase* threat)
    {
        (void)threat;
        return false;
    }
    virtual void Retreat(IEnemyBase* threat) { (void)threat; }
    virtual bool CanFight() { return GetActivity() != kActivityTimedIdle; }
    virtual void ApproachTarget() { StartAttack(); }
    virtual void CheckPathBlocker() {}

    // Who counts a creature's place in the queue around its target (the monster registry, above
    // this layer, registers it); without one the queue position is 0.
    using QueueCounter = int32_t (*)(const Battle& creature);
    static void SetQueueCounter(QueueCounter counter) { s_queueCounter = counter; }

    // ---- The memories ----
    // Gives the object up for keepTime seconds ("doagaintime" for a negative time); an object
    // given up already keeps its entry. Null is ignored.
    void IgnoreTarget(IEnemyBase* object, float keepTime = kDefaultKeepTime);
    // Whether the object is given up: while it still stands on the cell where it was given up, or
    // its keep time has not passed, and for no longer than 3 x "doagaintime"; a stale entry is
    // dropped. True for null.
    bool IsIgnored(const IEnemyBase* object);
    // Forgets that the object was given up.
    void ForgetIgnored(const IEnemyBase* object);
    // Notes the object among those seen while fleeing (once).
    void NoteFleeSeen(IEnemyBase* object);
    // Forgets the objects seen while fleeing (the other list stays).
    void ClearFleeList() { m_fleeList.clear(); }
    const std::vector<MemoryEntry>& GetIgnoreList() const { return m_ignoreList; }
    const std::vector<MemoryEntry>& GetFleeList() const { return m_fleeList; }
    // The older names of the same memory.
    void RememberAttacker(IEnemyBase* attacker, float keepTime) { IgnoreTarget(attacker, keepTime); }
    bool IsRememberedAttacker(const IEnemyBase* object) const { return object && IsIgnoredNow(object); }
    // IsIgnored without dropping a stale entry.
    bool IsIgnoredNow(const IEnemyBase* object) const;
    // Whether a remembered object of either list that is registered and alive stands within a
    // squared cell distance below belowSq of the cell.
    bool HasLivingAttackerNear(const vec2i& cell, int64_t belowSq) const;
    // Drops the entries of objects no longer registered, and those the test answers true for.
    template <typename Drop>
    void ForgetAttackersWhere(Drop drop)
    {
        for (std::vector<MemoryEntry>* list : {&m_ignoreList, &m_fleeList})
        {
            DropUnregistered(*list);
            std::erase_if(*list, [&drop](const MemoryEntry& entry) { return drop(entry.object); });
        }
    }

    // ---- Animations, saving and the network ----
    // Re-applies what the equipment slots show on the animations: every animation but the current
    // one is stopped, and the current one plays again, looping, when it never started or is a loop
    // that is not playing (one played once keeps its end); with hideAll every animation is
    // stopped.
    virtual void RefreshEquipmentSlots(bool hideAll);
    // The combat record, the attackable record, then the creature record.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;
    // Applies a message of another machine: the attackable interface's own (text, net state),
    // then the creature's state, position, animation, activity, forwarded damage and push. A
    // record of the wrong size, with a float that is not finite, an animation outside the table
    // or a state or activity the creature does not know is dropped (false).
    bool HandleNetMessage(const uint8_t* data, size_t size) override;
    const std::vector<ReplicaPoint>& GetReplicaPath() const { return m_replicaPath; }
    float GetResyncTimer() const { return m_resyncTimer; }

protected:
    // The buffer for a species whose copy follows the received positions by rules of its own.
    std::vector<ReplicaPoint>& ReplicaPathToFollow() { return m_replicaPath; }

private:
    static void DropUnregistered(std::vector<MemoryEntry>& list);
    static const MemoryEntry* FindEntry(const std::vector<MemoryEntry>& list, const IEnemyBase* object);
    static MemoryEntry* FindEntry(std::vector<MemoryEntry>& list, const IEnemyBase* object)
    {
        return const_cast<MemoryEntry*>(FindEntry(static_cast<const std::vector<MemoryEntry>&>(list), object));
    }
    // Whether the entry still holds its object.
    static bool Holds(const MemoryEntry& entry, const IEnemyBase* object);
    MemoryEntry MakeEntry(IEnemyBase* object, float keepTime) const;
    // The steps of the attack (activity 25 with a target); answers whether the no-fight step
    // follows.
    bool RunAttack(IEnemyBase* target);
    void FaceTarget(IEnemyBase* target, int32_t dx, int32_t closeReach);
    void DropTarget();
    void StepToward(IEnemyBase* target);
    // The messages applied.
    // The state record (the network id first) applied.
    bool ApplyState(const uint8_t* record);
    bool ApplyPosition(const uint8_t* data);
    bool ApplyAnimation(const uint8_t* data);
    bool ApplyStateActivity(const uint8_t* data);
    bool ApplyDamageMessage(const uint8_t* data);
    bool ApplyPush(const uint8_t* data);
    // Sends a message whole or, on the host, queues it in the registry.
    void SendAnimation(int32_t operation, int32_t startFlag, bool reliable);
    bool IsNearPlayer() const;
    bool IsNetworkOwner() const;

    static inline QueueCounter s_queueCounter = nullptr;

    std::vector<ReplicaPoint> m_replicaPath;
    IEnemyBase* m_attackTarget = nullptr;
    SafeRef<SafeRefContainer> m_targetGuard;
    bool m_targetWatched = false;
    IEnemyBase* m_secondTarget = nullptr;
    SafeRef<SafeRefContainer> m_secondGuard;
    bool m_secondWatched = false;
    std::vector<MemoryEntry> m_ignoreList;
    std::vector<MemoryEntry> m_fleeList;
    int32_t m_candidateCount = 0;
    vec2i m_targetCell{0, 0};
    bool m_provoked = false;
    bool m_isRanged = false;
    bool m_sideStep = false;
    float m_speciesTimer = 0.0f;
    float m_verticalReach = 1.0f;
    uint64_t m_targetId = 0;
    bool m_resetPending = true;
    float m_turnTimer = 0.0f;
    int8_t m_lastTurnDirection = 0;
    float m_netTimer = 0.0f;
    float m_netInterval = kNetIntervalNear;
    std::array<uint8_t, 40> m_lastSentState{};
    bool m_stateSent = false;
    vec2f m_lastSentPosition{0.0f, 0.0f};
    float m_halfCell = 30.0f;
    float m_resyncTimer = kResyncFirst;
    float m_keepAliveTimer = kKeepAliveInterval;
    float m_thinkInterval = kDefaultThinkInterval;
    float m_thinkTimer = 0.0f;
};
