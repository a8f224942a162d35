// The weather: when and where it rains or snows and how hard, the water and snow the showers add
// to the world, the storms' lightning and thunder, the ambient loops and the morning fog, and the
// records a networked host sends so that its players see the same weather.
//
// One instance a world (the running game makes a fresh one whenever a world starts or loads); the
// weather is not saved, so a loaded game starts in a dry period.
#pragma once

#include "Source/Game/environment/Precipitation.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SoundInstance;

// A shower's state as the host sends it (message 15).
struct PrecipitationRecord
{
    uint64_t id = 0;
    // Right edge minus left edge, world units.
    float width = 0.0f;
    float intensity = 0.0f;
    float left = 0.0f;
    // 0 rain, 1 snow.
    uint8_t kind = 0;
    // 1 when the shower has finished.
    uint8_t removed = 0;
};

// A cell the downfall changed (message 16): a snow block placed at (column, row), or a fifth of
// water added at unit height row (fifths counted from the bottom of the world).
struct WeatherCellChange
{
    int32_t column = 0;
    int32_t row = 0;
    uint8_t snow = 0;
};

class Weather : public IInstance<Weather>
{
public:
    // Levels: dry, light rain, rain, storm.
    static constexpr int32_t kDry = 0;
    static constexpr int32_t kLightRain = 1;
    static constexpr int32_t kRain = 2;
    static constexpr int32_t kStorm = 3;
    // Network messages: a shower's record, a changed cell, a player's rain spell to the host, and
    // the game event that flashes the lightning on the peers.
    static constexpr uint8_t kRecordMessage = 15;
    static constexpr size_t kRecordMessageSize = 25;
    static constexpr uint8_t kCellMessage = 16;
    static constexpr size_t kCellMessageSize = 13;
    static constexpr uint8_t kSpellMessage = 21;
    static constexpr size_t kSpellMessageSize = 9;
    static constexpr int32_t kLightningEvent = 6;
    // A received shower is refused above this intensity (the weather's own reach 0.7), so that a
    // peer cannot flood the view with drops.
    static constexpr float kMaxIntensity = 1.0f;
    // The width, speed and downfall pairs of data/world.xml read as 0 when missing: a shower is then
    // this many cells wide, crosses a cell in this many seconds and first falls after this many.
    static constexpr int32_t kDefaultWidth = 15;
    static constexpr float kDefaultSecondsPerCell = 1.5f;
    static constexpr int32_t kDefaultDownfall = 2;
    // Lightning: the flash lasts a second; the thunder follows 0.2 to 1.7 s later.
    static constexpr float kFlashSeconds = 1.0f;
    static constexpr const char* kFlashTimer = "strike_timer";
    static constexpr const char* kThunderTimer = "strike_timer_sound";

    // Dry, with a random dry period from the level's "rainInterval"; replaces the previous instance.
    Weather();
    ~Weather() override;
    Weather(const Weather&) = delete;
    Weather& operator=(const Weather&) = delete;

    // One frame: the ambient loops, the flash time, the fog, then on a joined player only the
    // showers' own update, else the host's cycle of dry and wet periods and the downfall. dt is
    // the game's frame time (already scaled by the game speed), realDt the real frame time the
    // showers move by.
    void Update(float dt, float realDt);
    void Update(float dt) { Update(dt, dt); }
    // While the game stands still: every shower's paused update.
    void UpdatePaused(float dt);
    // Draws the showers in list order: the built-in pass of draw layer 95.
    void Draw() const;

    // True while it rains or snows (the water's absorption pauses, the crops grow).
    static bool IsRaining();
    // The left and right edge of the first shower, each rounded, in world units; the zero point
    // when there is none or the first has finished.
    vec2i GetPrecipitationBounds() const;
    // The rain spell at a world point: false (and nothing happens) while a shower is active. On a
    // joined player the point waits for the host; otherwise a light-rain cut-off: about 2 s later
    // a rain starts there, without the tornado roll.
    bool SummonRain(const vec2f& point);

    // ---- The downfall ----
    // One downfall tick of the shower: a storm may strike, then water fifths (or snow) land in
    // random columns under it.
    void Downfall(const Precipitation& precipitation);
    // What lands in the column: a fifth of water on the first cell that stops a fall from above
    // when it lies below the frozen line, else snow where snow may settle.
    void FallAt(World& world, int32_t column);
    // Puts a snow block into the cell when snow may lie on the cell below, the pile there is not
    // at its limit, the cell is empty, both cells below beside it carry it and nothing stands on
    // it; the cell's water goes.
    bool PlaceSnow(World& world, const CellPos& cell);

    // ---- Lightning ----
    // A flash and, after a random delay, its thunder; nothing on a cold level.
    void StartLightning();
    // The flash brightness, 0..1, at the current flash time: the flash curve's keyframes
    // interpolated linearly, 0 from one second on.
    static float GetFlashBrightness();
    // The timers' ends: the flash flag clears; the thunder plays.
    void OnFlashEnd();
    void OnThunder();
    float GetThunderVolume() const { return m_thunderVolume; }
    // The thunder volume for a delay of that many seconds: a near strike sounds louder.
    static float ThunderVolumeFor(float delay);

