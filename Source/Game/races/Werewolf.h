// The beast a dwarf with lycanthropy turns into: a mob on the colony's side that carries the
// dwarf's type code, hunts monsters near it (and registered ones farther off), runs when badly
// hurt by a fighter, lets idle dwarves pass, walks through portals on its path, and shows and
// earns under its dwarf's name. It lives as a child of its dwarf and dies when the dwarf is gone;
// what it does besides (orders, siege, rest, drinks) is the logic behaviour on its object.
#pragma once

#include "Source/Game/creatures/BaseMob.h"

#include <cstdint>
#include <string>

class TaskBehaviour;
class Worker;

class Werewolf : public BaseMob
{
public:
    // Its identity as an attackable object: the dwarf's type code, harmless, the colony's side.
    static constexpr int32_t kTypeCode = 1;
    static constexpr int32_t kRelation = 8;
    static constexpr int32_t kSide = 1;
    // The dwarves' layer mask, so that other objects' queries find it like a dwarf.
    static constexpr int32_t kLayerMask = 0x29;
    static constexpr float kDefaultEscapeHealt = 0.15f;
    // The head start a registered target gets, in squared cells; the squared distance from which
    // a ghost is no target.
    static constexpr int64_t kRegisteredBonus = 20;
    static constexpr int64_t kGhostReach = 5;
    static constexpr int32_t kTypeGhost = 0x8C08;
    // Crowding pause, the stand-still time before it makes room, and the step-aside cooldown.
    static constexpr float kCrowdPause = 0.7f;
    static constexpr float kMakeRoomAfter = 0.2f;
    static constexpr float kStepAsideCooldown = 3.0f;
    // The portal passage: idle time, fade times, the delay of the arrival and the effect.
    static constexpr float kPassageIdle = 2.0f;
    static constexpr float kFadeOutSeconds = 1.0f;
    static constexpr float kFadeInSeconds = 1.1f;
    static constexpr float kArrivalDelay = 1.0f;
    static constexpr float kPortalEffectLife = 2.0f;
    static constexpr int32_t kPortalEffectLayer = 97;

    explicit Werewolf(const String& kindName = String(), World* world = nullptr);
    ~Werewolf() override;

    // The mob's hook, then the task scheduler behaviour that carries the passage's arrival.
    void CreateDefinitionBehaviours() override;
    // The mob's parameters, the health hearts (green on a copy driven by another machine), then
    // "escape_healt".
    TiXmlElement* LoadParams() override;
    // The mob's frame; death without a dwarf; crowding, making room and portals.
    void Update(float dt) override;
    // The death lets go of the scheduler behaviour with the others.
    void Die() override;

    int32_t GetType() const override { return kTypeCode; }
    int32_t GetHostility() const override { return kRelation; }
    int32_t GetClan() const override { return kSide; }

    // The name of its dwarf; empty without one.
    std::string GetName() const;
    // The dwarf it belongs to: its parent chain's first dwarf; null when none.
    Worker* FindDwarf() const;
    // Kills are its dwarf's.
    void OnKill(IEnemyBase* victim, int32_t kind) override;

    // ---- Fighting ----
    // The nearest candidate of the attackable objects within its radius and the registered ones:
    // no dwarf of another player, nothing of the colony's side, nothing it gave up, no harmless
    // or neutral object that is not registered; reachable in its own cell, by engaging a
    // registered one, or in sight with an open side. Registered ones count 20 squared cells
    // nearer; a ghost only within 5 squared cells.
    IEnemyBase* FindTarget() override;
    // Only a fighter (relation 2) makes it flee, and only below its escape share of health.
    bool ShouldFlee(IEnemyBase* target) const;
    bool ShouldEngage(IEnemyBase* target) const { return !ShouldFlee(target); }
    // Drops the target and looks for an escape path.
    void Flee(IEnemyBase* target);
    bool CanEngage(IEnemyBase* candidate) override { return ShouldEngage(candidate); }
    bool ShouldGiveUp(IEnemyBase* target) override { return ShouldFlee(target); }
    void OnCannotEngage(IEnemyBase* object) override { Flee(object); }

    // ---- The frame's steps ----
    // A path out of its cell, unless it did so within the last 3 s.
    void StepAside(const AI* other);
    // Through the portal at its cell toward the exit cell: the other players see the portal's
    // visual event where it enters and at the exit's centre.
    void PassPortal(const CellPos& exit);
    // Set once it has gone through a portal.
    bool HasPassedPortal() const { return m_passedPortal; }

    float GetEscapeHealt() const { return m_escapeHealt; }
    TaskBehaviour* GetTaskBehaviour() const { return m_taskBehaviour; }
    float GetStepAsideCooldown() const { return m_stepAsideCooldown; }

private:
    void OnEscapePath(PathMaker& search);
    void MakeRoom();
    void UpdatePortalStep();
    void PlayPortalEffect() const;

    float m_escapeHealt = kDefaultEscapeHealt;
    TaskBehaviour* m_taskBehaviour = nullptr;
    float m_stepAsideCooldown = 0.0f;
    bool m_passedPortal = false;
};
