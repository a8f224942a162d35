// The sky octopus: an animal of the sky band (rows 5 to ten above the horizon) that flies along
// its paths by steering at the next path cell, builds a nest on a free cell with ground below,
// takes short pasture trips to a tree near its nest, otherwise drifts in free flights, and bites
// dwarves near its nest or near itself. New octopuses hatch from nests with eggs, or appear at a
// random free sky cell, while their number is below the world's width over "params/width_for_one".
#pragma once

#include "Source/Game/ai/AI_TaskManagerV2.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/creatures/Animal.h"
#include "core/Vec2.h"

#include <cstdint>

class IByteStream;
class TiXmlElement;

// A pasture drift: no goal and no estimate; each step keeps its column or goes the path's drawn
// direction (+1 towards smaller columns, -1 towards larger ones); onto a standable cell only
// straight up beside a blocked side cell. The path ends at the enterable node of the highest cost.
class PathOctopusPasture : public PathMaker
{
public:
    PathOctopusPasture(AI* owner, PathContainer* container);
    // A test's fixed direction.
    PathOctopusPasture(AI* owner, PathContainer* container, int32_t direction);

    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;
    bool AcceptCell(const vec2i& cell, const vec2i& from) override;
    PathPoint* GetPartialTarget() override;

    int32_t GetDirection() const { return m_direction; }

private:
    AI* m_flyer = nullptr;
    int32_t m_direction = 1;
};

class Octopus : public Animal, public AI_TaskManagerV2
{
public:
    static constexpr int32_t kTypeCode = Animal::kTypeOctopus;
    static constexpr int32_t kNestType = 0x1820;
    static constexpr const char* kKind = "octopus";
    static constexpr int32_t kActivityFlight = 39;
    static constexpr int32_t kAttackAnimation = 8;
    // The sky band: rows above kTopRow are never sites, the lowest row is the horizon minus this.
    static constexpr int32_t kSkyMargin = 10;
    static constexpr int32_t kTopRow = 4;
    static constexpr int32_t kNestScan = 5;
    static constexpr int64_t kNestSpacingSq = 100;
    static constexpr int32_t kTreeRadius = 10;
    static constexpr float kSpawnPeriod = 180.0f;
    static constexpr int32_t kDefaultWidthForOne = 20;
    static constexpr int32_t kRandomPicks = 19;

    explicit Octopus(const String& kindName = String(kKind), World* world = nullptr);
    ~Octopus() override;

    TiXmlElement* LoadParams() override;

    // ---- The frame ----
    // The task queue, the animal's frame, the battle, the bite on the attack event and the steering.
    void Update(float dt) override;
    // It steers itself: no ground movement.
    void UpdateMovement() override {}
    // The first path point whose cell centre lies in its box becomes the current one; the point after
    // it the target.
    void AdvancePath();
    // The steering of states 4 and 9 towards the target cell's centre, never overshooting a frame.
    void Steer(float dt);

    // ---- The path search ----
    bool CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const override;
    bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const override;
    bool IsNotHeld(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveDiagonalUp(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveDiagonalDown(const vec2i& neighbour, const SearchNode& node) const override;

    // ---- Fighting ----
    IEnemyBase* FindTarget() override;

    // ---- Planning ----
    void Think() override;
    // True while it is busy with a nest: queues a flight to a site and the "create_nest" message.
    bool TryBuildNest();
    // The nest's cell; (0, 0) without a nest (a nest gone is forgotten here).
    vec2i GetNestCell();
    // A random standable tree cell within the radius of the cell; (0, 0) without one.
    vec2i FindTreeCellNear(const vec2i& cell, int32_t radius) const;
    // The sites TryBuildNest chooses from at the cell (the fixed row's free cells away from nests).
    std::vector<vec2i> NestSites(const vec2i& from) const;

    void OnMessage(const String& message, const SimpleVariant& value) override;

    uint64_t GetNestId() const { return m_nestId; }
    void SetNestId(uint64_t id) { m_nestId = id; }

    // ---- Its record: the nest id (8 bytes; 4 before 64-bit ids), then the creature ----
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // ---- The spawn hooks ----
    static void LoadSpawnParams(const TiXmlElement* spawn);
    static bool SaveSpawnState(IByteStream& stream);
    static bool LoadSpawnState(IByteStream& stream);
    static void UpdateSpawns(float dt);
    static float GetSpawnTimer() { return s_spawnTimer; }
    static void SetSpawnTimer(float seconds) { s_spawnTimer = seconds; }
    static int32_t GetWidthForOne() { return s_widthForOne; }
    static void ResetSpawner()
    {
        s_spawnTimer = kSpawnPeriod;
        s_widthForOne = kDefaultWidthForOne;
        s_badWidthLogged = false;
        s_configured = false;
    }
    // Whether the running game's fauna config had the "octopus" spawn element.
    static bool IsSpawnConfigured() { return s_configured; }

private:
    int32_t HorizonRow() const;
    bool IsBlockedFor(int32_t x, int32_t y, const vec2i& from) const;

    uint64_t m_nestId = 0;
    // The topmost row of the world that holds a block, taken at each think.
    int32_t m_ceilingRow = 0;

    static inline float s_spawnTimer = kSpawnPeriod;
    static inline int32_t s_widthForOne = kDefaultWidthForOne;
    static inline bool s_badWidthLogged = false;
    static inline bool s_configured = false;
};
