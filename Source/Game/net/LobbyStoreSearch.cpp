// The older lobby's matchmaking through the store: the lobby list with the search's filters, the
// avoided hosts, the own lobby with its values, and leaving.
#include "Source/Game/net/GameModes.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/LobbyEntries.h"
#include "Source/Game/saves/StoreServices.h"
#include "Tarnex/libs/store/LobbyTable.h"
#include "Tarnex/libs/store/StoreAuth.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/CoreServices.h"

#include <algorithm>
#include <string>

namespace
{
// Finds lobbies to join and keeps the own one. RequestLobbyList filters the store's lobbies and
// hands the rest to OnLobbyMatchList, which fills m_found for UpdateSearch or, when nothing is
// left, moves on to the next phase or mode. When the modes run out, CreateLobby opens a lobby and
// OnLobbyCreated writes the values that other players' searches read. MarkHostUnreachable feeds
// the list of avoided hosts that the search checks.
constexpr int32_t kMaxMembers = 2;

void SearchInfo(const std::string& line) { CoreServices::Log(CoreServices::kInfo, line); }

// The low 32 bits of a store id as a signed decimal number, as the log and lobby names show it.
std::string LowSigned(uint64_t id) { return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(id))); }

std::string ModeName(int32_t position)
{
    const GameMode* mode = GameModes::AtOrder(position);
    return mode ? mode->name : std::string();
}
} // namespace

void Lobby::RequestLobbyList()
{
    Store::IStoreBackend* backend = Store::Backend();
    if (!backend)
        return;
    const std::vector<LobbyEntries::ListFilter> filters =
        LobbyEntries::BuildListFilters(m_options, m_searchPhase, m_modeIndex, FoulPlayScore(), m_dataHash, m_version);
    SearchInfo("Retrieving lobbies (map '" + ModeName(m_modeIndex) + "')(phase " + std::to_string(m_searchPhase + 1) +
               ")...");
    std::vector<uint64_t> listed;
    for (const uint64_t lobby : backend->GetLobbies())
    {
        const int32_t members = static_cast<int32_t>(backend->GetLobbyMembers(lobby).size());
        const auto read = [backend, lobby](const std::string& key) { return backend->GetLobbyData(lobby, key); };
        // With places for 2, a lobby with one member has 1 free slot and a full one has 0.
        if (LobbyEntries::PassesFilters(filters, read, kMaxMembers - members))
            listed.push_back(lobby);
    }
    // The result is handled within the same call, so m_found or the next phase is ready for the
    // next frame.
    OnLobbyMatchList(listed, false);
}

void Lobby::OnLobbyMatchList(const std::vector<uint64_t>& lobbies, bool ioFailure)
{
    m_found.clear();
    for (const uint64_t lobby : lobbies)
    {
        // A host searching again may find its own lobby in the list.
        if (lobby == m_lobbyId)
            continue;
        LobbyEntries::LobbyValues values;
        if (!LobbyEntries::ReadLobbyValues([lobby](const std::string& key) { return GetLobbyData(lobby, key); },
                                           values))
            continue;
        bool avoided = false;
        for (auto entry = m_avoided.begin(); entry != m_avoided.end();)
        {
            // Expired entries are removed during the walk, and erase returns the next one to look
            // at. The others are compared by the low 32 bits of the id, which is all that
            // "user_id" holds.
            if (m_clock - entry->since > kAvoidHostSeconds)
            {
                entry = m_avoided.erase(entry);
                continue;
            }
            avoided = avoided || entry->host == values.owner;
            ++entry;
        }
        if (avoided)
            continue;
        const std::string name = values.name.empty() ? "Lobby " + LowSigned(lobby) : values.name;
        m_found.push_back({lobby, name});
        SearchInfo("lobby: " + name);
    }
    if (m_found.empty())
    {
        // Each mode gets three empty passes: phases 0 and 1 move on by one, and the third raises
        // the phase to 3, which selects the next enabled mode and starts at 0. A failed request
        // skips the remaining phases. UpdateSearch stops listing once the mode position is past
        // the order.
        if (ioFailure || ++m_searchPhase > 2)
        {
            m_modeIndex = GameModes::FirstEnabledFrom(m_modeIndex + 1);
            m_searchPhase = 0;
        }
        SearchInfo("No lobbies found.");
        return;
    }
    SearchInfo(std::to_string(m_found.size()) + " lobbies retrieved.");
}

