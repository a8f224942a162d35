// The server list's rows, their sort, favourites, mod check and ping round.
#include "Source/Game/net/HLK_ServerRows.h"

#include "Source/Game/net/HLK_ClientMessages.h"

#include <algorithm>
#include <cmath>

namespace HLK_ServerRows
{
// Copies the listed entry field by field; three fields are worked out instead: the name is cut to
// kNameBytes, the type comes from the tags, and the favourite flag from a search for the guid.
// recentIndex keeps its default of -1 until SortRows fills it in.
ServerRow RowFromEntry(const ServerBrowserEntry& entry, const std::vector<uint64_t>& favourites)
{
    ServerRow row;
    row.guid = entry.guid;
    row.lobbyId = entry.lobbyId;
    row.serverId = entry.serverId;
    row.name = HLK_ClientMessages::CutUtf8(entry.serverName, kNameBytes);
    // The tag must equal "survival" exactly; an entry with no tags or only others becomes type 1.
    row.type = std::find(entry.tags.begin(), entry.tags.end(), "survival") != entry.tags.end() ? 0 : 1;
    row.hasPassword = entry.hasPassword;
    row.maxPlayers = entry.maxPlayers;
    row.players = entry.members;
    row.ping = entry.ping;
    row.favourite = std::find(favourites.begin(), favourites.end(), entry.guid) != favourites.end();
    row.map = entry.map;
    row.techMode = entry.techMode;
    row.manaNerf = entry.manaNerf;
    row.time = entry.time;
    row.ownerId = entry.ownerId;
    row.difficulty = entry.difficulty;
    row.ownerName = entry.ownerName;
    row.modNames = entry.mods;
    row.modIds = entry.modIds;
    return row;
}

std::vector<ServerRow> RowsFromEntries(const std::vector<ServerBrowserEntry>& entries,
                                       const std::vector<uint64_t>& favourites)
{
    std::vector<ServerRow> rows;
    rows.reserve(entries.size());
    // An entry with both ids at zero is skipped, so a row's index can be lower than its entry's
    // index in the list.
    for (const ServerBrowserEntry& entry : entries)
        if (entry.serverId != 0 || entry.lobbyId != 0)
            rows.push_back(RowFromEntry(entry, favourites));
    return rows;
}

bool CompareRows(const ServerRow& a, const ServerRow& b, int32_t column, bool ascending)
{
    // The direction is not applied here: favourites stay on top in a descending sort too.
    if (a.favourite != b.favourite)
        return a.favourite;
    const bool aRecent = a.recentIndex != -1;
    const bool bRecent = b.recentIndex != -1;
    if (aRecent != bRecent)
        return aRecent;
    // Two recent rows are settled here and never reach the column. Rows sharing a guid share the
    // index, so neither goes before the other.
    if (aRecent)
        return a.recentIndex < b.recentIndex;
    // Descending swaps the operands rather than negating the result. Equal values must give false
    // both ways, since std::sort requires a strict ordering.
    const auto order = [ascending](auto x, auto y) { return ascending ? x < y : y < x; };
    switch (column)
    {
    case kColumnName: return order(a.name, b.name);
    case kColumnType: return order(a.type, b.type);
    case kColumnPassword: return order(a.hasPassword, b.hasPassword);
    case kColumnPlayers: return order(a.players, b.players);
    case kColumnPing: return order(a.ping, b.ping);
    // An unknown column makes the remaining rows equal, which is still a valid ordering.
    default: return false;
    }
}

int32_t SortRows(std::vector<ServerRow>& rows, const std::vector<uint64_t>& recent, int32_t column, bool ascending,
                 int32_t selected)
{
    // The selection is an index, which the sort makes stale, so the row's guid is remembered first
    // and looked up again afterwards.
    const bool valid = selected >= 0 && static_cast<size_t>(selected) < rows.size();
    const uint64_t guid = valid ? rows[static_cast<size_t>(selected)].guid : 0;
    for (ServerRow& row : rows)
    {
        const auto found = std::find(recent.begin(), recent.end(), row.guid);
        // This must be done before the sort, because CompareRows reads it. With recent {7, 9},
        // guid 9 gets 1 and guid 5 gets -1.
        row.recentIndex = found == recent.end() ? -1 : static_cast<int32_t>(found - recent.begin());
    }
    std::sort(rows.begin(), rows.end(), [column, ascending](const ServerRow& a, const ServerRow& b) {
        return CompareRows(a, b, column, ascending);
    });
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].guid == guid)
            return static_cast<int32_t>(i);
    return selected;
}

