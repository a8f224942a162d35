// The beetle: a hostile monster that lives in broods around nests. It wanders in short walks that
// alternate sides and stay near its nest, pauses now and then to idle, and attacks what comes
// into sight, but only inside the brood radius around its own nest. Doors stop it, both while it
// moves and in its path searches.
// The species' spawn logic (BeetleSpawn.cpp) claims free world areas near the dwarves, digs a nest
// into each, fills it with a brood of twice the living dwarves, breeds replacements and lets a
// nest die once its last beetle is gone. It is the model of a species with spawn hooks of its own:
// the spawn element's reader, the saved state in the creature block, and the frame hook, all
// registered with the creature registry at their fixed places beside the factory's class row.
#pragma once

#include "Source/Game/creatures/Monster.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class IByteStream;
class TiXmlElement;

// One nest of the species. Records are kept in creation order for the whole game.
struct BeetleNestRecord
{
    uint64_t id = 0;
    vec2i cell{0, 0};
    // The claim radius in cells: no other nest is placed where this circle reaches.
    float radius = 0.0f;
    // Beetles of this nest alive now.
    int32_t living = 0;
    // The breeding countdown; kNoBreeding when none is pending.
    float timer = -1.0f;
    bool destroyed = false;
    // Beetles the nest has produced, its first brood included.
    int32_t total = 0;
};

class Beetle : public Monster
{
public:
    static constexpr int32_t kTypeBeetle = 0x8C11;
    static constexpr const char* kKind = "beetle";
    static constexpr int32_t kDefaultBroodRadius = 15;
    static constexpr float kFirstPauseDraw = 2.0f;
    // Seconds of walking between two draws of an idle pause, and the draw's odds (one in ten).
    static constexpr float kPauseDrawPeriod = 0.5f;
    static constexpr int32_t kPauseDrawRange = 10;
    static constexpr int32_t kPauseDrawHit = 5;
    // The standing time at which the framework plays an idle variation at once.
    static constexpr float kPauseStandingTime = 14.0f;
    // The bounds of a wander walk in cells.
    static constexpr int32_t kWalkMin = 3;
    static constexpr int32_t kWalkMax = 4;
    // The target choice's starting best distance.
    static constexpr int64_t kNoTargetDistance = 10000;

    // ---- The spawn logic's constants ----
    static constexpr float kNoBreeding = -1.0f;
    static constexpr float kUpkeepPeriod = 5.0f;
    static constexpr float kBreedingSeconds = 10.0f;
    static constexpr int32_t kDestroyedNestsAchievementCount = 10;
    static constexpr const char* kDestroyedNestsAchievement = "ACH_DISINSECTOR";
    // The line told when a nest is filled ("%1" the brood, "%2" the kind) and its category.
    static constexpr const char* kSpawnedLine = "%1 %2 spawned.";
    static constexpr int32_t kSpawnedCategory = 4;
    // The nest's cell test: a front block of this property, or this cell flag, refuses a nest.
    static constexpr uint16_t kNoNestCellFlag = 0x100;

    explicit Beetle(const String& kindName = String(), World* world = nullptr);
    ~Beetle() override;

    // ---- The frame ----
    // Starts a walk when idle or after a failed search, resumes walking after an idle pause,
    // runs the monster's frame and the attack cycle, and draws idle pauses while walking.
    void Update(float dt) override;
    // Walks a random distance between the bounds to the current side with the beetle's own walk
    // search, then turns the side for the next walk. False, with nothing changed, while the walk
    // cool-down runs and force is false.
    bool StartWalk(int32_t minimum, int32_t maximum, bool force);
    // The beetle's own pause is ended by its update, not by the idle countdown.
    bool CanLeaveIdle() override { return !m_pausing; }

    // ---- Parameters ----
    // The monster's keys, then "params/brood_radius".
    TiXmlElement* LoadParams() override;

