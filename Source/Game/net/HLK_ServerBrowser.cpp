// The list of hosted games: rows from lobby data and the store's lobby list.
#include "Source/Game/net/HLK_ServerBrowser.h"

#include "Source/Game/net/HLK_Lobby.h"
#include "Source/Game/saves/StoreServices.h"
#include "core/CoreServices.h"

#include <cctype>
#include <limits>

namespace
{
// Turns the string data of hosted lobbies into table rows. A refresh sets the store's filters,
// asks for the list and reads each answered lobby through ReadEntry, which takes the data keys
// first and then adds what only the store knows. Requests and answers share the refreshing flag,
// the count and the rows: the flag lets one request run at a time, and the count feeds each row's
// ping value. Every path that ends a list calls Complete, so the owner's callback is the signal to
// read the rows.
void BrowserLog(const std::string& line) { CoreServices::Log(CoreServices::kInfo, line); }

template <class Unsigned>
Unsigned ReadLeadingUnsigned(const std::string& text)
{
    Unsigned value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            break;
        const Unsigned digit = static_cast<Unsigned>(c - '0');
        // The limit is tested before the multiplication, since an unsigned overflow would wrap
        // silently. For 32 bits, 429496729 followed by 5 still fits as 4294967295, while a
        // following 6 returns the limit.
        if (value > (std::numeric_limits<Unsigned>::max() - digit) / 10)
            return std::numeric_limits<Unsigned>::max();
        value = value * 10 + digit;
    }
    return value;
}
} // namespace

HLK_ServerBrowser* HLK_ServerBrowser::CreateInstance()
{
    if (!Instance())
    {
        BrowserLog("Create instance of HLK_LobbyBrowserStore");
        // The pointer is not kept here, because the object is reached and deleted through
        // Instance().
        new HLK_LobbyBrowserStore();
    }
    return Instance();
}

int32_t HLK_ServerBrowser::ReadInt(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    {
        value = value * 10 + (text[at] - '0');
        // Stops once the value is past 2147483648, long before 64 bits could overflow. That one
        // value beyond the positive limit must pass, because "-2147483648" needs it before the
        // sign is applied; without a minus it is clamped to 2147483647 below.
        if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1)
            break;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

uint32_t HLK_ServerBrowser::ReadUnsigned32(const std::string& text) { return ReadLeadingUnsigned<uint32_t>(text); }
uint64_t HLK_ServerBrowser::ReadUnsigned64(const std::string& text) { return ReadLeadingUnsigned<uint64_t>(text); }

std::vector<std::string> HLK_ServerBrowser::SplitList(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // The end position itself is still visited, and the step past it ends the loop. "a,,b," gives
    // "a" and "b", and an empty text gives no parts.
    while (start <= text.size())
    {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Fields without a key are reset too, so a reused row keeps no old address or text there. The
// members and serverId fields are left alone; the store browser fills them after this call.
void HLK_ServerBrowser::ReadLobbyValues(const std::function<std::string(const std::string&)>& read, uint64_t lobbyId,
                                        int32_t count, ServerBrowserEntry& row)
{
    row.guid = ReadUnsigned32(read("guid"));
    row.serverIp = 0;
    row.serverPort = 0;
    // The first row of a refresh gets -100 and the second -99, so the values rise in the order of
    // reading.
    row.ping = count - 100;
    row.map = read("map");
    row.secondText.clear();
    row.maxPlayers = ReadInt(read("max_players"));
    row.reserved1 = 0;
    row.hasPassword = read("is_pass") == "true";
    row.reserved2 = false;
    row.reserved3 = 0;
    row.serverName = read("server_name");
    row.ownerName = read("owner_name");
    row.lobbyId = lobbyId;
    row.ownerId = ReadUnsigned64(read("owner_id"));
    row.difficulty = ReadInt(read("difficulty"));
    row.techMode = ReadInt(read("tech_mode"));
    row.manaNerf = ReadInt(read("mana_nerf"));
    row.time = ReadInt(read("time"));
    row.tags = SplitList(read("tags"));
    row.mods = SplitList(read("mods"));
    row.modIds = SplitList(read("mods_ids"));
}

void HLK_ServerBrowser::ReadLobbyData(uint64_t lobbyId, ServerBrowserEntry& row) const
{
    ReadLobbyValues([lobbyId](const std::string& key) { return GetLobbyData(lobbyId, key); }, lobbyId, m_count, row);
}

void HLK_LobbyBrowserStore::ReadEntry(uint64_t lobbyId, ServerBrowserEntry& row)
{
    ReadLobbyData(lobbyId, row);
    row.serverId = Store::GetLobbyGameServer(lobbyId);
    row.members = Store::GetNumLobbyMembers(lobbyId);
}

void HLK_LobbyBrowserStore::RequestList()
{
    if (m_refreshing)
        return;
    // Must be set before the request goes out: OnLobbyMatchList ignores an answer while the flag
    // is off, and without a store it is called directly from this function.
    m_refreshing = true;
    m_count = 0;
    m_rows.clear();
    Store::AddRequestLobbyListDistanceFilter(3);
    Store::AddRequestLobbyListStringFilter("gametype", "hearthlink", Store::kLobbyCompareEqual);
    Store::AddRequestLobbyListStringFilter("ver", HLK_Lobby::VersionText(), Store::kLobbyCompareEqual);
    Store::AddRequestLobbyListStringFilter("enable", "true", Store::kLobbyCompareEqual);
    Store::AddRequestLobbyListStringFilter("md5", HLK_Lobby::ComputeDataHash(), Store::kLobbyCompareEqual);
    const Store::ApiCall call = Store::RequestLobbyListCall();
    BrowserLog("Refreshing internet servers");
    if (call != 0)
    {
        m_list.Set(call, [this](const Store::LobbyMatchList& answer) { OnLobbyMatchList(answer, false); });
        return;
    }
    // No store to ask: the request ends as an empty answer.
    OnLobbyMatchList(Store::LobbyMatchList{}, true);
}

void HLK_LobbyBrowserStore::OnLobbyMatchList(const Store::LobbyMatchList& answer, bool ioFailure)
{
    (void)ioFailure;
    if (!m_refreshing)
        return;
    // Cleared before Complete, so that a completion callback may start the next refresh at once.
    m_refreshing = false;
    for (uint32_t i = 0; i < answer.count; ++i)
    {
        const uint64_t lobby = Store::GetLobbyByIndex(static_cast<int32_t>(i));
        ServerBrowserEntry row;
        ReadEntry(lobby, row);
        m_rows.push_back(std::move(row));
        // Counted after the row is read, because ReadEntry uses the count as the number of earlier
        // rows.
        ++m_count;
        BrowserLog(std::to_string(m_count) + ". " + GetLobbyData(lobby, "md5"));
    }
    if (m_count < 1)
        BrowserLog("   no servers listed on master server.");
    else
        BrowserLog("   found " + std::to_string(m_count) + " servers.");
    Complete();
}

void HLK_LobbyBrowserStore::RequestLanList()
{
    m_count = 0;
    m_rows.clear();
    BrowserLog("LAN servers not available");
    Complete();
}
