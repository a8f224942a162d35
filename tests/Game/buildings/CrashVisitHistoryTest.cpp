// The history of broken cells: one entry per cell, the times of breaks and visits, the last broken
// cell, the record and the times after a load.
#include "Source/Game/buildings/CrashVisitHistory.h"
#include "Source/Game/objects/WorldClock.h"
#include "tests/support/AllocationProbe.h"
#include "tests/support/AllocationProbeNew.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace
{
using testsupport::Bytes;

class CrashVisitHistoryTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        WorldClock = 0.0f;
        CrashVisitHistory::ReleaseInstance();
    }
};

TEST_F(CrashVisitHistoryTest, EachCellIsKeptOnceWithItsLastTime)
{
    Ref<CrashVisitHistory> history(new CrashVisitHistory());
    WorldClock = 5.0f;
    history->RecordCrash(CellPos{3, 4}, 43);
    WorldClock = 6.0f;
    history->RecordCrash(CellPos{9, 1}, 19);
    WorldClock = 8.0f;
    history->RecordCrash(CellPos{3, 4}, 43);
    ASSERT_EQ(history->GetEntries().size(), 2u);
    EXPECT_EQ(history->GetEntries()[0].index, 43) << "a cell keeps its slot";
    EXPECT_FLOAT_EQ(history->GetEntries()[0].time, 8.0f);
    EXPECT_EQ(history->GetLastCrashCell(), (CellPos{3, 4}));

    WorldClock = 11.0f;
    history->Touch(19);
    history->Touch(77);
    ASSERT_EQ(history->GetEntries().size(), 2u) << "an unknown cell is ignored";
    EXPECT_FLOAT_EQ(history->GetEntries()[1].time, 11.0f);
    EXPECT_FLOAT_EQ(history->GetEntries()[0].time, 8.0f);
}

TEST_F(CrashVisitHistoryTest, TheRecordRoundTripsAndLoadedEntriesAreSeenNow)
{
    Ref<CrashVisitHistory> history(new CrashVisitHistory());
    WorldClock = 2.5f;
    history->RecordCrash(CellPos{1, 0}, 1);
    history->RecordCrash(CellPos{2, 0}, 2);
    testsupport::MemoryByteStream first;
    ASSERT_TRUE(history->SaveState(first));
    EXPECT_EQ(first.Bytes(), Bytes().I32(2).F32(2.5f).I32(1).F32(2.5f).I32(2).I32(0x7FFFFFFF).v);

    WorldClock = 40.0f;
    first.Rewind();
    Ref<CrashVisitHistory> loaded(new CrashVisitHistory());
    ASSERT_TRUE(loaded->LoadState(first));
    ASSERT_EQ(loaded->GetEntries().size(), 2u);
    EXPECT_FLOAT_EQ(loaded->GetEntries()[0].time, 40.0f);
    EXPECT_FLOAT_EQ(loaded->GetEntries()[1].time, 40.0f);
    WorldClock = 41.0f;
    loaded->Touch(2);
    EXPECT_FLOAT_EQ(loaded->GetEntries()[1].time, 41.0f) << "the loaded cells are known";

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case bad[] = {
        {"a count beyond the record", Bytes().I32(3).F32(1.0f).I32(1).I32(0x7FFFFFFF).v},
        {"a negative count", Bytes().I32(-1).I32(0x7FFFFFFF).v},
        {"no end marker", Bytes().I32(1).F32(1.0f).I32(1).v},
        {"nothing", {}},
    };
    for (const Case& c : bad)
    {
        SCOPED_TRACE(c.what);
        testsupport::MemoryByteStream stream(c.bytes);
        EXPECT_FALSE(Ref<CrashVisitHistory>(new CrashVisitHistory())->LoadState(stream));
    }
}
TEST_F(CrashVisitHistoryTest, FirstBreaksOfCellsInTheReservedGridAllocateNothing)
{
    // Every block the colony digs out is the first break of its cell: with room for the grid's
    // cells made, those breaks take nothing from the heap while the entry list has room.
    Ref<CrashVisitHistory> history(new CrashVisitHistory());
    history->ReserveCells(100);
    // An index outside the reserved grid (a record of a larger grid) is still kept.
    history->RecordCrash(CellPos{0, 0}, 250);
    testsupport::allocprobe::Arm();
    for (int32_t i = 0; i < 8; ++i)
        history->RecordCrash(CellPos{i, 1}, 10 + i);
    history->RecordCrash(CellPos{0, 1}, 10);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    ASSERT_EQ(history->GetEntries().size(), 9u) << "a cell broken again keeps its one entry";
    EXPECT_EQ(history->GetEntries()[1].index, 10);

    // Growing the grid brings the outside index into it: the cell keeps its entry.
    WorldClock = 3.0f;
    history->ReserveCells(300);
    history->RecordCrash(CellPos{0, 0}, 250);
    history->Touch(17);
    ASSERT_EQ(history->GetEntries().size(), 9u);
    EXPECT_FLOAT_EQ(history->GetEntries()[0].time, 3.0f);
    EXPECT_FLOAT_EQ(history->GetEntries()[8].time, 3.0f);
    EXPECT_FLOAT_EQ(history->GetEntries()[7].time, 0.0f);

    // A record that names a cell twice keeps both entries and refreshes the first, in the grid
    // as outside it; a load forgets the cells of before.
    testsupport::MemoryByteStream stream(
        Bytes().I32(4).F32(1.0f).I32(5).F32(1.0f).I32(5).F32(1.0f).I32(900).F32(1.0f).I32(900).I32(0x7FFFFFFF).v);
    WorldClock = 7.0f;
    ASSERT_TRUE(history->LoadState(stream));
    ASSERT_EQ(history->GetEntries().size(), 4u);
    WorldClock = 8.0f;
    history->Touch(5);
    history->Touch(900);
    history->Touch(17);
    EXPECT_FLOAT_EQ(history->GetEntries()[0].time, 8.0f);
    EXPECT_FLOAT_EQ(history->GetEntries()[1].time, 7.0f);
    EXPECT_FLOAT_EQ(history->GetEntries()[2].time, 8.0f);
    EXPECT_FLOAT_EQ(history->GetEntries()[3].time, 7.0f);
}
} // namespace
