// The base of every classic creature: a game object that lives on the block grid, with a movement
// state and an activity that its owners set and poll, its parameters from the creature
// definition, the pass rules it walks by and the walk along the path it is given.
// It answers the grid path search's questions (IPathMover) with its own cell and move tests and
// steps its own path requests (PathCalcContainer) in its update, and writes the base part of every
// creature record. Its animations come from the definition's list (AIAnimationList.cpp), are
// chosen each frame (AIAnimation.cpp) and drawn (AIDraw.cpp).
#pragma once

#include "Source/Game/ai/AIStateStack.h"
#include "Source/Game/ai/Activities.h"
#include "Source/Game/ai/IPathMover.h"
#include "Source/Game/ai/PassRights.h"
#include "Source/Game/ai/PathCalcContainer.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/MsgExchange.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/EnergyUI.h"
#include "Source/Game/render/IAnimation.h"
#include "core/BBox.h"
#include "core/Color3i.h"
#include "core/HashString.h"
#include "core/IContainer.h"
#include "core/ProtectedFloat.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BlockType;
class ItemEntity;
class RecordIo;
class SoundInstance;
class SpineAnimationEntity;
class Sprite;
class TiXmlElement;

// Every creature takes named messages (MsgExchange, shared as a virtual base like the placed
// entities' one): the holders of a dwarf and the release of a captive speak through it.
class AI : public AnimationContainer,
           public EnergyUI,
           public GameObject,
           public PathCalcContainer,
           public IPathMover,
           public Activities,
           public virtual MsgExchange
{
public:
    // The movement states and activities are the table's (Activities.h).

    // ---- Animation numbers (the global name table's) ----
    static constexpr int32_t kAnimationCount = 39;
    static constexpr int32_t kAnimMove = 1;
    static constexpr int32_t kAnimStop = 2;
    static constexpr int32_t kAnimJump = 11;
    static constexpr int32_t kAnimFallFast = 21;
    static constexpr int32_t kAnimFallEnd = 22;
    // The animation a stunned creature shows.
    static constexpr int32_t kStunAnimation = kAnimFallEnd;
    // The 39 names in number order (entry 0 is unused).
    static const char* const kAnimationNames[kAnimationCount + 1];

    // ---- Sound slots ----
    static constexpr int32_t kSoundSlots = 14;
    static constexpr int32_t kSoundDie = 0;
    static constexpr int32_t kSoundScary = 1;
    static constexpr int32_t kSoundExtremeFall = 2;

    // ---- Path arrival flags ----
    static constexpr uint32_t kArriveOnGoal = 1;
    static constexpr uint32_t kArriveBesideGoal = 2;

    // Movement frame time limit, seconds.
    static constexpr float kMaxMoveStep = 0.15f;
    // Gravity, pixels per second squared.
    static constexpr float kGravity = 480.0f;
    // Scales the vertical component of every jump velocity.
    static constexpr float kJumpLift = 1.312f;
    static constexpr float kJumpDelay = 0.2f;

    // A cell that stands for none.
    static constexpr vec2i kNoCell = vec2i(-1, -1);

    // The creature of a kind, in the world (null: the world the object belongs to). Health 10,
    // satiety reserve 8, maximum health 0, four empty pass-rule lists, an empty path. An updatable
    // object that the manager does not save (creatures keep their own records).
    explicit AI(const String& kindName = String(), World* world = nullptr);
    ~AI() override;

    // ---- The per-frame update ----
    // The whole frame: the behaviours with the real frame time, then movement on the frame time
    // clamped to 0.15 s (see the numbered steps in AI.cpp).
    void Update(float dt) override;
    // Copies the position into the Transform, then the object's late update.
    void LateUpdate(float dt) override;
    // The object's post-awake hook: the behaviours the kind's definition lists.
    void Instantiate() override;
    // Attaches what the kind's definition lists: its "this" template applied to the creature, its
    // "behaviours" set on the creature and its "wrapper" set on a new child object. A creature
    // restored from a save already holds its saved behaviours: a class it has is not added again.
    virtual void CreateDefinitionBehaviours();

    // ---- Position and cells ----
    void SetPosition(const vec2f& position) override { m_position = position; }
    vec2f GetPosition() const override { return m_position; }
    const vec2f& GetExactPosition() const { return m_position; }
    void SetExactPosition(const vec2f& position) { m_position = position; }
    // The occupied cell.
    virtual vec2i GetCell() const { return m_occupiedCell; }
    // Puts the creature on the cell: occupied and position cell, position at the cell's centre,
    // cell changed, Transform moved, then the path progress.
    virtual void SetCell(int32_t x, int32_t y);
    // Puts the creature at a world point: position, position and occupied cell, Transform (for the
    // creators that place a creature by its point).
    void PlaceAtPoint(const vec2f& point);
    const vec2i& GetPositionCell() const { return m_positionCell; }
    const vec2i& GetOccupiedCell() const { return m_occupiedCell; }
    // A watched creature (each of the colony's dwarves) moves the shared count whenever its
    // occupied cell is written with another cell, so that an index of their cells can tell that
    // it is out of date without walking them.
    void WatchCell() { m_cellWatched = true; }
    static uint64_t WatchedCellMoves() { return s_watchedCellMoves; }
    const vec2i& GetPreviousCell() const { return m_previousCell; }
    const vec2i& GetTargetCell() const { return m_targetCell; }
    void SetTargetCell(const vec2i& cell) { m_targetCell = cell; }
    const vec2i& GetNextCell() const { return m_nextCell; }
    const vec2i& GetThirdCell() const { return m_thirdCell; }
    virtual int64_t CellDistanceSquared(const vec2i& cell) const;
    virtual float DistanceSquared(const vec2f& point) const;
    virtual float CellDistance(const vec2i& cell) const;

    // ---- Velocities ----
    virtual void SetVelocity(const vec2f& velocity) { m_walkVelocity = velocity; }
    const vec2f& GetVelocity() const { return m_walkVelocity; }
    virtual void AddImpulse(const vec2f& push) { m_pushVelocity = m_pushVelocity + push; }
    const vec2f& GetPushVelocity() const { return m_pushVelocity; }
    void SetPushVelocity(const vec2f& push) { m_pushVelocity = push; }
    const vec2f& GetJumpVelocity() const { return m_jumpVelocity; }
    int32_t GetJumpDirection() const { return m_jumpDirection; }
    float GetJumpTimer() const { return m_jumpTimer; }
    virtual float GetSpeedFactor() const { return m_speedFactor; }
    void SetSpeedFactor(float factor) { m_speedFactor = factor; }
    // The signs of the walking velocity; (0, 0) while not active.
    vec2i GetMoveDirection() const;

    // ---- State and activity ----
    int32_t GetState() const { return m_state; }
    // Nothing in the dead state or when unchanged; otherwise the side effects of leaving and
    // entering (walking velocity, idle pause, the death sound) and the code is stored.
    virtual void SetState(int32_t code);
    virtual void SetStateRaw(int32_t code) { m_state = code; }
    // Enters the code after centring: the position is snapped to the centre column when it lies
    // within 10 pixels of it, else the creature walks there first in state 18.
    void ChangeState(int32_t code);
    void EnterState19(int32_t pending);
    void EnterState20(int32_t pending);
    int32_t GetPendingState() const { return m_pendingState; }
    int32_t GetActivity() const { return m_activity; }
    // Ignored while the activity is 28 (locked) or when unchanged.
    virtual void SetActivity(int32_t code);
    bool HasChanged() const { return m_changed; }
    void ClearChanged() { m_changed = false; }
    // Timed idle: state and activity 29 for the duration, then back to what was stored.
    void ResetToIdle(float duration, int32_t activity, int32_t state, bool freezeAnimation);
    void EnterIdle(int32_t state, int32_t activity, float duration);
    // The idle countdown on its own (for subclasses that run it apart from the update).
    void UpdateIdleCountdown(float dt);
    float GetIdleTimer() const { return m_idleTimer; }
    // Invoked once with empty arguments when a timed idle ends, then destroyed; the creature owns
    // it.
    void SetIdleCallback(IContainer* callback);
    int32_t GetResumeState() const { return m_resumeState; }
    int32_t GetResumeActivity() const { return m_resumeActivity; }
    virtual bool CanLeaveIdle() { return true; }
    // Activity 0, then state 0.
    virtual void Stop();
    void StartWalking();
    // Seconds the creature has stood still; reset while it moves or is busy.
    float GetStandingTime() const { return m_standingTime; }
    void SetStandingTime(float seconds) { m_standingTime = seconds; }
    static bool IsMovementState6To8(int32_t state) { return state >= 6 && state <= 8; }
    static bool IsMovementState18To20(int32_t state) { return state >= 18 && state <= 20; }
    static bool IsActiveMovementState(int32_t state)
    {
        return state == 4 || IsMovementState6To8(state) || state == 9 || state == 12 || IsMovementState18To20(state);
    }

    // ---- Life and death ----
    virtual bool IsDead() const { return m_dead; }
    // Held, dead (flag or state), locked, inactive, or its object inactive.
    virtual bool IsUnavailable() const;
    // Dead flag, state 22, no walking velocity, removable, sounds stopped, behaviours dropped.
    virtual void Die();
    bool IsRemovable() const { return m_removable; }
    // For creatures that choose their own death animation: the dead creature may go.
    void MarkRemovable() { m_removable = true; }
    // True when a dead creature's body stays in the world once its death animation and its held
    // animations have ended.
    virtual bool KeepsBodyWhenDead() const { return false; }
    float GetHealth() const { return m_health.Get(); }
    void SetHealth(float health) { m_health.Set(health); }
    float GetMaxHealth() const { return m_maxHealth.Get(); }
    void SetMaxHealth(float health) { m_maxHealth.Set(health); }
    float GetSatietyReserve() const { return m_satietyReserve.Get(); }
    void SetSatietyReserve(float satiety) { m_satietyReserve.Set(satiety); }
    // Update and drawing run only while the creature is active.
    bool IsCreatureActive() const { return m_active; }
    void SetCreatureActive(bool active) { m_active = active; }
    // Stunned: held, in the stun state with the stun animation.
    void Stun();
    bool IsHeld() const { return m_held; }
    void SetHeld(bool held) { m_held = held; }
    // State 12 with "fall_end" played once; fall stunned set.
    void EnterFallStun();
    bool IsFallStunned() const { return m_fallStunned; }

    // ---- Riding, hanging and being carried (set by the creatures' own routines) ----
    // Set while a lift cabin carries the creature downwards; the lift ride clears it when the
    // ride ends.
    bool IsLiftRiding() const { return m_liftRiding; }
    void SetLiftRiding(bool on) { m_liftRiding = on; }
    // Set while the creature hangs where it is (a climber that came off its wall or ladder and
    // can go nowhere): its routines hold it still.
    bool IsHanging() const { return m_hanging; }
    void SetHanging(bool on) { m_hanging = on; }
    // The creature that carries this one off (null: none). A safe reference: it reads null once
    // the carrier is gone; the carrier sets it when it seizes the creature and clears it when it
    // lets go.
    AI* GetHolder() const { return m_holder.Get(); }
    void SetHolder(AI* holder) { m_holder.Set(holder); }
    // Set while a flying path agent carries the creature toward a path point.
    bool IsInFlight() const { return m_inFlight; }
    void SetInFlight(bool on) { m_inFlight = on; }

    // ---- Parameters ----
    // Reads the base's keys from the kind's definition; null (nothing read) without one.
    virtual TiXmlElement* LoadParams();
    const HashString& GetCreatureName() const { return m_kindName; }
    void SetCreatureName(const HashString& name) { m_kindName = name; }
    const String& GetTitle() const { return m_title; }
    void SetTitle(const String& title) { m_title = title; }
    virtual int32_t GetKindCode() const { return m_kindCode; }
    int32_t GetWalkSpeed() const { return m_walkSpeed; }
    void SetWalkSpeed(int32_t speed) { m_walkSpeed = speed; }
    int32_t GetClimbSpeed() const { return m_climbSpeed; }
    void SetClimbSpeed(int32_t speed) { m_climbSpeed = speed; }
    int32_t GetLadderClimbSpeed() const { return m_ladderClimbSpeed; }
    void SetLadderClimbSpeed(int32_t speed) { m_ladderClimbSpeed = speed; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetWidth() const { return m_width; }
    void SetSize(int32_t width, int32_t height);
    int32_t GetSatiety() const { return m_satiety; }
    // The maximum satiety; a value below 1 is stored as 0.
    void SetSatiety(int32_t maximum) { m_satiety = maximum < 1 ? 0 : maximum; }
    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetFallHeight() const { return m_fallHeight; }
    int32_t GetRadius() const { return m_radius; }
    float GetShotTime() const { return m_shotTime; }
    float GetWaterDieTime() const { return m_waterDieTime; }
    float GetHealthRestore() const { return m_healthRestore; }
    // Health per second the frame restores (a species with its own rule sets 0).
    void SetHealthRestore(float perSecond) { m_healthRestore = perSecond; }
    bool UsesJumpBegin() const { return m_usesJumpBegin; }
    bool IsWaterImmune() const override { return m_waterImmune; }
    bool CanSwim() const override { return m_canSwim; }
    void SetCanSwim(bool swim) { m_canSwim = swim; }
    bool IsDiving() const { return m_diving; }
    void SetDiving(bool diving) { m_diving = diving; }
    bool HasNoBestiary() const { return m_noBestiary; }
    bool HasNoMiniIcon() const { return m_noMiniIcon; }
    const String& GetBestiaryName() const { return m_bestiaryName.Text(); }
    // The same name hashed once, for the bestiary's per-frame lookups.
    const HashString& GetBestiaryHashName() const { return m_bestiaryName; }
    int32_t GetMaterial() const { return m_material; }
    Sprite* GetMiniIcon() const { return m_miniIcon.Get(); }
    SoundInstance* GetSound(int32_t slot) const;
    const BBox& GetBounds() const { return m_bounds; }
    // For species whose box follows their own orientation, and their records.
    BBox& GetMutableBounds() { return m_bounds; }
    // The creature's "params/scale".
    float GetDrawScale() const { return m_drawScale; }
    void SetDrawScale(float scale) { m_drawScale = scale; }

    // ---- Facing and animations ----
    // -1 facing left, 1 right, 0 after a take-off without direction.
    int8_t GetFacing() const { return m_facing; }
    void SetFacing(int8_t facing) { m_facing = facing; }
    // The creature's animations by number; the current one is the entry at the current index
    // (null when the index is outside the list or the entry is empty).
    std::vector<Ref<IAnimation>>& GetAnimations() { return m_animations; }
    IAnimation* GetCurrentAnimation() const { return GetAnimation(m_animationIndex); }
    IAnimation* GetAnimation(int32_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < m_animations.size()
                   ? m_animations[static_cast<size_t>(index)].Get()
                   : nullptr;
    }
    int32_t GetAnimationIndex() const { return m_animationIndex; }
    void SetAnimationIndex(int32_t index) { m_animationIndex = index; }
    // Makes the index current (nothing when it is already).
    virtual void SetAnimation(int32_t index);
    virtual void PlayCurrentAnimation(bool loop);
    virtual void PauseAnimation(bool on);
    // The animation choice of the frame (AIAnimation.cpp): the fall stun, the landing, death, then
    // the animation of the movement state (numbers below 40 only; higher ones are a kind's own);
    // then only the current animation plays, and the sounds follow the creature.
    virtual void OnAnimationEvent(float dt);
    // Whether the creature lies within margin times half the view of its centre; false at far
    // zoom when zoomTest is set. A species whose body reaches far from its centre answers by its
    // body instead.
    virtual bool IsNearView(float margin, bool zoomTest) const;
    virtual void OnAnimationFrame(int32_t index, const String& name)
    {
        (void)index;
        (void)name;
    }
    // The global name table: the number of an animation name, a new name taking the next free
    // number; the 39 base names are there from the start.
    static int32_t AnimationNumber(const String& name);
    // The number of a name already in the table; -1 for a name no one numbered (nothing is added).
    static int32_t FindAnimationNumber(const String& name);
    // Reads the "ani" entries of the definition's element into the animation array by the global
    // name table (every name is numbered, a new one taking the next free number). An entry is
    // filled only when its number lies inside the array and it is still empty, so a subclass that
    // filled an entry first keeps it, and a subclass that numbers its own animations above the
    // base's sizes the array before it reads.
    void LoadAnimationList(const TiXmlElement* definition, const char* element);
    // The player of one "ani" value: "skeleton\names" plays on that skeleton (a comma list in
    // turn, one of a "|" list at random, else the one name); a value without a skeleton names a
    // frame animation. Null when the skeleton or the frame animation does not exist.
    Ref<IAnimation> MakeListedAnimation(const std::string& value);
    // The creature's skeleton of that file, made (and kept) the first time it is asked for, so
    // that all the animations of one file play on one skeleton; null when it cannot be made.
    Ref<SpineAnimationEntity> AnimationSkeleton(const std::string& file);
    // The skeletons the animation lists made, in the order they were made.
    const std::vector<Ref<SpineAnimationEntity>>& GetAnimationSkeletons() const { return m_animationSkeletons; }
    // Their file names, index for index.
    const std::vector<std::string>& GetAnimationSkeletonFiles() const { return m_animationSkeletonFiles; }

    // ---- Drawing ----
    // Draws the creature at the offset (the camera's) while it is active and alive, or dead with
    // a death animation to show.
    virtual void Draw(const vec2f& offset);
    // The body: the current animation at the position (a missing one becomes "stop"), set on its
    // feet, mirrored by the facing; at far zoom the mini icon instead.
    void DrawBody(const vec2f& offset);
    // The mini icon at the position plus the offset, scale 0.6; nothing without one or when dead.
    void DrawMiniIcon(const vec2f& offset);
    // At a zoom that shows details, the hearts of the health (DrawHearts with the creature's own
    // health and maximum).
    virtual void DrawHealthBar(const vec2f& offset);
    // At a zoom that shows details, the hearts of the health of maximum, centred on the position
    // plus the offset and raised by half the height and 30 more units.
    void DrawHearts(const vec2f& offset, float health, float maximum);

    // ---- Pass rules ----
    PassRights& GetSolidRules() { return m_solidRules; }
    PassRights& GetPassRules() { return m_passRules; }
    PassRights& GetDenyRules() { return m_denyRules; }
    PassRights& GetAllowRules() { return m_allowRules; }
    const PassRights& GetSolidRules() const { return m_solidRules; }
    const PassRights& GetPassRules() const { return m_passRules; }

    // ---- Cell and move tests (constant time, no allocation) ----
    // ---- What the path search asks of the creature ----
    World* GetPathWorld() const override { return GetMoveWorld(); }
    vec2i GetPathCell() const override { return m_positionCell; }
    // The eight surrounding cells, upper row first and left to right, that the creature can stand
    // at (or the goal it can move into) and move to from cur in their direction.
    void CollectPathNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal,
                               PathMaker& maker) override;

    bool IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const override;
    bool IsLadderAtCell(const vec2i& cell) const { return IsLadderAt(cell.x, cell.y); }
    virtual bool IsLadderAt(int32_t x, int32_t y) const;
    bool CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const override;
    // Whether the creature may pass the entity standing in the cell (null: none), asked by the
    // enter test of a cell that neither a ladder nor a floor collider holds it in. The base
    // passes every entity: entities here carry no closed state and no door or pass flag (doors
    // are blocks). The enter test looks the entity up only for a creature that says it has a
    // rule of its own (TestsEntitiesOnEnter), so every other creature moves as without it.
    virtual bool CanPassEntity(int32_t x, int32_t y, bool flag, const ItemEntity* entity) const;
    virtual bool TestsEntitiesOnEnter() const { return false; }
    // The enter test keeps its answer for a search slice: an override answers from the cell, the
    // world and the creature's settings only, never from the search's state.
    virtual bool IsPassableBlock(int32_t x, int32_t y, bool throughDoors, const BlockType* block) const;
    virtual bool CanClimbAt(int32_t x, int32_t y) const;
    virtual bool HasPlatformAt(int32_t x, int32_t y) const;
    virtual bool CanStandAt(int32_t x, int32_t y, const vec2i& from) const;
    virtual bool CanDescendAt(const vec2i& cell) const
    {
        (void)cell;
        return true;
    }
    virtual bool AcceptsBlockType(int32_t type) const
    {
        (void)type;
        return true;
    }
    virtual bool HasHold() const;
    virtual bool IsFixedInPlace() const { return false; }
    bool IsUnfitPathEnd(const vec2i& cell) const override;
    virtual bool IsTurningAt(const vec2i& cell, int32_t side) const;
    bool UsesAirCost() const override { return true; }
    bool IsGroundAt(int32_t x, int32_t y) const;
    bool IsGapAt(int32_t x, int32_t y) const;
    bool HasOpenSideToward(const vec2i& from, const vec2i& to) const;
    vec2i GetNearestRowCell(bool preferLower) const;
    bool IsCellAboveFree(const vec2i& cell) const { return !IsCellBlocked(cell.x, cell.y - 1, 0, cell); }
    // Consecutive non-ground cells below the cell, at most limit + 1; 0 for a negative limit.
    int32_t CountOpenCellsInColumn(const vec2i& cell, int32_t limit) const;
    int32_t OffsetByRows(int32_t cellIndex, int32_t rows) const;

    // ---- Search move tests ----
    // What the path search stores for the node it expands before asking the direction tests.
    struct SearchNode
    {
        vec2i node;
        vec2i goal = kNoCell;
        // Null: the node is the start.
        const vec2i* parent = nullptr;
        bool standable = false;
        bool climbable = false;
        bool ladder = false;
        int32_t waterLevel = 0;
        uint32_t arrival = kArriveOnGoal;
        // The node's move flags (1 reached along a left wall, 2 along a right wall).
        uint32_t moveFlags = 0;
        // The node's count of consecutive upward steps along a wall (kept by the creatures that
        // record their wall steps).
        int32_t upwardWallSteps = 0;
        bool freeVertical = false;
        bool noClimbing = false;
    };
    // Fills the node's values (standable, climbable, ladder, water level) for the tests below.
    void PrepareSearchNode(SearchNode& node) const;
    const SearchNode* GetSearchNode() const { return m_searchNode; }
    void SetSearchNode(const SearchNode* node) { m_searchNode = node; }
    virtual bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const;
    virtual bool IsNotHeld(const vec2i& neighbour, const SearchNode& node) const;
    virtual bool CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const;
    virtual bool CanMoveDiagonalUp(const vec2i& neighbour, const SearchNode& node) const;
    virtual bool CanMoveDiagonalDown(const vec2i& neighbour, const SearchNode& node) const;
    // The step rules the search asks for each neighbour inside the world, in this order: whether a
    // step from the node may be taken at all (always in the base), whether the neighbour may be
    // entered by it (the base: the stand test and the move test of the direction), and then, for
    // a node made, its record (AnnotatePathPoint).
    virtual bool IsStepAllowed(const vec2i& neighbour, const SearchNode& node) const
    {
        (void)neighbour;
        (void)node;
        return true;
    }
    virtual bool IsStepPassable(const vec2i& neighbour, const SearchNode& node) const;
    // Marks a node of the search for the creature's movement (nothing in the base).
    virtual void AnnotatePathPoint(const vec2i& cell, const vec2i& from, PathPoint* node)
    {
        (void)cell;
        (void)from;
        (void)node;
    }

    // ---- The path ----
    // The path the creature follows (never null) and the maker whose search filled it last.
    PathContainer* GetPath() const { return m_path.Get(); }
    // Makes the container the creature's path (null: a new empty one, without a goal); the walk
    // starts anew towards the container's goal, by its arrival rule, even when it has no points.
    void SetPath(PathContainer* path);
    PathMaker* GetPathMaker() const { return m_pathMaker.Get(); }
    void SetPathMaker(PathMaker* maker) { m_pathMaker = maker; }
    AIStateStack& GetStateStack() { return *m_stateStack; }
    // Gives the creature a path to walk: its points from the start, the goal, the arrival flags
    // and whether the search reached the goal. The walk starts from the first point.
    void SetPath(const std::vector<vec2i>& points, const vec2i& goal, uint32_t arrival, bool found);
    // The arrival flags and the goal of the path the creature follows.
    uint32_t GetPathArrival() const { return m_pathArrival; }
    void SetPathArrival(uint32_t arrival) { m_pathArrival = arrival; }
    bool IsPathFound() const { return m_pathFound; }
    vec2i GetPathGoal() const;
    int32_t GetPathIndex() const { return m_pathIndex; }
    // Makes the point at the index current (clamped to the path) and refreshes the target cells.
    void SetPathIndex(int32_t index);
    int32_t GetGoalDirection() const;
    int32_t GetRemainingPathPoints() const;
    void ResyncPathIndex();
    bool IsAtPathEnd() const;
    virtual bool HasArrived() const;
    // Runs a search at once with the "pathcalciterations" budget toward the goal.
    virtual bool RunPathSearchNow(const vec2i& goal, uint32_t flags);
    // Refused while the escape cooldown runs; otherwise an escape search from the cell (the other
    // creature may be bound for the cell it ends in) that the update runs in state 31.
    virtual bool StartEscapeFromCell(AI* other);
    void StartJump();
    // Whether the creature may jump across the open cell before the next path point of its walk.
    virtual bool CanJumpGap(const vec2i& next) const
    {
        (void)next;
        return true;
    }
    bool FollowsPath() const { return m_followsPath; }
    void SetFollowsPath(bool follows) { m_followsPath = follows; }

    // ---- The movement steps ----
    virtual void MoveStep(float dt);
    virtual void UpdateMovement();
    virtual void UpdateSwimming();
    virtual void UpdatePathProgress();
    virtual void CheckPathBlocked();
    void UpdateSensors();
    void UpdateCentring();
    void UpdateJumpStart();
    // The timers, path targets, death checks, standing time and liquid damage of the frame.
    void UpdateTimersAndChecks(float dt);
    // The body: gravity, liquids (entering, floating, swimming), the walking and push velocities,
    // platforms, the collision with the grid (at most two passes), landing with fall damage and
    // the start of a fall. dt is the clamped frame time.
    void UpdatePhysics(float dt);
    // Position cell from the position, occupied cell when the body lies mostly in a new cell,
    // path progress on the target, block instances underfoot, the Transform.
    void UpdateBoundsOnGround();
    // The liquid measures of the position cell: water level, lava flag, liquid depth, surface and
    // the water hold (part of the sensors, before the movement step).
    void UpdateLiquidMeasures();
    virtual void OnStartFalling(int32_t previousState) { (void)previousState; }
    // The state a fall returns to on landing; set by a fall that does not start in the body's own
    // step (a dwarf losing its grip on a wall).
    void SetStateBeforeFall(int32_t state) { m_stateBeforeFall = state; }
    int32_t GetStateBeforeFall() const { return m_stateBeforeFall; }
    virtual void OnLanded() {}
    virtual void OnEnterLiquid() {}

    // ---- Situation and physics flags ----
    bool IsOnGround() const { return m_onGround; }
    void SetOnGround(bool onGround) { m_onGround = onGround; }
    bool IsInLiquid() const { return m_inLiquid; }
    int32_t GetWaterLevel() const { return m_waterLevel; }
    int32_t GetLiquidLevel() const { return m_liquidLevel; }
    int32_t GetLiquidDepth() const { return m_liquidDepth; }
    // The y of the liquid surface in pixels (the bottom of the grid without liquid).
    int32_t GetSurface() const { return m_surface; }
    float GetTimeInLiquid() const { return m_timeInLiquid; }
    void SetWaterImmune(bool immune) { m_waterImmune = immune; }
    void SetWaterDieTime(float seconds) { m_waterDieTime = seconds; }
    void SetFallHeight(int32_t cells) { m_fallHeight = cells; }
    const vec2f& GetPhysicsVelocity() const { return m_physicsVelocity; }
    void SetPhysicsVelocity(const vec2f& velocity) { m_physicsVelocity = velocity; }
    float GetFallDistance() const { return m_fallDistance; }
    // The distance the fall damage is measured from; a parachute clears it while it carries.
    void SetFallDistance(float distance) { m_fallDistance = distance; }
    // Cells of the last completed fall, rounded up.
    int32_t GetLastFall() const { return m_lastFall; }
    bool IsLanding() const { return m_landing; }
    void SetDropping(bool dropping, const vec2i& cell)
    {
        m_dropping = dropping;
        m_platformCell = cell;
    }
    bool IsSwimming() const { return m_swimming; }
    // Seconds swum since the creature last stood on the ground.
    float GetSwimTime() const { return m_swimTime; }
    bool IsOnLadder() const { return m_onLadder; }
    // Forgets the ladder at the cell for this frame's movement (a creature that never climbs them).
    void ClearLadderFlag() { m_onLadder = false; }
    bool HasPlatform() const { return m_platform; }
    // Sets the platform (ledge) flag for the cell: while the position stays in that cell, the
    // row below the position counts as floor (a ladder top, a platform, a wall's top edge).
    void SetPlatformFor(const vec2i& cell);
    const vec2i& GetPlatformCell() const { return m_platformCell; }
    bool IsDropping() const { return m_dropping; }
    // While set (the default), the occupied cell follows the body's position from cell to cell;
    // a climber carried over an edge by its animation clears it until the climb is done.
    bool CellFollowsPosition() const { return m_cellFollowsPosition; }
    void SetCellFollowsPosition(bool follows) { m_cellFollowsPosition = follows; }
    // Makes the cell the occupied one without moving the body (a climb's end in the cell it
    // climbed into).
    void TakeCell(const vec2i& cell)
    {
        WriteOccupiedCell(cell);
        m_cellChanged = true;
    }
    // Both animation-hold flags: a timed idle that freezes its animation holds the current one,
    // and no animation choice should replace it meanwhile.
    bool IsAnimationHeld() const { return m_idlePause && m_idleFreezesAnimation; }
    bool Collides() const { return m_collides; }
    void SetCollides(bool collides) { m_collides = collides; }
    bool HasGravity() const { return m_gravity; }
    void SetGravity(bool gravity) { m_gravity = gravity; }
    bool Walks() const { return m_walks; }
    // A creature that does not walk moves only by its physics speed (its own jumps).
    void SetWalks(bool walks) { m_walks = walks; }
    void SetDiesInBlocks(bool dies) { m_diesInBlocks = dies; }
    bool IsDiesInBlocks() const { return m_diesInBlocks; }
    bool IsStandable() const { return m_sense.standable; }
    bool IsCellChanged() const { return m_cellChanged; }
    int32_t GetClimbDirection() const { return m_climbDirection; }
    void SetEdgeMarginOff(bool off) { m_edgeMarginOff = off; }
    void SetTurnTest(bool on) { m_turnTest = on; }
    float GetTimeMoving() const { return m_timeMoving; }
    // The walk timers start again (an attack behaviour's new approach).
    void ResetMovementTimers()
    {
        m_timeMoving = 0.0f;
        m_timeAtPathPoint = 0.0f;
    }
    // A new current point of the path (a path agent moved it on): the time toward one point
    // starts again, as it does when the walk itself reaches a point.
    void RestartPointTime() { m_timeAtPathPoint = 0.0f; }
    // The world's cell size in units (60 without a world).
    float CellSize() const;
    float GetTimeAtPathPoint() const { return m_timeAtPathPoint; }
    float GetAge() const { return m_age; }
    int32_t GetStuckFramesX() const { return m_stuckX; }
    int32_t GetStuckFramesY() const { return m_stuckY; }
    // Zeroes both stuck counters (a new walk starts).
    void ResetStuckFrames()
    {
        m_stuckX = 0;
        m_stuckY = 0;
    }
    void SetGrab(const vec2i& cell)
    {
        m_grab = true;
        m_grabCell = cell;
    }
    bool HasGrab() const { return m_grab; }

    // ---- Player control ----
    void SetPlayerControlled(bool on);
    bool IsPlayerControlled() const { return m_playerControlled; }
    void ClearSteering() { m_steer = vec2i(0, 0); }
    void SteerLeft() { m_steer.x = -1; }
    void SteerRight() { m_steer.x = 1; }
    void SteerUp() { m_steer.y = -1; }
    void SteerDown() { m_steer.y = 1; }
    void SteerJump()
    {
        m_steer.y = -1;
        m_steer.x = m_facing;
    }
    const vec2i& GetSteering() const { return m_steer; }

    // ---- Sounds ----
    // Stops slots 1 to 13 and releases all 14.
    void StopAllSounds();
    // Counts the death sounds started (the "die" slot played on entering the dead state).
    int32_t GetDeathSoundCount() const { return m_deathSounds; }

    void ClearVisitedCells() { m_visitedCells.clear(); }
    std::vector<vec2i>& GetVisitedCells() { return m_visitedCells; }

    // The world the creature moves in; null before it has one. Inline: every move test of every
    // path search asks it.
    World* GetMoveWorld() const { return m_world ? m_world : GameObject::GetWorld(); }

    // ---- The creature's base record and its appearance groups (AIRecord.cpp, AIAppearance.cpp) ----
    // One attachment, colour or show/hide group of the creature's skeletons, read from the
    // definition's "spine_elements" and kept in the saved record by name.
    struct SkinGroup : public ReferenceCount
    {
        std::string name;
        // The attachment chosen by its position in a slot's list; -1 puts the group's attachment.
        int32_t value = -1;
        uint8_t visible = 1;
        Color3i colour{255, 255, 255};
        std::vector<Color3i> colours;
        std::vector<std::string> slots;
        std::string attachment;
    };
    // The marker the record writes after the held byte; read and not used.
    static constexpr int32_t kRecordMarker = 2147483647;
    // Writes the base part of every creature record (the kind name, the movement fields, the
    // path, the groups, the idle bytes and the visited cells), then the object's record.
    void SaveState(IByteStream& stream) override;
    // Reads it in the form of the file's version. The path is read and then emptied: a loaded
    // creature plans again. Saved groups set the values of the creature's groups of the same name
    // (older files: of the name's hash) and are skipped without one; applying them to the
    // skeletons is the caller's (ApplyAppearance). False at the first failed read, with every
    // count checked against what remains of the stream; what was read until then stays.
    bool LoadState(IByteStream& stream) override;

private:
    // The record's run of movement fields, read or written alike (AIRecord.cpp).
    void MoveMovementFields(RecordIo& io);

public:
    // The saved-extra object's part between the held byte and the marker; the base has none.
    virtual bool SaveExtraState(IByteStream& stream) const
    {
        (void)stream;
        return true;
    }
    virtual bool LoadExtraState(IByteStream& stream)
    {
        (void)stream;
        return true;
    }
    // Three values of the record that the creature classes give a meaning of their own.
    uint8_t GetRecordByteB() const { return m_recordByteB; }
    void SetRecordByteB(uint8_t value) { m_recordByteB = value; }
    uint8_t GetRecordFlagD() const { return m_recordFlagD; }
    void SetRecordFlagD(uint8_t value) { m_recordFlagD = value; }
    uint8_t GetRecordByteE() const { return m_recordByteE; }
    void SetRecordByteE(uint8_t value) { m_recordByteE = value; }
    float GetRotation() const { return m_rotation; }
    void SetRotation(float degrees) { m_rotation = degrees; }
    // Reads "spine_elements": "random" groups join the attachment groups, "show" and "hide" both
    // the show/hide and the attachment groups, "show_hide" the show/hide groups and
    // "random_color" the colour groups; other tags are ignored.
    void LoadSpineElements(const TiXmlElement* definition);
    std::vector<Ref<SkinGroup>>& GetAttachGroups() { return m_attachGroups; }
    std::vector<Ref<SkinGroup>>& GetColourGroups() { return m_colourGroups; }
    std::vector<Ref<SkinGroup>>& GetShowHideGroups() { return m_showHideGroups; }

protected:
    // The cell the world's size and a point give.
    vec2i CellOfPoint(const vec2f& point) const;
    // Makes the cell the one the creature occupies (marked changed when it is another), for a
    // body that does not walk the grid and says itself which cell it is in.
    void SetOccupiedCell(const vec2i& cell)
    {
        if (cell == m_occupiedCell)
            return;
        WriteOccupiedCell(cell);
        m_cellChanged = true;
    }
    // The death checks of the frame; true when the creature died.
    bool RunDeathChecks();
    // Copies the position into the Transform.
    void SyncTransform();
    // A jump of a subclass's own moves: its speeds (the vertical one scaled by the lift), its
    // direction, the delay before take-off and the state the take-off waits for.
    void SetOwnJump(const vec2f& velocity, int32_t direction, float delay, int32_t pending)
    {
        SetJump(velocity, direction);
        m_jumpTimer = delay;
        m_pendingState = pending;
    }

private:
    // Every write of the occupied cell goes through here, so that the watched count misses none.
    void WriteOccupiedCell(const vec2i& cell)
    {
        if (m_cellWatched && cell != m_occupiedCell)
            ++s_watchedCellMoves;
        m_occupiedCell = cell;
    }
    // What the enter test finds at a cell: something to stand on or hold, a cell the creature
    // cannot pass, or a passable cell with nothing underfoot (a gap).
    enum class EnterFinding : uint8_t
    {
        kEnter,
        kNoPass,
        kNoFloor
    };
    // Inside a search slice of this creature the finding is kept per cell (PathCellAnswers).
    EnterFinding FindEnterCell(int32_t x, int32_t y, bool throughDoors) const;
    EnterFinding FindEnterCellNow(const World& world, int32_t x, int32_t y, bool throughDoors) const;
    // Situation flags, recomputed every frame.
    struct Sensors
    {
        bool targetFar = false;
        bool nextFar = false;
        bool targetHasGround = false;
        bool targetBelow = false;
        bool targetAbove = false;
        bool sideways = false;
        bool targetGap = false;
        bool nextBelow = false;
        bool nextAbove = false;
        bool nextLevel = false;
        bool nextGap = false;
        bool thirdBelow = false;
        bool thirdAbove = false;
        bool thirdTurns = false;
        bool hold = false;
        bool ladderBelow = false;
        bool climbableBelow = false;
        bool supported = false;
        bool canDescend = false;
        bool atPathEnd = false;
        bool standable = false;
        bool targetBlocked = false;
        bool nextBlocked = false;
        bool routeBlocked = false;
    };

    void RefreshPathCells();
    void AdvancePathIndex(int32_t by);
    bool SyncPathCursor();
    // The goal, arrival rule and found flag of the path container followed now.
    void TakePathGoal();
    // One slice of the own path maker's search; true when it reached its goal. done tells a
    // finished search (found or not) from one the frame's budget cut short.
    bool RunOwnEscapeSearch(bool& done);
    // The cell the body's grid collision is tested from: the position's cell, or for a body
    // taller than two cells the row above its feet.
    vec2i CollisionCell() const;
    // Step 11 of the body: the end of a fall on something solid.
    void LandFromFall();
    // The splash, sound and wave of a body entering liquid at its position.
    void SplashIntoLiquid();
    void WalkToward(float goalX);
    bool TryJumps();
    void SetJump(const vec2f& velocity, int32_t direction);
    void EndTimedIdle();
    void PlaySoundSlot(int32_t slot);
    // The steps of the animation choice.
    bool HasAnimationAt(int32_t index) const;
    // True for a missing animation too.
    bool IsAnimationFinished(int32_t index) const;
    // Makes the index current and plays it once (again when it already was current).
    void ShowOnce(int32_t index);
    // Makes the index current and plays it looping; nothing when it already is current.
    void ShowLooping(int32_t index);
    void PickFallStunAnimation();
    void PickLandingAnimation();
    void PickDeathAnimation();
    void PickStandingAnimation();
    void PickClimbingAnimation();
    void PickStateAnimation();
    bool IsFar(const vec2i& cell) const;
    bool HasEntityWith(int32_t x, int32_t y, int32_t property) const;
    bool IsGroundCreatureAt(int32_t x, int32_t y) const;

    // Identity, timers and control.
    float m_heldTimer = 0.0f;
    bool m_held = false;
    bool m_liftRiding = false;
    bool m_hanging = false;
    SafeRef<AI> m_holder;
    float m_timeAtPathPoint = 0.0f;
    float m_timeMoving = 0.0f;
    bool m_inFlight = false;
    bool m_playerControlled = false;
    vec2i m_steer{0, 0};
    HashString m_kindName;
    String m_title;
    ProtectedFloat m_health{10.0f};
    ProtectedFloat m_satietyReserve{8.0f};
    ProtectedFloat m_maxHealth{0.0f};
    int32_t m_satiety = 0;
    int32_t m_fallHeight = 100;
    int32_t m_walkSpeed = 80;
    int32_t m_climbSpeed = 0;
    int32_t m_ladderClimbSpeed = 0;
    int32_t m_capacity = 0;
    int32_t m_height = 0;
    int32_t m_width = 0;
    int32_t m_radius = 4;
    float m_shotTime = 1.3f;
    float m_waterDieTime = 30.0f;
    bool m_turnTest = true;
    bool m_edgeMarginOff = false;
    float m_speedFactor = 1.0f;
    float m_age = 0.0f;

    // Path and world.
    Ref<PathContainer> m_path;
    Ref<PathMaker> m_pathMaker;
    Ref<AIStateStack> m_stateStack;
    Ref<PathMaker> m_ownMaker;
    bool m_ownMakerEscapes = false;
    World* m_world = nullptr;
    // Where the walk along the path stands (the path container keeps only its points).
    int32_t m_pathIndex = 0;
    uint32_t m_pathArrival = kArriveOnGoal;
    bool m_pathFound = true;
    vec2i m_pathGoal = kNoCell;
    const Ref<PathPoint>* m_pathData = nullptr;
    size_t m_pathSize = 0;
    bool m_hasCurrentPoint = false;

    // Liquid and physics.
    bool m_inLiquid = false;
    float m_swimTime = 0.0f;
    bool m_diving = true;
    int32_t m_liquidLevel = 0;
    bool m_swimming = false;
    float m_standingTime = 0.0f;
    float m_timeArrived = 0.0f;
    vec2f m_walkVelocity{0.0f, 0.0f};
    vec2f m_pushVelocity{0.0f, 0.0f};
    BBox m_bounds;
    bool m_collides = true;
    bool m_gravity = true;
    bool m_walks = true;

    // Sounds and animations.
    std::array<Ref<SoundInstance>, kSoundSlots> m_sounds;
    int32_t m_deathSounds = 0;
    std::vector<Ref<IAnimation>> m_animations;
    // The skeletons of the animation lists and their file names, index for index.
    std::vector<Ref<SpineAnimationEntity>> m_animationSkeletons;
    std::vector<std::string> m_animationSkeletonFiles;
    int32_t m_animationIndex = kAnimStop;
    int32_t m_previousAnimation = kAnimStop;
    bool m_active = true;
    int32_t m_kindCode = 83;
    float m_idleTimer = 0.0f;
    int8_t m_facing = -1;
    bool m_waterImmune = false;
    float m_rotation = 0.0f;
    bool m_onGround = false;
    float m_drawScale = 1.0f;

    // Pass rules and the rest.
    PassRights m_solidRules;
    PassRights m_passRules;
    PassRights m_denyRules;
    PassRights m_allowRules;
    bool m_canSwim = false;
    std::unique_ptr<IContainer> m_idleCallback;
    std::vector<vec2i> m_visitedCells;
    Ref<Sprite> m_miniIcon;
    bool m_noMiniIcon = false;
    bool m_changed = false;
    vec2i m_targetCell = kNoCell;
    vec2i m_nextCell = kNoCell;
    vec2i m_thirdCell = kNoCell;
    bool m_removable = false;
    bool m_noBestiary = false;
    HashString m_bestiaryName;
    int32_t m_material = 0;
    int32_t m_activity = kActivityNone;
    float m_activityTimer = 0.0f;
    int32_t m_resumeState = 0;
    int32_t m_resumeActivity = 0;
    bool m_cellChanged = false;
    int32_t m_state = kStateStanding;
    int32_t m_stateBeforeFall = 0;
    int32_t m_pendingState = 0;
    vec2i m_occupiedCell{0, 0};
    bool m_cellWatched = false;
    static inline uint64_t s_watchedCellMoves = 0;
    vec2i m_positionCell{0, 0};
    vec2i m_previousCell = kNoCell;
    vec2f m_position{0.0f, 0.0f};
    // The Transform's position as the creature last wrote it: a different one was moved from
    // outside (an owner that places the object by its Transform), which the creature follows.
    vec2f m_writtenTransform{0.0f, 0.0f};
    vec2f m_physicsVelocity{0.0f, 0.0f};
    vec2f m_acceleration{0.0f, kGravity};
    float m_fallDistance = 0.0f;
    bool m_canFall = true;
    int32_t m_lastFall = 0;
    int32_t m_jumpDirection = 0;
    bool m_dead = false;
    bool m_grab = false;
    vec2i m_grabCell{0, 0};
    bool m_platform = false;
    vec2i m_platformCell = kNoCell;
    int32_t m_climbDirection = 0;
    bool m_onLadder = false;
    vec2i m_targetOffset{0, 0};
    int32_t m_halfCell = 0;
    int32_t m_halfWidthPlus3 = 3;
    Sensors m_sense;
    bool m_fallStunned = false;
    bool m_landing = false;
    int32_t m_waterLevel = 0;
    int32_t m_lavaFlag = 0;
    int32_t m_liquidDepth = 0;
    int32_t m_surface = 0;
    float m_timeInLiquid = 0.0f;
    // The water unit under the position (column, height in fifths from the grid's bottom).
    vec2i m_waterColumn{0, 0};
    bool m_dropping = false;
    float m_escapeCooldown = 0.0f;
    vec2f m_previousPosition{0.0f, 0.0f};
    int32_t m_stuckX = 0;
    int32_t m_stuckY = 0;
    bool m_followsPath = true;
    bool m_diesInBlocks = true;
    float m_jumpTimer = 0.0f;
    vec2f m_jumpVelocity{0.0f, 0.0f};
    bool m_landedFromClimb = false;
    bool m_cellFollowsPosition = true;
    bool m_idlePause = false;
    bool m_idleFreezesAnimation = false;
    const SearchNode* m_searchNode = nullptr;
    bool m_usesJumpBegin = false;
    float m_healthRestore = 0.0f;
    bool m_stateEntered = false;

    // The base record's own values and the appearance groups.
    uint8_t m_recordByteB = 0;
    uint8_t m_recordFlagD = 0;
    uint8_t m_recordByteE = 0;
    std::vector<Ref<SkinGroup>> m_attachGroups;
    std::vector<Ref<SkinGroup>> m_colourGroups;
    std::vector<Ref<SkinGroup>> m_showHideGroups;

public:
    // ---- The appearance groups on the skeletons, and the ambient sound (AISkins.cpp) ----
    // The sound slot that plays for as long as the creature lives ("sounds/ambient").
    static constexpr int32_t kSoundAmbient = 4;
    // Replaces the sound of a slot (a slot outside the table changes nothing).
    void SetSound(int32_t slot, const Ref<SoundInstance>& sound);
    // The skeletons the groups go on, each once: every skeleton the creature's animations play
    // on, in the order of the animation numbers. A creature that keeps its own list gives that.
    virtual void CollectSkeletons(std::vector<SpineAnimationEntity*>& out) const;
    // Value -1 puts the group's attachment on each of its slots of every skeleton. Otherwise each
    // slot takes the attachment at that position of its own list and is shown, or is hidden when
    // the list has no such position (the extra value of a group that may hide).
    void ApplySkinGroup(const SkinGroup& group, int32_t value);
    // Colours each slot of the group on every skeleton with the group's colour.
    void ApplyColorGroup(const SkinGroup& group);
    // The two group lists: every attachment group with its chosen value, then every colour group.
    void ApplyGroupLists();
    // The group lists, then the slots of every show/hide group shown or hidden by its flag. The
    // creature classes call it after reading their definition and after a saved game is loaded.
    void ApplyAppearance();

    // ---- Climbing permissions ----
    // Whether the creature may climb up and down: both on unless a part of the creature (a
    // steering or movement rule of its own) takes them away for a while.
    bool MayClimbUp() const { return m_mayClimbUp; }
    bool MayClimbDown() const { return m_mayClimbDown; }
    void SetClimbPermissions(bool up, bool down)
    {
        m_mayClimbUp = up;
        m_mayClimbDown = down;
    }

private:
    bool m_mayClimbUp = true;
    bool m_mayClimbDown = true;
};
