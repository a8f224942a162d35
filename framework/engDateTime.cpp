// Calendar date and time: breakdown of a time value and the inverse local-time conversion.
#include "framework/engDateTime.h"

#include "Tarnex/portable/Portable.h"

#include <ctime>

engDateTime::engDateTime(int32_t value) : m_value(value)
{
    EngCalendar c;
    EngLocalTime(c, value);
    m_date.month = static_cast<uint8_t>(c.mon + 1);
    m_date.day = static_cast<uint16_t>(c.mday);
    m_date.year = static_cast<uint16_t>(c.year + 1900);
    m_date.weekday = static_cast<uint8_t>(c.wday);
    m_time.seconds = static_cast<uint8_t>(c.sec);
    m_time.minutes = static_cast<uint8_t>(c.min);
    m_time.hours = static_cast<uint8_t>(c.hour);
}

void engDateTime::Now()
{
    if (IEngine* engine = engGetEngine())
    {
        engine->GetDate(&m_date);
        engine->GetTime(&m_time);
    }
    m_stale = 1;
}

int32_t engDateTime::ToTimestamp()
{
    if (m_stale)
    {
        // The conversion reads the time zone anew (a system call each time): a save that stamps
        // each of its records with the same moment converts it once.
        struct Converted
        {
            int year = -1, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
            int32_t value = 0;
        };
        thread_local Converted s_last;
        const Converted now{m_date.year, m_date.month, m_date.day, m_time.hours, m_time.minutes, m_time.seconds};
        if (now.year == s_last.year && now.month == s_last.month && now.day == s_last.day &&
            now.hours == s_last.hours && now.minutes == s_last.minutes && now.seconds == s_last.seconds)
            m_value = s_last.value;
        else
        {
            std::tm tm{};
            tm.tm_sec = m_time.seconds;
            tm.tm_min = m_time.minutes;
            tm.tm_hour = m_time.hours;
            tm.tm_mday = m_date.day;
            tm.tm_mon = m_date.month - 1;
            tm.tm_year = m_date.year - 1900;
            tm.tm_isdst = -1;
            m_value = static_cast<int32_t>(std::mktime(&tm));
            s_last = now;
            s_last.value = m_value;
        }
        m_stale = 0;
    }
    return m_value;
}
