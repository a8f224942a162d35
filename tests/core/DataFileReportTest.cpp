// The one report a data file's loader gives of the lines it could not use: grouped by what each
// line should have held, the first line numbers named, at info level for a file that still loads
// and at error level for one that gives nothing.
#include "core/DataFileReport.h"
#include "tests/support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(DataFileReportTest, TellsTheSkippedLinesOnceGroupedByWhatTheyShouldHold)
{
    testsupport::CoreLogCapture log;
    DataFileReport report("data/table.csv");
    report.Skip(2, "2 fields separated by ';'");
    report.Skip(4, "a number in field 2");
    for (int line = 5; line <= 12; ++line)
        report.Skip(line, "2 fields separated by ';'");
    EXPECT_EQ(report.Count(), 10);
    report.Finish();
    report.Finish();
    ASSERT_EQ(log.lines.size(), 1u) << "one line per file, however often it is finished";
    EXPECT_EQ(log.levels[0], CoreServices::kInfo);
    EXPECT_EQ(log.lines[0], "Data file 'data/table.csv': 10 lines not used as written: lines 2, 5, 6, 7, 8 and 4 more "
                            "(expected 2 fields separated by ';'); line 4 (expected a number in field 2)");
}

TEST(DataFileReportTest, AFileThatGivesNothingItNeedsIsAnError)
{
    const struct
    {
        const char* what;
        int skipped;
        const char* missing;
        int level;
        const char* says;
    } cases[] = {
        {"a whole file read says nothing", 0, "", -1, ""},
        {"an empty file", 0, "difficulty row", CoreServices::kError, "Data file 'f.csv' gives no difficulty row"},
        {"only bad lines", 1, "difficulty row", CoreServices::kError,
         "Data file 'f.csv' gives no difficulty row; 1 line not used as written: line 3 (expected x)"},
        {"bad lines in a file that loads", 1, "", CoreServices::kInfo,
         "Data file 'f.csv': 1 line not used as written: line 3 (expected x)"},
    };
    for (const auto& c : cases)
    {
        testsupport::CoreLogCapture log;
        DataFileReport report("f.csv");
        if (c.skipped)
            report.Skip(3, "x");
        report.Finish(c.missing);
        ASSERT_EQ(log.lines.size(), c.level < 0 ? 0u : 1u) << c.what;
        if (c.level >= 0)
        {
            EXPECT_EQ(log.levels[0], c.level) << c.what;
            EXPECT_EQ(log.lines[0], c.says) << c.what;
        }
    }
}
} // namespace
