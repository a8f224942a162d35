// A mob's patrol steered by a script of its own: a behaviour tree over four states walks the mob to
// destinations that its script chooses, lets it wander around each, and can send it back to its
// spawn cell, where it goes. The script runs in a state that the script layer makes
// (SetScriptFactory); the wander's path comes from the walk factory the layer above registers.
#pragma once

#include "Source/Game/ai/BaseLogicBehaviour.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class BaseMob;
class PathMaker;
class World;

// The script of one mob, as the behaviour drives it.
class IMobScript
{
public:
    virtual ~IMobScript() = default;
    // Its "update" with the frame time.
    virtual void Update(float dt) = 0;
    // Its "onDestPointRequest", which is expected to set a destination.
    virtual void RequestDestination() = 0;
};

class MonsterLogicBehaviour : public BaseLogicBehaviour
{
public:
    // The states of its machine; state 3 is set only from outside (the network's state sync).
    enum class State : int32_t
    {
        GotoDest = 0,
        Walking = 1,
        Unused = 2,
        GoAway = 3,
    };
    static constexpr float kWalkTimeOut = 60.0f;
    static constexpr float kStayMean = 2.0f;
    static constexpr float kStaySpread = 1.0f;

    // Makes the script of a behaviour from its file (null when the file cannot be opened).
    using ScriptFactory = std::unique_ptr<IMobScript> (*)(MonsterLogicBehaviour& behaviour, const std::string& path);
    static void SetScriptFactory(ScriptFactory factory);
    // Makes the wander's path: reach columns to one side (negative: left).
    using WalkFactory = PathMaker* (*)(BaseMob* mob, int32_t reach);
    static void SetWalkFactory(WalkFactory factory);

    ~MonsterLogicBehaviour() override;

    // Finds the mob (null when the object is none: the behaviour then runs no tree and no script).
    void Awake() override;
    // Makes the script of the "script" parameter (a relative path inside the game's and mods'
    // folders; any other is as missing) and builds the state machine and the tree, state 0.
    void Start() override;
    // The tree's tick, then the script's "update" with the frame time.
    void Update(float dt) override;

    // The tree's "select patrol point": clears a reached destination (to state 1 when patrolling
    // near points); succeeds while there is a destination; otherwise asks the script for one and
    // takes the home cell when it gives none (0, 0), failing this tick.
    Behaviour::NodeStatus OnDestPointRequest();
    // Where the mob walks for a destination: the nearest cell with footing from it.
    static CellPos FindStandCell(const World* world, const CellPos& destination);

    BaseMob* GetMob() const { return m_mob; }
    State GetState() const;
    void SetState(State state);
    bool HasScript() const { return m_script != nullptr; }

    // What its script sees as the "MobLogic" fields.
    bool patrolNearPoint = false;
    int32_t patrolRadius = 5;
    // The destination cell; (0, 0) is none. Not saved: a loaded mob asks its script again.
    CellPos destination{0, 0};
    // The cell where the mob was when the behaviour started, where state 3 takes it back.
    CellPos spawnCell{0, 0};

private:
    void BuildTree();
    CellPos OwnCell() const;

    BaseMob* m_mob = nullptr;
    std::unique_ptr<IMobScript> m_script;
};
