// The end-of-game statistics of a hosted game, on the layout "ui_hearthlink_end": a victory or
// defeat banner over every player's kills, deaths, collected resources, crafted items and score,
// ranked by score, the first three rows getting a gold, a silver and a bronze medal one second
// after another. On a victory the local player earns an achievement for leading the collected
// resources and one for leading the kills.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/net/HLK_ClientHost.h"

#include <cstdint>
#include <vector>

class HLK_EndStatistic : public Dialog
{
public:
    // A line's kills are total2, deaths total0, collected resources total6 and crafted items
    // total3 (the counters of the server's statistics record).
    using StatisticData = HLK_EndStatisticsData;
    using PlayerStatistic = HLK_EndStatisticsData::Row;
    static constexpr size_t kNameCharacters = 20;
    static constexpr const char* kLayout = "ui_hearthlink_end";
    static constexpr const char* kMedals[] = {"gold", "silver", "bronze"};

    explicit HLK_EndStatistic(const StatisticData& data);
    ~HLK_EndStatistic() override;

    void Show() override;
    uint32_t OnRequest(const engRequest& request) override;
    // The timers' call: the row of that rank (0 gold, 1 silver, 2 bronze) shows its medal.
    void ShowMedal(int32_t kind);

    const std::vector<PlayerStatistic>& GetLines() const { return m_lines; }
    bool IsVictory() const { return m_victory; }
    // The name a row shows: without leading and trailing spaces, cut to its first 20 characters.
    static std::u16string RowName(const std::string& name);

private:
    bool m_victory = false;
    std::vector<PlayerStatistic> m_lines;
};
