// The state a biome match of the older lobby shares with the rest of the program: its kind and
// result, the fourteen match counters (0 to 6 this player's deeds, 7 to 13 the partner's totals
// of the same counters, which the partner sends with message 57), the match-over and launched
// flags and the resources gathered in the biome.
// The award tally by resource id is what the end-of-match window grants the local player.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

// The kind of the current match: 0 single (no partner), 1 war, 2 friends, 3 none.
inline int32_t MatchKind = 3;
// The result: 0 victory, 1 defeat, 2 return home.
inline int32_t MatchResult = 2;
inline std::array<float, 14> MatchCounters{};
// The end-of-match screen was shown, or the partner of a war match left.
inline bool MatchOverFlag = false;
// A match was launched; while it is set on a biome level every stock change is gathered.
inline bool MatchLaunchedFlag = false;
// Gathered amount by resource index.
inline std::map<int32_t, int32_t> GatheredResources;

class MatchStatistics
{
public:
    static constexpr int32_t kMatchSingle = 0;
    static constexpr int32_t kMatchWar = 1;
    static constexpr int32_t kMatchFriends = 2;
    static constexpr int32_t kMatchNone = 3;
    static constexpr int32_t kResultVictory = 0;
    static constexpr int32_t kResultDefeat = 1;
    static constexpr int32_t kResultReturnHome = 2;

    static constexpr int32_t kCounterCount = 14;
    // The counters each side counts itself; the partner's copy of counter i is i + 7.
    static constexpr int32_t kOwnCounters = 7;
    // The peers' message: its id, then the counter as one byte and its new total as a float.
    static constexpr uint8_t kMessageId = 57;
    static constexpr size_t kMessageSize = 6;
    // The counters by what adds to them.
    static constexpr int32_t kPartnerDwarvesKilled = 0;
    static constexpr int32_t kBoostChests = 1;
    static constexpr int32_t kDamageDealt = 2;
    static constexpr int32_t kItemsCrafted = 3;
    static constexpr int32_t kPoints = 4;
    static constexpr int32_t kManaSpent = 5;
    // Points for an enemy building destroyed, the biome's main chest opened and a cell dug out.
    static constexpr float kPointsEnemyBuilding = 20.0f;
    static constexpr float kPointsMainChest = 50.0f;
    static constexpr float kPointsDugCell = 1.0f;

    // Only on a biome level: adds the value to one of this player's counters (0 to 6) and, in a
    // network game, queues message 57 with its new total for the older layer (reliable).
    // Nothing for a counter outside 0 to 6.
    static void Add(int32_t counter, float value);
    // Clears the counters, both flags and the gathered resources and makes the result a return
    // home; in a single match the partner's side gets drawn values to compete with (counters 9,
    // 10 and 11).
    static void Reset();
    // The partner's counters (7 to 13) to 0.
    static void ClearPartner();
    // The counter's total; 0 outside 0 to 13.
    static float Get(int32_t counter);
    // Sets a counter (the tests and the end-of-match window's checks); nothing outside 0 to 13.
    static void Set(int32_t counter, float value);
    // Message 57 of a partner: the counter index (0 to 6) and its finite total land in the
    // partner's copy; false (nothing changed) for a short message or a bad index or total.
    static bool ApplyPartnerTotal(const uint8_t* data, size_t size);
    // Records a stock change while a launched match runs on a biome level.
    static void RecordGathered(int32_t resource, int32_t amount);

    // The local player's awards: amount by resource id.
    static void AddAward(int32_t resource, int32_t amount) { s_awards[resource] += amount; }
    static const std::map<int32_t, int32_t>& GetAwards() { return s_awards; }
    static void ClearAwards() { s_awards.clear(); }

private:
    static inline std::map<int32_t, int32_t> s_awards;
};
