// The second layer's client over the store: packets, the connect request and the callbacks.
#include "Source/Game/net/HLK_ClientLink.h"

#include "Source/Game/net/HLK_ClientMessages.h"
#include "Source/Game/net/HLK_Listener.h"
#include "Source/Game/net/HLK_Lobby.h"
#include "Source/Game/saves/StoreServices.h"
#include "core/CoreServices.h"

#include <cctype>
#include <charconv>

namespace
{
// Connects the network client to the store: it registers for store events, filters incoming
// packets by sender, and builds the authenticated connect request. SendConnectRequest records the
// server's id first, and the receive loop and both peer-session callbacks then measure senders
// against that id. The auth ticket obtained there is held in m_ticket, where 0 means none, until a
// disconnect, a reset or the destructor cancels it. Loss of the store's process or its shutdown
// ends in a shutdown request to the host.
void LinkLog(const std::string& line) { CoreServices::Log(CoreServices::kInfo, line); }
// UpdateRichPresence writes this word and ParseConnectLobby searches for it, so both sides of an
// invitation depend on the same spelling.
constexpr const char* kConnectWord = "+connect_lobby";
} // namespace

// The callbacks capture this, so the object must stay at its address while they are registered.
HLK_ClientLink::HLK_ClientLink()
{
    using namespace Store;
    m_callbacks = {
        RegisterCallback<StoreServersConnected>([this](const auto& a) { OnStoreServersConnected(a); }),
        RegisterCallback<StoreServersDisconnected>([this](const auto& a) { OnStoreServersDisconnected(a); }),
        RegisterCallback<StoreServerConnectFailure>([this](const auto& a) { OnStoreServerConnectFailure(a); }),
        RegisterCallback<GameOverlayActivated>([this](const auto& a) { OnGameOverlayActivated(a); }),
        RegisterCallback<GameRichPresenceJoinRequested>([this](const auto& a) { OnGameJoinRequested(a); }),
        RegisterCallback<P2PSessionRequest>([this](const auto& a) { OnP2PSessionRequest(a); }),
        RegisterCallback<P2PSessionConnectFail>([this](const auto& a) { OnP2PSessionConnectFail(a); }),
        RegisterCallback<IPCFailure>([this](const auto& a) { OnIPCFailure(a); }),
        RegisterCallback<StoreShutdown>([this](const auto& a) { OnStoreShutdown(a); }),
    };
    Init();
}

HLK_ClientLink::~HLK_ClientLink()
{
    // Handles are released in reverse order of registration, and one the store no longer knows is
    // skipped. Any left behind would call into a destroyed object.
    for (auto it = m_callbacks.rbegin(); it != m_callbacks.rend(); ++it)
        if (Store::IsCallbackRegistered(*it))
            Store::UnregisterCallback(*it);
    if (m_ticket != 0)
        Store::CancelAuthTicket(m_ticket);
}

void HLK_ClientLink::Init()
{
    HLK_Client::Init();
    Store::IStoreBackend* backend = Store::Backend();
    const Store::UserId user = Store::GetCurrentUser();
    // The own id is set only for a logged-on user; it later goes into the password proof.
    if (backend && user != 0 && backend->IsLoggedOn(user))
        SetOwnStoreId(user);
}

void HLK_ClientLink::ReceiveLoop()
{
    // Read once and captured by value, so a message that changes the server during Dispatch does
    // not alter the filter for the rest of this pass.
    const uint64_t server = GetServerStoreId();
    // Only the server is heard, and a listed server this client pinged with its time answer alone.
    NetMessages::ReceiveLoop(
        NetMessages::Layer::Current,
        [this, server](uint64_t sender) { return (server != 0 && sender == server) || WasPinged(sender); },
        [this, server](uint8_t id, const uint8_t* data, uint32_t size, uint64_t sender) {
            // The sender filter above also lets pinged servers in, so the message id is checked
            // here: from such a server kPingTime is dispatched and anything else is dropped.
            if ((server != 0 && sender == server) || id == HLK_MessageId::kPingTime)
                Dispatch(id, data, size, sender);
        });
}

