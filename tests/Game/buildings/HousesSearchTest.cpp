// The room search: closed rooms built or too small, leaks above and below the horizon, doors and
// hatches, the totem circle, the queue of searches and the re-checks of the registry.
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "tests/Game/buildings/RoomTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using roomtest::RoomTest;

// A closed room of 5 x 3 back-wall cells inside rock, with a bed.
const std::vector<std::string> kClosedRoom = {
    "#######", "#wwwww#", "#wwTwb#", "#wwwww#", "#######",
};

// Adds nothing to the shared fixture and only gives these tests a suite name of their own.
class HousesSearchTest : public RoomTest
{
};

TEST_F(HousesSearchTest, AClosedRoomIsBuiltWithItsCellsBedsAndOutline)
{
    // The table is 7 x 5 cells, 35 in all: 15 inside and a ring of 20 rock cells. The counts below
    // follow from that.
    Paint(kClosedRoom);
    House* room = SearchFrom(3, 2);
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(room->built);
    EXPECT_EQ(room->cellCount, 35);
    EXPECT_EQ(room->cells.size(), 35u);
    EXPECT_EQ(room->interior.size(), 15u);
    EXPECT_EQ(room->walls.size(), 20u) << "the whole rock ring is the outline";
    // Table() turns world cells back into table coordinates, so the centre can be compared with
    // the drawing, where the totem stands at the same place.
    EXPECT_EQ(Table({room->centre}).front(), (CellPos{3, 2}));
    EXPECT_EQ(room->radius, 3);
    EXPECT_EQ(room->bedCount, 1);
    HouseItem* bed = houses->FindHouseItemAt(At(5, 2));
    ASSERT_NE(bed, nullptr);
    EXPECT_EQ(bed->room, room);
    // A bed is found as a piece of house furniture but must not be taken for a table.
    EXPECT_EQ(houses->FindTableAt(At(5, 2)), nullptr);
    EXPECT_GE(room->rating, 0.05f);
    // One build notice at the centre, the experience and the two quest events.
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_TRUE(host.notices[0].built);
    EXPECT_EQ(host.notices[0].cell, room->centre);
    EXPECT_EQ(host.experience, std::vector<std::string>{"build_house 35"});
    // Both events carry the number of cells, 35, and the centre; they differ only in their first
    // value.
    const std::vector<std::vector<int32_t>> quests = {{3, 35, room->centre.x, room->centre.y},
                                                      {7, 35, room->centre.x, room->centre.y}};
    EXPECT_EQ(host.quests, quests);
    // The totem is bound and the beds go back to the dwarves.
    EXPECT_EQ(totems[0]->GetRoom(), room);
    EXPECT_EQ(host.restored, std::vector<House*>{room});
    EXPECT_TRUE(host.tutorials.empty());
    // The outline walk: every step goes to a neighbouring wall cell.
    for (size_t i = 1; i < room->walls.size(); ++i)
    {
        const int32_t dx = room->walls[i].x - room->walls[i - 1].x, dy = room->walls[i].y - room->walls[i - 1].y;
        // A squared distance of 1 admits only the four direct neighbours: a diagonal step would
        // give 2 and a repeated cell 0.
        EXPECT_EQ(dx * dx + dy * dy, 1) << i;
    }
    // The queries.
    EXPECT_EQ(houses->FindBuiltRoomAt(At(0, 0)), room) << "wall cells belong to the room";
    EXPECT_EQ(houses->FindRoomAt(At(-1, -1)), nullptr);
    // The nearest room is found however far the cell lies outside it, unlike the two queries
    // above, which need the cell to belong to the room.
    EXPECT_EQ(houses->FindNearestRoom(At(30, 30)), room);
    EXPECT_EQ(houses->GetBedTotal(), 1);
}

// The smallest closed table has 8 walls around the totem's own cell. It has no leaks, so its size
// is what keeps it from being built. The room is still registered and can be returned, but the
// query for built rooms passes over it.
TEST_F(HousesSearchTest, ASmallClosedRoomIsRegisteredButNotBuilt)
{
    Paint({"###", "#T#", "###"});
    House* room = SearchFrom(1, 1);
    ASSERT_NE(room, nullptr);
    EXPECT_FALSE(room->built);
    EXPECT_EQ(room->cellCount, 9);
    EXPECT_TRUE(room->leaks.empty());
    EXPECT_TRUE(host.notices.empty()) << "no build notice";
    EXPECT_EQ(host.tutorials, std::vector<std::string>{"first_house"});
    EXPECT_EQ(houses->FindBuiltRoomAt(At(1, 1)), nullptr);
}

