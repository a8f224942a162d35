// The monster waves of a single-player game: the ratio table of "data/wave.xml", the countdown to
// a night some days ahead, the wave's size and its groups (portals) at the colony's edges, the
// spawning, attack and retreat phases, the rating of the defence that grows or shrinks the next
// wave, the HUD's wave bar and the saved record.
// What the waves ask of the layers above the creatures (the colony's level and experience, the
// HUD, tutorials, the event log, cheering, the Halloween prize, the skeleton variants, the
// network host) goes through Services, which the running game registers; without a service the
// request is dropped (level 1, no Halloween prize, skeletons made by the registry).
#pragma once

#include "core/BaseString.h"
#include "core/ReferenceCount.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class Creature;
class IByteStream;
class ItemEntity;
class TiXmlElement;
class World;
template <class T>
class SafeRef;

// One entry of the ratio table: a creature kind that may come in a wave.
struct WaveRatio
{
    uint32_t nameHash = 0;
    String name;
    // Relative chance in a pick.
    int32_t weight = 0;
    // Kept with the entry; the single-player waves do not consult it.
    bool necessarily = false;
    // Creatures made by one spawn of the entry.
    int32_t count = 1;
    // The lowest colony level at which the entry may be picked.
    int32_t level = 1;
    // Planet type ids on which the entry is never picked (-1: a name no planet type has).
    std::vector<int32_t> excludedPlanets;
    // Empty: any mode; otherwise only in that wave mode.
    String mode;
};

// A creature (or several) still to come.
struct WaveSpawnEntry
{
    String kind;
    // Seconds until the spawn.
    float delay = 0.0f;
    vec2i groupCell{0, 0};
    vec2i target{0, 0};
    int32_t count = 1;
};

// A group of a wave: where its portal opens and when.
struct WaveGroup
{
    WaveGroup();
    WaveGroup(float delay, const vec2i& cell);
    WaveGroup(const WaveGroup& other);
    WaveGroup& operator=(const WaveGroup& other);
    ~WaveGroup();

    // Seconds until it opens.
    float delay = 0.0f;
    vec2i cell{0, 0};
    // The portal entity; null until the group opens (or when no template has "hell_portal").
    Ref<ItemEntity> portal;
    // The fog effect's index; -1 for none.
    int32_t fog = -1;
    bool opened = false;
};

class MonstersWaves : public IInstance<MonstersWaves>
{
public:
    // The wave phases.
    static constexpr int32_t kPhaseCountdown = 0;
    static constexpr int32_t kPhaseAttack = 1;
    static constexpr int32_t kPhaseRetreat = 2;
    static constexpr int32_t kPhaseSpawning = 3;
    // The data file of the ratio table ("%s": the mod layer's package suffix), its kind in the
    // mod layer's table of mergeable files.
    static constexpr const char* kConfigFile = "data/wave%s.xml";
    static constexpr int kConfigKind = 13;
    // The seconds the attack phase waits with no live creature before the wave counts as repelled.
    static constexpr float kEndDelay = 5.0f;
    // The most creatures one spawn entry makes, ten times the largest wave the difficulty allows
    // (300): a ratio's count above it is read as it, and a saved entry above it is no record the
    // game writes (the record is refused). A spawn's creatures are all made in one frame.
    static constexpr int32_t kMaxSpawnCount = 3000;

    // What the waves ask of the layers above the creatures; the running game registers them.
    struct Services
    {
        // The colony's level (1 without a source).
        int32_t (*colonyLevel)() = nullptr;
        // Experience points for the colony.
        void (*addExperience)(int32_t points) = nullptr;
        // The HUD's wave bar: shown, the countdown's seconds (-1 none), the fill.
        void (*setWaveBar)(bool visible, float seconds, float fill) = nullptr;
        void (*showTutorial)(const char* entry) = nullptr;
        // Every dwarf cheers.
        void (*cheerWorkers)() = nullptr;
        // The living dwarves; the job manager's count without a source.
        int32_t (*countLivingWorkers)() = nullptr;
        // The event log's notice of an opened group (column, ground row).
        void (*announceGroup)(const vec2i& cell) = nullptr;
        // A live server of the second network layer on this machine: the game event to the peers.
        void (*hostSendGameEvent)(int32_t kind, int32_t a, int32_t b, int32_t c) = nullptr;
        // The Halloween prize and its count of Halloween nights.
        bool (*isHalloweenPrizeActive)() = nullptr;
        int32_t (*halloweenNights)() = nullptr;
        // One of the skeleton variants at the cell; without it the registry makes a "skeleton".
        Creature* (*spawnSkeleton)(const vec2i& cell) = nullptr;
    };
    static Services& GetServices()
    {
        static Services s_services;
        return s_services;
    }

    // Loads the ratio table, hides the wave bar and listens to "OneSecondTicker".
    MonstersWaves();
    ~MonstersWaves() override;
    MonstersWaves(const MonstersWaves&) = delete;
    MonstersWaves& operator=(const MonstersWaves&) = delete;

    // ---- Configuration ----
    // Rebuilds the ratio table from "data/wave.xml" merged over the enabled mods; a missing or
    // empty file leaves it empty.
    void LoadConfig();
    // The entries of the document's "ratios/ratio" and every sibling element after it.
    static std::vector<WaveRatio> ParseRatios(const TiXmlElement* root);
    const std::vector<WaveRatio>& GetRatios() const { return m_ratios; }
    void SetRatios(std::vector<WaveRatio> ratios) { m_ratios = std::move(ratios); }

