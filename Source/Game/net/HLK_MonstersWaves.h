// The monster waves of a hosted game: a countdown that ends at nightfall some days ahead, then a
// wave whose monsters come out of portals in the sky, on the ground and in dug tunnels around the
// home cell and the players' warehouses. The hosting machine plans and spawns everything; the
// other players only run the countdown their HUD shows (the server sends it as message 89).
// Everything the controller asks of the running game (the grid, the day cycle, the players,
// portals, creatures, effects, the HUD) goes through IHLK_WavesWorld, which the running game
// installs; without one a controller stays idle (no countdown, no wave).
#pragma once

#include "core/BaseString.h"
#include "core/ReferenceCount.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class IByteStream;
class TiXmlElement;

// One entry of the wave file: a creature kind that may come out of a portal.
struct HLK_WaveRatio
{
    String name;
    int32_t weight = 0;
    // Kept with the entry; the pick does not consult it.
    bool necessarily = false;
    // Creatures made by one pick.
    int32_t count = 1;
    // The lowest colony level at which the entry is used.
    int32_t level = 1;
    // Planet type ids on which the entry is never used (-1: a name no planet type has).
    std::vector<int32_t> excludedPlanets;
    // 0 air, 1 ground, 2 underground.
    int32_t type = 1;
    // Empty for ordinary nights, "blood_moon" for nights of the blood moon.
    String mode;
};

// One portal of the running wave.
struct HLK_WavePortal
{
    int32_t kind = 0;
    int32_t walkSpeed = 0;
    // Seconds until it opens.
    float time = 0.0f;
    vec2i cell{0, 0};
    // The placed portal entity; null until it opens.
    Ref<ReferenceCount> entity;
    int32_t fog = -1;
    bool opened = false;
};

// A pick waiting to come out of its portal.
struct HLK_WaveSpawn
{
    String name;
    float time = 0.0f;
    vec2i cell{0, 0};
    // The portal's base: the home cell or a warehouse cell.
    vec2i target{0, 0};
    int32_t count = 1;
    int32_t walkSpeed = 0;
};

// What the wave controller asks of the running game. The creatures and portal entities are
// counted objects the controller holds references on; the world side knows their real types.
class IHLK_WavesWorld
{
public:
    virtual ~IHLK_WavesWorld() = default;

    // ---- Session ----
    // A live client of the hosted game runs on this machine, and it is not shutting down.
    virtual bool HasClient() const = 0;
    // This machine runs the game's server.
    virtual bool IsHost() const = 0;
    virtual bool IsCreativeGame() const = 0;
    // The game's difficulty is the lowest.
    virtual bool IsLowestDifficulty() const = 0;
    // Days to the next wave: the server's wave frequency on the host, the level's setting
    // elsewhere.
    virtual int32_t WaveDays() const = 0;
    // The levels of the players of the server's active slots, in slot order (host only).
    virtual std::vector<int32_t> ActivePlayerLevels() const = 0;

    // ---- Day cycle ----
    // The seconds of day, night and each of dusk and dawn.
    virtual void DayCycle(float& day, float& night, float& riseFall) const = 0;
    // The day phase (0 day, 1 and 2 the halves of dusk, 3 night, 4 and 5 the halves of dawn) and
    // the seconds already spent in it.
    virtual int32_t DayPhase(float& secondsInPhase) const = 0;

    // ---- Grid ----
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual int32_t Horizon() const = 0;
    virtual vec2i HomeCell() const = 0;
    virtual bool IsCellFilled(int32_t x, int32_t y) const = 0;
    virtual bool IsCellBlocked(int32_t x, int32_t y) const = 0;
    virtual bool HasFrontBlock(int32_t x, int32_t y) const = 0;
    virtual bool InRoom(int32_t x, int32_t y) const = 0;
    virtual bool InBuiltRoom(int32_t x, int32_t y) const = 0;
    // The cell's water in fifths (0 to 5).
    virtual int32_t WaterFifths(int32_t x, int32_t y) const = 0;
    // The nearest cell within the radius that does not block movement and holds less than three
    // fifths of water; the cell itself when none does.
    virtual vec2i NearestFreeCell(const vec2i& cell, int32_t radius) const = 0;
    // The ground portal's column offset range from the level's settings.
    virtual void PortalOffset(int32_t& low, int32_t& high) const = 0;
    // The cells of the placed warehouses (this player's and the others').
    virtual std::vector<vec2i> WarehouseCells() const = 0;
    // The broken blocks' history: game time of the break and the cell; and the game time now.
    virtual std::vector<std::pair<float, vec2i>> CrashHistory() const = 0;
    virtual float GameTime() const = 0;

    // ---- The wave's makeup ----
    virtual int32_t ColonyLevel() const = 0;
    virtual int32_t PlanetId() const = 0;
    virtual bool IsCreatureEnabled(const String& kind) const = 0;
    virtual int32_t CreatureWalkSpeed(const String& kind) const = 0;
    virtual bool IsBloodMoon() const = 0;
    virtual int32_t CountLivingWorkers() const = 0;

