// The base of every classic creature: a game object that lives on the block grid.
// Stand-in: the grid cell, the exact position the creature moves by, the hashed kind name, its
// animation list with the index of the current one, its facing and its scale, the movement state,
// activity and idle time as values, and the stun; its path, current path maker, path requests and
// state stack, and the path search's neighbour proposal over least forms of the stand, enter and
// move tests (no pass rules, colliders, creatures or entities underfoot, jumps over gaps or
// liquids yet). Movement, physics, the full tests, playing the animations, the other parameters
// and the saved record come with the creatures.
#pragma once

#include "Source/Game/ai/AIStateStack.h"
#include "Source/Game/ai/IPathMover.h"
#include "Source/Game/ai/PathCalcContainer.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/IAnimation.h"
#include "core/HashString.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class AI : public GameObject, public PathCalcContainer, public IPathMover
{
public:
    // An updatable object that the manager does not save (creatures keep their own records); it
    // starts with an empty path and an empty state stack.
    explicit AI(const String& kindName = String());
    ~AI() override;

    // The object's update, then one step of the creature's own path requests. (The request queue's
    // stepping is reached as PathCalcContainer::Update.)
    void Update(float dt) override;

    // The creature's death: marks it dead (creatures add their own dying).
    virtual void Die() { m_dead = true; }
    bool IsDead() const { return m_dead; }

    // Puts the creature on the cell with its position at the cell's centre, moving its Transform
    // too.
    virtual void SetCell(int32_t x, int32_t y);

    const vec2i& GetPositionCell() const { return m_positionCell; }
    const vec2f& GetExactPosition() const { return m_position; }
    void SetExactPosition(const vec2f& position) { m_position = position; }
    const HashString& GetCreatureName() const { return m_creatureName; }
    void SetCreatureName(const HashString& name) { m_creatureName = name; }
    // Movement states the other subsystems name: standing, stunned (held), dying (final).
    static constexpr int32_t kStateStanding = 0;
    static constexpr int32_t kStateStunned = 12;
    static constexpr int32_t kStateDying = 22;
    // The animation a stunned creature shows.
    static constexpr int32_t kStunAnimation = 22;
    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }
    int32_t GetActivity() const { return m_activity; }
    void SetActivity(int32_t activity) { m_activity = activity; }
    // Seconds the creature has stood still; reset while it moves or is busy.
    float GetIdleTime() const { return m_idleTime; }
    void SetIdleTime(float seconds) { m_idleTime = seconds; }
    // Stunned state with the stun animation, held in place.
    void Stun();
    bool IsHeld() const { return m_held; }

    // -1 facing left, 1 right, 0 undecided.
    int8_t GetFacing() const { return m_facing; }
    void SetFacing(int8_t facing) { m_facing = facing; }

    // The creature's animations; the current one is the entry at the current index (null when the
    // index is outside the list).
    std::vector<Ref<IAnimation>>& GetAnimations() { return m_animations; }
    IAnimation* GetCurrentAnimation() const
    {
        return m_animationIndex >= 0 && static_cast<size_t>(m_animationIndex) < m_animations.size()
                   ? m_animations[static_cast<size_t>(m_animationIndex)].Get()
                   : nullptr;
    }
    int32_t GetAnimationIndex() const { return m_animationIndex; }
    void SetAnimationIndex(int32_t index) { m_animationIndex = index; }
    // The creature's "params/scale".
    float GetScale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }

    // The path the creature follows and the maker whose search filled it last.
    PathContainer* GetPath() const { return m_path.Get(); }
    void SetPath(PathContainer* path) { m_path = path; }
    PathMaker* GetPathMaker() const { return m_pathMaker.Get(); }
    void SetPathMaker(PathMaker* maker) { m_pathMaker = maker; }
    AIStateStack& GetStateStack() { return *m_stateStack; }

    // ---- What the path search asks of the creature ----
    World* GetPathWorld() const override { return GetWorld(); }
    vec2i GetPathCell() const override { return m_positionCell; }
    // The eight surrounding cells, upper row first and left to right, that the creature can stand
    // at (or the goal it can move into) and move to from cur in their direction.
    void CollectPathNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal,
                               PathMaker& maker) override;
    // The world's blocked test for the cell entered from the from cell.
    bool IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const override;
    // A ladder cell; otherwise a free cell with something underfoot (a blocked cell or a platform).
    bool CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const override;
    // The creature cannot enter the cell, or it holds more than 2 fifths of water.
    bool IsUnfitPathEnd(const vec2i& cell) const override;
    // Inside the grid (column 0 never) and not blocked when entered from the from cell.
    virtual bool CanStandAt(int32_t x, int32_t y, const vec2i& from) const;
    virtual bool IsLadderAt(int32_t x, int32_t y) const;
    // The move tests of the path search, asked with (neighbour, node) for the direction of the
    // step: straight up, straight down, sideways, diagonally up and diagonally down.
    virtual bool CanMoveUp(const vec2i& neighbour, const vec2i& node) const;
    virtual bool IsNotHeld(const vec2i& neighbour, const vec2i& node) const;
    virtual bool CanMoveBetween(const vec2i& neighbour, const vec2i& node) const;
    virtual bool CanMoveDiagonalUp(const vec2i& neighbour, const vec2i& node) const;
    virtual bool CanMoveDiagonalDown(const vec2i& neighbour, const vec2i& node) const;
    // Marks a node of the search for the creature's movement (nothing in the base).
    virtual void AnnotatePathPoint(const vec2i& cell, const vec2i& from, PathPoint* node)
    {
        (void)cell;
        (void)from;
        (void)node;
    }

private:
    // What the move tests read about the node being expanded.
    struct SearchFrame
    {
        vec2i goal;
        uint8_t arrival = PathContainer::kOnGoal;
        bool standable = false;
        bool ladder = false;
        bool hasParent = false;
        vec2i parent;
    };
    // Whether the neighbour is the search's goal and can be reached as one.
    bool IsGoalStep(const vec2i& neighbour) const { return neighbour == m_search.goal; }

    Ref<PathContainer> m_path;
    Ref<PathMaker> m_pathMaker;
    Ref<AIStateStack> m_stateStack;
    SearchFrame m_search;
    std::vector<Ref<IAnimation>> m_animations;
    int32_t m_animationIndex = 0;
    float m_scale = 1.0f;
    HashString m_creatureName;
    vec2i m_positionCell;
    vec2f m_position;
    int8_t m_facing = 0;
    bool m_dead = false;
    int32_t m_state = kStateStanding;
    int32_t m_activity = 0;
    float m_idleTime = 0.0f;
    bool m_held = false;
};
