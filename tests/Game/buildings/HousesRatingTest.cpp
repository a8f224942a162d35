// Rating rooms: the outline walk, the rating's terms and bounds, the achievements, the stars and
// their wall indices, the leak marker's hops, the rat timer and the notices of the handlers.
#include "Source/Game/render/AniMove.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/Random.h"
#include "tests/Game/buildings/RoomTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using roomtest::RoomTest;

// Extends the room fixture with a rug block and a running store, so that a test can rate a
// hand-made room and then ask which achievements it unlocked. Rooms are filled in directly from a
// table here, without running a search, which keeps the expected ratings independent of how a
// search walks.
class HousesRatingTest : public RoomTest
{
protected:
    // The order matters: the base fixture comes first, then the definitions are queued and loaded,
    // and the store is started before the achievements that are kept through it.
    void SetUp() override
    {
        RoomTest::SetUp();
        // "r": a back wall of rugs, whose resource gives comfort 1.
        Resources(R"(<resource name="rug" properties="comfort=1"/>)");
        // The rug block is joined to the shared room blocks in one text, so the letters the other
        // tables use keep working beside 'r'.
        Blocks(std::string(roomtest::kRoomBlocks) + R"(<block name="rugs" draw_layer="back" resource="rug"/>)");
        LoadResourcesAndBlocks();
        // The block has an id only once the definitions are loaded, so the letter 'r' can't be
        // bound any earlier.
        legendBack['r'] = static_cast<int16_t>(Block("rugs").id);
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
    }
    void TearDown() override
    {
        // Both achievements are taken back while the store is still up. The tests that expect them
        // to be locked would otherwise depend on which test ran before.
        Store::ClearAchievement("ACH_CASTLE");
        Store::ClearAchievement("ACH_I_FARAON");
        StoreAchievements::Shutdown();
        Store::Shutdown();
        RoomTest::TearDown();
    }
    // A room over the painted table: the cells of the table's rows that are not '.', the walls
    // those that are rock, brick or pyramid stone.
    Ref<House> RoomOfTable(const std::vector<std::string>& rows, int32_t beds = 0)
    {
        Paint(rows);
        Ref<House> room(new House());
        for (int32_t y = 0; y < static_cast<int32_t>(rows.size()); ++y)
            for (int32_t x = 0; x < static_cast<int32_t>(rows[0].size()); ++x)
            {
                const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                if (c == '.')
                    continue;
                // Every painted cell goes into the cell list and into exactly one of walls and
                // interior. A 7 x 5 table without dots therefore gives 35 cells, 20 of them walls
                // and 15 interior.
                room->cells.push_back(At(x, y));
                if (c == '#' || c == 'B' || c == 'P')
                    room->walls.push_back(At(x, y));
                else
                    room->interior.push_back(At(x, y));
            }
        room->bedCount = beds;
        // A table of walls alone has no interior cell to start from, so the start falls back to
        // the table's corner.
        room->start = room->interior.empty() ? At(0, 0) : room->interior.front();
        return room;
    }
};

// Cells of the outline tests lie away from (0, 0), which stands for "no cell".
constexpr int32_t kAway = 10;

// Shifts a small test coordinate away from the origin: C(0, 3) is the cell (10, 13).
CellPos C(int32_t x, int32_t y) { return CellPos{x + kAway, y + kAway}; }

// Lists the border cells of a rectangle row by row. A 5 x 4 rectangle has 20 cells, 6 of them
// inside, which leaves a ring of 14. The order of the list counts, because the first of several
// equally far cells starts the walk.
std::vector<CellPos> Rectangle(int32_t width, int32_t height)
{
    std::vector<CellPos> out;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
                out.push_back(C(x, y));
    return out;
}

// Lists all cells of the rectangle, border included, as the room's cell list does.
std::vector<CellPos> Filled(int32_t width, int32_t height)
{
    std::vector<CellPos> out;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            out.push_back(C(x, y));
    return out;
}

