// The older layer's hosting end over the store.
#include "Source/Game/net/MatchServerLink.h"

#include "Source/Game/net/MatchClientLink.h"
#include "Source/Game/saves/StoreServices.h"
#include "core/CoreServices.h"
#include "core/Utf8.h"

namespace
{
// Keeps the host's player list in step with the lobby and the store's sessions. Setting up from a
// lobby fetches its members and rebuilds the list from them. A failed connection later takes the
// lost player out again. The failure callback is registered for the object's whole life, so it can
// also arrive for a peer who is not a player.
void ServerLinkLog(const std::string& line) { CoreServices::Log(CoreServices::kInfo, line); }
} // namespace

MatchServerLink::MatchServerLink()
{
    m_callback =
        Store::RegisterCallback<Store::P2PSessionConnectFail>([this](const auto& a) { OnP2PSessionConnectFail(a); });
}

MatchServerLink::~MatchServerLink()
{
    if (Store::IsCallbackRegistered(m_callback))
        Store::UnregisterCallback(m_callback);
}

void MatchServerLink::ClosePeer(uint64_t peer)
{
    if (peer != 0)
        m_closed.push_back(peer);
}

void MatchServerLink::SetUpFromLobby(uint64_t lobby)
{
    m_lobby = lobby;
    SetUpFromMembers(GetLobbyMembers(lobby));
}

void MatchServerLink::SetUpFromMembers(const std::vector<uint64_t>& members)
{
    m_players.clear();
    const uint64_t self = Store::GetCurrentUser();
    for (uint64_t member : members)
    {
        // The list was emptied above, so the lookup catches members repeated in this same list.
        // Members self, A, A, 0, B give A index 0 and slot 1, and B index 1 and slot 2.
        if (member == self || member == 0 || FindPlayer(member))
            continue;
        PlayerRecord player;
        player.index = static_cast<int32_t>(m_players.size());
        player.name = GetFriendPersonaName(member);
        player.storeId = member;
        player.slot = player.index + 1;
        m_players.push_back(player);
    }
    // The first player counts as the opponent; with no players the name becomes empty.
    m_opponentName = m_players.empty() ? std::u16string() : std::u16string(Utf8ToWide(m_players[0].name).c_str());
}

void MatchServerLink::OnP2PSessionConnectFail(const Store::P2PSessionConnectFail& answer)
{
    if (const std::string text = MatchClientLink::SessionErrorText(answer.error); !text.empty())
        ServerLinkLog(text);
    // These two steps run for any failed peer, before it is known whether that peer is a player.
    if (IsLocalUserOnline())
        EndSession();
    ShowPartnerLost();
    const PlayerRecord* player = FindPlayer(answer.remote);
    if (!player)
        return;
    // The name is logged before the removal, because the record may no longer exist afterwards.
    ServerLinkLog(player->name + " disconnected.");
    RemovePlayer(answer.remote);
}
