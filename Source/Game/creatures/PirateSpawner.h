// A pirate landing party's spawner: an attackable point of the world with a red portal that draws
// patrol points on standable cells around itself, puts a first party on them, wakes when a dwarf
// comes near and from then on tops the party up to a size that grows with the colony's level and
// the pirate ships called so far. The mobs it makes hang below its Transform; the pirates' logic
// reads its patrol points.
#pragma once

#include "Source/Game/combat/EnemyGameBehaviour.h"
#include "core/BaseString.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class World;

class PirateSpawner : public EnemyGameBehaviour
{
public:
    // The attackable codes: a hostile enemy building of the monsters.
    static constexpr int32_t kType = 0x1810;
    static constexpr int32_t kHostility = 2;
    static constexpr int32_t kClan = 2;
    // Defaults of the configuration values that are missing or read 0.
    static constexpr int32_t kDefaultRadius = 10;
    static constexpr int32_t kDefaultGuardsRadius = 10;
    static constexpr float kDefaultMinMobs = 5.0f;
    static constexpr float kDefaultHealth = 10.0f;
    static constexpr int32_t kDefaultGuardsMin = 2;
    static constexpr int32_t kDefaultGuardsMax = 3;
    static constexpr int32_t kDefaultPatrolPoints = 4;
    static constexpr int32_t kDefaultPatrolDistance = 4;
    // The periods of the dwarf check and of the refill, seconds.
    static constexpr float kCheckPeriod = 2.0f;
    static constexpr float kRefillPeriod = 5.0f;
    // Seconds a new mob takes to appear.
    static constexpr float kAppearSeconds = 1.0f;
    // Layer-mask bits the dwarf check asks the spatial index for, and the dwarves' type codes.
    static constexpr uint32_t kDwarfQueryMask = 32;
    static constexpr int32_t kPortalLayer = 97;
    // The debug view's patrol-point markers: their draw layer and the crosses' half size in pixels.
    static constexpr int32_t kPatrolMarkLayer = 98;
    static constexpr float kPatrolMarkSize = 15.0f;
    static constexpr const char* kPortalEffect = "portal_red";
    static constexpr const char* kShipLevelName = "pirate_ship_level";
    static constexpr const char* kHealthBarConfig = "EnergyUI_Construction.xml";

    PirateSpawner();
    ~PirateSpawner() override;

    int32_t GetType() const override { return kType; }
    int32_t GetHostility() const override { return kHostility; }
    int32_t GetClan() const override { return kClan; }

    // Reads the configuration values and marks the owner an item as well as an enemy.
    void Awake() override;
    // Health bar, portal effect, ship level, the two repeating tasks, the patrol points (when
    // there are none) and the first party (when the Transform has no children).
    void Start() override;
    // The attackable update; a spawner whose health is used up destroys its object and with it
    // every mob still below it.
    void Update(float dt) override;
    void OnDestroy() override;
    // The attackable's target mark; in debug mode also a cross on every patrol point's cell centre.
    void Render() override;

    // The first cell from the start, breadth first, that keeps the patrol distance from every
    // patrol point so far and gives footing; the start itself when none does.
    vec2i FindPatrolPoint(const vec2i& start) const;
    // Sets activated once a living dwarf stands within the radius.
    void CheckForDwarves();
    // While activated, makes one mob when the party is below its target.
    void RefillMobs();

    // The size of the first party and the refill target for a colony level.
    int32_t InitialPartySize(int32_t colonyLevel) const;
    int32_t RefillTarget(int32_t colonyLevel) const;

    // Activated, the patrol points (count, then x and y of each), then the attackable record.
    void SaveState(IByteStream& stream) override;
    // False on a short read, a count beyond what remains, or a stream that is not open. Points
    // are kept only with "save_patrol_points" "true".
    bool LoadState(IByteStream& stream) override;

    const std::vector<vec2i>& GetPatrolPoints() const { return m_patrolPoints; }
    std::vector<vec2i>& GetPatrolPoints() { return m_patrolPoints; }
    const std::vector<String>& GetSpawnKinds() const { return m_spawnKinds; }
    bool IsActivated() const { return m_activated; }
    void SetActivated(bool activated) { m_activated = activated; }
    int32_t GetPortalEffect() const { return m_portalEffect; }
    int32_t GetRadius() const { return m_radius; }
    float GetMinMobs() const { return m_minMobs; }
    int32_t GetShipLevel() const { return m_shipLevel; }
    vec2i GetGuardsCount() const { return m_guardsCount; }
    int32_t GetGuardsRadius() const { return m_guardsRadius; }
    int32_t GetPatrolPointCount() const { return m_patrolPointCount; }
    int32_t GetPatrolPointDistance() const { return m_patrolPointDistance; }
    bool SavesPatrolPoints() const { return m_savePatrolPoints; }
    // The number of mobs below the spawner.
    int32_t CountMobs() const;

private:
    // Makes one mob of the kind at the cell and hangs it below the spawner.
    void SpawnMob(const String& kind, const vec2i& cell);
    void DrawPatrolPoints(World& world);
    World* GetWorld() const;

    std::vector<vec2i> m_patrolPoints;
    std::vector<String> m_spawnKinds;
    int32_t m_portalEffect = -1;
    bool m_activated = false;
    int32_t m_radius = kDefaultRadius;
    float m_minMobs = kDefaultMinMobs;
    int32_t m_shipLevel = 1;
    vec2i m_guardsCount{kDefaultGuardsMin, kDefaultGuardsMax};
    int32_t m_guardsRadius = kDefaultGuardsRadius;
    int32_t m_patrolPointCount = kDefaultPatrolPoints;
    int32_t m_patrolPointDistance = kDefaultPatrolDistance;
    bool m_savePatrolPoints = false;
};