TEST(HousesOutlineTest, TheWalkGoesClockwiseFromTheFarthestWallCell)
{
    // A 5 x 4 ring, listed row by row; the centre (2, 1) makes (0, 3) the first farthest cell.
    const std::vector<CellPos> walls = Rectangle(5, 4);
    const std::vector<CellPos> expected = {C(0, 3), C(0, 2), C(0, 1), C(0, 0), C(1, 0), C(2, 0), C(3, 0),
                                           C(4, 0), C(4, 1), C(4, 2), C(4, 3), C(3, 3), C(2, 3), C(1, 3)};
    // From the centre (2, 1) the squared distance to (0, 3) is 4 + 4 = 8, and to (4, 3) it is 8 as
    // well. The tie goes to (0, 3) because the row-by-row list names it first.
    EXPECT_EQ(Houses::OrderWallOutline(C(2, 1), Filled(5, 4), walls), expected);
    EXPECT_TRUE(Houses::OrderWallOutline(C(2, 1), Filled(5, 4), {}).empty());
    // A wall cell off the ring (a pillar inside) is not reached by the walk and leaves the list.
    std::vector<CellPos> withPillar = walls;
    withPillar.push_back(C(2, 2));
    const std::vector<CellPos> walked = Houses::OrderWallOutline(C(2, 1), Filled(5, 4), withPillar);
    EXPECT_EQ(walked.size(), walls.size());
    EXPECT_FALSE(House::Holds(walked, C(2, 2)));
    // A lone wall cell has no neighbour to go to.
    EXPECT_TRUE(Houses::OrderWallOutline(C(0, 0), {C(0, 0), C(5, 5)}, {C(5, 5)}).empty());
    // With the centre low on the right the first farthest cell is the top-left corner; on the
    // upper side a clockwise walk goes right.
    const std::vector<CellPos> fromTop = Houses::OrderWallOutline(C(3, 2), Filled(5, 4), walls);
    // The corner (0, 0) lies at 9 + 4 = 13 from the centre (3, 2) and (0, 3) only at 9 + 1 = 10,
    // so no tie decides here. The size is asserted because the next checks index the list.
    ASSERT_EQ(fromTop.size(), walls.size());
    EXPECT_EQ(fromTop[0], C(0, 0));
    EXPECT_EQ(fromTop[1], C(1, 0));
    // The walk ends on the neighbour of its first cell and doesn't repeat that first cell, so the
    // closing step is implied.
    EXPECT_EQ(fromTop.back(), C(0, 1));
}

