// The older lobby's expedition: starting and leaving the search, joining store lobbies, the
// search step of every frame and the start of a match once both players have shaken hands.
#include "Source/Game/net/ExpeditionHost.h"
#include "Source/Game/net/GameChat.h"
#include "Source/Game/net/GameModes.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/LobbyEntries.h"
#include "Source/Game/net/MatchClientLink.h"
#include "Source/Game/net/MatchServerLink.h"
#include "Source/Game/net/MatchStatistics.h"
#include "Source/Game/net/NetMessages.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/StoreServices.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/CoreServices.h"

#include <algorithm>
#include <string>

namespace
{
// Steps the search for a partner once a frame, with m_searchClock as its switch: -1 means no
// search, any other value is the seconds searched so far. Start resets the state, and UpdateSearch
// then takes an invited lobby first, otherwise lists and joins found lobbies, and at last opens a
// lobby of its own. Once a second member is present and the options have arrived, it builds the
// server or client link and hands over to StartMatch. Leave undoes link, lobby and search
// together.
void ExpeditionInfo(const std::string& line) { CoreServices::Log(CoreServices::kInfo, line); }
} // namespace

void Lobby::Start()
{
    // Has to come before the resets: Leave puts the clock at -1, which would cancel the search if
    // it ran after the next line.
    Leave();
    m_searchClock = 0.0f;
    m_host = false;
    m_searchPhase = 0;
    m_modeIndex = GameModes::FirstEnabledFrom(0);
    m_optionsReceived = false;
    m_partnerId = 0;
    m_surrendered = false;
    m_openForPartner = false;
    m_waitingForPartner = false;
    GameChat::Instance()->Clear();
    ResetExpeditionStatistics();
}

void Lobby::Leave()
{
    if (m_network)
    {
        m_network->Disconnect();
        m_network.reset();
    }
    m_searchClock = -1.0f;
    m_host = false;
    m_optionsReceived = false;
    m_openForPartner = false;
    m_waitingForPartner = false;
    LeaveStoreLobby();
}

int32_t Lobby::GetMemberCount() const
{
    return m_lobbyId == 0 ? 0 : static_cast<int32_t>(GetLobbyMembers(m_lobbyId).size());
}

bool Lobby::JoinLobby(uint64_t lobby)
{
    Store::IStoreBackend* backend = Store::Backend();
    if (!backend || lobby == 0)
        return false;
    // The previous lobby is given up before the join, so at most one is held. The list is cleared
    // too, so a failed join leads to a new request instead of the same entry again; the id came in
    // by value and outlives that.
    LeaveStoreLobby();
    ExpeditionInfo("Join to lobby " + std::to_string(static_cast<int32_t>(static_cast<uint32_t>(lobby))));
    m_found.clear();
    if (!backend->JoinLobby(lobby, Store::GetCurrentUser()))
    {
        ExpeditionInfo("Failure to join lobby.");
        return false;
    }
    // EnterLobby sets m_lobbyId only when it accepts the lobby. After a refusal LeaveStoreLobby
    // would see 0 and do nothing, so the backend is told directly.
    if (EnterLobby(lobby))
        return true;
    // A lobby that is not taken is not stayed in either.
    backend->LeaveLobby(lobby, Store::GetCurrentUser());
    return false;
}

bool Lobby::JoinFoundLobby() { return !m_found.empty() && JoinLobby(m_found.front().id); }

void Lobby::TimeUp()
{
    // A war match keeps the result it already has.
    if (MatchKind == MatchStatistics::kMatchFriends || MatchKind == MatchStatistics::kMatchSingle)
        MatchResult = MatchStatistics::kResultReturnHome;
    EndMatch();
}

void Lobby::UpdateSearch(float dt)
{
    if (m_searchClock == -1.0f)
        return;
    m_searchClock += dt;
    if (m_lobbyId != 0)
    {
        const std::vector<uint64_t> present = GetLobbyMembers(m_lobbyId);
        if (std::find(present.begin(), present.end(), Store::GetCurrentUser()) == present.end())
        {
            // The store did not keep this player in the lobby (a join refused, the lobby gone with
            // the connection): the search goes on without it.
            ExpeditionInfo("Failure to join lobby.");
            m_lobbyId = 0;
            m_host = false;
            m_optionsReceived = false;
            return;
        }
        const int32_t members = static_cast<int32_t>(present.size());
        // Leave also sets the clock to -1, so the search ends here.
        if (members == 1 && !m_host)
        {
            // The owner has gone.
            Leave();
            return;
        }
        if (members > 1 && m_optionsReceived)
        {
            m_searchClock = -1.0f;
            ExpeditionInfo("Found players, start game.");
            m_network.reset();
            if (m_host)
            {
                ExpeditionInfo("I am server.");
                auto server = std::make_unique<MatchServerLink>();
                server->SetUpFromLobby(m_lobbyId);
                server->WelcomePlayers();
                m_network = std::move(server);
            }
            else
            {
                ExpeditionInfo("I am client.");
                m_network = std::make_unique<MatchClientLink>(m_lobbyOwnerId);
            }
            SetJoinable(false);
            // StartMatch takes a null m_network for a single match, so the link has to exist by
            // now.
            StartMatch();
            return;
        }
    }
    if (PendingJoinLobbyId != 0)
    {
        // Accepting both kinds lets the lobby's own options decide the handshake: a lobby with 2
        // stays at 2.
        m_options = LobbyEntries::kOptionsMask;
        // A lobby that cannot be joined is given up, so that the search goes on.
        if (!JoinLobby(PendingJoinLobbyId))
            PendingJoinLobbyId = 0;
        return;
    }
    // One step a frame: a request fills m_found, and the next frame joins its first entry. A
    // joiner waiting for the handshake does neither, because its list is empty and it is not the
    // host.
    if (!InviteFriendOption && m_searchPhase < 3 && m_modeIndex < static_cast<int32_t>(GameModes::GetOrder().size()))
    {
        if (!m_found.empty())
            JoinFoundLobby();
        else if (m_lobbyId == 0 || m_host)
            RequestLobbyList();
        return;
    }
    // A failed creation leaves m_lobbyId at 0, so the next frame tries again.
    if (m_lobbyId == 0)
        CreateLobby();
    // After two minutes alone the player is asked whether to go without a partner.
    if (m_searchClock > kBiomeQuestionSeconds && !IExpeditionHost::Get().HasOwnDialog())
        IExpeditionHost::Get().ShowBiomeEnterQuestion();
}

void Lobby::SendCommand(const char* name)
{
    m_lastCommand = name;
    if (m_lastCommand == "start_game")
        StartMatch();
    else if (m_lastCommand == "retry")
    {
        // The list passes start over, but an own lobby is kept and stays open while they run.
        m_modeIndex = GameModes::FirstEnabledFrom(0);
        m_searchPhase = 0;
        m_searchClock = 0.0f;
    }
    else if (m_lastCommand == "i_defeat")
        Surrender();
    else if (m_lastCommand == "return_to_home")
        ReturnToHomeCommand();
}

void Lobby::Surrender()
{
    MatchStatistics::Reset();
    MatchResult = MatchStatistics::kResultDefeat;
    // Keeps UpdateMatchClock from testing for defeat again. The match itself is ended by the
    // caller.
    m_surrendered = true;
    RecordDefeat();
    const uint8_t notice[2] = {53, 1};
    NetworkHelper::Push(NetMessages::CopyMessage(notice, sizeof(notice)), false);
}
