// Calendar time: the current moment and date arithmetic through the C library's calendar.
#include "core/DateTime.h"

#include <chrono>
#include <ctime>

// Keeps two views of a moment: a tick count and broken-down calendar fields. Now takes the ticks
// from the system clock and derives the fields from them; SetDate and SetTime go the other way,
// changing fields and letting RecomputeTime rebuild the ticks through mktime.
DateTime DateTime::Now()
{
    using namespace std::chrono;
    DateTime dt;
    dt.time = duration_cast<duration<int64_t, std::ratio<1, kTicksPerSecond>>>(system_clock::now().time_since_epoch())
                  .count();
    int64_t wholeSeconds = dt.time / kTicksPerSecond;
    // Division rounds toward zero, but a moment before 1970 must round down: -15000000 ticks give
    // -1, corrected to -2 seconds.
    if (dt.time < 0 && dt.time % kTicksPerSecond != 0)
        --wholeSeconds;
    const std::time_t t = static_cast<std::time_t>(wholeSeconds);
    std::tm tm{};
    if (gmtime_r(&t, &tm))
    {
        dt.seconds = tm.tm_sec;
        dt.minutes = tm.tm_min;
        dt.hours = tm.tm_hour;
        dt.day = tm.tm_mday;
        dt.month = tm.tm_mon;
        dt.year = tm.tm_year;
        dt.weekDay = tm.tm_wday;
        dt.yearDay = tm.tm_yday;
        dt.isDst = tm.tm_isdst;
    }
    return dt;
}

void DateTime::SetDate(int newYear, int newMonth, int newDay)
{
    // The calendar record counts years from 1900, so 2024 is stored as 124.
    year = newYear - 1900;
    month = newMonth;
    day = newDay;
    RecomputeTime();
}

void DateTime::SetTime(int newHours, int newMinutes, int newSeconds)
{
    hours = newHours;
    minutes = newMinutes;
    seconds = newSeconds;
    RecomputeTime();
}

void DateTime::RecomputeTime()
{
    std::tm tm{};
    tm.tm_sec = seconds;
    tm.tm_min = minutes;
    tm.tm_hour = hours;
    tm.tm_mday = day;
    tm.tm_mon = month;
    tm.tm_year = year;
    tm.tm_wday = weekDay;
    tm.tm_yday = yearDay;
    tm.tm_isdst = isDst;
    const std::time_t t = std::mktime(&tm);
    // mktime normalises the fields (carry-over, week and year day) in place.
    seconds = tm.tm_sec;
    minutes = tm.tm_min;
    hours = tm.tm_hour;
    day = tm.tm_mday;
    month = tm.tm_mon;
    year = tm.tm_year;
    weekDay = tm.tm_wday;
    yearDay = tm.tm_yday;
    isDst = tm.tm_isdst;
    // mktime gives whole seconds, so a fraction that Now left in time is dropped here.
    time = static_cast<int64_t>(t) * kTicksPerSecond;
}
