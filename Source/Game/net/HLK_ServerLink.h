// The second layer's server over the store: the store's game server of this process (its own id,
// log-on, ticket checks), the peer-to-peer packets to and from the players, the greeting 64
// answered with the server's id and a nonce, the leave notice 67, and the store's callbacks.
#pragma once

#include "Source/Game/net/HLK_Server.h"
#include "Tarnex/libs/store/StoreAuth.h"
#include "Tarnex/libs/store/StoreClient.h"

#include <array>
#include <cstdint>
#include <string>

class HLK_ServerLink : public HLK_Server
{
public:
    HLK_ServerLink();
    ~HLK_ServerLink() override;

    // The base's settings, then the store's game server: log-on and the published details.
    bool Init(const HLK_HostSettings& settings) override;
    // Reads every waiting packet of the game server's id and dispatches it.
    void ReceiveLoop() override;
    // The base's handling, then the greeting and the leave notice.
    void Dispatch(uint8_t id, const uint8_t* data, uint32_t size, uint64_t sender) override;
    uint64_t GetServerId() const override;
    // A send type outside 0-3 goes as 0; a failed send is logged.
    bool Send(uint64_t peer, const uint8_t* data, uint32_t size, int32_t sendType) override;
    using HLK_Server::Send;
    void OnPlayerDisconnected(int32_t slot) override;
    void OnAuthCompleted(bool ok, int32_t pendingIndex) override;
    bool BeginAuth(uint64_t storeId, const uint8_t* ticket, uint32_t ticketLength) override;

    // The store's answers.
    void OnServersConnected();
    void OnServersConnectFailure();
    void OnServersDisconnected();
    // The secure mode and the game server's id (its low 32 bits) in the log.
    void OnPolicyResponse();
    void OnValidateAuthTicketResponse(const Store::ValidateAuthTicketResponse& answer);
    void OnP2PSessionRequest(const Store::P2PSessionRequest& answer);
    void OnP2PSessionConnectFail(const Store::P2PSessionConnectFail& answer);

    // The session error's text in the log ("" for an error the store does not name).
    static std::string SessionErrorText(uint8_t error);

private:
    void PublishDetails();

    std::array<Store::CallbackHandle, 3> m_callbacks{};
    uint64_t m_serverId = 0;
};
