// The wyvern boss: a large flying monster with a goblin rider that comes when the colony has
// destroyed goblin camps. It flies to the warehouse, patrols, hunts dwarves with the rider's bow and
// its fire breath, and when its health or life time is used up throws its rider off, releases
// escorts and flies away. A state machine of eight states under a behaviour tree ticked every frame
// holds its brain; it flies by its own eased velocity along paths of its flight strategy.
#pragma once

#include "Source/Game/ai/BehaviourDebugger.h"
#include "Source/Game/ai/BehaviourTree.h"
#include "Source/Game/ai/IPathThreat.h"
#include "Source/Game/ai/StateMachine.h"
#include "Source/Game/creatures/Monster.h"
#include "core/BBox.h"
#include "core/Vec2.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class VoduvResource;

class VivernBoss : public Monster, public Behaviour::Debugger, public IPathThreat
{
public:
    enum class State : int32_t
    {
        VivernIdle = 0,
        VivernGotoWarehouse = 1,
        VivernSearchEnemy = 2,
        VivernFollowEnemy = 3,
        VivernAttack = 4,
        VivernThrowOff = 5,
        VivernGoAway = 6,
        VivernPatrol = 7,
        VivernLast = 8,
    };
    static constexpr int32_t kStateCount = static_cast<int32_t>(State::VivernLast);
    static constexpr int32_t kTypeVivern = 35899;
    static constexpr const char* kCampKillCount = "goblins_camp_kill_count";
    static constexpr const char* kKind = "vivern_boss";
    static constexpr const char* kRiderKind = "vivern_goblin";
    static constexpr const char* kAchievement = "ACH_GOBLIN_WYVERN";
    static constexpr int32_t kAchievementIndex = 79;
    // The animations the boss uses by index: the framework's and its own.
    static constexpr int32_t kAnimAction = 8;
    static constexpr int32_t kAnimActionUp = 38;
    static constexpr int32_t kAnimActionDown = 39;
    static constexpr int32_t kAnimStage2 = 40;
    static constexpr int32_t kAnimFireBreath = 41;
    static constexpr int32_t kAnimFireBreathUp = 42;
    static constexpr int32_t kAnimFireBreathDown = 43;
    static constexpr int32_t kAnimationSlots = 44;
    // The activity of hovering in place.
    static constexpr int32_t kActivityHover = 13;
    // The side of the flight box, in world units.
    static constexpr float kFlightBoxSide = 150.0f;
    static constexpr int32_t kDrawLayer = 83;
    // Seconds: the pauses after a found target or a hit; a flight leg; the idle pause.
    static constexpr float kSearchPause = 10.0f;
    static constexpr float kFlightLeg = 60.0f;
    static constexpr float kIdlePause = 3.0f;
    // Milliseconds between two escorts.
    static constexpr int32_t kEscortDelayMs = 300;
    // Units flown against the facing before the boss turns; the turn distance after a turn.
    static constexpr float kTurnDistance = 10.0f;
    static constexpr float kTurnedDistance = 60.0f;
    // The attack animations look up or down above this angle, in degrees.
    static constexpr float kSteepAngle = 45.0f;

    VivernBoss();
    ~VivernBoss() override;

    // ---- Arrival ----
    // A goblin camp was destroyed (not a copy of another machine's camp): while the boss kind is
    // enabled, the warning of the count of camps destroyed before, and from the second camp on a
    // boss near the home; the count on the blackboard grows by one.
    static void OnGoblinsCampDestroyed();

    // ---- Parameters ----
    // The machine and tree, the monster's keys, the params and sounds maps, the kill percentage,
    // the fire breath, the boss's own animations and the flight box.
    TiXmlElement* LoadParams() override;
    // A new boss counts the living dwarves; a loaded one keeps the count of its record.
    void Start() override;

    // ---- The frame (VivernBossFlight.cpp) ----
    void Update(float dt) override;
    // The frame's flight: toward the next path point in the flying states (the turn rule
    // and the hover at the goal), the end of a walk at the path's end, the ease and the move.
    void Fly(float dt);
    // The path advances as soon as a point lies inside the body box.
    void UpdatePathProgress() override;
    // Every animation runs while the boss is in view and pauses otherwise; only the current one
    // plays, looping.
    void OnAnimationEvent(float dt) override;
    // The current animation at its position, mirrored by the facing; the map icon at far zoom.
    void Draw(const vec2f& offset) override;
    // With a target, a line from the boss to it.
    void DrawDebug() override;
    // The step sound, and a camera shake while on screen and no camera tween plays.
    void OnStepEvent();

    // ---- Targets and attacks (VivernBossFlight.cpp) ----
    // The first dwarf within the radius in sight; none while leaving. The target stays when none
    // is found.
    IEnemyBase* FindEnemy();
    // The target's cell within the fire-breath radius (while the breath is ready) or the radius.
    bool IsEnemyNear() const;
    // The attack animation by the angle to the target and the fire breath's readiness.
    int32_t ChooseAttackAnimation() const;
    // The rider's arrow at the target; the target is dropped in any case.
    void ShootBow();
    void Strike() override { ShootBow(); }
    // The ammunition's "on_use" behaviours on a new object at the flame bone, aimed at the target.
    void BreatheFire();
    // The creature's damage; a closer attacker than the target draws the boss's attention.
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    // The leaving rule: the kill percentage of the dwarves present at arrival have died.
    bool HasKilledEnough() const;
    // The kills the boss waits for before it leaves: percentage x dwarves / 100, at least 1.
    static int32_t LeaveThreshold(int32_t percentage, int32_t dwarvesAtArrival);

