// The older lobby in a store lobby: entering one (its values checked, the options handshake) and
// the lobby chat entries that carry the options and the chat lines.
#include "Source/Game/net/GameChat.h"
#include "Source/Game/net/GameModes.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/LobbyEntries.h"
#include "Source/Game/saves/StoreServices.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"

#include <algorithm>
#include <string>

namespace
{
// Takes the player into a store lobby and handles the entries exchanged there. EnterLobby compares
// the lobby's values with the own data, settles the options and sends them as an entry. Update
// calls PollLobbyChat, which passes each received entry to OnLobbyChatEntry; an options entry
// completes the handshake the search waits for, and a chat line goes to GameChat.
void EntryInfo(const std::string& line) { CoreServices::Log(CoreServices::kInfo, line); }
} // namespace

bool Lobby::EnterLobby(uint64_t lobby)
{
    LobbyEntries::LobbyValues values;
    const bool readable =
        LobbyEntries::ReadLobbyValues([lobby](const std::string& key) { return GetLobbyData(lobby, key); }, values);
    if (!readable || values.md5 != m_dataHash || values.version != m_version)
    {
        // Cleared on refusal as well, so the search does not try the same invitation every frame.
        PendingJoinLobbyId = 0;
        EntryInfo("Failure to join lobby. Incorrect version of the game, or data file.");
        return false;
    }
    EntryInfo("Done.");
    m_lobbyId = lobby;
    const std::vector<uint64_t> members = GetLobbyMembers(lobby);
    m_lobbyOwnerId = members.empty() ? 0 : members.front();
    m_host = false;
    // Reads PendingJoinLobbyId to tell an invitation from a found lobby, so it must come before
    // the reset below.
    m_options = LobbyEntries::HandshakeOptions(values.options, m_options, PendingJoinLobbyId != 0);
    PendingJoinLobbyId = 0;
    uint8_t entry[LobbyEntries::kOptionsEntrySize];
    LobbyEntries::BuildOptionsEntry(m_options, entry);
    if (Store::IStoreBackend* backend = Store::Backend())
        backend->SendLobbyChatMsg(Store::GetCurrentUser(), lobby, entry, sizeof(entry));
    return true;
}

void Lobby::OnLobbyChatEntry(uint64_t lobby, uint64_t sender, const uint8_t* data, size_t size)
{
    // Entries of a lobby already left are dropped here.
    if (lobby == 0 || lobby != m_lobbyId)
        return;
    LobbyEntries::Entry entry;
    if (!LobbyEntries::ReadEntry(data, std::min(size, LobbyEntries::kEntryBufferSize), entry))
        return;
    if (entry.kind == LobbyEntries::kKindOptions)
    {
        // Narrows to what both accept: a host with 3 receiving 1 ends with 1. The sender is not
        // compared, so an entry handed back to its own sender counts too.
        m_options &= entry.options;
        m_optionsReceived = true;
        const std::vector<GameMode>& modes = GameModes::GetModes();
        if (modes.empty())
            return;
        const int32_t found = LobbyEntries::FindMode(GetLobbyData(lobby, "map"));
        // An unknown mode name falls back to the first mode.
        const GameMode& mode = modes[static_cast<size_t>(found < 0 ? 0 : found)];
        BiomeLevelFile = (m_options & LobbyEntries::kOptionCoop) ? mode.coopLevel : mode.pvpLevel;
        return;
    }
    const std::u16string name = Utf8ToWideString(GetFriendPersonaName(sender));
    std::u16string label;
    if (sender == Store::GetCurrentUser())
        label = name;
    else if (m_options & LobbyEntries::kOptionCoop)
        label = u"<coop>" + name + u"</coop>";
    else
        label = u"<pvp>" + name + u"</pvp>";
    GameChat::Instance()->AddLine(entry.text, label);
}

void Lobby::PollLobbyChat()
{
    Store::IStoreBackend* backend = Store::Backend();
    if (!backend)
        return;
    Store::LobbyChatEntry entry;
    // Empties the queue, so several entries can be handled in one frame.
    while (backend->ReadLobbyChat(Store::GetCurrentUser(), entry))
        OnLobbyChatEntry(entry.lobby, entry.sender, entry.bytes.data(), entry.bytes.size());
}

void Lobby::SendChat(const std::u16string& line)
{
    // Only the kept copy is cut to kChatLimit; the line is passed on whole.
    m_sentChat.push_back(line.substr(0, kChatLimit));
    if (m_lobbyId != 0)
        SendLobbyChat(m_lobbyId, line);
}
