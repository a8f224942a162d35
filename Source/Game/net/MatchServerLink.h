// The hosting end of the older layer over the store's peer sessions: its players come from the
// lobby's members; it closes sessions and drops a player whose session failed.
#pragma once

#include "Source/Game/net/BaseServer.h"
#include "Tarnex/libs/store/StoreClient.h"

#include <cstdint>
#include <vector>

class MatchServerLink : public BaseServer
{
public:
    MatchServerLink();
    ~MatchServerLink() override;

    void ClosePeer(uint64_t peer) override;

    // Reads the lobby's members through the store and makes them the players.
    void SetUpFromLobby(uint64_t lobby);
    // The players from a member list: every member but the local user, in order.
    void SetUpFromMembers(const std::vector<uint64_t>& members);
    void OnP2PSessionConnectFail(const Store::P2PSessionConnectFail& answer);

    uint64_t GetLobby() const { return m_lobby; }
    const std::vector<uint64_t>& GetClosedSessions() const { return m_closed; }

protected:
    virtual bool IsLocalUserOnline() const { return Store::IsOnline(); }

private:
    Store::CallbackHandle m_callback = 0;
    uint64_t m_lobby = 0;
    std::vector<uint64_t> m_closed;
};
