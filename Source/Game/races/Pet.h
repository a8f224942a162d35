// The pet: a cat-like companion that belongs to a pet house. Around its house it strolls, sleeps
// in the house to heal, rubs against dwarves and hunts rats and hostile monsters inside its
// territory or in sight: without cat habits it catches a rat with its tongue and carries it until
// it hides it, with cat habits it only plays with rats. Its routine is a queue of small tasks that
// the think step fills whenever the queue runs empty. It tells its house of its death.
// It leaps walls of up to three cells in one jump and takes the player's portals as shortcuts.
// Not built yet: the landing that holds the skeleton's "edge" bone on the wall's edge (the jump
// lands by the body's own physics).
#pragma once

#include "Source/Game/ai/AI_TaskManagerV2.h"
#include "Source/Game/buildings/PetInfo.h"
#include "Source/Game/creatures/Creature.h"
#include "core/Vec2.h"

#include <cstdint>
#include <optional>

class BBox;
class IAnimation;
class IByteStream;

class Pet : public Creature, public PetInfo, public AI_TaskManagerV2
{
public:
    static constexpr int32_t kTypePet = 0x430;
    static constexpr int32_t kTypeRat = 0x8C2F;
    static constexpr int32_t kTypeRatNest = 0x1831;
    static constexpr int32_t kDrawLayer = 84;
    static constexpr const char* kHeartImage = "gfx/characters/extra/heart";
    static constexpr const char* kAnimIdle03 = "idle_03";
    static constexpr const char* kJumpEndEvent = "jump_end";
    static constexpr const char* kEdgeBone = "edge";
    // Activities and movement states of its own.
    static constexpr int32_t kActivityRest = 5;
    static constexpr int32_t kActivityGoHome = 21;
    static constexpr int32_t kActivityFight = 25;
    static constexpr int32_t kActivityStroll = 39;
    static constexpr int32_t kActivityStepAside = 41;
    static constexpr int32_t kActivityRub = 43;
    static constexpr int32_t kStateRest = 5;
    static constexpr int32_t kStateRub = 43;
    static constexpr int32_t kAnimStop = 2;
    static constexpr int32_t kAnimVoduv = 28;
    static constexpr int32_t kAnimationSlots = 45;
    static constexpr float kRatPause = 10.0f;
    // The catch box: its size and its shift ahead of the pet.
    static constexpr float kCatchWidth = 60.0f;
    static constexpr float kCatchHeight = 80.0f;
    static constexpr float kCatchShift = 70.0f;
    static constexpr int64_t kNoTarget = 10000;

    explicit Pet(const String& kindName = String("pet"), int32_t flag = 1);
    ~Pet() override;

    // The creature's keys, then "params/over_high" (3), "params/booth_radius" (10), whether
    // "params/habits_of_cats" is present, the species animations and the heart image.
    TiXmlElement* LoadParams() override;

    // ---- The frame ----
    void Update(float dt) override;
    void OnAnimationEvent(float dt) override;
    void OnFirstUpdate(float dt) override;
    // The big jump from a path that rises straight up, else the base's movement.
    void UpdateMovement() override;
    void UpdateSwimming() override;
    // The jump over the wall ahead on the path: true when the pet leapt (movement state 6).
    bool TryBigJump();
    // The path points from the current one that rise straight up from the pet's column before
    // the path turns to the side (-1 left, +1 right); 0 when it does not turn that way.
    int32_t CountClimbSteps(int32_t side) const;
    // One frame of the leap's "big_jump" pose: "jump_end" holds it until the "edge" bone (the
    // paws) reaches the landing height, after which the pet hangs by that bone on the landing point.
    void FollowJumpEdge(IAnimation& animation);
    bool IsBigJumping() const { return m_jumping; }
    bool HasLandedOnEdge() const { return m_landedOnEdge; }
    const vec2f& GetLandingPoint() const { return m_landingPoint; }
    float GetSpeedFactor() const override;

    // ---- Plans ----
    void Think() override;
    // The walk home found no path: a stroll back into the territory.
    void RestartAroundHouse();

