// The server list's rows apart from the window: rows from listed lobbies, the sort's precedence
// and directions with the selection following its row, favourites at their cap, the ping text,
// the mod check and the ping round.
#include "Source/Game/net/HLK_ServerRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Checks the list's row logic on plain in-memory values, with no window and no network: building
// rows, sorting them, toggling favourites, texts and mod matching, and the ping round. Row makes a
// row whose server id differs from its guid, and Guids reduces a list to its order for comparison.
// Pings go to a lambda that records the ids, and time advances only by the seconds passed to
// Update, so the round's timing is the same on every run.
ServerRow Row(uint64_t guid, const std::string& name, int32_t players = 0, int32_t ping = -100)
{
    ServerRow row;
    row.guid = guid;
    row.name = name;
    row.players = players;
    row.ping = ping;
    // Keeps the two ids apart: guid 2 has server id 1002, so a ping sent to a guid by mistake
    // would show.
    row.serverId = 1000 + guid;
    return row;
}

std::vector<uint64_t> Guids(const std::vector<ServerRow>& rows)
{
    std::vector<uint64_t> guids;
    for (const ServerRow& row : rows)
        guids.push_back(row.guid);
    return guids;
}
} // namespace

TEST(HLK_ServerRowsTest, RowsComeFromEntriesThatNameALobbyOrAServer)
{
    std::vector<ServerBrowserEntry> entries(4);
    entries[0].lobbyId = 5;
    entries[0].guid = 11;
    entries[0].serverName = "A name of twenty-five ch";
    // Brings the name to 25 bytes, five over what the row keeps.
    entries[0].serverName += "s";
    entries[0].tags = {"survival"};
    entries[0].members = 2;
    entries[0].maxPlayers = 5;
    entries[0].mods = {"Caves"};
    entries[0].modIds = {"1001"};
    entries[1].serverId = 7;
    entries[1].guid = 12;
    entries[1].tags = {"creative"};
    entries[2].guid = 13; // neither a lobby nor a server
    entries[3].lobbyId = 9;
    entries[3].guid = 14;
    entries[3].serverName = "Zwölf Zwerge am Zaun!";
    // The 12 is a favourite's guid, not a server id: it marks the entry whose serverId is 7. Entry
    // 13 is dropped and the others keep their order.
    const std::vector<ServerRow> rows = HLK_ServerRows::RowsFromEntries(entries, {12});
    ASSERT_EQ(Guids(rows), (std::vector<uint64_t>{11, 12, 14}));
    EXPECT_EQ(rows[0].name, "A name of twenty-fiv") << "the first 20 bytes";
    EXPECT_EQ(rows[0].type, 0);
    EXPECT_EQ(rows[0].players, 2);
    EXPECT_EQ(rows[0].maxPlayers, 5);
    EXPECT_EQ(rows[0].modNames, std::vector<std::string>{"Caves"});
    EXPECT_FALSE(rows[0].favourite);
    EXPECT_EQ(rows[0].recentIndex, -1);
    EXPECT_EQ(rows[1].type, 1);
    EXPECT_TRUE(rows[1].favourite);
    EXPECT_EQ(rows[2].name, "Zwölf Zwerge am Zau") << "cut where a character begins: 19 bytes";
}

