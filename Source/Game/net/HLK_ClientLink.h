// The second layer's client over the store: it reads the store's peer-to-peer packets, sends the
// connect request with the store's ticket and the password's proof, keeps the rich-presence
// "connect" text, and reacts to the store's callbacks (the store's connection, the overlay, join
// requests, peer sessions, the loss of the store's process).
#pragma once

#include "Source/Game/net/HLK_Client.h"
#include "Tarnex/libs/store/StoreAuth.h"
#include "Tarnex/libs/store/StoreClient.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class HLK_ClientLink : public HLK_Client
{
public:
    HLK_ClientLink();
    ~HLK_ClientLink() override;

    void Init() override;
    // Reads the waiting packets; only the server's (with the length their id needs) are handled.
    void ReceiveLoop() override;
    void Disconnect() override;
    void ResetConnection() override;
    void OpenInviteDialog() override;
    // Message 65 to the server: the persona name, a new ticket, the password's proof over the
    // server's nonce and the own id, the skip-password flag.
    void SendConnectRequest(uint64_t serverId, bool secure, const std::vector<uint8_t>& nonce) override;
    void UpdateRichPresence() override;

    // The store callbacks.
    void OnStoreServersConnected(const Store::StoreServersConnected& answer);
    void OnStoreServersDisconnected(const Store::StoreServersDisconnected& answer);
    void OnStoreServerConnectFailure(const Store::StoreServerConnectFailure& answer);
    void OnGameOverlayActivated(const Store::GameOverlayActivated& answer);
    void OnGameJoinRequested(const Store::GameRichPresenceJoinRequested& answer);
    void OnP2PSessionRequest(const Store::P2PSessionRequest& answer);
    void OnP2PSessionConnectFail(const Store::P2PSessionConnectFail& answer);
    void OnIPCFailure(const Store::IPCFailure& answer);
    void OnStoreShutdown(const Store::StoreShutdown& answer);

    // The session error's text in the log ("" for an error the store does not name).
    static std::string SessionErrorText(uint8_t error);
    // The lobby id after "+connect_lobby" and one blank; 0 when no number follows.
    static uint64_t ParseConnectLobby(const std::string& connect);
    // The users whose peer-to-peer sessions were accepted.
    const std::vector<uint64_t>& GetAcceptedSessions() const { return m_accepted; }
    Store::AuthTicket GetTicket() const { return m_ticket; }
    // The once-a-run marks of the store's process loss and shutdown (tests start a run anew).
    static void ResetOnceFlags()
    {
        s_ipcFailed = false;
        s_shutdownSeen = false;
    }

private:
    Store::AuthTicket m_ticket = 0;
    std::array<Store::CallbackHandle, 9> m_callbacks{};
    std::vector<uint64_t> m_accepted;
    static inline bool s_ipcFailed = false;
    static inline bool s_shutdownSeen = false;
};