void HLK_ClientLink::Disconnect()
{
    // The status is tested before the base class call, which may change it.
    if (GetConnectionStatus() != HLK_Connection::kNone)
    {
        if (m_ticket != 0)
            Store::CancelAuthTicket(m_ticket);
        // Zeroing the handle keeps a later reset or the destructor from cancelling the same ticket
        // twice.
        m_ticket = 0;
    }
    HLK_Client::Disconnect();
}

// Unlike Disconnect, this cancels a held ticket whatever the connection status is.
void HLK_ClientLink::ResetConnection()
{
    if (m_ticket != 0)
        Store::CancelAuthTicket(m_ticket);
    m_ticket = 0;
    HLK_Client::ResetConnection();
}

void HLK_ClientLink::OpenInviteDialog()
{
    if (HasLobby())
        Store::ActivateGameOverlayInviteDialog(GetJoinedLobby());
}

void HLK_ClientLink::UpdateRichPresence()
{
    // For lobby 42 the published value is "+connect_lobby 42", which ParseConnectLobby turns back
    // into 42 on the joining side.
    if (HasLobby())
        Store::SetRichPresence("connect", std::string(kConnectWord) + " " + std::to_string(GetJoinedLobby()));
}

void HLK_ClientLink::SendConnectRequest(uint64_t serverId, bool secure, const std::vector<uint8_t>& nonce)
{
    (void)secure;
    SetConnectionStatus(HLK_Connection::kRequestSent);
    // Must precede the send: replies and session requests are accepted only from the stored server
    // id, so an answer would otherwise be dropped.
    SetServerStoreId(serverId);
    // The lobby names the game server its players connect to.
    if (HLK_Lobby* lobby = HLK_Lobby::Instance())
        lobby->SetGameServer(serverId);
    UpdateRichPresence();
    // A ticket held from before is replaced; the store lets it lapse with its session.
    std::array<uint8_t, Store::kMaxTicketSize> ticket{};
    uint32_t ticketSize = 0;
    // The buffer has the largest ticket size; ticketSize tells the message how much of it is used.
    m_ticket = Store::GetAuthSessionTicket(ticket.data(), static_cast<uint32_t>(ticket.size()), ticketSize);
    // The password itself never travels: its proof is bound to this server's nonce and this user.
    const std::string password = HLK_ClientMessages::CutUtf8(GetPassword(), HLK_ClientMessages::kPasswordField - 1);
    // The proof covers the password as cut to its field, so characters beyond the cut have no
    // effect on it.
    const std::string proof = Store::PasswordProof(password, nonce.data(), nonce.size(), GetOwnStoreId());
    const NetMessages::Buffer message =
        HLK_ClientMessages::ConnectRequest(GetOwnPersonaName(), ticket.data(), ticketSize, proof, IsSkipPasswordSet());
    SendToServer(message, Store::kSendReliable);
}

void HLK_ClientLink::OnStoreServersConnected(const Store::StoreServersConnected&)
{
    Store::IStoreBackend* backend = Store::Backend();
    if (!backend || !backend->IsLoggedOn(Store::GetCurrentUser()))
        LinkLog("Got the store servers connected, but not logged on?");
}

void HLK_ClientLink::OnStoreServersDisconnected(const Store::StoreServersDisconnected&)
{
    LinkLog("Got the store servers disconnected");
}

void HLK_ClientLink::OnStoreServerConnectFailure(const Store::StoreServerConnectFailure& answer)
{
    LinkLog("Store server connect failure: " + std::to_string(answer.result));
}

void HLK_ClientLink::OnGameOverlayActivated(const Store::GameOverlayActivated& answer)
{
    LinkLog(answer.active ? "Store overlay now active" : "Store overlay now inactive");
}

