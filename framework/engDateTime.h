// A calendar date and time with a cached time value (seconds since 1970, local time).
#pragma once

#include "Tarnex/src/IEngine.h"
#include "framework/engBaseObject.h"

#include <cstdint>

class engDateTime : public engBaseObject
{
public:
    engDateTime() = default;
    // The calendar fields from the local-time breakdown of value.
    explicit engDateTime(int32_t value);

    // The current local date and time from the engine; the time value is recomputed on demand.
    void Now();
    // The time value, converted back from the calendar fields when they changed.
    int32_t ToTimestamp();

    int GetDay() const { return m_date.day; }
    int GetWeekday() const { return m_date.weekday; }
    int GetMonth() const { return m_date.month; }
    int GetYear() const { return m_date.year; }
    int GetHours() const { return m_time.hours; }
    int GetMinutes() const { return m_time.minutes; }
    int GetSeconds() const { return m_time.seconds; }

private:
    // Filled in place by the engine's date and time operations.
    EngineDate m_date;
    EngineTime m_time;
    uint8_t m_stale = 0;
    int32_t m_value = 0;
};
