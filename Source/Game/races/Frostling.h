// The frostling: a small archer or swordsman of the frost folk that lives around one camp on the
// surface. It tours back and forth near the camp, steals one resource when a walk ends on a
// warehouse, hunts an animal at dawn and fetches what the prey dropped, carries its loot home to
// the camp's stock and, once a dwarf has hurt one of the folk or the camp, fights the colony for a
// while: archers keep their distance and shoot, swordsmen close in.
// The species-wide folk state (camp, hostility, camp stock) and its spawn hooks live in
// FrostlingSpawn.cpp.
// Frostlings climb rock faces (never ladders, back walls or trees) with the framework's climbing
// movement, showing the species' climbing animations; the loot rides on the frostling's back at
// its "quiver" bone.
#pragma once

#include "Source/Game/creatures/Monster.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class IByteStream;
class TiXmlElement;

// The frost folk's shared state: one set for the whole species, saved with the creature block.
struct FrostlingFolk
{
    // The camp's cell; (0, 0) while there is no camp.
    vec2i campCell{0, 0};
    bool hostile = false;
    float hostilityTimer = 0.0f;
    float hostilityTime = 300.0f;
    bool dwarfKilled = false;
    // Resource indices delivered to the camp; never longer than kCampStockLimit.
    std::vector<int32_t> campStock;
    // The spawn values (not saved unless said).
    int32_t spawnPercent = 0;
    int32_t campDistance = 20;
    int32_t respawnDaysMin = 2;
    int32_t respawnDaysMax = 3;
    float spawnTime = 300.0f;
    // Saved.
    float campCountdown = 0.0f;
    float respawnTimer = 0.0f;
    bool dawnHuntSent = false;
    // Saved; read and written, used by nothing else.
    uint8_t reserved = 0;
};

class Frostling : public Monster
{
public:
    static constexpr int32_t kTypeFrostling = 0x8C15;
    static constexpr int32_t kTypeCamp = 0x1816;
    static constexpr const char* kKind = "frostling";
    static constexpr const char* kKnightKind = "frostling_knight";
    static constexpr const char* kCampTemplate = "frostling_camp";
    static constexpr const char* kArrowResource = "bow_arrow";
    // Raid phases.
    static constexpr int32_t kRaidNone = 0;
    static constexpr int32_t kRaidHunting = 2;
    static constexpr int32_t kRaidFetching = 3;
    // Activities of the folk (the framework's codes).
    static constexpr int32_t kActivityFetch = 1;
    static constexpr int32_t kActivityGoHome = 14;
    static constexpr int32_t kActivityTour = 37;
    // Squared cell distances of the archers' bands, the prey and the fetch.
    static constexpr int64_t kPreyDistanceSq = 2500;
    static constexpr int64_t kFetchBelowSq = 26;
    static constexpr int64_t kShootNearSq = 2;
    static constexpr int64_t kShootFarSq = 9;
    static constexpr int32_t kRetreatMinimum = 4;
    static constexpr int32_t kRetreatMaximum = 81;
    static constexpr size_t kCampStockLimit = 300;
    static constexpr int64_t kNoTargetDistance = 10000;
    // A touring frostling turns home before a cell with this much water (fifths).
    static constexpr int32_t kTourWaterFifths = 3;
    // The arrow's launch values.
    static constexpr float kArrowSize = 40.0f;
    static constexpr float kArrowArc = -0.02f;
    static constexpr float kArrowHitChance = 0.8f;
    // The animation list of the species and its own names.
    static constexpr int32_t kAnimationSlots = 49;
    static constexpr int32_t kAnimWalkFirst = 40;
    static constexpr int32_t kAnimWalkLast = 42;
    static constexpr int32_t kAnimAttackFirst = 43;
    static constexpr int32_t kAnimAttackLast = 44;
    static constexpr int32_t kAnimClimb = 45;
    static constexpr int32_t kAnimClimbDown = 46;
    static constexpr int32_t kAnimClimbOverTop = 47;
    static constexpr int32_t kAnimClimbOverLedge = 48;
    // The animation that shows the frostling's back: the loot is drawn over it.
    static constexpr int32_t kAnimLootInFront = 4;

    explicit Frostling(const String& kindName = String(), World* world = nullptr);
    ~Frostling() override;

    // ---- Parameters ----
    // The monster's keys, then "params/attack_healt", "params/camp_fight_radius",
    // "params/tour_distance", "params/enable_hunting" and "params/enable_missile"; the species'
    // animation names at their slots.
    TiXmlElement* LoadParams() override;

