// The older layer's joining end over the store.
#include "Source/Game/net/MatchClientLink.h"

#include "Source/Game/net/MatchStatistics.h"
#include "core/CoreServices.h"

namespace
{
// Handles the joining player's side of a match through two store callbacks. A session request is
// compared with the expected host and either refused or noted as accepted. A connection failure is
// logged, may end the session, and stops the client when the failed peer is its current server.
// The server id ties the paths together: once it is zero, neither a disconnect nor a later failure
// does anything for that server.
void ClientLinkLog(const std::string& line) { CoreServices::Log(CoreServices::kInfo, line); }
} // namespace

// The expected host is set before the callbacks are registered, so no request is compared with an
// unset host. Both callbacks capture this object, so they must not outlive it.
MatchClientLink::MatchClientLink(uint64_t host)
{
    SetExpectedHost(host);
    m_callbacks = {
        Store::RegisterCallback<Store::P2PSessionRequest>([this](const auto& a) { OnP2PSessionRequest(a); }),
        Store::RegisterCallback<Store::P2PSessionConnectFail>([this](const auto& a) { OnP2PSessionConnectFail(a); }),
    };
}

MatchClientLink::~MatchClientLink()
{
    for (Store::CallbackHandle handle : m_callbacks)
        if (Store::IsCallbackRegistered(handle))
            Store::UnregisterCallback(handle);
}

void MatchClientLink::Disconnect()
{
    // Without a server there is nobody to notify; this also makes a second call do nothing.
    if (m_serverId == 0)
        return;
    const NetMessages::Buffer notice = DisconnectNotice();
    SendUnreliable(notice.data(), notice.size, false);
    m_serverId = 0;
}

void MatchClientLink::ClosePeer(uint64_t peer)
{
    if (peer != 0)
        m_closed.push_back(peer);
}

void MatchClientLink::OnP2PSessionRequest(const Store::P2PSessionRequest& answer)
{
    // Only the lobby's host may open a session with this player.
    if (answer.remote == 0 || answer.remote != GetExpectedHost())
    {
        ClientLinkLog("Refused a peer session of a user who is not the match's host.");
        return;
    }
    // Repeated requests from the host are not merged, so the list may hold the same id more than
    // once.
    m_accepted.push_back(answer.remote);
}

std::string MatchClientLink::SessionErrorText(uint8_t error)
{
    switch (error)
    {
    case 1: return "The remote user isn't running the same game (appID) as you are.";
    case 2: return "The store refused the local user's connection.";
    case 3: return "The remote user doesn't have a connection to the store.";
    case 4: return "The remote user isn't responding. This could be because no physical connection could be made.";
    default: return {};
    }
}

void MatchClientLink::OnP2PSessionConnectFail(const Store::P2PSessionConnectFail& answer)
{
    if (const std::string text = SessionErrorText(answer.error); !text.empty())
        ClientLinkLog(text);
    // A failure while online counts as a session ended correctly.
    if (IsLocalUserOnline())
        EndSession();
    // The session may already have been ended above, whichever peer failed; only the failure of
    // the current server goes on to stop the client.
    if (answer.remote == 0 || answer.remote != m_serverId)
        return;
    ReleaseRemoteCreatures(-1);
    ShowPartnerLost();
    ClientLinkLog("Failed to make P2P connection, quiting server.");
    m_serverId = 0;
    m_running = false;
}
