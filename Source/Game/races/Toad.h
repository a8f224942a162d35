// The toad: a small peaceful surface creature that sits, croaks and hops one cell ahead or up to
// three cells higher, holding its jump animation in the air until it lands. A service turns it now
// and then; a toad below the horizon row or stuck in a block dies. A two-state machine under a
// behaviour tree whose waits run on the wall clock holds its state, and the copies of a network
// game follow it through "NET_PARAM_SYNC_STATE".
#pragma once

#include "Source/Game/ai/BehaviourDebugger.h"
#include "Source/Game/ai/BehaviourTree.h"
#include "Source/Game/ai/StateMachine.h"
#include "Source/Game/creatures/Monster.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Toad : public Monster, public Behaviour::Debugger
{
public:
    enum class ToadState : int32_t
    {
        Idle = 0,
        Jumping = 1,
    };
    static constexpr int32_t kStateCount = 2;
    // The pests rules of the dwarves know the toad by this code.
    static constexpr int32_t kTypeToad = 3081;
    static constexpr int32_t kHarmless = 8;
    static constexpr const char* kKind = "toad";
    static constexpr int32_t kAnimJump = 1;
    static constexpr int32_t kAnimDiesEnd = 14;
    static constexpr int32_t kAnimIdle = 16;
    static constexpr const char* kJumpPhase = "jump_phase";
    // The highest jump, in rows above the toad's own.
    static constexpr int32_t kMaxJumpHeight = 3;
    // How far ahead (world units) the jump looks for its column.
    static constexpr float kJumpReach = 60.0f;
    // Every jump speed is scaled by this.
    static constexpr float kJumpFactor = 1.6f * 0.82f;

    explicit Toad(const String& kindName = String(kKind), World* world = nullptr);
    ~Toad() override;

    // A new machine and tree, then the monster's keys.
    TiXmlElement* LoadParams() override;

    // The toad's own frame (it replaces the creature chain): animations, affecters, timers, death
    // checks, the croak, the tree, the body's physics and the health bar.
    void Update(float dt) override;
    // Dead: "dies_end" once; then the equipment attachments follow.
    void OnAnimationEvent(float dt) override;
    // The creature's drawing, and the body box while the tree debugger shows this toad.
    void Draw(const vec2f& offset) override;

    int32_t GetHostility() const override { return kHarmless; }

    // The heights (rows above its own, 0 to 3) the toad may jump to in the column ahead.
    std::vector<int32_t> FindJumpHeights() const;
    // The same heights written into the array (lowest first), without allocating; answers their
    // count.
    using JumpHeights = std::array<int32_t, kMaxJumpHeight + 1>;
    size_t CollectJumpHeights(JumpHeights& heights) const;
    // Jumps to one of the heights at random; with none it only turns round.
    void ApplyJumpForce();
    // The jump speed of a height (before the facing and the common factor).
    static vec2f JumpSpeedOf(int32_t height);

    // "NET_PARAM_SYNC_STATE" sets the state; a value outside the two states is ignored.
    void OnNetParamChanged(uint32_t nameHash, int32_t value) override;

    Behaviour::Node* GetRoot() const override { return m_root.get(); }
    Behaviour::Root* GetTree() const { return m_root.get(); }
    StateMachine<ToadState>* GetMachine() const { return m_machine.get(); }
    ToadState GetToadState() const
    {
        return m_machine ? static_cast<ToadState>(m_machine->GetState()) : ToadState::Idle;
    }

private:
    void BuildBehaviourTree();
    void UpdateLifeTime(float dt);

    // The tree goes before the machine its root points at.
    std::unique_ptr<StateMachine<ToadState>> m_machine;
    std::unique_ptr<Behaviour::Root> m_root;
};