TEST_F(HousesSearchTest, AHoleInTheBackWallLeaksAboveTheHorizonOnly)
{
    // The hole at (5, 1) has neither back wall nor block.
    const std::vector<std::string> rows = {
        "#######", "#wwww.#", "#wwTww#", "#wwwww#", "#######",
    };
    struct Case
    {
        const char* what;
        int32_t horizon;
        bool built;
    };
    const Case cases[] = {
        {"above the horizon the hole leaks", 1000, false},
        {"a cave below the horizon needs no back wall", 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case paints the same table again, so the room and the totem of the case before have
        // to go first; otherwise the second search would meet them.
        houses->Clear();
        totems.clear();
        Paint(rows, c.horizon);
        House* room = SearchFrom(3, 2);
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->built, c.built);
        if (!c.built)
        {
            ASSERT_EQ(room->leaks.size(), 1u);
            const CellPos leak = Table(room->leaks).front();
            const int32_t dx = leak.x - 5, dy = leak.y - 1;
            // The limit of 2 admits the hole's eight neighbours, diagonals included. The hole
            // itself would give 0 and pass this check, so it is excluded separately.
            EXPECT_LE(dx * dx + dy * dy, 2) << "the leak is next to the hole";
            EXPECT_NE(leak, (CellPos{5, 1}));
        }
    }
}

// Both tables have a door at (4, 1) between a left area with the totem and a larger right area.
// Whether the search goes on through the door depends on the far side being closed, and a single
// open cell there is enough to stop it.
TEST_F(HousesSearchTest, ADoorJoinsClosedSpaceAndBoundsOpenSpace)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> rows;
        bool joined;
    };
    const Case cases[] = {
        {"a door between two closed areas joins them",
         {"###########", "#www<wwwww#", "#wTw#wwwww#", "#www#wwwww#", "###########"},
         true},
        {"a door to open air bounds the room",
         {"###########", "#www<wwwww#", "#wTw#ww.ww#", "#www#wwwww#", "###########"},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        houses->Clear();
        totems.clear();
        host.notices.clear();
        Paint(c.rows);
        House* room = SearchFrom(2, 2);
        ASSERT_NE(room, nullptr);
        EXPECT_TRUE(room->built);
        // The cell (7, 2) lies in the right area, and in the second table it is the open cell
        // itself. The room being built in both cases shows that the door then serves as a wall.
        EXPECT_EQ(room->ContainsCell(At(7, 2)), c.joined);
        EXPECT_TRUE(House::Holds(room->cells, At(4, 1))) << "the door is part of the room";
        EXPECT_FALSE(House::Holds(room->interior, At(4, 1)));
    }
}

// The wall test and the fill test are not opposites: the cell below a hatch passes both. Code that
// needs one of the answers has to ask for it and must not derive it from the other.
TEST_F(HousesSearchTest, TheCellTestsKnowDoorsHatchesAndInnerDoors)
{
    Paint({
        "h<i#.",
        "ww~ww",
    });
    EXPECT_TRUE(houses->IsDoorCell(At(0, 0)));
    EXPECT_TRUE(houses->IsDoorCell(At(1, 0)));
    EXPECT_FALSE(houses->IsDoorCell(At(2, 0))) << "an inner door";
    EXPECT_TRUE(houses->IsWallCell(At(0, 0)));
    EXPECT_TRUE(houses->IsWallCell(At(0, 1))) << "the cell below a hatch";
    EXPECT_TRUE(houses->IsFillableCell(At(0, 1))) << "and it may lie inside a room";
    EXPECT_TRUE(houses->IsWallCell(At(1, 0)));
    EXPECT_FALSE(houses->IsWallCell(At(2, 0)));
    EXPECT_TRUE(houses->IsFillableCell(At(2, 0)));
    // Only a hatch extends to the cell beneath it. This cell lies below an ordinary door and is no
    // wall.
    EXPECT_FALSE(houses->IsWallCell(At(1, 1)));
    EXPECT_TRUE(houses->IsWallCell(At(3, 0)));
    EXPECT_FALSE(houses->IsFillableCell(At(4, 0)));
    EXPECT_TRUE(houses->IsFillableCell(At(4, 1)));
}

