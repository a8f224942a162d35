// The registry of every living classic creature and the factory that makes a creature from its
// kind name: holiday variants, kind bindings, the level's fauna switches, the class table of
// "params/ai", the common set-up and the difficulty row. It answers the spatial queries over the
// creatures, draws them per layer and runs the per-frame creature update.
// Stand-ins: the level's fauna configuration, the bindings, the difficulty table and the spawn
// tables are read with the creature species (until then every kind is unbound and enabled and the
// table is empty unless set); the species' spawning hooks are a table that grows with the
// species; creatures have no saved records in the registry's block yet.
#pragma once

#include "Source/Game/ai/TimedTaskServices.h"
#include "core/HashString.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstdint>
#include <utility>
#include <vector>

class Creature;
class GameObject;
class IByteStream;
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
    // Stand-in setters of the fauna configuration until the level's fauna is read.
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
    int32_t CountCloserAttackers(const Creature* creature) const;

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

    // The creature block of the job list's record: the number of creature records, the records,
    // the species' spawn states, the waves, then the end marker 0x7FFFFFFF. Creatures have no
    // saved state of their own yet and the species and waves come with the creature framework, so the block holds
    // the count 0 and the marker. False when a write failed.
    bool SaveState(IByteStream& stream) const;
    // Reads the block back: a count other than 0 is refused (creatures have no record to read yet),
    // and the end marker must follow. False when a read failed or the block is not this form.
    bool LoadState(IByteStream& stream);

private:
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