    // ---- Schedule and phases ----
    // Starts the countdown to the next wave: not while one is scheduled, at the easiest
    // difficulty, or in a networked game.
    void ScheduleNextWave();
    // The countdown ran out: a wave by night, a new countdown by day or in the second half of dawn.
    void StartWave();
    // The size of the next wave; grows the stored base size.
    int32_t ComputeWaveSize();
    // Rates the wave, reschedules, closes the groups and dismisses the wave's creatures.
    void EndWave();
    // The per-frame step (host only).
    void UpdateWave(float dt);
    // The HUD's countdown, once a second.
    void OnOneSecondTick();
    // A wave creature killed a target.
    void AddVictim() { ++m_victims; }

    // ---- Placement and spawning ----
    // The cell of a new group; (0, 0) when no column fits.
    vec2i ChooseSpawnCell();
    // The home cell, then each totem's standable cell and its room's furniture.
    std::vector<vec2i> BuildTargetList() const;
    // Appends, for each totem, the standable cell nearest to it and the beds and tables of its room
    // that the list does not hold yet: the targets a wave marches on besides the home.
    static void AppendTotemTargets(const World& world, std::vector<vec2i>& targets);
    // Deals the wave's entries over its groups.
    void BuildSpawnList(int32_t size);
    // The weighted pick among the candidates (each a ratio with a weight); empty when none.
    struct Candidate
    {
        WaveRatio ratio;
        float weight = 0.0f;
    };
    static WaveRatio PickByWeight(std::vector<Candidate>& candidates, const WaveRatio& empty);
    // "blood_moon" while the blackboard's "bloodmoon_active" is true, else empty.
    static String GetWaveMode();

    // ---- Saving ----
    bool SaveState(IByteStream& stream) const;
    // False as soon as a read fails or a spawn entry's count is above kMaxSpawnCount; the fields
    // read so far stay.
    bool LoadState(IByteStream& stream);

    // ---- State ----
    // A wave runs (spawning, attack or retreat) or its groups stand: what the world's animated
    // blocks show.
    bool IsWaveRunning() const { return (m_scheduled && m_phase != kPhaseCountdown) || !m_groups.empty(); }
    bool IsScheduled() const { return m_scheduled; }
    int32_t GetPhase() const { return m_phase; }
    float GetTimer() const { return m_timer; }
    float GetTimerTotal() const { return m_timerTotal; }
    int32_t GetVictims() const { return m_victims; }
    int32_t GetGone() const { return m_gone; }
    int32_t GetDwarvesAtStart() const { return m_dwarvesAtStart; }
    int32_t GetSpawned() const { return m_spawned; }
    int32_t GetBaseSize() const { return m_baseSize; }
    int32_t GetAdjustPercent() const { return m_adjustPercent; }
    bool IsRetargetOff() const { return m_retargetOff; }
    int32_t GetWalkSpeed() const { return m_walkSpeed; }
    int32_t GetClimbSpeed() const { return m_climbSpeed; }
    float GetEndDelay() const { return m_endDelay; }
    const std::vector<WaveSpawnEntry>& GetSpawnEntries() const { return m_entries; }
    const std::vector<WaveGroup>& GetGroups() const { return m_groups; }
    // The live creatures; a creature destroyed meanwhile reads as null.
    size_t GetLiveCount() const { return m_live.size(); }
    Creature* GetLive(size_t index) const;
    // Setters for the debug tools and the tests.
    void SetState(bool scheduled, int32_t phase, float timer);
    void SetCounters(int32_t victims, int32_t gone, int32_t dwarvesAtStart, int32_t spawned);
    void SetBaseSize(int32_t size, int32_t adjustPercent);
    void SetGroups(std::vector<WaveGroup> groups) { m_groups = std::move(groups); }
    void SetSpawnEntries(std::vector<WaveSpawnEntry> entries) { m_entries = std::move(entries); }
    void AddLive(Creature* creature);

private:
    void SetWaveBar(bool visible, float seconds, float fill) const;
    int32_t CountLivingWorkers() const;
    int32_t ColonyLevel() const;
    bool IsHalloweenMode() const;
    // The spawning step, the groups' opening, the gone creatures, the closing, the creatures'
    // moves and the Halloween groups of UpdateWave.
    void StepPhase(float dt);
    void SpawnDueEntries(float dt);
    void OpenGroups(float dt);
    void OpenGroup(WaveGroup& group);
    int32_t PlayFog(const vec2i& cell) const;
    void PrepareCreature(Creature* creature, const WaveSpawnEntry& entry);
    void RemoveGoneCreatures();
    void DropRunes(const vec2i& cell);
    void CloseGroupsIfDone();
    void CloseGroups();
    void SendCreaturesBack();
    void RetargetIdleCreatures();
    void CreateHalloweenGroup();
    void RemoveLiveAt(size_t index);

    int32_t m_victims = 0;
    int32_t m_gone = 0;
    int32_t m_dwarvesAtStart = 0;
    int32_t m_spawned = 0;
    bool m_scheduled = false;
    int32_t m_phase = kPhaseCountdown;
    float m_timer = 0.0f;
    float m_timerTotal = 0.0f;
    std::vector<WaveSpawnEntry> m_entries;
    std::vector<WaveGroup> m_groups;
    // Safe references: a creature destroyed by the object manager reads as null and counts as gone.
    std::vector<std::unique_ptr<SafeRef<Creature>>> m_live;
    // The cell of each live creature at its last update, where the runes of the last one drop.
    std::vector<vec2i> m_liveCells;
    std::vector<WaveRatio> m_ratios;
    int32_t m_lastWholeSecond = 0;
    int32_t m_baseSize = 0;
    int32_t m_adjustPercent = 0;
    bool m_retargetOff = false;
    int32_t m_walkSpeed = 0;
    int32_t m_climbSpeed = 0;
    float m_endDelay = kEndDelay;
};