    // ---- The frame ----
    void Update(float dt) override;
    // Drops the loot at the frostling's cell, one of each entry, then the monster dies.
    void Die() override;
    // Frostlings live on when no dwarf is left.
    void OnColonyGone() override {}

    // ---- Movement and looks ----
    // Frostlings use no ladders.
    bool IsLadderAt(int32_t x, int32_t y) const override;
    // Frostlings climb rock faces only: a cell with rock to its left or right, never a back wall,
    // a tree or another climbing support; none at all without a climbing speed.
    bool CanClimbAt(int32_t x, int32_t y) const override;
    // The path search enters cells by the wall climbers' rule (the yeti's).
    bool IsStepPassable(const vec2i& neighbour, const SearchNode& node) const override;
    // Rock climbing: up a wall beside the path (held against it), over its top edge or down over
    // a ledge with the finishing animations, and letting go where the wall ends; any other step
    // is the creature's own walk.
    void UpdateMovement() override;
    // Any state but climbing makes the cell follow the body again.
    void SetState(int32_t code) override;
    // While it climbs straight up inside a cell with a front block, that block gives footing.
    bool HasPlatformAt(int32_t x, int32_t y) const override;
    // The climbing move between two cells of the search: the creature's rule, else rock beside
    // the upper cell where the step below is open (or deep in water), else a wall side the step
    // was reached along, else a step that came in from the side.
    bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const override;
    // The wall sides of a vertical step, for the climbing move above.
    void AnnotatePathPoint(const vec2i& cell, const vec2i& from, PathPoint* node) override
    {
        ClassifyClimbStep(cell, from, node);
    }
    // Unless a frozen idle holds the current animation: walking, one of the walk animations at
    // random (standing when it does not move sideways); attacking, one of the attack animations
    // once; along a wall, the climb up or down; over an edge, its finishing animation once;
    // elsewhere the species' slots give way to the standing animation. Then the monster's events.
    void OnAnimationEvent(float dt) override;

    // The climb: 0 not climbing, 1 along a wall, 2 finishing over an edge.
    static constexpr int32_t kClimbNone = 0;
    static constexpr int32_t kClimbWall = 1;
    static constexpr int32_t kClimbEdge = 2;
    int32_t GetClimbPhase() const { return m_climbPhase; }
    int8_t GetClimbFacing() const { return m_climbFacing; }
    const vec2i& GetClimbTargetCell() const { return m_climbTargetCell; }
    const vec2f& GetClimbTargetPoint() const { return m_climbTargetPoint; }
    int32_t GetClimbVertical() const { return m_climbVertical; }
    // Where the carried loot is drawn: behind the frostling, in front of it (the animation that
    // shows the back), or not at all (dead, swimming, asleep or carrying nothing).
    enum class LootLayer
    {
        kNone,
        kBehind,
        kInFront,
    };
    LootLayer GetLootLayer() const;
    void Draw(const vec2f& offset) override;
    // The loot at the "quiver" bone, each fitted to 0.55 of the frostling's height.
    void DrawLoot(const vec2f& offset);

    // ---- Attackable answers ----
    int32_t GetHostility() const override { return s_folk.hostile ? kHostile : kHarmless; }
    // Never itself, another frostling or the camp.
    bool CanAttack(const IEnemyBase* other) const override;
    // A dwarf killed while the folk is hostile marks the folk.
    void OnKill(IEnemyBase* victim, int32_t kind) override;
    // The damage, the folk turning hostile at a dwarf's blow, the retaliation and the fetchers'
    // alarm.
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;

    // ---- Fighting ----
    // Only while the folk is hostile: the nearest colony object in sight within the radius; with
    // none while a dwarf was killed, the hostility ends early.
    IEnemyBase* FindTarget() override;
    // Any target is taken.
    bool CanEngage(IEnemyBase* candidate) override { return candidate != nullptr; }
    // Away from the camp with little health, the target is given up.
    bool ShouldGiveUp(IEnemyBase* target) override;
    // The loot falls, the frostling goes home.
    void OnCannotEngage(IEnemyBase* object) override;
    // The attack begins: archers keep their distance, swordsmen close in.
    void StartAttack() override;
    void CheckPathBlocker() override {}
    // One strike: an arrow for an archer with a target, else the monster's blow.
    void Strike() override;

    // What an archer does at the squared cell distance with or without a line of sight.
    enum class RangedStep
    {
        kApproach,
        kShoot,
        kRetreat,
    };
    static RangedStep ChooseRangedStep(int64_t distanceSq, bool lineOfSight);
    void KeepRangedDistance();

