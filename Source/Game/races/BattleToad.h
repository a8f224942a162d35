// The battle toad: a mob that moves only by jumps, follows the object it hangs under (its leader)
// or hops about it, strikes a wounded target once and dies with the strike. Its decisions are a
// behaviour tree over a state machine of its own; health, damage, paths and saving are the mob's.
#pragma once

#include "Source/Game/ai/BehaviourDebugger.h"
#include "Source/Game/ai/BehaviourTree.h"
#include "Source/Game/ai/StateMachine.h"
#include "Source/Game/creatures/BaseMob.h"

#include <cstdint>
#include <memory>
#include <vector>

class BattleToad : public BaseMob, public Behaviour::Debugger
{
public:
    enum class ToadState : int32_t
    {
        Idle,
        Jumping,
        Follow,
    };
    static constexpr int32_t kStateCount = 3;
    // The animations the tree plays: the jump ("move", with the events "jump_begin" and
    // "jump_end"), "idle", and "dies_end" for the death.
    static constexpr int32_t kAnimJump = 1;
    static constexpr int32_t kAnimDiesEnd = 14;
    static constexpr int32_t kAnimIdle = 16;
    // The tree's variable: 1 ready to jump, 2 in the air before the landing part of the animation,
    // 3 waiting to land.
    static constexpr const char* kJumpPhase = "jump_phase";
    // A toad further than this from its leader (in cells) dies.
    static constexpr float kLeaderReach = 10.0f;

    // A jump: its speeds before the common factor and the cell it is aimed at.
    struct Jump
    {
        float horizontal = 0.0f;
        float vertical = 0.0f;
        vec2i aim{0, 0};
    };

    explicit BattleToad(const String& kindName = String(), World* world = nullptr);
    ~BattleToad() override;

    // Builds the state machine and the tree, then reads the mob's parameters.
    TiXmlElement* LoadParams() override;
    // The tree while alive, the mob's frame, then the toad's rules: the follow-up of centring, the
    // leader's reach, the single strike, the jump state and no sliding on the ground.
    void Update(float dt) override;
    // Speeds from outside (walking, pushes, knock-back) are kept and not applied: only the toad's
    // own jumps move it.
    void SetVelocity(const vec2f& velocity) override { m_speed = velocity; }
    void AddImpulse(const vec2f& push) override { m_speed = push; }
    const vec2f& GetStoredSpeed() const { return m_speed; }
    // A toad lands anywhere along a jump: the first path point whose cell box holds its position
    // is the reached one; none clears the path.
    void UpdatePathProgress() override;
    // The tree chooses the animations; dead, the toad shows "dies_end" once and may then go.
    void OnAnimationEvent(float dt) override;
    // The nearest hostile target of its lists in radius and sight that needs healing when it can
    // be healed; the count of candidates is kept.
    IEnemyBase* FindTarget() override;
    // A peer's state of the toad.
    void OnNetParamChanged(uint32_t nameHash, int32_t value) override;

    // Whether a creature on the cell stands on something: a blocking cell under it, a platform or
    // a ladder.
    bool HasFooting(const vec2i& cell) const;
    // The jump the path asks for now (the rules in order; water makes it weaker).
    Jump ChooseJump() const;
    // "apply force": the chosen jump as the toad's physics speed, its facing to the aim.
    void ApplyJump();
    // The leader: the object under which the toad hangs; null without one.
    GameObject* GetLeader() const;

    Behaviour::Node* GetRoot() const override { return m_root.get(); }
    Behaviour::Root* GetTree() const { return m_root.get(); }
    StateMachine<ToadState>* GetMachine() const { return m_machine.get(); }
    bool HasStruck() const { return m_struck; }

private:
    void BuildTree();
    bool HasTarget() const { return GetAttackTarget() != nullptr; }
    vec2i OwnCell() const;

    // The tree goes before the machine its root points at.
    std::unique_ptr<StateMachine<ToadState>> m_machine;
    std::unique_ptr<Behaviour::Root> m_root;
    vec2f m_speed{0.0f, 0.0f};
    bool m_struck = false;
    // The attackables near the toad in its last search, kept for the list's room.
    std::vector<IEnemyBase*> m_near;
};
