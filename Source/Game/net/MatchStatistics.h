// The counters of a multiplayer match: 14 floats, 0 to 6 the local player's and 7 to 13 the
// opponent's, which the end-of-match window compares.
// Stand-in: adding (with the peers' message) and resetting; the opponent's starting values, the
// award tally and the end-of-match window come with multiplayer.
#pragma once

#include <array>
#include <cstdint>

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

private:
    static inline std::array<float, kCounterCount> s_counters{};
};
