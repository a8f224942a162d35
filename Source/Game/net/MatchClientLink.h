// The joining end of the older layer over the store's peer sessions: it accepts a session only
// from its lobby's host, closes sessions and reacts to a failed one.
#pragma once

#include "Source/Game/net/BaseClient.h"
#include "Tarnex/libs/store/StoreClient.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class MatchClientLink : public BaseClient
{
public:
    // host: the lobby's host, the only user whose session and packets are taken.
    explicit MatchClientLink(uint64_t host);
    ~MatchClientLink() override;

    void Disconnect() override;
    void ClosePeer(uint64_t peer) override;

    void OnP2PSessionRequest(const Store::P2PSessionRequest& answer);
    void OnP2PSessionConnectFail(const Store::P2PSessionConnectFail& answer);
    // The log line of a session error ("" for an error the store does not name).
    static std::string SessionErrorText(uint8_t error);

    const std::vector<uint64_t>& GetAcceptedSessions() const { return m_accepted; }
    const std::vector<uint64_t>& GetClosedSessions() const { return m_closed; }

protected:
    // Whether the local user is online in the store: a failure then ends the session correctly.
    virtual bool IsLocalUserOnline() const { return Store::IsOnline(); }

private:
    std::array<Store::CallbackHandle, 2> m_callbacks{};
    std::vector<uint64_t> m_accepted;
    std::vector<uint64_t> m_closed;
};
