// The dwarf's care of itself and its comrades: the idle drink trigger and its cool-down, the
// low-health notice, the log of the staff's spell casts and the heal message of the network. The
// dwarf holds one and forwards to it; finding and walking to a drink and the heal itself stay the
// dwarf's.
#pragma once

#include "Source/Game/dwarves/WorkerTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class VoduvResource;

class WorkerCare
{
public:
    // What the care reaches of its dwarf; without a host the triggers do nothing.
    class IHost
    {
    public:
        virtual int32_t GetState() const = 0;
        virtual int32_t GetActivity() const = 0;
        virtual bool IsSteered() const = 0;
        virtual float GetHealth() const = 0;
        // The speed multiplier of the affecters: 1 at normal speed.
        virtual float GetAffecterSpeed() const = 0;
        // The seconds an order waits before it is tried again (the drink cool-down's length).
        virtual float GetRetryDelay() const = 0;
        // Claims the first unclaimed drink on a table and starts the walk to it (activity 42);
        // without one the claim is cleared.
        virtual void FetchDrinkFromTable() = 0;
        virtual void RaiseTroubleEvent(int32_t kind) = 0;

    protected:
        ~IHost() = default;
    };

    // Below this health an awake dwarf is badly hurt; above it the notice is re-armed.
    static constexpr float kLowHealthLine = 3.0f;

    void SetHost(IHost* host) { m_host = host; }

    // The cool-down runs down by dt; an idle standing dwarf at normal speed, not steered, whose
    // cool-down ran out restarts it and fetches a drink.
    void UpdateDrinkTrigger(float dt);
    float GetDrinkCooldown() const { return m_drinkCooldown; }
    void SetDrinkCooldown(float seconds) { m_drinkCooldown = seconds; }
    // The cool-down a failed walk to the drink restarts.
    float* DrinkCooldownOnFailure() { return &m_drinkCooldown; }

    // Below kLowHealthLine and awake the low-health event is raised once; above the line the
    // flag is cleared (at the line nothing changes).
    void UpdateLowHealth();
    bool IsLowHealthFlagged() const { return m_lowHealthFlag != 0; }

    // The staff's casts: each cast is logged with its time; a spell whose log entry is within its
    // wait of now counts as recent, the expired entries of the item go while looking.
    void LogCast(VoduvResource* item, float time) { m_spellLog.push_back({item, time}); }
    bool WasCastRecently(const VoduvResource* item, float now, float wait);
    std::vector<WorkerTypes::HealingLogEntry>& GetLog() { return m_spellLog; }

    // Message 104: the dwarf's network id, the amount, the duration and the effect name cut to
    // 20 bytes (zero-filled after the copied text).
    static void WriteHealMessage(uint64_t id, float amount, float duration, const String& effect,
                                 std::array<uint8_t, WorkerTypes::kHealMessageSize>& out);
    // False for a short message, another id, or numbers that are not finite.
    static bool ReadHealMessage(const uint8_t* data, size_t size, WorkerTypes::HealMessage& out);

private:
    IHost* m_host = nullptr;
    float m_drinkCooldown = 0.0f;
    uint8_t m_lowHealthFlag = 0;
    std::vector<WorkerTypes::HealingLogEntry> m_spellLog;
};
