// The golem: a stone guardian that stands dormant and invulnerable at its post until a dwarf comes
// near, wakes with an animation, fights the dwarves while any stay near, then walks back to its
// post and turns dormant again. A small state machine, driven by a behaviour tree whose waits run on
// the wall clock, holds its state; the copies of a network game follow it through
// "NET_PARAM_SYNC_STATE".
#pragma once

#include "Source/Game/ai/BehaviourTree.h"
#include "Source/Game/ai/StateMachine.h"
#include "Source/Game/creatures/Monster.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>

class Golem : public Monster
{
public:
    static constexpr int32_t kTypeGolem = 35898;
    static constexpr const char* kKind = "golem";
    enum class GolemState : int32_t
    {
        Active = 0,
        Dormant = 1,
        Deactivating = 2,
        Activating = 3,
        ReturningHome = 4,
    };
    static constexpr int32_t kStateCount = 5;
    // The species' animations.
    static constexpr int32_t kAnimActivation = 40;
    static constexpr int32_t kAnimDeactivation = 41;
    static constexpr int32_t kAnimInactive = 42;
    static constexpr int32_t kAnimationSlots = 43;
    static constexpr float kDefaultResistance = 3.0f;
    // Damage kinds the resistances divide: the arrow and the three spells.
    static constexpr int32_t kDamageArrow = 183;
    static constexpr int32_t kDamageFireball = 128;
    static constexpr int32_t kDamageIceArrow = 251;
    static constexpr int32_t kDamageSpark = 231;
    // The target class while active, and otherwise.
    static constexpr int32_t kTargetClassActive = 2;
    static constexpr int32_t kTargetClassDormant = 4;

    explicit Golem(const String& kindName = String(kKind), World* world = nullptr);
    ~Golem() override;

    // ---- Parameters ----
    // A new machine and tree, the monster's keys, "params/arrow_resist" and "params/magic_resist"
    // (3), the walking defaults (water immune, no swimming unless the definition says so) and the
    // species' animations.
    TiXmlElement* LoadParams() override;

    // ---- The frame ----
    void Update(float dt) override;
    void OnAnimationEvent(float dt) override;
    // Every placement is also the post.
    void SetCell(int32_t x, int32_t y) override;

    // ---- Waking ----
    // False on a still unexplored cell of its own; else whether a living dwarf lies within the
    // radius.
    bool IsDwarfNear(int32_t radius) const override;

    // ---- Fighting ----
    IEnemyBase* FindTarget() override;
    bool CanFight() override { return GetGolemState() == GolemState::Active; }
    void Strike() override;
    // Nothing outside the active state; arrows and the spells are divided by the resistances.
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    void ApproachTarget() override;
    // The class of the colony's target choice: 2 while active, 4 otherwise.
    int32_t GetTargetClass() const
    {
        return GetGolemState() == GolemState::Active ? kTargetClassActive : kTargetClassDormant;
    }
    // Without dwarves the golem stays.
    void Dismiss() override {}

    // ---- The path search: sideways only ----
    bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const override;
    bool IsNotHeld(const vec2i& neighbour, const SearchNode& node) const override;
    // A tall golem needs the cell above the target free; every golem an enterable target.
    bool CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const override;

    // ---- Messages and network ----
    void OnMessage(const String& message, const SimpleVariant& value) override;
    // "NET_PARAM_SYNC_STATE" sets the state; a value outside the five states is ignored.
    void OnNetParamChanged(uint32_t nameHash, int32_t value) override;
    // The step sound and, on screen while no camera tween plays, a small camera shake.
    void OnStepEvent();

    // ---- Its record: the home cell (from 413), then the creature ----
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // ---- State ----
    GolemState GetGolemState() const
    {
        return m_machine ? static_cast<GolemState>(m_machine->GetState()) : GolemState::Dormant;
    }
    void SetGolemState(GolemState state)
    {
        if (m_machine)
            m_machine->SetState(static_cast<int32_t>(state));
    }
    StateMachine<GolemState>* GetMachine() const { return m_machine.get(); }
    const vec2i& GetHomeCell() const { return m_homeCell; }
    void SetHomeCell(const vec2i& cell) { m_homeCell = cell; }
    float GetArrowResistance() const { return m_arrowResistance; }
    float GetMagicResistance() const { return m_magicResistance; }
    float GetTargetCooldown() const { return m_targetCooldown; }

private:
    void BuildBehaviour();

    std::unique_ptr<StateMachine<GolemState>> m_machine;
    std::unique_ptr<Behaviour::Root> m_root;
    vec2i m_homeCell{0, 0};
    float m_arrowResistance = 0.0f;
    float m_magicResistance = 0.0f;
    float m_targetCooldown = 0.0f;
};
