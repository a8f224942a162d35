// The dwarf's needs that ask only what the dwarf knows of itself: satiety falling with time,
// healing while well fed and the cost of running out, the hunger trigger, the meal history with
// its variety and monotony gain, and the lines the dwarf raises about a need. The dwarf holds one
// as m_needs (with the needs' state, WorkerNeedsState.h) and forwards to it; finding food and
// beds, eating, sleeping and the wishes stay the dwarf's.
#pragma once

#include "Source/Game/dwarves/WorkerNeedsState.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class WorkerNeeds : public WorkerNeedsState
{
public:
    // What the needs reach of their dwarf; without a host the steps do nothing.
    class IHost
    {
    public:
        virtual int32_t GetState() const = 0;
        virtual int32_t GetActivity() const = 0;
        virtual float GetHealth() const = 0;
        virtual float GetMaxHealth() const = 0;
        // The satiety reserve, and its maximum.
        virtual float GetSatiety() const = 0;
        virtual float GetMaxSatiety() const = 0;
        virtual void SetHealthAndSatiety(float health, float satiety) = 0;
        // Health or satiety moved by 0.1 or more since the last report: the game refreshes a
        // shown dwarf's hearts.
        virtual void ReportVitals() = 0;
        // A limitation (a hero's) that keeps satiety from falling.
        virtual bool IsSatietyFixed() const = 0;
        // The health the equipment gives back per minute.
        virtual float GetEquipmentRegenPerMinute() const = 0;
        // The hungry flag of the record (saved with the dwarf).
        virtual bool IsHungerFlagged() const = 0;
        virtual void SetHungerFlag(bool on) = 0;
        // Looks for food to eat; false when there is none (the dwarf has said why).
        virtual bool FindFood() = 0;
        virtual bool CommandEat(bool forced) = 0;
        virtual void RaiseTroubleEvent(int32_t kind) = 0;

    protected:
        ~IHost() = default;
    };

    // The tuning of the satiety step: seconds per unit of satiety while idle and in any other
    // waking state, and the seconds a well-fed dwarf takes to heal one point (below 1: no healing).
    struct SatietyTuning
    {
        float idleSecondsPerUnit = 0.0f;
        float runSecondsPerUnit = 0.0f;
        int32_t healRestoreSeconds = 0;
    };

    // Below this satiety a dwarf is hungry; running out of satiety gives it back.
    static constexpr float kHungerLine = 3.0f;
    // Above this satiety an awake dwarf heals.
    static constexpr float kWellFed = 7.0f;
    // At most this many meals are remembered.
    static constexpr size_t kMealHistorySize = 20;

    void SetHost(IHost* host) { m_host = host; }

    // Satiety falls by dt over the idle or the running tuning (nothing while asleep or under a
    // limitation); a well-fed waking dwarf heals up to its maximum; running out of satiety costs 1
    // health and gives kHungerLine satiety back; the equipment's regeneration is added. A zero
    // tuning value leaves satiety as it is (logged once per value).
    void UpdateSatiety(float dt, const SatietyTuning& tuning);
    // Below kHungerLine: the first frame looks for food (the hungry event without any), every
    // idle or chatting standing frame sends the dwarf to eat. Above the line the flag is cleared.
    void UpdateHunger();
    // The health and satiety last handed to the character panel (changes of 0.1 and more).
    float GetReportedHealth() const { return m_reportedHealth; }
    float GetReportedSatiety() const { return m_reportedSatiety; }

    // How many entries at the end of the history equal the resource (-1: the newest one).
    static int32_t CountRecentMeals(const std::vector<int32_t>& history, int32_t resource);
    // Appends the meal, forgetting the oldest beyond kMealHistorySize.
    static void RecordMeal(std::vector<int32_t>& history, int32_t resource);
    // The satiety a meal of the value gives, the meal already recorded as the newest: with three
    // or more distinct foods back from it (up to the first repeat) 10 % more for each beyond two;
    // otherwise, after two or more of the same food right before it, 10 % less for each beyond one.
    static float MealGain(const std::vector<int32_t>& history, float value);

    // The on-screen line of a need that cannot be met, "%1" replaced by the dwarf's name. Stand-in
    // until the message lines of the HUD are reachable from the dwarves: the lines are recorded.
    void AddMessage(const std::string& line, const std::string& name);

private:
    IHost* m_host = nullptr;
    float m_reportedHealth = 0.0f;
    float m_reportedSatiety = 0.0f;
};
