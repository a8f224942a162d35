// The second layer's server over the store: packets, the greeting and leave notice, ticket checks
// and the store's callbacks.
#include "Source/Game/net/HLK_ServerLink.h"

#include "Source/Game/net/HLK_ClientMessages.h"
#include "Source/Game/net/HLK_ServerHost.h"
#include "Source/Game/net/HLK_ServerMessages.h"
#include "core/CoreServices.h"
#include "core/GlobalEvents.h"

namespace
{
void ServerLinkLog(const std::string& line) { CoreServices::Log(CoreServices::kInfo, line); }
} // namespace

// The three handlers capture this, so their registrations must not outlive the object; the handles
// are kept in m_callbacks for the destructor to take back.
HLK_ServerLink::HLK_ServerLink()
{
    using namespace Store;
    m_callbacks = {
        RegisterCallback<ValidateAuthTicketResponse>([this](const auto& a) { OnValidateAuthTicketResponse(a); }),
        RegisterCallback<P2PSessionRequest>([this](const auto& a) { OnP2PSessionRequest(a); }),
        RegisterCallback<P2PSessionConnectFail>([this](const auto& a) { OnP2PSessionConnectFail(a); }),
    };
}

HLK_ServerLink::~HLK_ServerLink()
{
    // A non-zero m_serverId means Init got through its log-on, so an instance that never logged on
    // leaves the store's game server alone.
    if (m_serverId != 0)
        Store::GameServer::LogOff();
    // Handles are released in reverse order of registration, and one the store no longer knows is
    // skipped.
    for (auto it = m_callbacks.rbegin(); it != m_callbacks.rend(); ++it)
        if (Store::IsCallbackRegistered(*it))
            Store::UnregisterCallback(*it);
}

// The result tells only whether the base accepted the settings. A failed store log-on is logged
// and leaves m_serverId at 0, which later stops ReceiveLoop and makes Send fail, but Init can
// still return true.
bool HLK_ServerLink::Init(const HLK_HostSettings& settings)
{
    const bool loaded = HLK_Server::Init(settings);
    ServerLinkLog("Creating Quarrymoot game server...");
    SetStoreLoggedOn(false);
    // A game server that is already logged on is reused; LogOn runs only when IsLoggedOn is false.
    if (Store::GameServer::IsLoggedOn() || Store::GameServer::LogOn())
    {
        ServerLinkLog("Success.");
        // The id must be set before OnServersConnected, because that call reaches
        // OnPolicyResponse, which logs it.
        m_serverId = Store::GameServer::GetServerId();
        OnServersConnected();
    }
    else
    {
        ServerLinkLog("The store's game server could not start");
        OnServersConnectFailure();
    }
    return loaded;
}

uint64_t HLK_ServerLink::GetServerId() const { return m_serverId; }

void HLK_ServerLink::ReceiveLoop()
{
    if (m_serverId == 0)
        return;
    // The filter turns away sender id 0 and lets other senders through, known player or not;
    // Dispatch and the base decide what their packets may do.
    NetMessages::ReceiveLoopAs(
        m_serverId, NetMessages::Layer::Current, [](uint64_t sender) { return sender != 0; },
        [this](uint8_t id, const uint8_t* data, uint32_t size, uint64_t sender) { Dispatch(id, data, size, sender); });
}

void HLK_ServerLink::Dispatch(uint8_t id, const uint8_t* data, uint32_t size, uint64_t sender)
{
    // The base sees the packet first, even one that the check below then drops for having no data
    // or a first byte that differs from id.
    HLK_Server::Dispatch(id, data, size, sender);
    if (!data || size == 0 || data[0] != id)
        return;
    if (id == HLK_MessageId::kHello)
    {
        // The nonce is issued for this sender and travels in the same message as the server's id,
        // sent reliably because the client's password proof depends on it.
        const std::array<uint8_t, kNonceSize> nonce = IssueNonce(sender);
        Send(sender, HLK_ServerMessages::ServerInfo(m_serverId, false, nonce.data(), kNonceSize), Store::kSendReliable);
        return;
    }
    if (id != HLK_MessageId::kLeave)
        return;
    // A leaving peer may hold a player slot, a pending entry or both, so the two lists are
    // searched separately and each search stops at its first match.
    bool found = false;
    for (int32_t i = 0; i < kSlots; ++i)
        if (GetSlots()[static_cast<size_t>(i)].active && GetSlots()[static_cast<size_t>(i)].storeId == sender)
        {
            found = true;
            OnPlayerDisconnected(i);
            break;
        }
    for (int32_t i = 0; i < kSlots; ++i)
    {
        HLK_PlayerSlot& pending = PendingAt(i);
        if (pending.active && pending.storeId == sender)
        {
            // A pending peer has no player slot to pass to OnPlayerDisconnected, so its store
            // session is ended here and the entry is freed by hand. The disconnect uses sender, so
            // clearing storeId afterwards loses nothing.
            Store::GameServer::SendUserDisconnect(sender);
            pending.active = false;
            pending.storeId = 0;
            break;
        }
    }
    if (!found)
        ServerLinkLog("Got a client leaving server msg, but couldn't find a matching client.");
}

bool HLK_ServerLink::Send(uint64_t peer, const uint8_t* data, uint32_t size, int32_t sendType)
{
    // The range test relies on the send types being consecutive numbers: 0 to 3 pass unchanged,
    // while -1 or 4 becomes kSendUnreliable.
    if (sendType < Store::kSendUnreliable || sendType > Store::kSendReliableWithBuffering)
        sendType = Store::kSendUnreliable;
    Store::IStoreBackend* backend = Store::Backend();
    // The conditions run left to right, so the backend is called only when it exists, the server
    // has an id, and both peer and data are set. Any miss ends in the same log line and false as a
    // send the backend refuses.
    if (backend && m_serverId != 0 && peer != 0 && data &&
        backend->SendP2PPacket(m_serverId, peer, data, size, sendType, 0))
        return true;
    ServerLinkLog("Failed sending data to a client.");
    return false;
}

