// Calendar date and time with a 100-nanosecond time value since 1970.
#pragma once

#include <cstdint>

class DateTime
{
public:
    // 100-nanosecond ticks per second.
    static constexpr int64_t kTicksPerSecond = 10000000;

    // The current moment; the calendar fields are its UTC breakdown in whole seconds.
    static DateTime Now();

    bool IsEarlierOrEqual(const DateTime& other) const { return time <= other.time; }
    int GetYear() const { return year + 1900; }
    // Month 0 is January. Fields out of range carry over (30 February is 1 or 2 March).
    // Both setters read the calendar fields as local time to recompute the time value.
    void SetDate(int year, int month, int day);
    void SetTime(int hours, int minutes, int seconds);

    // The fields of the standard broken-down calendar record.
    int32_t seconds = 0;
    int32_t minutes = 0;
    int32_t hours = 0;
    int32_t day = 0;
    int32_t month = 0;
    int32_t year = 0;
    int32_t weekDay = 0;
    int32_t yearDay = 0;
    int32_t isDst = 0;
    // 100-nanosecond ticks since 1 January 1970, UTC.
    int64_t time = 0;

private:
    void RecomputeTime();
};