TEST(HLK_ServerRowsTest, FavouritesComeFirstThenRecentGamesThenTheColumnInItsDirection)
{
    const struct
    {
        const char* what;
        int32_t column;
        bool ascending;
        std::vector<uint64_t> order;
    } cases[] = {
        // Rows 1-4 are neither favourite nor recent: name b, a, d, c; players 3, 1, 4, 2.
        {"name ascending", HLK_ServerRows::kColumnName, true, {6, 5, 7, 2, 1, 4, 3}},
        {"name descending", HLK_ServerRows::kColumnName, false, {6, 5, 7, 3, 4, 1, 2}},
        {"players ascending", HLK_ServerRows::kColumnPlayers, true, {6, 5, 7, 2, 4, 1, 3}},
        {"players descending", HLK_ServerRows::kColumnPlayers, false, {6, 5, 7, 3, 1, 4, 2}},
        {"ping ascending, unmeasured first", HLK_ServerRows::kColumnPing, true, {6, 5, 7, 4, 3, 2, 1}},
        {"ping descending", HLK_ServerRows::kColumnPing, false, {6, 5, 7, 1, 2, 3, 4}},
        {"password ascending", HLK_ServerRows::kColumnPassword, true, {6, 5, 7, 1, 3, 2, 4}},
        {"type descending", HLK_ServerRows::kColumnType, false, {6, 5, 7, 1, 3, 2, 4}},
    };
    for (const auto& c : cases)
    {
        // Built anew for each case, because SortRows reorders the vector in place.
        std::vector<ServerRow> rows = {Row(1, "b", 3, 300), Row(2, "a", 1, 200), Row(3, "d", 4, 100),
                                       Row(4, "c", 2, -99), Row(5, "zz", 9, 5),  Row(6, "yy", 0, 5),
                                       Row(7, "x", 0, 5)};
        rows[1].hasPassword = rows[3].hasPassword = true;
        rows[1].type = rows[3].type = 0;
        // 5 and 6 are favourites, 6 and 7 recently played (6 the most recent).
        rows[4].favourite = rows[5].favourite = true;
        // The last argument selects index 0, the row with guid 1, and the result is that row's new
        // index. By name ascending the order is 6, 5, 7, 2, 1, 4, 3, so 4 comes back.
        const int32_t selected = HLK_ServerRows::SortRows(rows, {6, 5, 7}, c.column, c.ascending, 0);
        if (c.column == HLK_ServerRows::kColumnPassword || c.column == HLK_ServerRows::kColumnType)
        {
            // Equal keys keep no defined order: only the groups are fixed.
            const std::vector<uint64_t> got = Guids(rows);
            // The leading 6, 5, 7 is the same in both directions: ascending or descending turns
            // only the rows behind them.
            EXPECT_EQ(std::vector<uint64_t>(got.begin(), got.begin() + 3), (std::vector<uint64_t>{6, 5, 7})) << c.what;
            const bool firstPair = (got[3] == 1 || got[3] == 3) && (got[4] == 1 || got[4] == 3);
            EXPECT_TRUE(firstPair) << c.what;
        }
        else
            EXPECT_EQ(Guids(rows), c.order) << c.what;
        EXPECT_EQ(rows[static_cast<size_t>(selected)].guid, 1u) << c.what << ": the selection follows its row";
    }
    // A selection no row has any more keeps its index; an unknown column sorts by nothing.
    std::vector<ServerRow> rows = {Row(1, "b"), Row(2, "a")};
    EXPECT_EQ(HLK_ServerRows::SortRows(rows, {}, 9, true, -1), -1);
    // False both ways makes the two rows equivalent. True both ways would break the strict
    // ordering that a sort comparator must keep.
    EXPECT_FALSE(HLK_ServerRows::CompareRows(rows[0], rows[1], 9, true));
    EXPECT_FALSE(HLK_ServerRows::CompareRows(rows[1], rows[0], 9, true));
}

TEST(HLK_ServerRowsTest, TheFiftyFirstFavouriteDropsTheOldest)
{
    std::vector<uint64_t> favourites;
    for (uint64_t guid = 1; guid <= 50; ++guid)
    {
        // The row lives for one pass only; the list holds guids, so nothing in it refers to the
        // row afterwards.
        ServerRow row = Row(guid, "s");
        HLK_ServerRows::ToggleFavourite(row, favourites);
        EXPECT_TRUE(row.favourite);
    }
    ServerRow late = Row(51, "late");
    HLK_ServerRows::ToggleFavourite(late, favourites);
    ASSERT_EQ(favourites.size(), 50u);
    // Guid 1 was dropped to make room, leaving 2 to 51.
    EXPECT_EQ(favourites.front(), 2u);
    EXPECT_EQ(favourites.back(), 51u);
    HLK_ServerRows::ToggleFavourite(late, favourites);
    EXPECT_FALSE(late.favourite);
    // Removing 51 does not bring guid 1 back: 2 to 50 remain, which makes 49.
    EXPECT_EQ(favourites.size(), 49u);
    EXPECT_EQ(favourites.back(), 50u);
}