// Returns the lobby id that follows the connect word, wherever the word stands in the text, or 0
// when there is none.
uint64_t HLK_ClientLink::ParseConnectLobby(const std::string& connect)
{
    const std::string word = std::string(kConnectWord) + " ";
    const size_t at = connect.find(word);
    if (at == std::string::npos)
        return 0;
    const char* begin = connect.data() + at + word.size();
    const char* end = connect.data() + connect.size();
    uint64_t id = 0;
    // The empty check must come first, since the digit test reads *begin. The cast is needed
    // because isdigit is undefined for negative char values.
    if (begin == end || !std::isdigit(static_cast<unsigned char>(*begin)))
        return 0;
    // Parsing stops at the first non-digit, so "+connect_lobby 42 x" gives 42, while a number too
    // large for 64 bits reports an error and gives 0.
    const auto [next, error] = std::from_chars(begin, end, id);
    (void)next;
    return error == std::errc() ? id : 0;
}

void HLK_ClientLink::OnGameJoinRequested(const Store::GameRichPresenceJoinRequested& answer)
{
    // The listener is created on demand, before the pending lobby is handed over. Text that does
    // not parse hands over 0.
    if (!HLK_Listener::Instance())
        HLK_Listener::CreateInstance();
    HLK_Listener::SetPendingLobby(ParseConnectLobby(answer.connect));
}

void HLK_ClientLink::OnP2PSessionRequest(const Store::P2PSessionRequest& answer)
{
    // Only the server being joined may open a session with this client.
    if (answer.remote == 0 || answer.remote != GetServerStoreId())
    {
        LinkLog("Refused a peer session of a user who is not this game's server.");
        return;
    }
    m_accepted.push_back(answer.remote);
}

std::string HLK_ClientLink::SessionErrorText(uint8_t error)
{
    switch (error)
    {
    case 1: return "target is not running the same game";
    case 2: return "the store refused the local user";
    case 3: return "target user isn't connected to the store";
    case 4: return "time out, target isn't responding";
    // Codes outside 1 to 4 give an empty text, so the log line simply ends after its colon.
    default: return {};
    }
}

void HLK_ClientLink::OnP2PSessionConnectFail(const Store::P2PSessionConnectFail& answer)
{
    // A failed session with another peer, such as a server that was only pinged, must not end the
    // current game.
    if (answer.remote == 0 || answer.remote != GetServerStoreId())
        return;
    LinkLog("Store session connect fail: " + SessionErrorText(answer.error));
    LinkLog("Failed to make P2P connection, quiting server");
    IHLK_ClientHost& host = IHLK_ClientHost::Get();
    const std::u16string text = host.Localize("server_lost");
    host.AddChatLine(text, u"");
    host.ShowBanner(text);
    // Comes last because the reset also cancels the ticket; by then the player has been told
    // through chat and banner.
    ResetConnection();
}

void HLK_ClientLink::OnIPCFailure(const Store::IPCFailure&)
{
    if (s_ipcFailed)
        return;
    // Raised before the modal box opens, so a repeated failure arriving meanwhile returns at once
    // instead of stacking a second box.
    s_ipcFailed = true;
    LinkLog("Store IPC Failure, shutting down");
    IHLK_ClientHost& host = IHLK_ClientHost::Get();
    host.ShowMessageBox("Store Connection Error", "Connection to the store lost, exiting");
    host.RequestShutdown();
}

void HLK_ClientLink::OnStoreShutdown(const Store::StoreShutdown&)
{
    // This flag is separate from the one for IPC failure, so each kind of event can request the
    // shutdown once. No box is shown here.
    if (s_shutdownSeen)
        return;
    s_shutdownSeen = true;
    LinkLog("Store shutdown request, shutting down");
    IHLK_ClientHost::Get().RequestShutdown();
}