    // ---- Messages: "clearTasks", "escape", "cure", "cureMax", "forget_house", "go_home", "rub";
    // with a value: "attack" (an object id) ----
    void OnMessage(const String& message, const SimpleVariant& value) override;
    // The base's play; the "idle_03" pose, where a definition names one, purrs ("sounds/action2").
    void PlayCurrentAnimation(bool loop) override;
    // Its house hears of the death (its text, its emptying and the colony's maximum).
    void Die() override;

    // ---- Fighting ----
    IEnemyBase* FindTarget() override;
    bool WantsToAttack(IEnemyBase* candidate) override;
    bool ShouldRetreat(IEnemyBase* threat) override;
    void Retreat(IEnemyBase* threat) override;
    void ApproachTarget() override;
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    // On a biome level the damage dealt counts for the match (not on a network copy).
    void OnDamageDealt(IEnemyBase* victim, float amount) override;
    // Whether the object is this pet's house.
    bool IsMyHouse(uint64_t id) const { return id != 0 && id == GetHouseId(); }
    // The box before the pet in which it catches a rat.
    BBox CatchBox() const;

    // ---- The path search: a wall lower than the over-height is a step; a portal's linked portals
    // are neighbours of its cell, marked as portal links ----
    bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const override;
    void CollectPathNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal,
                               PathMaker& maker) override;

    // Its record: the house id (eight bytes; four in files before the long form), then the
    // creature's. The project's own files written before the pet's record hold the creature's
    // alone: the house id stays 0 and the houses adopt the pet again.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // The creature update's hook: the shared pet timer runs down.
    static void UpdateSpawning(float dt);
    static void UpdateHouseTimer(float dt) { UpdateSpawning(dt); }

    // ---- State ----
    int32_t GetOverHeight() const { return m_overHeight; }
    int32_t GetHouseRadius() const { return m_houseRadius; }
    bool HasCatHabits() const { return m_catHabits; }
    void SetCatHabits(bool on) { m_catHabits = on; }
    float GetRatPause() const { return m_ratPause; }
    void SetRatPause(float seconds) { m_ratPause = seconds; }
    bool IsHoldingPrey() const { return m_holdingPrey; }
    // The house's cell; none without a house.
    std::optional<vec2i> HouseCell() const;
    // The species animations' numbers in the name table.
    static int32_t AnimBigJump() { return s_animBigJump; }
    static int32_t AnimAttackRat() { return s_animAttackRat; }
    static int32_t AnimSleepBegin() { return s_animSleepBegin; }
    static int32_t AnimSleepIdle() { return s_animSleepIdle; }
    static int32_t AnimSleepEnd() { return s_animSleepEnd; }
    // The chance draw of the think step; the global generator by default (tests set their own).
    using ChanceFn = bool (*)(float p);
    static void SetChance(ChanceFn chance) { s_chance = chance; }

private:
    void QueueStroll(int32_t minCells, int32_t maxCells, int32_t activity);
    void QueueWalkTo(const vec2i& cell, int32_t activity);
    void QueueIdle();
    // The walk home, the guard and the rest with its message.
    void QueueRestAtHome(float seconds, const char* message);
    void QueueRest(float seconds, const char* message, const vec2i& house);
    void QueueBackIntoTerritory(const vec2i& house);
    void OnChaseDone();
    bool IsRatTarget() const;
    void UpdateHunting(float dt);
    // At a portal link of its path: through the portal (true ends the frame's hunting steps), or
    // idle when the portal can no longer be used.
    bool UpdatePortalStep();
    bool Chance(float p) const;

    int32_t m_overHeight = 2;
    int32_t m_houseRadius = 0;
    bool m_catHabits = false;
    float m_ratPause = kRatPause;
    bool m_holdingPrey = false;
    bool m_jumping = false;
    bool m_landedOnEdge = false;
    vec2f m_landingPoint{0.0f, 0.0f};

    static inline int32_t s_animBigJump = 40;
    static inline int32_t s_animAttackRat = 41;
    static inline int32_t s_animSleepBegin = 42;
    static inline int32_t s_animSleepIdle = 43;
    static inline int32_t s_animSleepEnd = 44;
    static inline ChanceFn s_chance = nullptr;
};
