// Calendar time: the current moment and date arithmetic across month ends.
#include "core/DateTime.h"

#include <gtest/gtest.h>

TEST(DateTime, NowIsOrderedAndGivesTheFullYear)
{
    DateTime first = DateTime::Now();
    DateTime second = DateTime::Now();
    EXPECT_TRUE(first.IsEarlierOrEqual(second));
    EXPECT_GE(first.GetYear(), 2024);
    EXPECT_EQ(first.year + 1900, first.GetYear());
    EXPECT_GE(first.day, 1);
    EXPECT_LE(first.month, 11);
}

TEST(DateTime, SetDateCarriesOverMonthEnds)
{
    struct Case
    {
        int year, month, day;
        int expectYear, expectMonth, expectDay;
    };
    const Case cases[] = {
        {2020, 1, 30, 2020, 2, 1},  // 30 February 2020 is 1 March
        {2021, 1, 29, 2021, 2, 1},  // no leap day
        {2020, 11, 32, 2021, 0, 1}, // past the year end
        {2024, 3, 0, 2024, 2, 31},  // day 0 is the last day of the month before
    };
    for (const Case& c : cases)
    {
        DateTime dt;
        dt.SetDate(c.year, c.month, c.day);
        dt.SetTime(12, 0, 0);
        EXPECT_EQ(dt.GetYear(), c.expectYear);
        EXPECT_EQ(dt.month, c.expectMonth);
        EXPECT_EQ(dt.day, c.expectDay);
    }
}

TEST(DateTime, SeasonalWindowComparison)
{
    DateTime from;
    from.SetDate(2026, 11, 24);
    from.SetTime(0, 0, 0);
    DateTime to;
    to.SetDate(2027, 0, 7);
    to.SetTime(23, 59, 59);
    DateTime christmas;
    christmas.SetDate(2026, 11, 25);
    christmas.SetTime(10, 0, 0);
    DateTime march;
    march.SetDate(2027, 2, 1);
    march.SetTime(10, 0, 0);
    EXPECT_TRUE(from.IsEarlierOrEqual(christmas) && christmas.IsEarlierOrEqual(to));
    EXPECT_FALSE(march.IsEarlierOrEqual(to));
    // One day apart, in 100-nanosecond ticks.
    DateTime next = christmas;
    next.SetDate(2026, 11, 26);
    EXPECT_EQ(next.time - christmas.time, 24 * 3600 * DateTime::kTicksPerSecond);
}