    // ---- Stages ----
    // The rider thrown off at the boss, escorts, the second skin, out of the registry, stage 2,
    // the fall sound and the loot.
    void ThrowOffGoblin();
    // One escort near the top of the world; repeats while escorts are left.
    void SpawnEscort();
    // The escorts of a stage change: living dwarves x ratio, at least 1.
    static int32_t EscortCountFor(int32_t livingDwarves, float ratio);
    // The boss is never killed by damage: it leaves through its stages.
    void Die() override {}
    bool IsZeroHealth() const;

    // ---- Flight ----
    // The flight box centred on the cell covers no blocked cell and no front block of property 83.
    bool CanFlyAt(const vec2i& cell) const;
    bool CanStandAt(int32_t x, int32_t y, const vec2i& from) const override;
    bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const override;
    bool IsNotHeld(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveDiagonalUp(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveDiagonalDown(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const override;
    // The retreat strategy keeps its distance from the target.
    vec2i GetThreatCell() const override;
    vec2i WarehouseCell() const;
    vec2i LeavingCell() const;

    // ---- Attackable answers ----
    int32_t GetHostility() const override { return m_stage == 0 ? kHostile : kHarmless; }
    // Out of play for the target searches in the second stage too.
    bool IsLeaving() const { return m_stage != 0 || IsOutOfPlay(); }

    // ---- Network and debugging ----
    // "NET_PARAM_SYNC_STATE" sets the state; a value outside the eight states is ignored.
    void OnNetParamChanged(uint32_t nameHash, int32_t value) override;
    Behaviour::Node* GetRoot() const override { return m_root.get(); }
    // The machine and the tree built anew.
    void RebuildBrain();

    // ---- Its record: the dwarves at arrival, then the creature ----
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // ---- Fields ----
    State GetVivernState() const
    {
        return m_machine ? static_cast<State>(m_machine->GetState()) : State::VivernGotoWarehouse;
    }
    void SetVivernState(State state)
    {
        if (m_machine)
            m_machine->SetState(static_cast<int32_t>(state));
    }
    StateMachine<State>* GetMachine() const { return m_machine.get(); }
    Behaviour::Root* GetTree() const { return m_root.get(); }
    const std::string& GetParam(const char* key) const;
    const std::string& GetSoundName(const char* key) const;
    int32_t GetStage() const { return m_stage; }
    void SetStage(int32_t stage) { m_stage = stage; }
    int32_t GetDwarvesAtArrival() const { return m_dwarvesAtArrival; }
    void SetDwarvesAtArrival(int32_t count) { m_dwarvesAtArrival = count; }
    int32_t GetKillPercentage() const { return m_killPercentage; }
    float GetGoblinsRatio() const;
    int32_t GetEscortsLeft() const { return m_escortsLeft; }
    int32_t GetFireBreathRadius() const { return m_fireBreathRadius; }
    const vec2f& GetFireBreathInterval() const { return m_fireBreathInterval; }
    const VoduvResource* GetFireBreathAmmo() const { return m_fireBreathAmmo; }
    bool IsFireBreathReady() const { return m_fireBreathReady; }
    void SetFireBreathReady(bool ready) { m_fireBreathReady = ready; }
    float GetFireBreathCountdown() const { return m_fireBreathCountdown; }
    void SetFireBreathCountdown(float seconds) { m_fireBreathCountdown = seconds; }
    float GetSearchPause() const { return m_searchPause; }
    void SetSearchPause(float seconds) { m_searchPause = seconds; }
    float GetRetargetPause() const { return m_retargetPause; }
    void SetRetargetPause(float seconds) { m_retargetPause = seconds; }
    float GetTurnDistance() const { return m_turnDistance; }
    const vec2f& GetFlightVelocity() const { return m_velocity; }
    void SetFlightVelocity(const vec2f& velocity) { m_velocity = velocity; }
    const vec2f& GetWantedVelocity() const { return m_wantedVelocity; }
    void SetWantedVelocity(const vec2f& velocity) { m_wantedVelocity = velocity; }
    const BBox& GetFlightBox() const { return m_flightBox; }
    // The way the boss faces (-1, 0 or 1), copied to the mirror flag every frame.
    int8_t GetFlightFacing() const { return m_flightFacing; }
    void SetFlightFacing(int8_t facing) { m_flightFacing = facing; }

private:
    void BuildBehaviourTree();
    // The cell from the position, the position kept.
    void SetCellFromPosition();
    void ApplyTurnRule(float dt);
    void PlayNamedSound(const char* key, const vec2f& at) const;

    // The tree goes before the machine its root points at.
    std::unique_ptr<StateMachine<State>> m_machine;
    std::unique_ptr<Behaviour::Root> m_root;
    std::map<std::string, std::string> m_params;
    std::map<std::string, std::string> m_sounds;
    BBox m_flightBox;
    int8_t m_flightFacing = -1;
    float m_searchPause = 0.0f;
    float m_retargetPause = 0.0f;
    int32_t m_fireBreathRadius = 4;
    const VoduvResource* m_fireBreathAmmo = nullptr;
    vec2f m_fireBreathInterval{10.0f, 20.0f};
    float m_fireBreathCountdown = 0.0f;
    bool m_fireBreathReady = false;
    float m_turnDistance = 0.0f;
    vec2f m_velocity{0.0f, 0.0f};
    vec2f m_wantedVelocity{0.0f, 0.0f};
    int32_t m_stage = 0;
    int32_t m_dwarvesAtArrival = 0;
    int32_t m_killPercentage = 30;
    int32_t m_escortsLeft = 0;
    bool m_loaded = false;
};
