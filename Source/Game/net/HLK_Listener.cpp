// The lobby-join listener.
#include "Source/Game/net/HLK_Listener.h"

#include "Source/Game/net/GameChat.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/HLK_Lobby.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/saves/StoreServices.h"
#include "core/CoreServices.h"
#include "core/GlobalEvents.h"

namespace
{
// Joins come in through the store's join callback or through the queued lobby id that OnFrame
// picks up, and both lead to RequestJoin. The request waits in m_requested until the store's data
// update arrives, because the "guid" key decides how the lobby is handled. JoinRequestedLobby then
// clears the request and leaves the id in PendingJoinLobbyId, drops it, or starts the client.
void ListenerLog(const std::string& line) { CoreServices::Log(CoreServices::kInfo, line); }
} // namespace

HLK_Listener* HLK_Listener::CreateInstance()
{
    // The old listener goes first: its destructor unregisters its callbacks, so one store event is
    // not handled twice.
    delete Instance();
    ListenerLog("Create instance of HLK_Listener");
    return new HLK_Listener();
}

HLK_Listener::HLK_Listener()
{
    m_joinRequests = Store::RegisterCallback<Store::GameLobbyJoinRequested>(
        [this](const Store::GameLobbyJoinRequested& request) { OnGameLobbyJoinRequested(request); });
    m_dataUpdates = Store::RegisterCallback<Store::LobbyDataUpdate>(
        [this](const Store::LobbyDataUpdate& update) { OnLobbyDataUpdate(update); });
}

HLK_Listener::~HLK_Listener()
{
    // Both handlers capture this, so neither may stay registered once the listener is gone.
    for (const Store::CallbackHandle handle : {m_joinRequests, m_dataUpdates})
        if (Store::IsCallbackRegistered(handle))
            Store::UnregisterCallback(handle);
}

void HLK_Listener::OnFrame(float dt)
{
    (void)dt;
    if (s_queuedLobby == 0)
        return;
    // Cleared before the request, so one queued id gives one request and not one each frame.
    const uint64_t lobby = s_queuedLobby;
    s_queuedLobby = 0;
    RequestJoin(lobby);
}

void HLK_Listener::OnGameLobbyJoinRequested(const Store::GameLobbyJoinRequested& request)
{
    RequestJoin(request.lobby);
}

void HLK_Listener::OnLobbyDataUpdate(const Store::LobbyDataUpdate& update)
{
    if (update.success)
        JoinRequestedLobby(update.lobby);
    else
        m_requested = 0;
}

void HLK_Listener::RequestJoin(uint64_t lobby)
{
    ListenerLog("join to " + std::to_string(lobby));
    m_requested = lobby;
    Store::RequestLobbyData(lobby);
}

void HLK_Listener::JoinRequestedLobby(uint64_t lobby)
{
    if (m_requested == 0)
        return;
    m_requested = 0;
    // A lobby without "guid" is an older expedition lobby: the running game hands it on.
    if (GetLobbyData(lobby, "guid").empty())
    {
        PendingJoinLobbyId = lobby;
        return;
    }
    HLK_Client* client = HLK_Client::Instance();
    // m_requested is already 0 here, so a join turned down by this check or the next is dropped,
    // not retried.
    if (client && HLK_Lobby::Instance())
        return;
    const int32_t mode = GameSession::GetNetworkMode();
    if (mode == GameSession::kNetworkSecondLayer && client)
    {
        ListenerLog("Already in the game.");
        return;
    }
    IHLK_ClientHost& host = IHLK_ClientHost::Get();
    if (mode == GameSession::kNetworkAlone)
        host.SaveRunningGame();
    client = HLK_Client::CreateInstance();
    client->JoinLobby(lobby, true);
    client->SetServerName(GetLobbyData(lobby, "server_name"));
    SendGlobalEvent(EventName("CloseAllDialogs"));
    host.ShowJoinWaitScreen();
    GameChat::Instance()->Clear();
    // Forgets an older lobby's id left by an earlier request, so that it is not handed on after
    // this join.
    PendingJoinLobbyId = 0;
}