bool HLK_ServerLink::BeginAuth(uint64_t storeId, const uint8_t* ticket, uint32_t ticketLength)
{
    // True means only that the store has taken the ticket for checking. The verdict comes later
    // through OnValidateAuthTicketResponse, which finds the peer by its store id among the pending
    // entries.
    return Store::GameServer::BeginAuthSession(ticket, ticketLength, storeId) == Store::kBeginAuthOk;
}

void HLK_ServerLink::OnPlayerDisconnected(int32_t slot)
{
    // The check comes before the base call and the array access, since the slot number is used as
    // an index below.
    if (!IsValidSlot(slot))
    {
        ServerLinkLog("Trying to remove player at invalid position");
        return;
    }
    HLK_Server::OnPlayerDisconnected(slot);
    Store::GameServer::EndAuthSession(GetSlots()[static_cast<size_t>(slot)].storeId);
}

void HLK_ServerLink::OnAuthCompleted(bool ok, int32_t pendingIndex)
{
    if (pendingIndex < 0 || pendingIndex >= kSlots)
    {
        ServerLinkLog("Got auth completed callback for client who is not pending");
        return;
    }
    // The store id is copied before the base handles the result, so ending the session does not
    // depend on what the base leaves in the pending entry.
    const uint64_t peer = GetPending()[static_cast<size_t>(pendingIndex)].storeId;
    HLK_Server::OnAuthCompleted(ok, pendingIndex);
    // A refused peer's session is ended at once; an accepted one keeps its session until
    // OnPlayerDisconnected ends it.
    if (!ok)
        Store::GameServer::EndAuthSession(peer);
}

void HLK_ServerLink::OnValidateAuthTicketResponse(const Store::ValidateAuthTicketResponse& answer)
{
    // The answer carries a user id and no index, so the pending entry is found by search. The
    // first active match is settled and the loop left; an answer for a user who is not pending has
    // no effect.
    for (int32_t i = 0; i < kSlots; ++i)
    {
        const HLK_PlayerSlot& pending = GetPending()[static_cast<size_t>(i)];
        if (!pending.active || pending.storeId != answer.user)
            continue;
        const std::string name = IHLK_ServerHost::Get().GetPersonaName(answer.user);
        if (answer.response == Store::kAuthResponseOk)
        {
            ServerLinkLog("Auth completed for a " + name + ". Connected.");
            OnAuthCompleted(true, i);
        }
        else
        {
            ServerLinkLog("Auth failed for a " + name + ".");
            OnAuthCompleted(false, i);
        }
        return;
    }
}

void HLK_ServerLink::OnServersConnected()
{
    ServerLinkLog("QuarrymootServer connected to the store successfully");
    // The logged-on state is set before the details are published, so whoever handles the
    // Hearthlink_ServerStarted event already finds it true.
    SetStoreLoggedOn(true);
    PublishDetails();
    OnPolicyResponse();
}

void HLK_ServerLink::OnPolicyResponse()
{
    // The store here has no secure mode: message 2 says so with its flag 0.
    ServerLinkLog("QuarrymootServer is not in the store's secure mode");
    // The cast keeps the low 32 bits, so an id of 0x100000005 is logged as 5.
    ServerLinkLog("Game server store id: " + std::to_string(static_cast<uint32_t>(m_serverId)));
}

void HLK_ServerLink::OnServersConnectFailure()
{
    SetStoreLoggedOn(false);
    ServerLinkLog("QuarrymootServer failed to connect to the store");
}

void HLK_ServerLink::OnServersDisconnected()
{
    SetStoreLoggedOn(false);
    ServerLinkLog("QuarrymootServer got logged out of the store");
}

void HLK_ServerLink::PublishDetails()
{
    // The store here keeps no server browser: the lobby carries the details to the players.
    Store::IStoreBackend* backend = Store::Backend();
    // Without a backend the owner is logged as an empty name, and the start event below is still
    // sent.
    const std::string owner = backend ? backend->GetPersonaName(Store::GetCurrentUser()) : std::string();
    ServerLinkLog("Server '" + GetSettings().name + "' started | Max players: " + std::to_string(GetMaxPlayers()) +
                  " | Owner: " + owner);
    SendGlobalEvent(EventName("Hearthlink_ServerStarted"));
}

void HLK_ServerLink::OnP2PSessionRequest(const Store::P2PSessionRequest& answer)
{
    // Every session is accepted: what a peer may send is decided per message.
    (void)answer;
}

std::string HLK_ServerLink::SessionErrorText(uint8_t error)
{
    switch (error)
    {
    case 1: return "target is not running the same game";
    case 2: return "local user doesn't own the app that is running";
    case 3: return "target user isn't connected to the store";
    case 4: return "time out, target isn't responding";
    default: return {};
    }
}

void HLK_ServerLink::OnP2PSessionConnectFail(const Store::P2PSessionConnectFail& answer)
{
    // Only active player slots are searched. A failure for a remote id that holds none is passed
    // over without a log line.
    for (int32_t i = 0; i < kSlots; ++i)
    {
        const HLK_PlayerSlot& slot = GetSlots()[static_cast<size_t>(i)];
        if (slot.active && slot.storeId == answer.remote)
        {
            ServerLinkLog("Store session connect fail: " + SessionErrorText(answer.error));
            ServerLinkLog("Disconnected dropped user.");
            // The dropped player goes through the same path as one who sent a leave notice, so the
            // base's handling and the end of the auth session both happen.
            OnPlayerDisconnected(i);
            return;
        }
    }
}
