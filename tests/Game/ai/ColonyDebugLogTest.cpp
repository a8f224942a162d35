// The debug log's lines on the colony's work: written only with the debug switch, once per
// subject and reason.
#include "Source/Game/ai/ColonyDebugLog.h"
#include "core/CoreServices.h"
#include "tests/support/CoreLogCapture.h"

#include <gtest/gtest.h>

namespace
{
// The log's switch and its memory of reasons are static, so they outlive a single test. The memory
// is emptied before and after each test and the switch is turned off afterwards, so no test
// inherits a reason that an earlier one reported.
class ColonyDebugLogTest : public ::testing::Test
{
protected:
    void SetUp() override { ColonyDebugLog::Reset(); }
    void TearDown() override
    {
        ColonyDebugLog::SetEnabled(false);
        ColonyDebugLog::Reset();
    }
};

TEST_F(ColonyDebugLogTest, AReasonIsWrittenOncePerSubjectUntilItChangesOrIsCleared)
{
    ColonyDebugLog::SetEnabled(false);
    EXPECT_FALSE(ColonyDebugLog::Changed(ColonyDebugLog::kDwarf, 7, 1)) << "nothing without the debug switch";
    ColonyDebugLog::SetEnabled(true);
    // The call made with the switch off must leave no trace: the same three values are still news
    // here.
    EXPECT_TRUE(ColonyDebugLog::Changed(ColonyDebugLog::kDwarf, 7, 1));
    EXPECT_FALSE(ColonyDebugLog::Changed(ColonyDebugLog::kDwarf, 7, 1)) << "the same reason again";
    EXPECT_TRUE(ColonyDebugLog::Changed(ColonyDebugLog::kDwarfWalk, 7, 1)) << "another kind of subject";
    EXPECT_TRUE(ColonyDebugLog::Changed(ColonyDebugLog::kDwarf, 8, 1)) << "another subject";
    EXPECT_TRUE(ColonyDebugLog::Changed(ColonyDebugLog::kDwarf, 7, 2)) << "another reason";
    // Only the last reason of a subject counts. The sequence 1, 2, 1 is news at each step, which a
    // set of all reasons seen so far would not give.
    EXPECT_TRUE(ColonyDebugLog::Changed(ColonyDebugLog::kDwarf, 7, 1)) << "and back";
    ColonyDebugLog::Clear(ColonyDebugLog::kDwarf, 7);
    EXPECT_TRUE(ColonyDebugLog::Changed(ColonyDebugLog::kDwarf, 7, 1)) << "cleared: the same reason is news";
    ColonyDebugLog::Reset();
    // Dwarf 8 reported reason 1 above and was not cleared by Clear, which named dwarf 7, so only
    // Reset can have made it news again.
    EXPECT_TRUE(ColonyDebugLog::Changed(ColonyDebugLog::kDwarf, 8, 1)) << "a new colony";
    // A reason at a cell differs from the same kind at another cell and from another kind.
    EXPECT_NE(ColonyDebugLog::CellReason(1, 4, 5), ColonyDebugLog::CellReason(1, 5, 4));
    EXPECT_NE(ColonyDebugLog::CellReason(1, 4, 5), ColonyDebugLog::CellReason(2, 4, 5));
}

TEST_F(ColonyDebugLogTest, ALineIsWrittenAtTheInfoLevelThatTheGamesLogKeeps)
{
    testsupport::CoreLogCapture log;
    ColonyDebugLog::Write("dwarf 9 stands idle");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "[colony] dwarf 9 stands idle");
    EXPECT_EQ(log.levels[0], CoreServices::kInfo);
}
} // namespace
