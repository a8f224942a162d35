// The registry of every living classic creature and the factory that makes a creature from its
// kind name: holiday variants, kind bindings, the level's fauna switches, the class table of
// "params/ai", the common set-up and the difficulty row. It answers the spatial queries over the
// creatures, draws them per layer and runs the per-frame creature update.
// The level's fauna, the kind bindings, the difficulty table and the species' spawn settings are
// read when the registry is built (MonstersManagerFauna.cpp).
// The species' classes, spawning hooks, spawn readers and saved spawning states are tables that
// grow with the species (MonstersManagerSave.cpp writes the registry's block of the world file).
#pragma once

#include "Source/Game/ai/TimedTaskServices.h"
#include "core/HashString.h"
#include "core/SafeRef.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Battle;
class Creature;
class GameObject;
class IByteStream;
class TiXmlElement;
class World;

class MonstersManager : public IInstance<MonstersManager>
{
public:
    // Type codes and categories the registry tests.
    static constexpr int32_t kCategoryFish = 0x2000;
    static constexpr int32_t kCategoryAnimal = 0x4000;
    static constexpr int32_t kCategoryMonster = 0x8000;
    static constexpr int32_t kTypeSlug = 0xC09;
    static constexpr int32_t kTypeRat = 0x8C2F;
    static constexpr int32_t kTypeOctopus = 0x4C1F;
    static constexpr int32_t kTypeBlackFluffy = 0x8C02;
    static constexpr int32_t kTypeWyvernBoss = 0x8C3B;

    MonstersManager();
    ~MonstersManager() override;

    // ---- Fauna and bindings ----
    // The kind the fauna configuration binds the name to; the name itself when it is unbound.
    HashString FindBinding(const HashString& kind) const;
    // The kind's enabled flag; the configuration's enable-all setting when the kind has none.
    bool IsCreatureEnabled(const HashString& kind) const;
    // Setters of the fauna configuration over what the level gave (tools and tests).
    void SetBinding(const HashString& kind, const HashString& replacement);
    void SetCreatureEnabled(const HashString& kind, bool enabled);
    // Rows of (attack factor, health factor), one per difficulty.
    const std::vector<std::pair<float, float>>& GetDifficultyTable() const { return m_difficulty; }
    void SetDifficultyTable(std::vector<std::pair<float, float>> rows) { m_difficulty = std::move(rows); }

    // ---- The factory ----
    // A creature of the kind standing on the cell; null when the kind is refused, has no usable
    // class, or was made into a game object that is not a creature (then only outObject, when
    // given, receives that object).
    Creature* CreateCreature(String kind, const vec2i& cell, bool applyBinding, GameObject** outObject);
    // The holiday variant of the kind in a holiday season (a random one where there are two);
    // false, with the kind unchanged, when it has none.
    static bool ApplyHolidayVariant(String& kind);
    // The kind a creature of the name is made as: its holiday variant, else its binding.
    String MapKindName(const String& kind) const;
    // Gives the farms their animals: the living creatures of the attackable registry that a farm
    // holds, and new ones from this factory (CreatureFarmAnimals.cpp).
    static void InstallFarmAnimals();
    // A creature just made (a hatchling) inside a farm run that has room becomes the run's animal
    // and the run recounts; anything else stays as it is (CreatureFarmAnimals.cpp).
    static void AdoptIntoFarm(GameObject* made);

    // ---- The registry ----
    const std::vector<Creature*>& GetCreatures() const { return m_creatures; }
    // A creature being destroyed leaves the registry (order kept).
    void Forget(Creature* creature);
    // Drops every creature of the monster category from the registry, keeping the order of the
    // others; they are released, not killed.
    void RemoveAllMonsters();
    // The start menu drops those with the flag 0x8000: the monsters.
    void DropFlaggedCreatures(uint32_t flag);
    uint32_t GetDroppedFlag() const { return m_droppedFlag; }
    int GetFlagDropCount() const { return m_flagDrops; }

    // ---- Queries (a dying creature does not count unless said otherwise) ----
    void CollectCreaturesOfType(int32_t type, std::vector<Creature*>& out) const;
    // Dying ones included.
    int32_t CountCreaturesOfType(int32_t type) const;
    // Squared radius 0: on the cell; above 0: within it; below 0: none.
    void CollectCreaturesNear(int32_t type, const vec2i& cell, std::vector<Creature*>& out,
                              int64_t radiusSquared) const;
    Creature* FindCreatureAt(const vec2i& cell, const Creature* excluded) const;
    // The movement state must be in the list (an empty list accepts any).
    Creature* FindCreatureAtCell(const vec2i& cell, int32_t type, const Creature* excluded,
                                 const std::vector<int32_t>& states) const;
    Creature* FindMonsterAtCell(const vec2i& cell, const Creature* excluded) const;
    Creature* FindMonsterTouching(const Creature* creature) const;
    bool IsCellOccupied(const vec2i& cell, int32_t type, const Creature* excluded) const;
    bool IsBlockedAhead(Creature* creature, int32_t type) const;
    int32_t CountCloserAttackers(const Battle* creature) const;

