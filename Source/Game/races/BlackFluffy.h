// The black fluffy: a small predator of the dark that hunts the dwarves along the back walls. Its
// paths never step diagonally, never pass doors and keep to climbable wall cells; it bobs while it
// moves and flees into the dark once its health falls below its attack share.
// Its spawner (BlackFluffySpawn.cpp) picks a dark, supported wall cell away from every creature
// and makes a fluffy there when a dwarf stands at the spawn distance from it; the spawner's state
// is saved in the creature block.
#pragma once

#include "Source/Game/creatures/Monster.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class IByteStream;
class TiXmlElement;

// The spawner's state, one per game: its parameters from the definition, its countdown and the
// chosen position waiting for a dwarf.
struct BlackFluffySpawner
{
    float spawnTime = 0.0f;
    int32_t spawnPlace = 0;
    int32_t spawnRadius = 0;
    int32_t maxCount = 0;
    int32_t spawnRadius1 = 0;
    float timer = 0.0f;
    bool pending = false;
    vec2i position{0, 0};
};

class BlackFluffy : public Monster
{
public:
    static constexpr int32_t kTypeBlackFluffy = 0x8C02;
    static constexpr const char* kKind = "black_fluffy";
    // The target choice's starting best distance.
    static constexpr int64_t kNoTargetDistance = 10000;
    // The bobbing: its height in world units and its rate per world unit moved (degrees).
    static constexpr float kBobAmplitude = 5.0f;
    static constexpr float kBobRate = 3.0f;
    // The spawner's record ends with this placeholder, which loads read and ignore.
    static constexpr int32_t kPlaceholder = 0x7FFFFFFF;
    // A dark cell holding more water than this (fifths) is no spawn cell.
    static constexpr int32_t kMaxSpawnWater = 2;
    // The on-screen lines of the spawner and their categories.
    static constexpr const char* kNoPositionLine = "CantFindPosition";
    static constexpr const char* kPositionLine = "PositionDefined";
    static constexpr const char* kSpawnLine = "%1 spawn.";
    static constexpr int32_t kNoPositionCategory = 8;
    static constexpr int32_t kPositionCategory = 4;

    explicit BlackFluffy(World* world = nullptr, const String& kindName = String());
    ~BlackFluffy() override;

    // The monster's keys, then "params/attack_healt" (a percentage of the maximum health) and
    // "params/max_pray".
    TiXmlElement* LoadParams() override;
    // The monster's frame, then the attack cycle.
    void Update(float dt) override;
    // Bobs vertically while walking and sideways while climbing.
    void Draw(const vec2f& offset) override;

    // ---- Fighting ----
    // The nearest living, unsheltered dwarf below "params/radius" cells, beside it or in sight and
    // not given up; the first of equal distances wins.
    IEnemyBase* FindTarget() override;
    // A target is taken and kept only while the health is at least the attack health.
    bool CanEngage(IEnemyBase* candidate) override;
    bool ShouldGiveUp(IEnemyBase* target) override;
    // A refused target sends the fluffy into the dark.
    void OnCannotEngage(IEnemyBase* object) override;
    // While fleeing or attacking and walking or climbing, a creature on the next path point: a
    // fleeing fluffy is refused by it, an attacking one takes it as its target.
    void CheckPathBlocker() override;
    // After a found path only the horizontal speed is cleared: the fluffy neither enters the
    // walking state nor drops its path progress here.
    bool ResumeWalk() override;

    // ---- Paths ----
    // The back-wall neighbours: no diagonals, no doors, only climbable cells (BlackFluffy.cpp).
    void CollectPathNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal,
                               PathMaker& maker) override;

    float GetAttackHealth() const { return m_attackHealth; }
    int32_t GetPreyLimit() const { return m_preyLimit; }
    // The draw offset of the bobbing for the position and movement state.
    static vec2f BobOffset(float x, int32_t state);

    // ---- The spawner (BlackFluffySpawn.cpp) ----
    using Spawner = BlackFluffySpawner;
    static Spawner& GetSpawner() { return s_spawner; }
    // The five parameters of the "black_fluffy" definition (kept for a null element); the timer
    // starts at the spawn time.
    static void LoadSpawnParams(const TiXmlElement* element);
    // Position, pending flag, timer, placeholder. False when a write failed.
    static bool SaveSpawnState(IByteStream& stream);
    // Reads what SaveSpawnState writes; the project's own files written before the species keep
    // the fresh state. False on a read failure.
    static bool LoadSpawnState(IByteStream& stream);
    // Every frame: a new position every spawn time while fewer than max count fluffies live, and
    // the fluffy once a dwarf stands at the spawn distance from a pending position.
    static void UpdateSpawning(float dt);
    // The dark, supported cells far enough from every creature (the placement search).
    static void FindSpawnCells(std::vector<vec2i>& out);
    // No light at the centre of the cell (dynamic and static lights).
    static bool IsCellUnlit(const vec2i& cell);
    static void ResetSpecies() { s_spawner = Spawner(); }

private:
    float m_attackHealth = 0.0f;
    int32_t m_preyLimit = 0;

    static inline Spawner s_spawner;
};