// Adds one influence at a time to a plain brick room, so that a failing case points at one term.
// The plain room gets 0.15 for space and 0.25 for walls, 0.40 in all. Space is already at its full
// share, since 15 interior cells exceed the 12 that the smaller room of a later test is measured
// against.
TEST_F(HousesRatingTest, TheRatingWeighsSpaceWallsComfortLightAndPests)
{
    // Each table is a 7 x 5 room: 15 cells inside a ring of 20 walls.
    struct Case
    {
        const char* what;
        std::vector<std::string> rows;
        int32_t beds;
        float rating;
    };
    // The results run 0.40, 0.275, 0.52, 0.50 and 0.10, then twice the floor of 0.05. In the last
    // case the space term alone would give 0.15, so the floor there shows that missing wall
    // hardness overrides the other terms.
    const Case cases[] = {
        {"brick walls, nothing inside: space and walls",
         {"BBBBBBB", "BwwwwwB", "BwwwwwB", "BwwwwwB", "BBBBBBB"},
         0,
         0.15f + 0.25f},
        {"rock walls are half as hard as brick",
         {"#######", "#wwwww#", "#wwwww#", "#wwwww#", "#######"},
         0,
         0.15f + 0.125f},
        {"a torch lights the room",
         {"BBBBBBB", "BwwwwwB", "BwwlwwB", "BwwwwwB", "BBBBBBB"},
         0,
         0.15f + 0.25f + 0.15f * 12.0f / 15.0f},
        {"two cells of the back wall give comfort",
         {"BBBBBBB", "BwwwwwB", "BwrrwwB", "BwwwwwB", "BBBBBBB"},
         0,
         0.15f + 0.25f + 0.15f * 2.0f / 3.0f},
        {"a web is a pest",
         {"BBBBBBB", "Bwwww~B", "BwwwwwB", "BwwwwwB", "BBBBBBB"},
         0,
         0.15f + 0.25f - 0.5f * 9.0f / 15.0f},
        {"webs everywhere: the floor", {"BBBBBBB", "B~~~~~B", "B~~~~~B", "BwwwwwB", "BBBBBBB"}, 0, 0.05f},
        {"no wall bears a hardness: the floor", {".......", ".wwwww.", ".wwwww.", ".wwwww.", "......."}, 0, 0.05f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<House> room = RoomOfTable(c.rows, c.beds);
        houses->RateRoom(room.Get());
        EXPECT_NEAR(room->rating, c.rating, 1e-5f);
        EXPECT_FLOAT_EQ(room->ratingCopy, room->rating);
        EXPECT_FLOAT_EQ(room->ratingScale, 1.0f);
        // The comfort rate follows from the finished rating: a room rated 0.40 gives 1.40 / 60,
        // about 0.0233.
        EXPECT_NEAR(room->comfortRate, (room->rating + 1.0f) / 60.0f, 1e-6f);
    }
    // The best of these rooms reaches 0.52 and none has pyramid stone, so neither achievement may
    // have been unlocked along the way.
    EXPECT_FALSE(StoreAchievements::IsAchieved("ACH_CASTLE"));
    EXPECT_FALSE(StoreAchievements::IsAchieved("ACH_I_FARAON"));
}

TEST_F(HousesRatingTest, ComfortTopsTheRatingAtOneAndUnlocksTheCastle)
{
    // This is the plain brick room that rates 0.40 in the table of cases, so the furniture has to
    // supply at least the remaining 0.60.
    Ref<House> room = RoomOfTable({"BBBBBBB", "BwwwwwB", "BwwwwwB", "BwwwwwB", "BBBBBBB"});
    // Comfortable furniture standing in the room, read from its template.
    Ref<Item> rug(new Item());
    rug->properties.ParseText(String("comfort=10"));
    // The entity is placed after the table is painted and on an interior cell. Rating finds it
    // through the world, because the room itself holds no list of such furniture here.
    ItemEntity* entity = world.CreateItemEntity(rug.Get(), At(2, 2), nullptr, -1);
    ASSERT_NE(entity, nullptr);
    houses->RateRoom(room.Get());
    EXPECT_FLOAT_EQ(room->rating, 1.0f);
    EXPECT_TRUE(StoreAchievements::IsAchieved("ACH_CASTLE"));
}

// The share is counted over the 20 wall cells, and two thirds of 20 is 13.33. The top row and both
// sides give 7 + 6 = 13 pyramid cells, which is too few, and one more in the bottom row gives 14.
// The refused room must be rated first, since an unlocked achievement stays unlocked until the
// fixture clears it.
TEST_F(HousesRatingTest, APyramidRoomUnlocksThePharaohWhateverItsRating)
{
    // 13 of 20 wall cells are not more than two thirds; 14 are.
    Ref<House> room = RoomOfTable({"PPPPPPP", "P~~~~~P", "P~~~~~P", "P~~~~~P", "BBBBBBB"});
    houses->RateRoom(room.Get());
    EXPECT_FALSE(StoreAchievements::IsAchieved("ACH_I_FARAON"));
    room = RoomOfTable({"PPPPPPP", "P~~~~~P", "P~~~~~P", "P~~~~~P", "PBBBBBB"});
    houses->RateRoom(room.Get());
    // Fifteen webs press the rating down to its floor, which shows that the achievement doesn't
    // depend on comfort.
    EXPECT_FLOAT_EQ(room->rating, 0.05f);
    EXPECT_TRUE(StoreAchievements::IsAchieved("ACH_I_FARAON"));
}

TEST_F(HousesRatingTest, TheLivingDwarvesAndBedsShareTheSpace)
{
    // Without living dwarves the divisor is 1 whatever the beds.
    Ref<House> room = RoomOfTable({"BBBB", "BwwB", "BBBB"}, 3);
    houses->RateRoom(room.Get());
    // The room has 2 interior cells, so its space term is 0.15 * 2 / 12 = 0.025. With the full
    // 0.25 for brick walls that makes 0.275, and the 3 beds don't change it.
    EXPECT_NEAR(room->rating, 0.15f * 2.0f / 12.0f + 0.25f, 1e-5f);
}

// The expected lists follow from two whole-number divisions: the number of stars is walls / count
// + 1, and the step between them is walls / stars. For 40 walls and a count of 10 that is 5 stars
// with a step of 8. With 3 walls and a count of 0, taken as 1, it is 4 stars with a step of 3 / 4
// = 0, so they all share index 0.
TEST_F(HousesRatingTest, StarsSpreadOverTheWallsByTheConfiguredCount)
{
    struct Case
    {
        const char* what;
        int32_t wallCount;
        int32_t effectFor;
        std::vector<int32_t> indices;
    };
    const Case cases[] = {
        {"40 walls, a star every 10", 40, 10, {0, 8, 16, 24, 32}},
        {"fewer walls than one step", 5, 10, {0}},
        {"no walls", 0, 10, {0}},
        {"a count of 0 counts as 1", 3, 0, {0, 0, 0, 0}},
        {"a negative count counts as 1", 2, -4, {0, 0, 0}},
    };
    Paint({"w"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        config->houseeffectfor = c.effectFor;
        Ref<House> room(new House());
        // The spread works on positions in the wall list, so the same cell repeated is enough to
        // test it.
        room->walls = std::vector<CellPos>(static_cast<size_t>(c.wallCount), CellPos{1, 1});
        houses->UpdateStars(room.Get());
        std::vector<int32_t> indices;
        for (const auto& star : room->stars)
            indices.push_back(star.second);
        EXPECT_EQ(indices, c.indices);
    }
    // Surplus stars leave from the end; the rest are spread again.
    config->houseeffectfor = 10;
    Ref<House> room(new House());
    room->walls = std::vector<CellPos>(40, CellPos{1, 1});
    houses->UpdateStars(room.Get());
    // The address of the first star is kept to show that the update trims the list and leaves the
    // surviving effects in place, instead of making new ones.
    AniEffect* first = room->stars[0].first.Get();
    // With 12 walls left, 12 / 10 + 1 = 2 stars remain of the former 5, and the step becomes 12 /
    // 2 = 6.
    room->walls.resize(12);
    houses->UpdateStars(room.Get());
    ASSERT_EQ(room->stars.size(), 2u);
    EXPECT_EQ(room->stars[0].first.Get(), first);
    EXPECT_EQ(room->stars[1].second, 6);
}

TEST_F(HousesRatingTest, StarsHopOneWallCellAtATime)
{
    Paint({"w"});
    // A count far above the number of walls leaves a single star: 3 / 100 + 1 = 1.
    config->houseeffectfor = 100;
    Ref<House> room(new House());
    room->walls = {At(0, 0), At(1, 0), At(2, 0)};
    houses->UpdateStars(room.Get());
    ASSERT_EQ(room->stars.size(), 1u);
    const float size = static_cast<float>(world.GetCellSize());
    // Gives the world position of the middle of a cell in the table's first row. At() turns the
    // table column into a world cell first, so the half cell and the cell size are applied to
    // world coordinates.
    auto centre = [&](int32_t x) {
        return vec2f((static_cast<float>(At(x, 0).x) + 0.5f) * size, (static_cast<float>(At(x, 0).y) + 0.5f) * size);
    };
    std::vector<int32_t> indices;
    for (int hop = 0; hop < 4; ++hop)
    {
        // A step of no time is enough to choose the next wall cell, so the index is already the
        // target's while the star has yet to move.
        houses->UpdateMarkers(room.Get(), 0.0f);
        indices.push_back(room->stars[0].second);
        // Halfway through the hop it is on its way; after the hop it stands at the cell's centre.
        houses->UpdateMarkers(room.Get(), 0.15f);
        EXPECT_EQ(room->stars[0].second, indices.back());
        // The two steps add up to 0.35, past the end of the hop. The star waits on its target and
        // doesn't spend the rest on the next hop, which begins with the next update.
        houses->UpdateMarkers(room.Get(), 0.2f);
        const vec2f at = room->stars[0].first->GetPosition();
        EXPECT_NEAR(at.x, centre(indices.back()).x, 0.01f);
        EXPECT_NEAR(at.y, centre(indices.back()).y, 0.01f);
    }
    EXPECT_EQ(indices, (std::vector<int32_t>{1, 2, 0, 1})) << "past the last wall cell it starts again";
}

TEST_F(HousesRatingTest, TheLeakMarkerJumpsBetweenApartCellsAndRestsBetweenNeighbours)
{
    Paint({"w"});
    // A fixed seed makes the run repeatable.
    Random::Seed(7);
    Ref<House> room(new House());
    room->cells = {At(0, 0)};
    houses->AddRoom(room.Get());
    // The marker exists once the room is registered, so it is fetched after AddRoom.
    AniEffect* marker = room->leakMarker.Get();
    ASSERT_NE(marker, nullptr);
    houses->UpdateMarkers(room.Get(), 0.0f);
    EXPECT_EQ(room->leakIndex, -1) << "nothing moves without leaks";
    EXPECT_EQ(marker->Count(), 0u);

    // The first two cells touch and the third lies apart, so one round holds both kinds of hop.
    room->leaks = {At(0, 0), At(1, 0), At(6, 6)};
    const float size = static_cast<float>(world.GetCellSize());
    auto centre = [&](const CellPos& c) {
        return vec2f((static_cast<float>(c.x) + 0.5f) * size, (static_cast<float>(c.y) + 0.5f) * size);
    };
    struct Hop
    {
        int32_t index;
        bool jumps;
    };
    // The first hop has no earlier leak to come from and jumps. From 0 to 1 the cells are
    // neighbours, from 1 to 2 they are apart, and the return from 2 to 0 is apart again.
    const Hop hops[] = {{0, true}, {1, false}, {2, true}, {0, true}};
    for (const Hop& hop : hops)
    {
        // The loop variable is a reference, so its address equals the array's for the first
        // element. That hop starts with a step of no time; the later ones need 0.002 to carry the
        // previous 0.299 past the end of its hop.
        if (&hop == hops)
            houses->UpdateMarkers(room.Get(), 0.0f);
        else
            houses->UpdateMarkers(room.Get(), 0.002f);
        ASSERT_EQ(room->leakIndex, hop.index);
        ASSERT_EQ(marker->Count(), 1u);
        // Just before the hop ends (at its end the next hop starts in the same update).
        houses->UpdateMarkers(room.Get(), 0.299f);
        const vec2f at = marker->GetPosition();
        const vec2f c = centre(room->leaks[static_cast<size_t>(hop.index)]);
        if (hop.jumps)
        {
            EXPECT_NEAR(at.x, c.x + 0.1f, 0.05f) << hop.index;
            EXPECT_NEAR(at.y, c.y + 0.1f, 0.05f) << hop.index;
        }
        else
        {
            // Between neighbours only a bound around the cell's centre is checked, not an exact
            // place.
            EXPECT_LE(std::fabs(at.x - c.x), 10.5f);
            EXPECT_LE(std::fabs(at.y - c.y), 10.5f);
        }
    }
}

// The rating is the same in both calls, and the timer's own state decides. A new room's timer is
// set to 3^0 * 600 = 600, without the second of that call being taken off. A timer already running
// at 100 goes back to -1.
TEST_F(HousesRatingTest, TheRatTimerStartsAtTheWaitAndResetsOnceComfortable)
{
    Ref<House> room(new House());
    room->rating = 0.5f;
    houses->UpdateRatTimer(room.Get(), 1.0f);
    EXPECT_FLOAT_EQ(room->ratTimer, 600.0f) << "three to the power of no nests, times the wait";
    room->ratTimer = 100.0f;
    houses->UpdateRatTimer(room.Get(), 1.0f);
    EXPECT_FLOAT_EQ(room->ratTimer, -1.0f) << "a comfortable room starts the wait again";
}

// Calls the end-of-search handler directly on a hand-made room, so the notices can be checked
// without a search having to succeed or fail first.
TEST_F(HousesRatingTest, TheHandlersPostNoticesAndBindTotems)
{
    Paint({"wTw"});
    Ref<House> room(new House());
    room->start = At(1, 0);
    room->cells = {At(0, 0), At(1, 0), At(2, 0)};
    room->centre = At(1, 0);
    houses->AddRoom(room.Get());

    houses->OnSearchDone(room.Get(), true);
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_TRUE(host.notices[0].built);
    EXPECT_EQ(totems[0]->GetRoom(), room.Get());
    EXPECT_EQ(host.restored.size(), 1u);

    // Losing closure without beds posts nothing; with beds one crash notice at the first leak.
    houses->OnSearchDone(room.Get(), false);
    EXPECT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.tutorials, std::vector<std::string>{"first_house"});
    // A failed search takes the built mark away, so it is set again by hand before the next loss
    // is tried.
    room->built = true;
    room->bedCount = 2;
    room->leaks = {At(2, 0)};
    houses->OnSearchDone(room.Get(), false);
    ASSERT_EQ(host.notices.size(), 2u);
    EXPECT_FALSE(host.notices[1].built);
    // The notice points at the leak and not at the room's centre (1, 0), which shows the player
    // where the room is open.
    EXPECT_EQ(host.notices[1].cell, At(2, 0));
    EXPECT_FALSE(room->built);
}

TEST_F(HousesRatingTest, ANewRoomRemovesTheOlderRoomsItsInteriorOverlaps)
{
    Paint({"wwwww"});
    Ref<House> older(new House());
    older->cells = older->interior = {At(0, 0), At(1, 0)};
    houses->AddRoom(older.Get());
    Ref<House> apart(new House());
    apart->cells = apart->interior = {At(4, 0)};
    houses->AddRoom(apart.Get());
    Ref<House> newer(new House());
    newer->cells = newer->interior = {At(1, 0), At(2, 0)};
    // The new room shares the cell (1, 0) with the older one and nothing with the third.
    // Evaluating it only marks the older room as removed; it neither erases that room nor
    // registers the new one.
    houses->EvaluateRoom(newer->cells, newer->interior, newer.Get());
    EXPECT_TRUE(older->removed);
    EXPECT_FALSE(apart->removed);
    EXPECT_EQ(newer->centre, At(1, 0));
    // The marked room leaves the registry in the update, and the new room was never added, so one
    // room remains.
    houses->Update(0.0f);
    ASSERT_EQ(houses->GetRooms().size(), 1u);
    EXPECT_EQ(houses->GetRooms()[0].Get(), apart.Get());
}

TEST_F(HousesRatingTest, EvaluationClearsTheSurfaceMarkUnderRoomCells)
{
    Paint({"w", "w"});
    world.SetCellFlags(At(0, 0).x, At(0, 0).y, 0x200);
    world.SetCellFlags(At(0, 1).x, At(0, 1).y, 0x200);
    Ref<House> room(new House());
    room->cells = {At(0, 0), At(0, 1)};
    // The interior is passed empty, so the clearing goes by the room's cells. The lower cell has a
    // room cell directly above it and loses the mark; the upper one has none above it and keeps
    // it.
    houses->EvaluateRoom(room->cells, {}, room.Get());
    EXPECT_TRUE(world.TestCellFlags(At(0, 0).x, At(0, 0).y, 0x200));
    EXPECT_FALSE(world.TestCellFlags(At(0, 1).x, At(0, 1).y, 0x200));
}
} // namespace