    // ---- The frame ----
    void Update(float dt);
    // The update without the waves and the spawning hooks (the alternative display mode).
    void UpdateCreaturesOnly(float dt);
    // Draws the creatures of the draw layer; creatures in darkness or on hidden cells are not
    // drawn.
    void DrawCreatures(int32_t layer);
    void DrawCreatureOverlays();
    bool IsSpawnEnabled() const { return m_spawnEnabled; }
    bool AreWavesEnabled() const { return m_wavesEnabled; }
    void SetWavesEnabled(bool on) { m_wavesEnabled = on; }
    int32_t GetRoundRobin() const { return m_roundRobin; }
    float GetCullTimer() const { return m_cullTimer; }

    // A species' spawning hook of the update, in the update's fixed order. Species register
    // theirs with their classes; a species not built yet has none.
    using SpawnHook = void (*)(float dt);
    enum class SpawnGroup
    {
        // Always.
        Always,
        // Unless the game is creative multiplayer, while spawning is on.
        Spawning,
        // The same, and not on a biome level.
        NotOnBiome,
    };
    static void RegisterSpawnHook(SpawnGroup group, int32_t order, SpawnHook hook);
    // Tells the bestiary that the player met a kind (cell, hashed bestiary name); the bestiary
    // registers it.
    using DiscoverFn = void (*)(const vec2i& cell, const HashString& bestiaryName);
    static void SetDiscoverHook(DiscoverFn fn) { s_discover = fn; }
    // What the registry asks of the layers above it, which the running game registers: the
    // calendar's seasons and the per-frame update of the multiplayer client's waves. Without
    // them no season is on and a client has no waves of its own.
    struct Services
    {
        bool (*isHalloweenSeason)() = nullptr;
        bool (*isNewYearSeason)() = nullptr;
        void (*updateClientWaves)(float dt) = nullptr;
    };
    static Services& GetServices()
    {
        static Services s_services;
        return s_services;
    }

    // ---- Species, the level's fauna and the spawn tables (MonstersManagerFauna.cpp) ----
    // A species' class of a "params/ai" value of the factory's class table: it builds the creature
    // with the kind name (and the world for the rows that take it). False for a value outside the
    // table.
    using SpeciesMaker = Creature* (*)(const String& kind, World* world);
    static bool RegisterSpecies(const char* ai, SpeciesMaker make);
    static SpeciesMaker FindSpecies(const String& ai);
    // A species' reader of its "spawn" element, by the element's "name".
    using SpawnReader = void (*)(const TiXmlElement* spawn);
    static void RegisterSpawnReader(const char* name, SpawnReader reader);
    // A species' reset of its process-wide spawn values, run before the spawn tables are read (a
    // new registry: a new game, or a load that then reads the saved values).
    using SpawnReset = void (*)();
    static void RegisterNewGameReset(SpawnReset reset);
    // Reads the level's fauna element ("fauna/<params/faunaTemplate>"), the planet's bindings
    // ("creatures/<planet>") and "data/difficulty.csv". Missing parts leave their settings.
    void LoadFaunaConfig();
    // Hands each "spawn" element of the creature document to its species' reader; the species
    // past the first six are bound and must be enabled first.
    void LoadSpawnTables();
    // The fauna record.
    const String& GetFaunaName() const { return m_faunaName; }
    const HashString& GetFaunaHash() const { return m_faunaHash; }
    bool IsFaunaEnableAll() const { return m_faunaEnableAll; }
    const std::vector<std::pair<HashString, bool>>& GetFaunaKinds() const { return m_enabled; }
    const std::vector<std::pair<HashString, HashString>>& GetBindings() const { return m_bindings; }
    static constexpr const char* kDifficultyFile = "data/difficulty.csv";
    // The difficulty rows of a text: one row per line, fields separated by ";" (attack factor,
    // health factor). A line of fewer than two fields gives (1, 1); a line whose first two fields
    // are not both non-zero numbers gives none. The lines read other than written (but a first
    // line of titles) are told once under the file's name, and a text that gives no row of its
    // own numbers is an error.
    static std::vector<std::pair<float, float>> ParseDifficultyTable(const std::string& text,
                                                                     std::string_view file = kDifficultyFile);

private:
    String m_faunaName;
    HashString m_faunaHash;
    bool m_faunaEnableAll = true;

    struct SpawnHookEntry
    {
        SpawnGroup group;
        int32_t order;
        SpawnHook hook;
    };
    static std::vector<SpawnHookEntry>& SpawnHooks();
    void RunSpawnHooks(float dt);
    void UpdateCreature(size_t index, float dt, bool& removed);
    void RemoveAt(size_t index);
    bool IsDrowsy(Creature* creature, bool isLocalAnimal, size_t index) const;
    void CullCrowd(std::vector<Creature*>& list, int64_t belowSquared, bool sameCell);
    float CellSize() const;