// The row's own flag decides the direction, and the list is searched so that a guid is neither
// added twice nor erased when absent.
void ToggleFavourite(ServerRow& row, std::vector<uint64_t>& favourites)
{
    const auto found = std::find(favourites.begin(), favourites.end(), row.guid);
    if (row.favourite)
    {
        if (found != favourites.end())
            favourites.erase(found);
        row.favourite = false;
        return;
    }
    if (found == favourites.end())
        favourites.push_back(row.guid);
    row.favourite = true;
    // New guids go to the back, so the front is the oldest. With 50 held, the push makes 51 and
    // this brings it back to 50.
    if (favourites.size() > kMaxFavourites)
        favourites.erase(favourites.begin());
}

// -1 and 1000 both give an empty text, 999 gives "999".
std::string PingText(int32_t ping) { return ping >= 0 && ping <= 999 ? std::to_string(ping) : std::string(); }

bool ModsMatch(const std::vector<std::string>& server, const std::vector<std::string>& local)
{
    // The cheap size test comes first; after it the names are looked up in both directions, so
    // their order plays no part.
    if (server.size() != local.size())
        return false;
    const auto within = [](const std::vector<std::string>& names, const std::vector<std::string>& in) {
        return std::all_of(names.begin(), names.end(), [&in](const std::string& name) {
            return std::find(in.begin(), in.end(), name) != in.end();
        });
    };
    return within(server, local) && within(local, server);
}
} // namespace HLK_ServerRows

// Restarts from the first row even in the middle of a round; with no rows the round does not run.
// A resort already owed is left standing.
void HLK_PingRound::Start(size_t rows)
{
    m_timer = 0.0f;
    m_cursor = 0;
    m_pinging = rows != 0;
}

void HLK_PingRound::OnTick(size_t rows)
{
    if (!m_pinging)
        Start(rows);
}

void HLK_PingRound::Update(float dt, const std::vector<ServerRow>& rows, int32_t sortColumn,
                           const std::function<void(uint64_t serverId)>& send)
{
    if (!m_pinging)
        return;
    // The timer goes back to zero instead of keeping the remainder, so a frame of 0.35 s still
    // sends one ping, not three.
    m_timer += dt;
    if (m_timer >= kPeriod)
    {
        // The list may have become shorter since Start, so the cursor is checked against the rows
        // given now. The cursor moves on even when nothing is sent.
        if (m_cursor < rows.size() && send)
            send(rows[m_cursor].serverId);
        m_timer = 0.0f;
        ++m_cursor;
    }
    // Tested right after the step: with three rows the third ping takes the cursor to 3 and ends
    // the round in the same call, without waiting for answers.
    if (rows.empty() || m_cursor >= rows.size())
    {
        m_pinging = false;
        if (sortColumn == HLK_ServerRows::kColumnPing)
            m_resortOnPing = true;
    }
}

int32_t HLK_PingRound::OnPingTime(std::vector<ServerRow>& rows, uint64_t serverId, float seconds)
{
    // The time comes from a peer's echo: only a finite time within the row's range is taken.
    const double milliseconds = static_cast<double>(seconds) * 1000.0;
    if (!std::isfinite(milliseconds) || milliseconds < -2147483648.0 || milliseconds > 2147483647.0)
        return -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].serverId == serverId)
        {
            // The cast drops the fraction: 0.0427 s is 42.7 ms and is stored as 42. The range test
            // above keeps the cast defined.
            rows[i].ping = static_cast<int32_t>(milliseconds);
            return static_cast<int32_t>(i);
        }
    return -1;
}

bool HLK_PingRound::TakeResort()
{
    // Reading the flag also clears it, so one finished round leads to one resort.
    const bool due = m_resortOnPing;
    m_resortOnPing = false;
    return due;
}