    // ---- Fighting ----
    // The nearest attackable in sight (mask 8 of the object tree, "params/radius" cells): alive,
    // targetable, no beetle, in line of sight unless it is a side neighbour, not remembered as
    // given up, and within the brood radius of the nest when the beetle has one. The first of
    // equal distances wins.
    IEnemyBase* FindTarget() override;
    // While fleeing or attacking and walking or climbing, a creature on the next path point: an
    // attacker takes it as its target and stops.
    void CheckPathBlocker() override;
    // The nest loses one living beetle, then the monster dies.
    void Die() override;
    Ref<PathMaker> CreatePathMaker() override;

    // ---- The nest ----
    // The cell of the beetle's nest record, or (0, 0) when it has none.
    vec2i GetNestCell() const;
    uint64_t GetNestId() const { return m_nestId; }
    void SetNestId(uint64_t id) { m_nestId = id; }
    int32_t GetBroodRadius() const { return m_broodRadius; }
    void SetBroodRadius(int32_t radius) { m_broodRadius = radius; }
    float GetPauseTimer() const { return m_pauseTimer; }

    // ---- Saving: the nest id (8 bytes, 4 in files before 64-bit ids), then the creature ----
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // ---- The spawn hooks (BeetleSpawn.cpp) ----
    // The spawn element: "params/spawn_time" and "params/spawn_radius"; the spawn timer starts
    // again and the nest list is emptied (also for a null element).
    static void LoadSpawnParams(const TiXmlElement* element);
    // The pending flag, the spawn timer and the nest records. False when a write failed.
    static bool SaveSpawnState(IByteStream& stream);
    // Reads what SaveSpawnState writes, in the layout of the file's version. Files before the
    // state existed, and the project's own files written before the beetles, keep the fresh
    // state. False on a read failure, with the records read so far kept.
    static bool LoadSpawnState(IByteStream& stream);
    // Every frame of the running game: the nest upkeep and, when the spawn timer has run out or a
    // load left an attempt pending, one nest for the first free area near a dwarf.
    static void UpdateSpawning(float dt);
    // Places a nest with a brood of twice the living dwarves on the cell; false, with nothing
    // changed, when the 3 by 3 cells around it hold a pyramid block or a refusing cell flag.
    static bool CreateNest(const vec2i& cell, int32_t radius);
    // The upkeep: every 5 s, breeding where a nest has fewer than twice the living dwarves, and
    // the death of nests without beetles.
    static void UpdateNests(float dt);
    // A nest's 64-bit id, made as a network identity's id is.
    static uint64_t MakeNestId();

    static std::vector<BeetleNestRecord>& GetNests() { return s_nests; }
    static bool IsSpawnPending() { return s_pending; }
    static void SetSpawnPending(bool pending) { s_pending = pending; }
    static float GetSpawnTimer() { return s_spawnTimer; }
    static void SetSpawnTimer(float seconds) { s_spawnTimer = seconds; }
    static float GetSpawnTime() { return s_spawnTime; }
    static int32_t GetSpawnRadius() { return s_spawnRadius; }
    static float GetUpkeepTimer() { return s_upkeepTimer; }
    static int32_t GetDestroyedNests() { return s_destroyedNests; }
    // The squared distance between two cells, in 64 bits.
    static int64_t SquaredCells(const vec2i& a, const vec2i& b)
    {
        const int64_t dx = static_cast<int64_t>(a.x) - b.x;
        const int64_t dy = static_cast<int64_t>(a.y) - b.y;
        return dx * dx + dy * dy;
    }
    // The program-wide state back to its start (tests).
    static void ResetSpecies();

private:
    // The breeding callback of the record at the index.
    static void OnNestBred(size_t index);
    static BeetleNestRecord* FindNest(uint64_t id);

    uint64_t m_nestId = 0;
    float m_pauseTimer = kFirstPauseDraw;
    int32_t m_broodRadius = kDefaultBroodRadius;
    bool m_pausing = false;
    // The nest's living count has been lowered for this beetle's death.
    bool m_leftNest = false;

    static inline bool s_pending = false;
    static inline float s_spawnTimer = 0.0f;
    static inline float s_spawnTime = 0.0f;
    static inline int32_t s_spawnRadius = 0;
    static inline std::vector<BeetleNestRecord> s_nests;
    static inline float s_upkeepTimer = kUpkeepPeriod;
    static inline int32_t s_destroyedNests = 0;
};