    static inline DiscoverFn s_discover = nullptr;

    std::vector<Creature*> m_creatures;
    World* m_world = nullptr;
    bool m_spawnEnabled = true;
    bool m_wavesEnabled = true;
    float m_cullTimer = 1.0f;
    std::vector<std::pair<HashString, HashString>> m_bindings;
    std::vector<std::pair<HashString, bool>> m_enabled;
    std::vector<std::pair<float, float>> m_difficulty;
    int32_t m_roundRobin = 0;
    uint32_t m_droppedFlag = 0;
    int m_flagDrops = 0;
    // The lists of the density cull, kept so that steady frames allocate nothing.
    std::vector<Creature*> m_crawlers;
    std::vector<Creature*> m_fluffies;
    std::vector<Creature*> m_rats;

    // ---- The creature block of the world file and the waves ----
public:
    // The block: the count of creature records, each record (its end offset, the kind name, the
    // creature's own state), the species' spawning states in their fixed order, the waves'
    // record, the end marker 0x7FFFFFFF. Creatures whose delayed removal is armed are not saved.
    // False when a write failed.
    bool SaveState(IByteStream& stream) const;
    // Replaces the registry with the block's creatures. A kind that can no longer be made is
    // skipped by its end offset; a creature whose state cannot be read is kept as made; a dead
    // or NaN creature is dropped. False when the stream, a species' state or the waves' record
    // fails.
    bool LoadState(IByteStream& stream);
    // A species' spawning state in the block. The order and the version above which a file has
    // the state are the block's; a species not built yet has no entry and nothing is written
    // for it. Species register theirs with their classes (Animal: kSpawnStateAnimal).
    using SaveSpawnStateFn = bool (*)(IByteStream& stream);
    using LoadSpawnStateFn = bool (*)(IByteStream& stream);
    enum SpawnStateOrder : int32_t
    {
        kSpawnStateZombie = 1,
        kSpawnStateBlackFluffy = 2,
        kSpawnStateAnimal = 3,
        kSpawnStateGhost = 4,
        kSpawnStateSlug = 5,
        kSpawnStateSkeleton = 6,
        kSpawnStateGoblin = 7,
        kSpawnStateWorm = 8,
        kSpawnStateBeholder = 9,
        kSpawnStateSpider = 10,
        kSpawnStateBeetle = 11,
        kSpawnStateLittleDragon = 12,
        kSpawnStateFrostling = 13,
        kSpawnStateLarva = 14,
        kSpawnStateVampireGuard = 15,
        kSpawnStateCaveGoblin = 16,
        kSpawnStateOctopus = 17,
    };
    // readAbove: files of this version or older have no such state (0: every file has it).
    static void RegisterSpawnState(SpawnStateOrder order, int32_t readAbove, SaveSpawnStateFn save,
                                   LoadSpawnStateFn load);
    static void ClearSpawnStates();
    // The beetle biome's state, which follows the waves' record (after the multiplayer waves'
    // record, which is not kept). Every file reaches its reader, which itself reads the versions
    // that carry the state; without a registered pair nothing is written or read there.
    static void SetBiomeState(SaveSpawnStateFn save, LoadSpawnStateFn load)
    {
        s_biomeSave = save;
        s_biomeLoad = load;
    }
    // The creature's place among the creatures the block saves; -1 when it is not saved.
    int32_t SavedIndexOf(const Creature* creature) const;
    // The creature read from the block's record of that place (null when the record was skipped
    // or dropped); outside a block's load, the registry's entry at that place. Null outside the
    // list.
    Creature* CreatureForSavedIndex(int32_t index) const;

private:
    struct SpawnStateEntry
    {
        SpawnStateOrder order;
        int32_t readAbove;
        SaveSpawnStateFn save;
        LoadSpawnStateFn load;
    };
    static std::vector<SpawnStateEntry>& SpawnStates();
    static inline SaveSpawnStateFn s_biomeSave = nullptr;
    static inline LoadSpawnStateFn s_biomeLoad = nullptr;
    // While a block is read: the creature of each record, null for one skipped or dropped.
    std::vector<Creature*> m_loadedRecords;
    bool m_loadingBlock = false;
    // The monsters the start menu dropped from the registry: they still stand in the scene behind
    // it, and a block read later removes them as it removes the registry's own.
    std::vector<std::unique_ptr<SafeRef<Creature>>> m_menuDropped;

public:
    // ---- Creature game objects ----
    // The bestiary's hook as registered (null when none), for creatures that are game objects.
    static DiscoverFn GetDiscoverHook() { return s_discover; }
    // The running game's difficulty index (the save header's, 2 without one).
    static int32_t GetDifficultyIndex();
};

// The timed night creatures are made by the registry and appear over a second.
bool CreateTimedCreature(const String& kind, const vec2i& cell, const vec2f& centre);
inline const bool g_timedCreaturesHooked = (TimedTaskServices::SetCreateCreature(&CreateTimedCreature), true);
