// The cave goblin villages: the list of village records that the builder appends, the goblins
// look up and the registry scans, fills and saves; the cave areas that may still become villages;
// the builder that furnishes one (CaveGoblinVillageBuilder.cpp); and the spawn hooks of the
// species in the creature registry (parameters, saved state, frame).
// A cave area becomes a village the first time a dwarf comes within the spawn radius of it, or
// when the light spell calls BuildVillagesNear for the cell of its light.
#pragma once

#include "Source/Game/races/CaveGoblinVillage.h"
#include "Source/Game/world/WorldLevelState.h"

#include <cstdint>
#include <vector>

class CaveGoblin;
class IByteStream;
class Item;
class TiXmlElement;

class CaveGoblinVillages
{
public:
    static constexpr const char* kKind = "cave_goblin";
    static constexpr const char* kWarriorKind = "cave_goblin_warrior";
    static constexpr const char* kBarracksArea = "cave_goblin_barrac";
    static constexpr const char* kFarmArea = "cave_goblin_farm";
    static constexpr const char* kGraveArea = "cave_goblin_grave";
    static constexpr float kCandidatePeriod = 0.5f;
    static constexpr float kSpawnPeriod = 5.0f;
    // A candidate area lies at least this far (squared cells) from the exit portal.
    static constexpr int64_t kPortalDistanceSq = 225;

    // ---- The village list ----
    static std::vector<CaveGoblinVillage>& GetVillages() { return s_villages; }
    // The first village with the id; null when none has it (also for 0).
    static CaveGoblinVillage* FindVillage(uint64_t villageId);
    // The first village whose main building has the network id; null when none.
    static CaveGoblinVillage* FindByMainBuilding(uint64_t buildingId);
    // A village id made from 64 random bytes.
    static uint64_t MakeVillageId();

    // ---- The builder (CaveGoblinVillageBuilder.cpp) ----
    // Carves the area's room, digs five tunnels with ladders, chooses the kind, lays the row of
    // buildings with a tree beside each and sheep in the fences, and appends the village record
    // when the main building was made. Nothing without a world.
    static void BuildVillage(const WorldArea& area);
    // The light spell's call: on the host, when the kind is enabled, builds the village of every
    // candidate area within the spawn radius of the cell and takes it off the candidates.
    static void BuildVillagesNear(const vec2i& cell);

    // ---- The spawn hooks ----
    // The "spawn" element named "cave_goblin": "params/spawn_cave_area", "params/spawn_radius",
    // "params/check_pop_radius"; the candidate list is rebuilt at the next update.
    static void LoadParams(const TiXmlElement* element);
    // The candidate list and the village records. False when a write failed.
    static bool SaveState(IByteStream& stream);
    // Reads what SaveState writes, in the layout of the file's version; the project's own files
    // written before the villages keep the fresh state. False on a read failure, with the
    // villages read completely kept.
    static bool LoadState(IByteStream& stream);
    // Every frame on the host: the candidate list after the parameters, the villages' scans,
    // removal and spawning, and every 0.5 s the candidates near a dwarf become villages.
    static void Update(float dt);
    // The scans, the removal of villages whose main building is gone, and spawning every 5 s.
    static void UpdateVillages(float dt);
    // Rebuilds the candidate list from the world's areas.
    static void BuildCandidates();
    // One goblin of the village at the cell left of its centre; null when none was made.
    static CaveGoblin* SpawnGoblin(CaveGoblinVillage& village);

    // ---- The buildings' drops ----
    // The number of dropped entities in the world now (0 without a world).
    static size_t CountDrops();
    // The drops added since the count: no owner and no owner-only time, so they stay until
    // anyone collects them.
    static void KeepDropsFrom(size_t before);
    // One drop of each stored resource at the middle of the village centre, kept as above.
    static void DropStore(const CaveGoblinVillage& village);
    // The decimal "skins_count" of the main building's template; 0 when it is not a number.
    static int32_t SkinsCount(const Item& item);

    static const std::vector<int32_t>& GetCandidates() { return s_candidates; }
    static bool NeedsInit() { return s_needsInit; }
    static int32_t GetSpawnCaveArea() { return s_spawnCaveArea; }
    static int32_t GetSpawnRadius() { return s_spawnRadius; }
    static int32_t GetCheckPopRadius() { return s_checkPopRadius; }
    // The program-wide state back to its start (tests).
    static void Reset();

private:
    static bool IsKindEnabled();
    static bool IsDwarfNear(const vec2i& cell);

    static inline bool s_needsInit = false;
    static inline std::vector<int32_t> s_candidates;
    static inline std::vector<CaveGoblinVillage> s_villages;
    static inline int32_t s_spawnCaveArea = 0;
    static inline int32_t s_spawnRadius = 0;
    static inline int32_t s_checkPopRadius = 0;
    static inline float s_candidateTimer = 0.0f;
    static inline float s_spawnTimer = 0.0f;
};