TEST_F(HousesSearchTest, TheRoomStopsAtTheTotemCircle)
{
    // The radius is read when the circles are made, so it has to be set before the search starts.
    config->housetotemradius = 2;
    Paint({
        "###########",
        "#wwwwwwwww#",
        "#wwwwwwwww#",
        "#wwwwTwwww#",
        "#wwwwwwwww#",
        "#wwwwwwwww#",
        "###########",
    });
    House* room = SearchFrom(5, 3);
    ASSERT_NE(room, nullptr);
    // Strictly inside radius 2 means a squared distance below 4. The totem's cell, its 4 direct
    // neighbours at 1 and the 4 diagonal ones at 2 qualify, 9 in all, while a cell two steps away
    // has exactly 4 and stays out.
    EXPECT_EQ(room->interior.size(), 9u) << "the cells strictly inside radius 2";
    for (const CellPos& c : Table(room->interior))
        EXPECT_LT((c.x - 5) * (c.x - 5) + (c.y - 3) * (c.y - 3), 4);
    EXPECT_FALSE(room->ContainsCell(At(1, 1)));
    EXPECT_TRUE(room->built) << "open cells beyond the circle count as walls";
}

TEST_F(HousesSearchTest, TheColonyLevelWidensTheCircleAndABiomeHalvesIt)
{
    // A game of the second network layer leaves the colony level out and narrows the circles of
    // more than five totems; elsewhere the level widens the circle and a biome level halves it.
    struct Case
    {
        const char* what;
        bool secondLayer;
        bool biome;
        int32_t configured;
        int32_t totems;
        int32_t radius;
    };
    const Case cases[] = {
        {"alone: level 2 + 4", false, false, 4, 1, 6},
        {"alone on a biome: (2 + 5) / 2, truncated", false, true, 5, 1, 3},
        {"alone, many totems: no narrowing", false, false, 10, 10, 12},
        {"second layer, five totems: the configured radius", true, false, 10, 5, 10},
        {"second layer, six totems: 10 - (int)(2.0 x 1)", true, false, 10, 6, 8},
        {"second layer, ten totems: 10 - 10 = 0, at least 2", true, false, 10, 10, 2},
        {"second layer on a biome: not halved", true, true, 10, 1, 10},
    };
    // A session that answers every question with a fixed value except the one about the biome,
    // which each case sets before its search.
    struct Source : GameSession::ISource
    {
        int32_t GetNetworkMode() const override { return 0; }
        GameSession::Peers GetPeers() const override { return {}; }
        bool IsBiomeLevel() const override { return biome; }
        bool IsFullLight() const override { return false; }
        bool IsPointerLightOff() const override { return false; }
        bool IsCrasherMode() const override { return false; }
        bool biome = false;
    } source;
    host.colonyLevel = 2;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        config->housetotemradius = c.configured;
        source.biome = c.biome;
        // The session keeps a pointer to this local object, so it has to be reset before the
        // object goes out of scope.
        GameSession::SetSource(&source);
        NetworkHelper::SetHlkClientExists(c.secondLayer);
        NetworkHelper::SetGameNetworkMode(c.secondLayer ? 2 : 0);
        // Paints as many totems as the case asks for, side by side in one row.
        Paint({std::string(static_cast<size_t>(c.totems), 'T')});
        // The search is only queued and never run, since its circles are ready as soon as the job
        // exists.
        houses->StartSearch(At(0, 0), true);
        ASSERT_EQ(houses->GetJobs().size(), 1u);
        const std::vector<HouseIterSearch::Circle>& circles = houses->GetJobs()[0]->GetCircles();
        // Each totem in the row must give a circle, even with ten totems of radius 2, where the
        // last stands nine cells from the start.
        ASSERT_EQ(circles.size(), static_cast<size_t>(c.totems));
        for (const HouseIterSearch::Circle& circle : circles)
            EXPECT_EQ(circle.radius, c.radius);
        // The session source and the network flags are global, so they go back to neutral values
        // before the next case or test reads them.
        GameSession::SetSource(nullptr);
        NetworkHelper::SetHlkClientExists(false);
        NetworkHelper::SetGameNetworkMode(0);
        houses->Clear();
        totems.clear();
    }
}

