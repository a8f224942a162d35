// The combat layer of classic creatures: a creature (AI) that can be attacked (IEnemyBase), with
// named network parameters, timed affecters and a first-update hook. It keeps the current attack
// target, the memory of its attackers and a think step that runs at its own interval.
// Stand-in: target choice, weapons, the fighting itself and the network
// messages of a networked game come with combat and multiplayer; the think step only asks whether
// the current target may be kept, and the combat record in the saved state is empty.
#pragma once

#include "Source/Game/ai/AI.h"
#include "Source/Game/combat/Affecter.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/objects/FirstUpdateHelper.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class IByteStream;

class Battle : public AI,
               public IEnemyBase,
               public NetworkParamsManager,
               public AffecterContainer,
               public FirstUpdateHelper
{
public:
    // Seconds between two think steps of a creature that sets no interval of its own.
    static constexpr float kDefaultThinkInterval = 0.2f;
    // The keep time of an attacker remembered until it moves from the cell it stood on.
    static constexpr float kKeepUntilMoved = -1.0f;

    explicit Battle(const String& kindName = String(), World* world = nullptr);
    ~Battle() override;

    // ---- The frame ----
    // The creature's frame: the first-update hook on the first frame, the affecters (their
    // multipliers hold for the rest of the frame), then the creature base's update.
    void Update(float dt) override;
    // The combat step, called by the creature once a frame: ages the attacker memory, and every
    // think interval asks CanKeepTarget of the current target and lets it go (ClearTarget) when
    // the answer is no. Then, while the creature may fight: a hostile blocking the path is
    // checked; a target missed "cancelmisscount" times is let go; a kept target is either fled
    // (ShouldRetreat, Retreat) or closed in on (ApproachTarget); without a target a candidate is
    // found, and becomes the target and is engaged when it is wanted, or is fled.
    virtual void UpdateBattle(float dt);
    float GetThinkInterval() const { return m_thinkInterval; }
    void SetThinkInterval(float seconds) { m_thinkInterval = seconds; }
    // Plays the current animation; a networked game also tells the other players (not yet).
    void PlayCurrentAnimation(bool loop) override;

    // A health affecter's step: the creature's health changes by delta within 0 and its maximum.
    void ChangeHealth(float delta) override;

    // ---- The attack target ----
    // The attackable side.
    IEnemyBase* GetEnemyBase() { return this; }
    // The creature's own maximum health, position and cell answer for the attackable side.
    float GetMaxHealth() const override { return AI::GetMaxHealth(); }
    vec2f GetPosition() const override { return AI::GetPosition(); }
    vec2i GetCell() const override { return AI::GetCell(); }
    // The creature's collision box, and the attackable hit box by its own name.
    using AI::GetBounds;
    using IEnemyBase::GetBounds;
    // The current attack target.
    IEnemyBase* GetTarget() const override { return GetAttackTarget(); }
    // The object being attacked; null when none, also once the object is gone. Not owned.
    IEnemyBase* GetAttackTarget() const;
    void SetAttackTarget(IEnemyBase* target);
    // Lets the current target go; true when there was one.
    virtual bool ClearTarget();
    // Whether the target may stay the current one: false for null or a target that is no longer
    // alive, and false while this creature attacks (state 25) a fleeing creature (activity 21)
    // that is farther than its attack radius ("params/radius", cells).
    virtual bool CanKeepTarget(IEnemyBase* target) const;
    // Empties the attacker memory and finds the current target again by its network id (null
    // when no registered object has it any more; a target without an id is dropped).
    virtual void ResetBattle();

    // ---- The think's decisions, which each fighting kind answers ----
    // The candidate to fight; null (the base) when none.
    virtual IEnemyBase* FindTarget() { return nullptr; }
    // Runs before a candidate is weighed.
    virtual void WakeForCombat() {}
    // Whether to attack the candidate (the base: always).
    virtual bool WantsToAttack(IEnemyBase* candidate) { return candidate != nullptr; }
    // The accepted target has just been set: start the fight.
    virtual void EngageTarget() {}
    // Whether to break off from the threat, and the retreat itself (nothing in the base).
    virtual bool ShouldRetreat(IEnemyBase* threat)
    {
        (void)threat;
        return false;
    }
    virtual void Retreat(IEnemyBase* threat) { (void)threat; }
    // Whether the creature may fight at all now.
    virtual bool CanFight() { return true; }
    // Closes in on the current target; a hostile that blocks the path may become the target.
    virtual void ApproachTarget() {}
    virtual void CheckPathBlocker() {}

    // ---- The attacker memory ----
    // Remembers the attacker for keepTime seconds, or with a negative keep time
    // (kKeepUntilMoved) until it leaves the cell it stands on now. An attacker remembered already
    // is remembered anew. Null is ignored.
    void RememberAttacker(IEnemyBase* attacker, float keepTime);
    // Whether the object is in the memory. The pointer is only compared.
    bool IsRememberedAttacker(const IEnemyBase* object) const;
    // The number of records of the timed list and of the until-moved list.
    size_t CountTimedAttackers() const { return m_timedAttackers.size(); }
    size_t CountUntilMovedAttackers() const { return m_stayingAttackers.size(); }
    // Whether a remembered attacker that still exists, is active and alive stands within a
    // squared cell distance below belowSq of the cell (records of gone attackers are skipped; the
    // combat step drops them).
    bool HasLivingAttackerNear(const vec2i& cell, int64_t belowSq) const;
    // Drops the records of gone attackers and of those the test answers true for.
    template <typename Drop>
    void ForgetAttackersWhere(Drop drop)
    {
        for (std::vector<AttackerRecord>* list : {&m_timedAttackers, &m_stayingAttackers})
        {
            ForgetGone(*list);
            std::erase_if(*list, [&drop](const AttackerRecord& record) { return drop(record.attacker); });
        }
    }

    // ---- Animations, saving and the network ----
    // Re-applies what the equipment slots show on the animations: every animation but the current
    // one is stopped, and the current one plays again, looping, when it is not playing; with
    // hideAll every animation is stopped. The skeleton attachments of the slots come with the
    // creature drawing.
    virtual void RefreshEquipmentSlots(bool hideAll);
    // The combat record, then the creature record. The combat record is empty in this form.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;
    // Applies a combat message of a networked game: the attackable interface's own messages (text and
    // net state); false for any other.
    bool HandleNetMessage(const uint8_t* data, size_t size) override;

private:
    // One remembered attacker. The guard follows the attacker's object, so that a record of an
    // object that died is dropped instead of being followed.
    struct AttackerRecord
    {
        IEnemyBase* attacker = nullptr;
        std::unique_ptr<SafeRef<SafeRefContainer>> guard;
        float keepTime = 0.0f;
        vec2i cell{0, 0};
    };
    static void ForgetGone(std::vector<AttackerRecord>& list);
    static bool Contains(const std::vector<AttackerRecord>& list, const IEnemyBase* object);
    static void Remove(std::vector<AttackerRecord>& list, const IEnemyBase* object);

    IEnemyBase* m_attackTarget = nullptr;
    SafeRef<SafeRefContainer> m_targetGuard;
    bool m_targetWatched = false;
    uint64_t m_targetId = 0;
    float m_thinkInterval = kDefaultThinkInterval;
    float m_thinkTimer = 0.0f;
    // Attackers kept for a time, and attackers kept until they move.
    std::vector<AttackerRecord> m_timedAttackers;
    std::vector<AttackerRecord> m_stayingAttackers;
};
