// The seasons of the calendar that change the game's looks.
#pragma once

// False when the level switches the season off ("params/disableHalloween"); otherwise true on a
// Friday the 13th and from 29 October to 4 November, by the engine's date.
bool IsHalloweenSeason();
// The same rule for a given date: month 1-12, day of the month, day of the week (0 Sunday).
bool IsHalloweenDate(int month, int day, int weekday);
// From 24 December to 7 January, by the engine's date.
bool IsNewYearSeason();
bool IsNewYearDate(int month, int day);
