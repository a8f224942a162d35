// The goblin raids' commander: one instance that places the goblins' camp on the surface (levelling
// a site when none is found), spawns the band and its shaman, sends the band on raids, turns a raid
// into a retreat when as many dwarves are near, counts the days between raids and keeps the loot
// the band brought home (the camp gives it back when it is destroyed).
// The camp-site search and the levelling are free operations that the frost folk's camp uses too.
// The goblin species' spawn hooks (Goblin::LoadSpawnParams and the others) drive it.
#pragma once

#include "core/SafeRef.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <vector>

class Goblin;
class IByteStream;
class IGameWorld;
class ItemEntity;
class TiXmlElement;
class Worker;

enum class GoblinRaidState : int32_t
{
    // The band keeps away because too many dwarves are near; the timer is the retreat's length.
    Retreat = 0,
    // The band is on its way to the colony or fighting there.
    Raid = 1,
    // The band is at home; the timer counts down to the next raid.
    Wait = 2,
    // A goblin has taken loot; the band is on its way home.
    Looted = 3,
};

// The raid parameters of the "spawn" element named "goblin", and the two values of the species'
// saved block that nothing else reads.
struct GoblinRaidParams
{
    int32_t level = 0;
    int32_t spawnCount = 0;
    int32_t distance = 0;
    int32_t successRaidDays = 0;
    int32_t killedRaidDays = 0;
    int32_t raidDaysMin = 0;
    int32_t raidDaysMax = 0;
    uint8_t flag = 0;
    float campMarker = 0.0f;
};

class GoblinCommander : public IInstance<GoblinCommander>
{
public:
    // The frost folk's camp distance until a "goblin" spawn element gives one.
    static constexpr int32_t kDefaultCampDistance = 20;
    // The run of level surface cells a camp stands on.
    static constexpr int32_t kSiteWidth = 3;
    // Seconds between the commander's retries and its short waits.
    static constexpr float kRetrySeconds = 5.0f;
    // The goblins' type code and the shaman's.
    static constexpr int32_t kTypeGoblin = 0x8C0C;
    static constexpr const char* kGoblinKind = "goblin";
    static constexpr const char* kShamanKind = "goblin_shaman";
    static constexpr const char* kCampTemplate = "goblin_camp";
    static constexpr const char* kNewYearCampTemplate = "christmass_goblin_camp";
    static constexpr const char* kNoSiteLine = "No place for goblin`s camp found. Process terraformer.";

    GoblinCommander() = default;

    // Releases the band; timer 0, no camp cell, state Wait, no loot. The camp-allowed byte and the
    // check timer keep their values.
    void Reset();
    // The raid logic of one frame.
    void Update(float dt);
    // A new camp and its shaman, once a day has begun and no dwarf stands at home.
    void PlaceCamp();
    // Every live goblin of the creature registry joins the band (no duplicate test).
    void AdoptGoblins();
    // Every goblin of the band is sent to raid, forced.
    void OrderRaid();
    // The commander's part of the species' saved block.
    bool SaveState(IByteStream& stream) const;
    bool LoadState(IByteStream& stream);

    // ---- Read by the goblins, the camp and the tests ----
    float GetTimer() const { return m_timer; }
    void SetTimer(float seconds) { m_timer = seconds; }
    GoblinRaidState GetRaidState() const { return m_raidState; }
    void SetRaidState(GoblinRaidState state) { m_raidState = state; }
    const vec2i& GetCampCell() const { return m_campCell; }
    void SetCampCell(const vec2i& cell) { m_campCell = cell; }
    // The live goblins of the band (a destroyed one reads null).
    size_t GetBandSize() const { return m_band.size(); }
    Goblin* GetBandMember(size_t index) const { return index < m_band.size() ? m_band[index]->Get() : nullptr; }
    void AddToBand(Goblin* goblin);
    std::vector<int32_t>& GetLoot() { return m_loot; }
    bool IsCampAllowed() const { return m_campAllowed != 0; }
    void SetCampAllowed(bool allowed) { m_campAllowed = allowed ? 1 : 0; }
    float GetCheckTimer() const { return m_checkTimer; }
    void SetCheckTimer(float seconds) { m_checkTimer = seconds; }
    // The dwarves that threaten the band (the count the raid and the retreat turn on).
    int32_t CountThreateningDwarves();

    // ---- The species' raid parameters (module-wide) ----
    static GoblinRaidParams& Params() { return s_params; }
    // Reads the raid parameters of the spawn element.
    static void ReadParams(const TiXmlElement* element);

    // ---- Free operations, also used by the frost folk ----
    // Appends the camp sites found beyond the distance on both sides of the colony's home column:
    // runs of three accepted surface cells of one row, in the order they were walked (the run
    // carries over from the right pass into the left one).
    static void FindCampSites(std::vector<std::vector<vec2i>>& sites, int32_t distance);
    static void FindCampSites(const IGameWorld& world, std::vector<std::vector<vec2i>>& sites, int32_t distance);
    static std::vector<std::vector<vec2i>> FindCampSites(int32_t distance);
    static std::vector<std::vector<vec2i>> FindCampSites(const IGameWorld& world, int32_t distance);
    // Finds one site cell between the columns and levels the ground around it; appends at most one
    // cell to the site list.
    static void TerraformCampSite(std::vector<vec2i>& site, int32_t startColumn, int32_t endColumn);
    // The same, answering the cell or (0, 0) when none was found.
    static vec2i TerraformCampSite(int32_t startColumn, int32_t endColumn);
    // The last free row above the ground of the column (the row before the grid's height when
    // nothing blocks it).
    static int32_t SurfaceRow(const IGameWorld& world, int32_t column);
    // Seconds of a whole day: "daytime" + "nighttime" + 2 x "risefalltime".
    static float DayLength();
    // The camp distance the frost folk levels a site at: the "goblin" element's "params/distance",
    // or the default while none was read.
    static int32_t GetCampDistance() { return s_campDistance; }
    static void SetCampDistance(int32_t cells) { s_campDistance = cells; }
    // The first live goblin camp entity; null when none stands.
    static ItemEntity* FindCamp();

    // The colony's dwarves, which the running game and the tests may supply; the dwarves'
    // manager's workers otherwise.
    using DwarvesFn = void (*)(std::vector<Worker*>& out);
    static void SetDwarvesSource(DwarvesFn fn) { s_dwarves = fn; }
    static void CollectDwarves(std::vector<Worker*>& out);

private:
    bool MakeCamp(const vec2i& cell);
    void SpawnBand();

    float m_timer = 0.0f;
    GoblinRaidState m_raidState = GoblinRaidState::Wait;
    vec2i m_campCell{0, 0};
    std::vector<std::unique_ptr<SafeRef<Goblin>>> m_band;
    std::vector<int32_t> m_loot;
    uint8_t m_campAllowed = 0;
    float m_checkTimer = 0.0f;
    // The dwarves of a count, kept so that steady frames allocate nothing.
    std::vector<Worker*> m_dwarfScan;

    static inline GoblinRaidParams s_params;
    static inline int32_t s_campDistance = kDefaultCampDistance;
    static inline DwarvesFn s_dwarves = nullptr;
};