    // ---- Acting ----
    // Creates a wave creature at the cell with its walk speed, life time and target; null when
    // the kind cannot be made.
    virtual ReferenceCount* SpawnCreature(const String& kind, const vec2i& cell, int32_t walkSpeed, float lifeTime,
                                          const vec2i& target) = 0;
    // Dead, or its life time left is set and below 3 s.
    virtual bool IsCreatureGone(ReferenceCount* creature) const = 0;
    virtual vec2i CreatureCell(ReferenceCount* creature) const = 0;
    // The end-of-wave kill.
    virtual void DismissCreature(ReferenceCount* creature) = 0;
    // The teleport effect and sound at the cell.
    virtual void PlayTeleport(const vec2i& cell) = 0;
    // Places the portal entity (null when no item has the portal property), plays the fog
    // (returned, -1 none) and the portal sound, logs the event and tells the peers.
    virtual ReferenceCount* OpenPortal(const vec2i& cell, float fogLife, float fogEnd, int32_t& fog) = 0;
    // The fog again and the placed portal entity standing on the cell, for a loaded portal.
    virtual ReferenceCount* ReattachPortal(const vec2i& cell, float fogLife, float fogEnd, int32_t& fog) = 0;
    virtual void StopFog(int32_t fog) = 0;
    // The end of a wave lets the portal vanish; the early close flags it for removal.
    virtual void VanishPortal(ReferenceCount* entity) = 0;
    virtual void RemovePortal(ReferenceCount* entity) = 0;
    // Drops one of the rune resources at the cell.
    virtual void DropRune(const vec2i& cell) = 0;
    virtual void SetWaveBar(bool visible, float seconds, float fill) = 0;
    virtual void OnWaveRepelled() = 0;
    virtual void SetWaveAchievement() = 0;
    // The log line at level 2.
    virtual void Log(const std::string& line) = 0;
    // The cells a wave monster may go for after its portal's base: each totem's standable cell,
    // then its members' cells.
    virtual std::vector<vec2i> TotemTargets() const = 0;
    // The creature's place in the registry's saved list (-1 when not there) and back.
    virtual int32_t SavedIndexOf(ReferenceCount* creature) const = 0;
    virtual ReferenceCount* CreatureForSavedIndex(int32_t index) const = 0;
};

class HLK_MonstersWaves : public IInstance<HLK_MonstersWaves>
{
public:
    // The data file ("%s": the mod layer's package suffix) and its kind in the mergeable files.
    static constexpr const char* kConfigFile = "data/hlk_wave%s.xml";
    static constexpr int kConfigKind = 14;
    // The most creatures one pick makes: a ratio's count above it is read as it, and a saved
    // spawn above it is no record the game writes (the record is refused).
    static constexpr int32_t kMaxSpawnCount = 3000;
    // The most monsters of one portal group.
    static constexpr int32_t kGroupSize = 20;

    // The running game's side; the game installs it before the first controller is used and
    // clears it when the game ends.
    static void SetWorld(IHLK_WavesWorld* world) { s_world = world; }
    static IHLK_WavesWorld* GetWorld() { return s_world; }

    // Reads the wave file and hides the wave bar.
    HLK_MonstersWaves();
    ~HLK_MonstersWaves() override;
    HLK_MonstersWaves(const HLK_MonstersWaves&) = delete;
    HLK_MonstersWaves& operator=(const HLK_MonstersWaves&) = delete;

    // ---- The wave file ----
    // The game's file merged with every enabled mod's copy; a missing file leaves no ratio.
    void LoadWaves();
    // The entries at "ratios/ratio" of the document's root, in order. The planet names of
    // "exclude_planets" become ids through the planet table.
    static std::vector<HLK_WaveRatio> ParseRatios(const TiXmlElement* root);
    const std::vector<HLK_WaveRatio>& GetRatios() const { return m_ratios; }
    void SetRatios(std::vector<HLK_WaveRatio> ratios) { m_ratios = std::move(ratios); }

