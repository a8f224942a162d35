// The cave orc's daily life: every few seconds it chooses by weight between patrolling, idling,
// sleeping, talking with another orc and digging; it dances when a monster wave sounds, drops an
// enemy that leads it beyond its activity radius, walks back to its leader and fades out when told
// to return, builds its colony's totem when told to, holds doors open beside it and wakes its
// companions when it is hit. Its decisions are a behaviour tree over a state machine.
#pragma once

#include "Source/Game/ai/BaseLogicBehaviour.h"
#include "Source/Game/objects/IWakable.h"
#include "Source/Game/races/IOrcCommands.h"
#include "Source/Game/races/ITalkable.h"
#include "core/QuadTree.h"
#include "core/Vec2.h"

#include <cstdint>
#include <string>
#include <vector>

class AnimationBehaviour;
class BaseMob;

class CaveOrcLogic : public BaseLogicBehaviour, public IOrcCommands, public ITalkable, public IWakable
{
public:
    enum State : int32_t
    {
        StateDecision,
        StateIdle,
        StateGoSleep,
        StateSleep,
        StatePatrol,
        StateReturnToPortal,
        StateBuildTotem,
        StateGoDance,
        StateDance,
        StateGoTalk,
        StateTalk,
        StateTalkListen,
        StateGoDig,
        StateDig,
        StateDeath,
        StateFadeOut,
        StateLast,
    };
    // The names of the states in order, and "StateLast" after them.
    static const char* const kStateNames[StateLast + 1];
    static constexpr float kDanceCooldown = 300.0f;
    static constexpr float kFirstDanceCooldown = 30.0f;
    static constexpr int32_t kDefaultActivityRadius = 15;
    static constexpr float kTalkRadius = 5.0f;
    // What an orc says, through its speaker, when it starts to talk.
    static constexpr const char* kDialogKey = "dialog";

    CaveOrcLogic();
    ~CaveOrcLogic() override;

    // The owner as a mob, its animation behaviour and the parameters.
    void Awake() override;
    // The wake rule on damage, the state machine and the tree.
    void Start() override;
    // The door rule when the orc entered another cell, the tree, then the orc's own rules of the
    // frame (see the source).
    void Update(float dt) override;
    // The debug view: the state of the orc's animation behaviour written at its screen point with
    // the first font; nothing without an animation behaviour or a font.
    void DrawDebug() override;

    // 0: return to the leader and fade out; 1: build the colony's totem; others are ignored.
    void Command(int32_t command) override;
    void Listen() override { SetState(StateTalkListen); }
    void Talk() override { SetState(StateTalk); }
    bool CanTalk() const override;
    Transform* GetTalkerTransform() const override;
    // A sleeping or dancing orc becomes idle.
    void WakeUp() override;

    int32_t GetState() const;
    void SetState(int32_t state);
    BaseMob* GetMob() const { return m_mob; }
    int32_t GetActivityRadius() const { return m_activityRadius; }
    float GetWeight(int32_t task) const { return m_weights[task]; }
    float GetDanceCooldown() const { return m_danceCooldown; }
    bool HasWoken() const { return m_wakeFlag; }
    ITalkable* GetTalkPartner() const { return m_talkPartner; }
    const vec2i& GetActivityPoint() const { return m_activityPoint; }
    const std::string& GetTotemItem() const { return m_totemItem; }

    // The pieces of the tree, open for the tests.
    // A cell of the area the orc stands in, near its leader, or (0, 0).
    vec2i ChoosePatrolPoint() const;
    // The sleeping cell: kept unless absent or the orc's own, and not one another orc stands on.
    vec2i ChooseActivityPoint();
    // Builds the colony's totem when the orc stands on its colony's cell and it has none.
    bool RestoreTotem();
    // The orcs (and other talkers) near the orc, nearest first.
    void SearchTalkPartners();
    // The door rule and the wake rule.
    void HoldDoorsOpen();
    void WakeCompanions();

private:
    void BuildTree();
    void ChooseAnimation();
    void FadeOut();
    vec2i OwnCell() const;

    BaseMob* m_mob = nullptr;
    AnimationBehaviour* m_animation = nullptr;
    // The cell of the last door check.
    vec2i m_lastCell{0, 0};
    int32_t m_lastMovementState = -1;
    vec2i m_activityPoint{0, 0};
    bool m_wakeFlag = false;
    float m_danceCooldown = kFirstDanceCooldown;
    std::string m_totemItem;
    // patrol, sleep, idle, talk, dig
    float m_weights[5] = {};
    int32_t m_activityRadius = 0;
    std::vector<ITalkable*> m_talkPartners;
    ITalkable* m_talkPartner = nullptr;
    QuadTrees::QuadTree::PointList m_found;
};
