// The counters of a multiplayer match: 14 floats, 0 to 6 the local player's and 7 to 13 the
// opponent's, which the end-of-match window compares.
// The award tally by resource id is what the end-of-match window grants the local player.
// Stand-in: adding (with the peers' message) and resetting; the opponent's starting values and
// handing the tally to the colony come with multiplayer.
#pragma once

#include <array>
#include <cstdint>
#include <map>

class MatchStatistics
{
public:
    static constexpr int32_t kCounterCount = 14;
    // The peers' message: its id, then the counter as one byte and its new total as a float.
    static constexpr uint8_t kMessageId = 57;
    static constexpr size_t kMessageSize = 6;
    // The counter of the mana the colony's casts spent.
    static constexpr int32_t kManaSpent = 5;

    // Only on a biome level: adds the value to the counter, and in a network game tells the peers
    // the counter's new total. Nothing for a counter outside 0 to 13.
    static void Add(int32_t counter, float value);
    // Clears every counter.
    static void Reset();
    // The counter's total; 0 outside 0 to 13.
    static float Get(int32_t counter);

    // Sets a counter (the peers' totals and the tests); nothing outside 0 to 13.
    static void Set(int32_t counter, float value);
    // The local player's awards: amount by resource id.
    static void AddAward(int32_t resource, int32_t amount) { s_awards[resource] += amount; }
    static const std::map<int32_t, int32_t>& GetAwards() { return s_awards; }
    static void ClearAwards() { s_awards.clear(); }

private:
    static inline std::array<float, kCounterCount> s_counters{};
    static inline std::map<int32_t, int32_t> s_awards;
};
