// What the world does with the rooms: beds and tables joining and leaving them as blocks are
// built and destroyed, the searches from the totems after a load, and the spawn cells kept away
// from built rooms.
#include "Source/Game/world/GridGeometry.h"
#include "tests/Game/buildings/RoomTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using roomtest::RoomTest;

const std::vector<std::string> kRoom = {
    "#######", "#wwwww#", "#wwTww#", "#wwwww#", "#######",
};

class RoomWorldHooksTest : public RoomTest
{
};

TEST_F(RoomWorldHooksTest, TheSearchesAfterALoadFindTheTotemsRooms)
{
    Paint(kRoom);
    world.AfterLoad();
    EXPECT_TRUE(houses->GetJobs().empty()) << "the searches ran to their end";
    House* room = houses->FindRoomAt(At(3, 2));
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(room->built);
    EXPECT_EQ(totems[0]->GetRoom(), room);
    EXPECT_EQ(room->boundsMin, At(0, 0));
    EXPECT_EQ(room->boundsMax, At(6, 4));
}

TEST_F(RoomWorldHooksTest, BedsAndTablesJoinAndLeaveTheirRoom)
{
    Paint(kRoom);
    world.AfterLoad();
    House* room = houses->FindRoomAt(At(3, 2));
    ASSERT_NE(room, nullptr);
    world.BuildBlock(At(1, 1).x, At(1, 1).y, Block("bed").id, true, false);
    world.BuildBlock(At(5, 1).x, At(5, 1).y, Block("table").id, true, false);
    world.BuildBlock(At(1, 3).x, At(1, 3).y, Block("bed").id, false, false);
    ASSERT_EQ(room->beds.size(), 1u) << "only the colony's own building counts";
    EXPECT_EQ(houses->FindHouseItemAt(At(1, 1)), room->beds[0].Get());
    EXPECT_EQ(room->beds[0]->room, room);
    ASSERT_EQ(room->tables.size(), 1u);
    EXPECT_EQ(houses->FindTableAt(At(5, 1)), room->tables[0].Get());
    world.CrashBlock(At(1, 1).x, At(1, 1).y, -1, 0, 0, false, false);
    world.CrashBlock(At(5, 1).x, At(5, 1).y, -1, 0, 0, false, false);
    EXPECT_TRUE(room->beds.empty());
    EXPECT_TRUE(room->tables.empty());
    EXPECT_EQ(houses->FindHouseItemAt(At(1, 1)), nullptr);
}

TEST_F(RoomWorldHooksTest, SpawnCellsKeepAwayFromBuiltRooms)
{
    // A wide floor of rock with the room standing on it at the left.
    std::vector<std::string> rows = kRoom;
    for (std::string& row : rows)
        row += std::string(40, '.');
    rows.push_back(std::string(47, '#'));
    Paint(rows);
    world.SetStartCell(At(46, 4));
    std::vector<CellPos> before;
    CollectSpawnCells(&world, before, 5);
    world.AfterLoad();
    ASSERT_NE(houses->FindBuiltRoomAt(At(3, 2)), nullptr);
    std::vector<CellPos> after;
    CollectSpawnCells(&world, after, 5);
    EXPECT_LT(after.size(), before.size());
    for (const CellPos& c : Table(after))
        EXPECT_GE(c.x, 3 + 3 + 5 - 2) << "no spawn cell near the room";
}
} // namespace