    // ---- Own operations ----
    // Back to the camp, when the go-home cool-down allows or forced.
    void GoHome(bool force);
    // The nearest live animal within 50 cells becomes the prey, when the hunt cool-down allows or
    // forced. True when prey was chosen.
    bool Hunt(bool force);
    // One random unit of the colony stock, when the loot is empty. True when one was taken.
    bool StealFromStock();
    // The loot into the camp stock while it has room; the loot is emptied.
    void DeliverLoot();
    // The first dropped item not taken within a squared cell distance below 26 is fetched.
    bool FetchNearbyDrop();

    // ---- Fields ----
    bool IsHuntingEnabled() const { return m_huntingEnabled; }
    bool IsMissileEnabled() const { return m_missileEnabled; }
    int32_t GetRaidPhase() const { return m_raidPhase; }
    void SetRaidPhase(int32_t phase) { m_raidPhase = phase; }
    float GetRetreatThreshold() const { return m_retreatThreshold; }
    int32_t GetCampFightRadius() const { return m_campFightRadius; }
    int32_t GetTourMin() const { return m_tourMin; }
    int32_t GetTourMax() const { return m_tourMax; }
    std::vector<int32_t>& GetLoot() { return m_loot; }
    int32_t GetTourDirection() const { return m_tourDirection; }
    float GetGoHomeCooldown() const { return m_goHomeCooldown; }
    void SetGoHomeCooldown(float seconds) { m_goHomeCooldown = seconds; }
    float GetHuntCooldown() const { return m_huntCooldown; }
    void SetHuntCooldown(float seconds) { m_huntCooldown = seconds; }
    const vec2i& GetFetchCell() const { return m_fetchCell; }

    // ---- Saving: tour direction, raid phase, the loot, then the creature ----
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // Reads count resources of a loot or stock list in the file's layout: names from the version
    // that stores names (a name without a definition is dropped), indices before it (an index
    // this world does not define is dropped). False when a read fails.
    static bool ReadResourceList(IByteStream& stream, int32_t count, std::vector<int32_t>& out);

    // ---- The folk and the spawn hooks (FrostlingSpawn.cpp) ----
    static FrostlingFolk& Folk() { return s_folk; }
    // A dwarf hurt one of the folk or the camp: the folk is hostile for its hostility time.
    static void MakeFolkHostile();
    // The wanted population: max(4, living dwarves x spawn percent / 100).
    static int32_t WantedPopulation(int32_t livingDwarves, int32_t spawnPercent);
    static void LoadSpawnParams(const TiXmlElement* element);
    static bool SaveSpawnState(IByteStream& stream);
    static bool LoadSpawnState(IByteStream& stream);
    static void UpdateSpawning(float dt);
    // Places the camp at a candidate site (or a levelled one) and makes its first population
    // there; nothing is made without a camp.
    static void PlaceCampAndSpawn();
    // The live camp entity's destruction: its stock, one wood and the camp countdown of whole
    // days (FrostlingCampEntity calls it).
    static void OnCampDestroyed(const vec2i& cell, bool replica);
    // The program-wide state back to its start (tests, a new game).
    static void ResetFolk();

private:
    void OnPathDone(bool found);
    void StartTour();
    bool HasPendingRequest() const;
    // Plays one of the existing animations of the slots at random.
    bool PlayOneOf(int32_t first, int32_t last, bool loop);
    // The cell the walk heads for holds at least the tour's water limit.
    bool IsHeadingIntoWater() const;

    bool m_huntingEnabled = true;
    bool m_missileEnabled = true;
    int32_t m_raidPhase = kRaidNone;
    float m_retreatThreshold = 0.0f;
    int32_t m_campFightRadius = 0;
    int32_t m_tourMin = 0;
    int32_t m_tourMax = 0;
    std::vector<int32_t> m_loot;
    int32_t m_tourDirection = 1;
    float m_goHomeCooldown = 0.0f;
    float m_huntCooldown = 0.0f;
    vec2i m_fetchCell{0, 0};
    // Set once the loot has fallen for this death.
    bool m_lootDropped = false;
    // The climb's steps (FrostlingClimbing.cpp).
    void StartEdge(const vec2i& blockCell, const vec2f& edge);
    // Down over the ledge under the cell, walking in the direction.
    void StartLedge(const vec2i& own, int32_t walk);
    void PlaceAtEdge();
    void LetGo();
    float CellSizeHere() const;

    int32_t m_climbPhase = kClimbNone;
    int8_t m_climbFacing = 0;
    // The block whose edge the climb goes over, and that edge's corner in world units.
    vec2i m_climbTargetCell{0, 0};
    vec2f m_climbTargetPoint{0.0f, 0.0f};
    // -1 up, +1 down, 0 still.
    int32_t m_climbVertical = 0;

    static inline FrostlingFolk s_folk;
};