TEST(HLK_ServerRowsTest, PingTextsAndTheModCheck)
{
    // Only 0 to 999 gives a text; negative values, among them the -100 of an unmeasured row, and
    // anything from 1000 up stay blank.
    const struct
    {
        int32_t ping;
        const char* text;
    } pings[] = {{0, "0"}, {999, "999"}, {1000, ""}, {-100, ""}, {-1, ""}};
    for (const auto& c : pings)
        EXPECT_EQ(HLK_ServerRows::PingText(c.ping), c.text) << c.ping;
    using Names = std::vector<std::string>;
    // Order does not matter, but case and repeats do. A, A against A, B has equal sizes and finds
    // each server mod locally, yet must not match.
    const struct
    {
        Names server, local;
        bool match;
    } mods[] = {{{}, {}, true},        {{"A", "B"}, {"B", "A"}, true},
                {{"A"}, {}, false},    {{"A", "A"}, {"A", "B"}, false},
                {{"a"}, {"A"}, false}, {{"A", "B"}, {"A"}, false}};
    for (const auto& c : mods)
        EXPECT_EQ(HLK_ServerRows::ModsMatch(c.server, c.local), c.match) << c.server.size() << "/" << c.local.size();
}

TEST(HLK_ServerRowsTest, APingRoundPingsOneServerEveryTenthOfASecond)
{
    std::vector<ServerRow> rows = {Row(1, "a"), Row(2, "b"), Row(3, "c")};
    std::vector<uint64_t> sent;
    const auto send = [&](uint64_t id) { sent.push_back(id); };
    HLK_PingRound round;
    round.Start(rows.size());
    // Ten frames of 0.05 s make half a second, more than three pings need, so the spare frames
    // show that the round stops after the last row.
    for (int frame = 0; frame < 10; ++frame)
        round.Update(0.05f, rows, HLK_ServerRows::kColumnPing, send);
    EXPECT_EQ(sent, (std::vector<uint64_t>{1001, 1002, 1003}));
    EXPECT_FALSE(round.IsPinging());
    round.OnTick(rows.size());
    EXPECT_TRUE(round.IsPinging()) << "the five-second tick starts a round when none runs";
    round.Update(0.05f, rows, HLK_ServerRows::kColumnPing, send);
    round.OnTick(rows.size());
    round.Update(0.05f, rows, HLK_ServerRows::kColumnPing, send);
    // The 0.05 s before the second tick and the 0.05 s after it add up to one ping, which moves
    // the cursor to index 1.
    EXPECT_EQ(round.GetCursor(), 1u) << "a running round goes on";

    EXPECT_EQ(round.OnPingTime(rows, 1002, 0.0425f), 1);
    // 0.0425 s is 42.5 ms, and the fraction is dropped.
    EXPECT_EQ(rows[1].ping, 42);
    // The request dates from the first round, as the second is still running. Taking it clears it,
    // so the next call returns false.
    EXPECT_TRUE(round.TakeResort()) << "the round ended with the ping column chosen";
    EXPECT_FALSE(round.TakeResort());
    EXPECT_EQ(round.OnPingTime(rows, 4040, 0.01f), -1);
    // None of these fits an int32_t in milliseconds, and converting such a float is undefined in
    // C++. The id 1001 is known, so the -1 is due to the time alone.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3.0e9f})
    {
        EXPECT_EQ(round.OnPingTime(rows, 1001, bad), -1);
        EXPECT_EQ(rows[0].ping, -100);
    }
    HLK_PingRound empty;
    // With no rows there is nothing for the cursor to point at, so the round must not start.
    empty.Start(0);
    EXPECT_FALSE(empty.IsPinging());
}
