// The little dragon: a flying monster of the deep that grows with age (at full growth twice its
// size and fifteen times its base health), hunts dwarves, breathes a fireball from a distance and
// flies off to a ring around its target, and defends the dragon eggs. A temple can bind it as a
// guardian and call it back.
// Its population (LittleDragonPopulation.cpp) is founded once, the first time the colony digs into
// the dragons' ground, grows its weakest dragon fastest, is refounded off screen when it dies out
// and lays eggs along the dragons' row up to the dragon limit.
#pragma once

#include "Source/Game/races/Flyes.h"
#include "core/Vec2.h"

#include <cstdint>

class Battle;
class IByteStream;
class PathMaker;
class TiXmlElement;
struct NetParamValue;

class LittleDragon : public Flyes
{
public:
    static constexpr int32_t kTypeLittleDragon = 35859;
    static constexpr const char* kKind = "little_dragon";
    static constexpr const char* kAgeParam = "NET_PARAM_AGE";
    static constexpr float kDefaultRiseTime = 120.0f;
    static constexpr const char* kDefaultFire = "dragon_fire";
    // Idle flights: minimum distance and radius in cells.
    static constexpr int32_t kMinorFlight = 8;
    static constexpr int32_t kFlightDistance = 10;
    // Full growth multiplies the base maximum health by 1 + 14 and the size by 2.
    static constexpr float kHealthGrowth = 14.0f;
    // The fireball's flight time: distance / 180 x 0.4 seconds.
    static constexpr float kFireUnits = 180.0f;
    static constexpr float kFireFactor = 0.4f;
    // The approach ring's inner radius, and the withdrawal ring's width beyond "params/radius".
    static constexpr int32_t kApproachInner = 3;
    static constexpr int32_t kRetreatWidth = 3;

    // ---- The population's values and constants ----
    static constexpr float kRespawnPeriod = 5.0f;
    static constexpr float kEmptyEggWait = 10.0f;
    static constexpr float kDefaultEggSpawnTime = 10.0f;
    static constexpr float kDefaultRiseRatio = 3.0f;
    // The dragons' row lies this many rows above the world's bottom edge.
    static constexpr int32_t kRowAboveBottom = 5;
    static constexpr int32_t kEggDraws = 29;
    static constexpr int32_t kSpawnDraws = 19;
    static constexpr const char* kEggGround = "dirt4";
    static constexpr uint16_t kEggGroundFlags = 0x8000;

    explicit LittleDragon(const String& kindName = String(kKind), World* world = nullptr);
    ~LittleDragon() override;

    // ---- Parameters ----
    // The flies' keys, "params/rise_time" (120; 0 or below: born fully grown), "params/fire"
    // ("dragon_fire"), "params/use_spawn_home", the idle flights 8 and 10, the base maximum health
    // and the egg resource.
    TiXmlElement* LoadParams() override;
    // "params/use_spawn_home" takes the cell where the dragon is placed as its home centre.
    void SetCell(int32_t x, int32_t y) override;

    // ---- The frame ----
    void Update(float dt) override;
    void Draw(const vec2f& offset) override;
    // A wave dragon starts partly grown by the game's difficulty.
    void OnFirstUpdate(float dt) override;
    // The home area (a squared distance within the unsquared home-centre radius) and a free cell
    // above, then the base's test.
    bool CanStandAt(int32_t x, int32_t y, const vec2i& from) const override;

    // ---- Fighting ----
    IEnemyBase* FindTarget() override;
    // The ring search: a cell 3 to radius - 1 cells from the target with sight of it.
    void ApproachTarget() override;
    // The creature base's follow step goes through the ring search too.
    void ChaseTarget() override { ApproachTarget(); }
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    // One fireball at the target, then the egg defence or the withdrawal.
    virtual void FireAtTarget();
    // The nearest dwarf within "params/radius" of the creature, in sight (or adjacent), not
    // remembered as one to avoid; every candidate counts into the creature's candidate count.
    static IEnemyBase* FindNearestDwarf(Battle& self);

    // ---- Messages and network ----
    void OnMessage(const String& message, const SimpleVariant& value) override;
    // "NET_PARAM_AGE": a finite fraction in 0 to 1 becomes the copy's age (the fraction times its
    // rise time); anything else is ignored.
    void OnNetParamReceived(uint32_t nameHash, const NetParamValue& value) override;