void Lobby::CreateLobby()
{
    Store::IStoreBackend* backend = Store::Backend();
    if (!backend)
        return;
    SearchInfo("Creating new lobby...");
    OnLobbyCreated(backend->CreateLobby(
        Store::GetCurrentUser(), InviteFriendOption ? Store::kLobbyFriendsOnly : Store::kLobbyPublic, kMaxMembers));
}

void Lobby::OnLobbyCreated(uint64_t lobby)
{
    // Nothing is stored on failure, so m_lobbyId stays 0 and UpdateSearch asks again.
    if (lobby == 0)
    {
        SearchInfo("Failure to create lobby.");
        SearchInfo("your store client doesn't have a connection to the back-end");
        return;
    }
    m_lobbyId = lobby;
    m_lobbyOwnerId = Store::GetCurrentUser();
    m_host = true;
    const auto write = [lobby](const char* key, const std::string& value) { SetLobbyData(lobby, key, value); };
    // The same low 32 bits that MarkHostUnreachable stores, so that avoided hosts can be
    // recognised.
    write("user_id", std::to_string(static_cast<uint32_t>(Store::GetCurrentUser())));
    write("lobby_type", InviteFriendOption ? "closed" : "open");
    write("options", std::to_string(m_options));
    write("foul_play", std::to_string(FoulPlayScore()));
    write("skill", "0");
    write("md5", m_dataHash);
    write("ver", m_version);
    // The options are repeated as two separate values because the list filters test them for
    // equality with 1. Options 3 write 1 for both, options 1 write "pvp" 0 and "coop" 1.
    write("pvp", (m_options & LobbyEntries::kOptionPvp) ? "1" : "0");
    write("coop", (m_options & LobbyEntries::kOptionCoop) ? "1" : "0");
    if (!GameModes::GetOrder().empty())
    {
        const std::string mode = ModeName(GameModes::FirstEnabledFrom(0));
        write("map", mode);
        SearchInfo("Done. Lobby: " + LowSigned(lobby) + ". Map '" + mode + "'");
    }
    // InviteFriend was called before there was a lobby; the dialog is opened now, and only once.
    if (m_invitePending)
    {
        m_invitePending = false;
        Store::ActivateGameOverlayInviteDialog(lobby);
    }
}

// Has to run while the lobby is still held, since both the id and the "lobby_type" value are
// needed. Closed lobbies are not noted, and the time stored lets the entry expire after
// kAvoidHostSeconds.
void Lobby::MarkHostUnreachable()
{
    if (m_lobbyId == 0 || GetLobbyData(m_lobbyId, "lobby_type") == "closed")
        return;
    m_avoided.push_back({static_cast<uint32_t>(m_lobbyOwnerId), m_clock});
}

void Lobby::LeaveStoreLobby()
{
    if (m_lobbyId == 0)
        return;
    SearchInfo("Leave lobby " + LowSigned(m_lobbyId));
    if (Store::IStoreBackend* backend = Store::Backend())
        backend->LeaveLobby(m_lobbyId, Store::GetCurrentUser());
    // Reset even without a backend, so the rest of the class sees no lobby from here on.
    m_lobbyId = 0;
}

bool Lobby::SetJoinable(bool joinable)
{
    Store::IStoreBackend* backend = Store::Backend();
    // False without a backend or a lobby; the store is then not asked at all.
    return backend && m_lobbyId != 0 && backend->SetLobbyJoinable(Store::GetCurrentUser(), m_lobbyId, joinable);
}

// Only writes to the log. The own changes, other lobbies and members no longer listed are passed
// over.
void Lobby::OnLobbyMemberChange(uint64_t lobby, uint64_t member, uint32_t change)
{
    if (lobby == 0 || lobby != m_lobbyId || member == Store::GetCurrentUser())
        return;
    const std::vector<uint64_t> members = GetLobbyMembers(lobby);
    // Only a member still listed is named; the update itself notices the count through the
    // member list.
    if (std::find(members.begin(), members.end(), member) == members.end())
        return;
    const std::string name = GetFriendPersonaName(member);
    if (change == Store::kLobbyMemberEntered)
        SearchInfo(name + " join.");
    else if (change == Store::kLobbyMemberLeft)
        SearchInfo(name + " left lobby.");
    else if (change == Store::kLobbyMemberDisconnected)
        SearchInfo(name + " disconnected.");
}
