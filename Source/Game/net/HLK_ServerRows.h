// The rows of the host/join window's server list, apart from the window: a row made from a
// listed lobby, the sort with its fixed precedence (favourites, then recently played games, then
// the chosen column), the favourites kept in the profile, the mod check before a join, the ping
// text, and the ping round that measures each row's server one after another.
#pragma once

#include "Source/Game/net/HLK_ServerBrowser.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ServerRow
{
    uint64_t guid = 0;
    uint64_t lobbyId = 0;
    uint64_t serverId = 0;
    // At most the first 20 bytes of the server's name (cut where a character begins).
    std::string name;
    // 0 survival, 1 creative.
    int32_t type = 1;
    bool hasPassword = false;
    int32_t maxPlayers = 0;
    int32_t players = 0;
    // Milliseconds once measured; the browser's negative placeholder until then.
    int32_t ping = 0;
    bool favourite = false;
    std::string map;
    int32_t techMode = 0;
    int32_t manaNerf = 0;
    int32_t time = 0;
    uint64_t ownerId = 0;
    // The position in the recently played list (most recent first), -1 when absent.
    int32_t recentIndex = -1;
    int32_t difficulty = 0;
    std::string ownerName;
    std::vector<std::string> modNames;
    std::vector<std::string> modIds;
};

namespace HLK_ServerRows
{
constexpr size_t kNameBytes = 20;
constexpr size_t kMaxFavourites = 50;
constexpr int32_t kColumnName = 0;
constexpr int32_t kColumnType = 1;
constexpr int32_t kColumnPassword = 2;
constexpr int32_t kColumnPlayers = 3;
constexpr int32_t kColumnPing = 4;

ServerRow RowFromEntry(const ServerBrowserEntry& entry, const std::vector<uint64_t>& favourites);
// The rows of the entries that name a lobby or a game server, in the browser's order.
std::vector<ServerRow> RowsFromEntries(const std::vector<ServerBrowserEntry>& entries,
                                       const std::vector<uint64_t>& favourites);
// Whether a goes before b: favourites first, then recently played games (the most recent first),
// then, for two rows of equal favourite state without a recent index, the column in the direction.
bool CompareRows(const ServerRow& a, const ServerRow& b, int32_t column, bool ascending);
// Sets the recent indices and sorts (the order of equal rows is not kept); answers the index of
// the first row with the selected row's guid, or the selection unchanged when none has it.
int32_t SortRows(std::vector<ServerRow>& rows, const std::vector<uint64_t>& recent, int32_t column, bool ascending,
                 int32_t selected);
// Adds the row's guid to the favourites (the oldest goes beyond 50) or takes it out.
void ToggleFavourite(ServerRow& row, std::vector<uint64_t>& favourites);
// The ping shown: 0 to 999 ms in decimal, else nothing.
std::string PingText(int32_t ping);
// The server's mods match the enabled ones: as many, and each name among the others.
bool ModsMatch(const std::vector<std::string>& server, const std::vector<std::string>& local);
} // namespace HLK_ServerRows

// One ping every 0.1 s to each row's server in turn; a round starts after each list and every
// five seconds when none runs.
class HLK_PingRound
{
public:
    static constexpr float kPeriod = 0.1f;

    void Start(size_t rows);
    // The five-second tick: a new round unless one runs.
    void OnTick(size_t rows);
    // Sends the due ping through send (the row's server id); at the round's end with the ping
    // column chosen, a resort is owed to the next answer.
    void Update(float dt, const std::vector<ServerRow>& rows, int32_t sortColumn,
                const std::function<void(uint64_t serverId)>& send);
    // An answer: the first row of the server gets the round trip in whole milliseconds; answers
    // that index (-1 when no row has the server, or the time is no finite number in range).
    int32_t OnPingTime(std::vector<ServerRow>& rows, uint64_t serverId, float seconds);
    // Whether the rows are to be sorted again (once) after an answer.
    bool TakeResort();

    bool IsPinging() const { return m_pinging; }
    size_t GetCursor() const { return m_cursor; }

private:
    bool m_pinging = false;
    bool m_resortOnPing = false;
    float m_timer = 0.0f;
    size_t m_cursor = 0;
};