    // ---- Its record: age (from 96), guard cell (from 416), then the flies' record ----
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // ---- State ----
    float GetAge() const { return m_age; }
    void SetAge(float age) { m_age = age; }
    float GetRiseTime() const { return m_riseTime; }
    void SetRiseTime(float seconds) { m_riseTime = seconds; }
    float GetGrowth() const { return m_riseTime > 0.0f ? m_age / m_riseTime : 1.0f; }
    float GetBaseMaxHealth() const { return m_baseMaxHealth; }
    void SetBaseMaxHealth(float health) { m_baseMaxHealth = health; }
    const vec2i& GetGuardCell() const { return m_guardCell; }
    const String& GetFireItem() const { return m_fireItem; }
    int32_t GetEggResource() const { return m_eggResource; }

    // ---- The population (process-wide) ----
    // The number of live little dragons the world allows: its width / 50 + the colony level / 3.
    static int32_t Limit(int32_t worldWidth, int32_t colonyLevel) { return worldWidth / 50 + colonyLevel / 3; }
    // Limit of the current world and colony; 0 without a world.
    static int32_t DragonLimit();
    // The registered little dragons (dying ones too).
    static int32_t CountDragons();
    static bool CompareHealth(const LittleDragon* a, const LittleDragon* b);
    // The "little_dragon" spawn element: "params/egg_spawn_time" and "params/rise_ratio" (0 when
    // absent); the egg timer then starts at the egg spawn time.
    static void LoadSpawnParams(const TiXmlElement* spawn);
    // Respawn timer, egg timer (floats) and the placed flag (a byte).
    static bool SaveSpawnState(IByteStream& stream);
    // The same three values from the files that hold them; false when a read failed.
    static bool LoadSpawnState(IByteStream& stream);
    // Growth, refounding and eggs; nothing before the first placement, on a joined client or while
    // the kind is disabled.
    static void UpdatePopulation(float dt);
    // Founds the population once per game state: the limit's dragons spread along the row.
    static void PlaceInitialDragons();
    // One dragon on a drawn cell of the row that is off screen; none when all draws are visible.
    static void SpawnOne();
    // Values at program start; the registry resets them with a new game.
    static void ResetPopulation();
    // The cell of the i-th of n dragons placed along a row of the width whose land runs from left to
    // right: left + 3 + i x spacing, kept inside the land range.
    static vec2i InitialCell(int32_t i, int32_t n, int32_t width, int32_t left, int32_t right, int32_t row);
    // The growth step of the sorted dragons (weakest first): the first grows by dt, the others by
    // dt / rise ratio x place; a rise ratio of 0 or below counts as 3.
    static void GrowDragons(std::vector<LittleDragon*>& sorted, float dt);

    static bool IsPlaced() { return s_placed; }
    static void SetPlaced(bool placed) { s_placed = placed; }
    static float GetRespawnTimer() { return s_respawnTimer; }
    static void SetRespawnTimer(float seconds) { s_respawnTimer = seconds; }
    static float GetEggTimer() { return s_eggTimer; }
    static void SetEggTimer(float seconds) { s_eggTimer = seconds; }
    static float GetEggSpawnTime() { return s_eggSpawnTime; }
    static void SetEggSpawnTime(float seconds) { s_eggSpawnTime = seconds; }
    static float GetRiseRatio() { return s_riseRatio; }
    static void SetRiseRatio(float ratio) { s_riseRatio = ratio; }

private:
    void OnRetreatPathDone(bool found, PathMaker& search);
    // A ring search around the threat between the two radii.
    void RequestRing(IEnemyBase* threat, int32_t inner, int32_t outer);
    static void LayEgg();

    float m_age = 0.0f;
    vec2i m_guardCell{0, 0};
    float m_riseTime = kDefaultRiseTime;
    float m_baseMaxHealth = 0.0f;
    int32_t m_eggResource = -1;
    String m_fireItem = String(kDefaultFire);
    bool m_useSpawnHome = false;

    static inline bool s_placed = false;
    static inline float s_respawnTimer = kRespawnPeriod;
    static inline float s_eggTimer = 0.0f;
    static inline float s_eggSpawnTime = kDefaultEggSpawnTime;
    static inline float s_riseRatio = kDefaultRiseRatio;
};