    // ---- The peers ----
    // A joined player's side of the host's records: a known shower moves or stops, a new one
    // starts; a record of an unknown kind is ignored. A snow change puts snow into the cell.
    void ApplyPrecipitationRecord(const PrecipitationRecord& record);
    void ApplyCellChange(const WeatherCellChange& change);
    // The messages as received: false (nothing changed, logged) for a wrong length or id, a float
    // that is not finite, an intensity out of range, or a cell or point outside the grid.
    bool ApplyRecordMessage(const uint8_t* data, size_t size);
    bool ApplyCellMessage(const uint8_t* data, size_t size);
    bool ApplySpellMessage(const uint8_t* data, size_t size);
    // A received game event (message 40) of code 6 flashes here without sending it back; false for
    // a bad message or another code.
    bool ApplyGameEventMessage(const uint8_t* data, size_t size);
    static bool ReadRecordMessage(const uint8_t* data, size_t size, PrecipitationRecord& out);
    static bool ReadCellMessage(const uint8_t* data, size_t size, WeatherCellChange& out);
    static bool ReadSpellMessage(const uint8_t* data, size_t size, vec2i& out);
    static void WriteRecordMessage(const PrecipitationRecord& record, uint8_t* out);
    static void WriteCellMessage(const WeatherCellChange& change, uint8_t* out);
    static void WriteSpellMessage(const vec2i& point, uint8_t* out);
    // The host's records not sent yet, and a joined player's spell point (the zero point for none).
    const std::vector<PrecipitationRecord>& GetOutgoingRecords() const { return m_outRecords; }
    const std::vector<WeatherCellChange>& GetOutgoingChanges() const { return m_outChanges; }
    const vec2i& GetClientSpellPoint() const { return m_clientSpellPoint; }

    // ---- State ----
    int32_t GetLevel() const { return m_level; }
    float GetChangeTimer() const { return m_changeTimer; }
    void SetChangeTimer(float seconds) { m_changeTimer = seconds; }
    float GetDownfallTimer() const { return m_downfallTimer; }
    void SetDownfallTimer(float seconds) { m_downfallTimer = seconds; }
    float GetCentreX() const { return m_centreX; }
    float GetSpeed() const { return m_speed; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetDirection() const { return m_direction; }
    const std::vector<Ref<Precipitation>>& GetPrecipitations() const { return m_precipitations; }
    // The level a draw r (0..99) gives for the weights of levels 1, 2 and 3: the pairs sorted by
    // weight, smallest first, the first whose running sum exceeds r; level 2 when none does.
    static int32_t LevelForDraw(int32_t r, int32_t lightWeight, int32_t rainWeight, int32_t stormWeight);
    // The sound of a shower of the level; "cave_water" underground.
    static const char* SoundForLevel(int32_t level, bool underground);

    // ---- Ambience and fog ----
    // Keeps the underground loop playing and, while dry, the surface loop of the planet and the
    // time of day.
    void UpdateAmbience();
    void StopSurfaceAmbience();
    // The surface loop for the planet type and day phase; null for none.
    static const char* SurfaceLoopFor(int32_t planetType, int32_t dayPhase, bool underground);
    // The rows of the fog's open cells, column by column from the left fog column, give the fog
    // effects' points (world units): a run of five columns with a sixth closing it.
    static std::vector<vec2f> FogPoints(const std::vector<int32_t>& openRows, const std::vector<bool>& inRoom,
                                        int32_t firstColumn, int32_t cellSize);
    bool IsFogPending() const { return m_fogPending; }
    const std::vector<int32_t>& GetFogEffects() const { return m_fogEffects; }
    vec2i GetFogColumns() const { return vec2i(m_fogLeft, m_fogRight); }
    SoundInstance* GetCaveAmbient() const { return m_caveAmbient.Get(); }
    // The playing surface loop; null for none.
    SoundInstance* GetSurfaceAmbient() const;

private:
    void UpdateHost(float dt, float realDt);
    void UpdateShower(size_t& index, float dt, float realDt);
    int32_t DrawLevel() const;
    void StartPrecipitation(float x);
    void RecordPrecipitation(const Precipitation& precipitation, bool removed);
    void StartDryPeriod();
    void SendNetworkRecords();
    void UpdateFog();
    void PlaceFog();

    float m_changeTimer = 0.0f;
    float m_downfallTimer = 0.0f;
    int32_t m_level = kDry;
    float m_centreX = 0.0f;
    float m_speed = 0.0f;
    int32_t m_width = 0;
    int32_t m_direction = 1;
    std::vector<Ref<Precipitation>> m_precipitations;
    bool m_forced = false;
    std::vector<PrecipitationRecord> m_outRecords;
    std::vector<WeatherCellChange> m_outChanges;
    vec2i m_clientSpellPoint{0, 0};
    float m_thunderVolume = 1.0f;
    // Ambience: the underground loop and the five surface loops ("amb_nature", "amb_night",
    // "amb_desert", "amb_winter", "dungeons_ambient").
    Ref<SoundInstance> m_caveAmbient;
    Ref<SoundInstance> m_surfaceAmbients[5];
    std::vector<int32_t> m_fogEffects;
    int32_t m_fogLeft = 0;
    int32_t m_fogRight = 0;
    bool m_fogPending = false;
};

// True while a lightning flash lasts.
inline bool WeatherFlashFlag = false;
// Seconds since the flash began.
inline float WeatherFlashTime = 0.0f;
// The debug switch "storm rain": a shower starts at once as a storm and never stops.
inline bool WeatherStormRain = false;
