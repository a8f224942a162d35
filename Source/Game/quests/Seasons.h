// The seasons of the calendar that change the game's looks and bring the seasonal prizes.
#pragma once

#include <cstdint>

// The date the season tests read: month 1-12, day of the month, day of the week (0 Sunday).
struct SeasonDate
{
    int32_t month = 0;
    int32_t day = 0;
    int32_t weekday = 0;
};
// Where the season tests take today's date. Without a source (null) they read the engine's local
// date; tests install a fixed one so that they run on any day.
using SeasonDateSource = SeasonDate (*)();
void SetSeasonDateSource(SeasonDateSource source);
// Today's date by the source (the engine's local date by default; month and day 0, which lie in no
// season, without an engine).
SeasonDate TodayForSeasons();

// False when the level switches the season off ("params/disableHalloween"); otherwise true on a
// Friday the 13th and from 29 October to 4 November.
bool IsHalloweenSeason();
// The same rule for a given date: month 1-12, day of the month, day of the week (0 Sunday).
bool IsHalloweenDate(int month, int day, int weekday);
// From 24 December to 7 January, both days whole.
bool IsNewYearSeason();
bool IsNewYearDate(int month, int day);
// From 23 January to 27 January, both days whole.
bool IsChineseNewYearSeason();
bool IsChineseNewYearDate(int month, int day);
// The Halloween zombie prize runs: the Halloween season, a colony above level 7 and a zombie night
// of the prize set (made on first use).
bool IsHalloweenPrizeActive();