TEST_F(HousesSearchTest, SearchesQueueOncePerCellAndTheNewestRunsNext)
{
    Paint(kClosedRoom);
    EXPECT_TRUE(houses->StartSearch(At(1, 1), true));
    // The repeated call still answers true: the cell is being searched, even though no job is
    // added.
    EXPECT_TRUE(houses->StartSearch(At(1, 1), false));
    EXPECT_EQ(houses->GetJobs().size(), 1u) << "a second search of the same cell is not queued";
    houses->StartSearch(At(2, 1), true);
    houses->StartSearch(At(3, 1), true);
    ASSERT_EQ(houses->GetJobs().size(), 3u);
    // Stops as soon as the first job finishes. The limit of 1000 keeps the test from hanging if
    // none does.
    for (int i = 0; i < 1000 && houses->GetJobs().size() == 3; ++i)
        houses->Update(0.0f);
    ASSERT_EQ(houses->GetJobs().size(), 2u);
    // The jobs stood as (1, 1), (2, 1), (3, 1). When the first ends, the last is moved into its
    // slot, so the list becomes (3, 1), (2, 1) and is not in the order of arrival.
    EXPECT_EQ(houses->GetJobs()[0]->GetStart(), At(3, 1)) << "the most recent job takes the finished one's place";
    EXPECT_EQ(houses->GetJobs()[1]->GetStart(), At(2, 1));
}

TEST_F(HousesSearchTest, ARoomWithoutItsTotemIsDroppedAtItsRecheck)
{
    Paint(kClosedRoom);
    House* room = SearchFrom(3, 2);
    ASSERT_NE(room, nullptr);
    // With its totem the re-check searches again and the room stays.
    room->recheckTimer = 0.0f;
    houses->Update(0.0f);
    EXPECT_FALSE(room->removed);
    EXPECT_FLOAT_EQ(room->recheckTimer, 2.0f);
    RunSearches();
    EXPECT_EQ(host.experience.size(), 1u) << "an unchanged room is only rated again";
    ASSERT_EQ(houses->GetRooms().size(), 1u);
    totems.clear();
    room->recheckTimer = 0.0f;
    houses->Update(0.0f);
    // The update that finds no totem only marks the room, and the next one erases it. That is why
    // the room can still be read here, but not after the second update.
    EXPECT_TRUE(room->removed);
    EXPECT_FALSE(room->built);
    houses->Update(0.0f);
    EXPECT_TRUE(houses->GetRooms().empty());
}

TEST_F(HousesSearchTest, ARecheckDropsTheRoomsThatHoldItsBeds)
{
    Paint(kClosedRoom);
    House* room = SearchFrom(3, 2);
    ASSERT_NE(room, nullptr);
    // An older registered room that also holds the bed cell, and one that does not.
    Ref<House> other(new House());
    other->start = At(5, 2);
    // The second room shares the bed's cell (5, 2) with the searched room and stands between the
    // two others in the registry, which shows that the order of those that stay is kept.
    other->cells = {At(5, 2), At(5, 3)};
    houses->AddRoom(other.Get());
    Ref<House> apart(new House());
    apart->start = At(20, 20);
    apart->cells = {At(20, 20)};
    apart->recheckTimer = 100.0f;
    houses->AddRoom(apart.Get());
    room->recheckTimer = 0.0f;
    // The long timers keep these rooms from a re-check of their own, so whatever happens to them
    // comes from the first room's.
    other->recheckTimer = 100.0f;
    houses->Update(0.0f);
    const std::vector<Ref<House>>& rooms = houses->GetRooms();
    ASSERT_EQ(rooms.size(), 2u);
    EXPECT_EQ(rooms[0].Get(), room);
    EXPECT_EQ(rooms[1].Get(), apart.Get());
    // The single null entry means the call was made once and without naming a room.
    EXPECT_EQ(host.rebound, std::vector<House*>{nullptr}) << "every dwarf's bed is bound again";
}

TEST_F(HousesSearchTest, ASearchOfARemovedRoomStopsSilently)
{
    Paint(kClosedRoom);
    House* room = SearchFrom(3, 2);
    ASSERT_NE(room, nullptr);
    // The first search posted its build notice, which has to go before an empty list can prove
    // anything.
    host.notices.clear();
    houses->StartSearch(At(3, 2), true);
    // The room is marked after the new search was queued from its start cell, so the job has to
    // notice the change when it runs and not when it is created.
    room->removed = true;
    houses->Update(0.0f);
    EXPECT_TRUE(houses->GetJobs().empty());
    EXPECT_TRUE(host.notices.empty());
}
} // namespace