    // ---- Countdown and waves ----
    // Arms the countdown to the start of a night some days ahead: not while one is armed, at
    // the lowest difficulty, without a client or in a creative game.
    void ScheduleWave();
    // The calls of ScheduleWave, refused ones too (the debug tools show it).
    int32_t GetScheduledWaves() const { return m_scheduleCalls; }
    // The countdown's seconds for the days, the day cycle and the phase with its spent seconds.
    static float CountdownFor(int32_t days, float day, float night, float riseFall, int32_t phase, float spent);
    // Plans and starts a wave; by day it re-arms the countdown instead.
    void StartWave();
    // The wave's power from the players' levels and the strength, 5 to 100.
    static int32_t ComputePower(const std::vector<int32_t>& levels, float strength);
    // The monsters of a portal base.
    static int32_t MonstersForBase(int32_t power, int32_t kind, bool warehouse, int32_t mainKind);
    // The portal cells by kind around the base cell ((0, 0): the home cell); (0, 0) when none.
    vec2i FindAirCell(const vec2i& base) const;
    vec2i FindGroundCell(const vec2i& base) const;
    vec2i FindUndergroundCell() const;
    // The weighted pick; an empty ratio when nothing can be picked.
    struct Candidate
    {
        HLK_WaveRatio ratio;
        float weight = 0.0f;
    };
    static HLK_WaveRatio PickRatio(std::vector<Candidate> candidates);
    // Closes the running wave and re-arms the countdown.
    void EndWave();
    // Drops the spawns, ends the wave, clears night and the countdown.
    void Cancel();
    // The per-frame work.
    void Update(float dt);
    void OnOneSecondTicker();
    void OnNightHasCome() { m_night = true; }
    void OnDayHasCome();
    // The next target of a wave monster that reached its portal's base.
    vec2i PickTargetCell() const;
    // A wave monster killed a dwarf or hit the main warehouse.
    void AddLoss() { ++m_losses; }

    // ---- Saving ----
    bool SaveState(IByteStream& stream) const;
    // False as soon as a read fails or a count is more than the stream holds.
    bool LoadState(IByteStream& stream);
    // Files of these versions carry the record: the older game's files from the version
    // after the one that had none, and this project's files from the record's version on.
    static bool FileHasRecord(int version);

    // ---- The client's side and the server's broadcast ----
    // The countdown from the server (message 89).
    void SetTimers(float timeLeft, float length)
    {
        m_timeLeft = timeLeft;
        m_countdownLength = length;
    }
    // What the server sends: -1 and 1 while a wave runs.
    float GetNextWaveTime() const { return m_waveState == 1 ? -1.0f : m_timeLeft; }
    float GetSecondTimer() const { return m_waveState == 1 ? 1.0f : m_countdownLength; }
    // The creatures' march: the next waypoint after reaching the base.
    bool NextWaypoint(const vec2i& from, vec2i& next) const
    {
        (void)from;
        if (!s_world)
            return false;
        next = PickTargetCell();
        return true;
    }
    // The march knows no warehouse cell of its own.
    bool FindWarehouseCell(vec2i& cell) const
    {
        (void)cell;
        return false;
    }

    // ---- State ----
    int32_t GetLosses() const { return m_losses; }
    int32_t GetGone() const { return m_gone; }
    int32_t GetDwarvesAtStart() const { return m_dwarvesAtStart; }
    int32_t GetSpawned() const { return m_spawned; }
    bool IsCountdownArmed() const { return m_countdownArmed; }
    int32_t GetWaveState() const { return m_waveState; }
    float GetTimeLeft() const { return m_timeLeft; }
    float GetCountdownLength() const { return m_countdownLength; }
    float GetStrength() const { return m_strength; }
    float GetGrowth() const { return m_growth; }
    bool IsNight() const { return m_night; }
    const std::vector<HLK_WaveSpawn>& GetSpawns() const { return m_spawns; }
    const std::vector<HLK_WavePortal>& GetPortals() const { return m_portals; }
    size_t GetCreatureCount() const { return m_creatures.size(); }
    ReferenceCount* GetCreature(size_t index) const { return m_creatures[index].Get(); }
    // Setters for the tests and the debug tools.
    void SetStrength(float strength, float growth)
    {
        m_strength = strength;
        m_growth = growth;
    }
    void SetSpawns(std::vector<HLK_WaveSpawn> spawns) { m_spawns = std::move(spawns); }
    void ArmCountdown(float timeLeft, float length)
    {
        m_countdownArmed = true;
        m_timeLeft = timeLeft;
        m_countdownLength = length;
    }

private:
    void OpenDuePortals(float dt);
    void SpawnDue(float dt);
    void RemoveGone();
    void CloseEarly();

    int32_t m_losses = 0;
    int32_t m_gone = 0;
    int32_t m_dwarvesAtStart = 0;
    int32_t m_spawned = 0;
    bool m_countdownArmed = false;
    int32_t m_waveState = 0;
    float m_timeLeft = 0.0f;
    float m_countdownLength = 0.0f;
    std::vector<HLK_WaveSpawn> m_spawns;
    std::vector<HLK_WavePortal> m_portals;
    bool m_night = false;
    std::vector<Ref<ReferenceCount>> m_creatures;
    std::vector<HLK_WaveRatio> m_ratios;
    float m_strength = 0.0f;
    float m_growth = 0.0f;
    uint8_t m_reserved1 = 0;
    int32_t m_reserved2 = 0;
    int32_t m_reserved3 = 0;
    // The wave currently being planned counts its placed groups for their opening times.
    int32_t m_groupsPlaced = 0;
    int32_t m_scheduleCalls = 0;

    static inline IHLK_WavesWorld* s_world = nullptr;
};
