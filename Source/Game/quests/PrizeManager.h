// The prize set: the holiday parcels of the New Year and Chinese New Year seasons, the Halloween
// zombie meter with its night prizes and daily parcels, and the pumpkins of the season.
// The running game updates it every frame (a pass every 5 seconds), makes a fresh one for a new
// world and keeps its record in the world file.
#pragma once

#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class IByteStream;
class Item;
class ItemEntity;
class ParcelEntity;
class World;

class PrizeManager : public IInstance<PrizeManager>
{
public:
    // Seconds between two prize passes, and before the first.
    static constexpr float kPassInterval = 5.0f;
    static constexpr float kFirstPass = 10.0f;
    // Kills of the first stage before any rewarded night.
    static constexpr int32_t kBaseThreshold = 20;
    static constexpr int32_t kMaxStage = 3;
    // Day phases: day, the dusk's end and the dark (the night of the meter), the dawn's start.
    static constexpr int32_t kPhaseDay = 0;
    static constexpr int32_t kPhaseNightFirst = 2;
    static constexpr int32_t kPhaseNightLast = 3;
    static constexpr int32_t kPhaseDawn = 4;
    // Seconds of remaining wave time a zombie night needs to start.
    static constexpr float kNightWaveTime = 100.0f;

    // A fresh prize set; it becomes the instance and releases the previous one.
    PrizeManager() = default;

    // The frame: nothing on a biome level or in a game of the multiplayer layer; otherwise a pass
    // of the holiday parcels and then of Halloween every kPassInterval seconds.
    void Update(float dt);
    // One pass of each prize set (the passes run them in this order).
    void UpdateHolidayParcel();
    void UpdateHalloween();
    // One killed zombie on the meter (not at day phases 0 and 4): the stage rises at the
    // threshold, and the meter redraws and pulses.
    void OnZombieKilled();
    // A pumpkin block on the cell: not on a biome level, outside the Halloween season or on a
    // cell in view; false when none was built.
    bool PlacePumpkin(const vec2i& cell);
    // How many of the resource the colony holds: its stock, the living dwarves that wear it, the
    // dropped items of it and its entries in the parcels' contents. 0 for an id without a
    // definition.
    static int32_t CountResourceInWorld(int32_t resource);

    // The saved record: pumpkins placed, zombie kills, rewarded nights, kill threshold, stage
    // (int32 each), then the meter-full and zombie-night bytes. False when a write failed.
    bool SaveState(IByteStream& stream) const;
    // Each field only from a file whose version has it (pumpkins above 187, the meter's fields
    // above 286, the zombie night from 288); a field the file lacks keeps its value. False when a
    // read failed.
    bool LoadState(IByteStream& stream);

    // ---- Read by the HUD, the pumpkins and the tests ----
    int32_t GetPumpkinCount() const { return m_pumpkins; }
    int32_t GetZombieKills() const { return m_zombieKills; }
    int32_t GetKillTarget() const { return m_killThreshold; }
    int32_t GetRewardedNights() const { return m_rewardedNights; }
    // Stars earned this night (0 to 3), and the flag set when one is earned, which the HUD clears
    // once it has played it.
    int32_t GetStars() const { return m_stage; }
    bool IsStarsChanged() const { return m_stageChanged; }
    void SetStarsChanged(bool on) { m_stageChanged = on; }
    bool IsZombieNight() const { return m_zombieNight; }
    bool IsMeterFull() const { return m_meterFull; }
    int32_t GetDayCounter() const { return m_dayCounter; }
    bool IsDayCounted() const { return m_dayCounted; }
    float GetPassCountdown() const { return m_passCountdown; }
    // The kills at which the stage after the given one is reached with the rewarded nights:
    // B, int(1.25 B), int(1.5 B) for B = rewarded nights + 20.
    static int32_t ThresholdFor(int32_t stage, int32_t rewardedNights);

    // Setters for the tools and tests.
    void SetZombieNight(bool on) { m_zombieNight = on; }
    void SetZombieKills(int32_t kills) { m_zombieKills = kills; }
    void SetMeterFull(bool on) { m_meterFull = on; }
    void SetStage(int32_t stage) { m_stage = stage; }

    // The chance that a night of the season is a zombie night, by the day of the month.
    static float NightChance(int32_t dayOfMonth);

private:
    // The day counter's rule shared by the daily parcels: true when a parcel is due today.
    bool CountDay(const World& world);
    // A parcel of the template falls near the start column; null without a world, a template or
    // a created entity (an entity that is not a parcel is flagged for removal when asked).
    ParcelEntity* DropParcel(World& world, Item* item, bool removeOther);
    void Announce(ParcelEntity* parcel);
    void HandOutNightPrizes(World& world, int32_t stage);
    void DropDailyHalloweenParcel(World& world);
    // The Halloween lists: food ids, and the other ids of which the colony holds fewer than its
    // level.
    static void BuildHalloweenLists(std::vector<int32_t>& food, std::vector<int32_t>& wanted);
    static void HideMeter();
    static void RedrawMeter(bool pulse);

    int32_t m_dayCounter = 0;
    float m_passCountdown = kFirstPass;
    bool m_dayCounted = false;
    int32_t m_pumpkins = 0;
    int32_t m_zombieKills = 0;
    int32_t m_killThreshold = kBaseThreshold;
    int32_t m_rewardedNights = 0;
    int32_t m_stage = 0;
    bool m_stageChanged = false;
    bool m_zombieNight = false;
    bool m_meterFull = false;
    bool m_nightEnded = false;
    bool m_nightBegan = false;
    int32_t m_lastDayPhase = -1;
};
