// The hosting end of the older network layer: one record per joined player, each welcomed with
// a slot and a colour; it answers latency probes and time requests, sends each ready player the
// whole world in chunks, relays the players' world changes to the other players, keeps the game
// speed and the players' views in step and streams its weather and water changes.
// Packets are read only from the players in its list.
#pragma once

#include "Source/Game/net/MatchNetHost.h"
#include "Source/Game/net/NetworkBase.h"

#include <cstdint>
#include <string>
#include <vector>

struct PlayerRecord
{
    int32_t index = 0;
    std::string name;
    int32_t joined = 1;
    uint64_t storeId = 0;
    int32_t playerState = 1;
    bool worldRequest = false;
    float wantedSpeed = 1.0f;
    float relayedSpeed = 1.0f;
    int32_t slot = 1;
    NetworkHelper::PlayerView view;
};

class BaseServer : public NetworkBase
{
public:
    // The report timer's limit: a player silent this long is taken to lag by 1 s.
    static constexpr float kReportLimit = 7.0f;
    // The others' speed with no players.
    static constexpr float kNoPlayersSpeed = 999.0f;

    BaseServer();

    void Update(float dt) override;
    bool IsRunning() const override { return !m_players.empty(); }
    void Disconnect() override;
    void SetState(int32_t state) override;
    void RemovePeer(uint64_t peer) override;
    void SendParcel(const std::vector<int32_t>& items) override;
    void Dispatch(uint8_t id, const uint8_t* data, uint32_t size, uint64_t sender) override;
    void SendUnreliable(const uint8_t* data, uint32_t size, bool noDelay) override;
    void SendReliable(const uint8_t* data, uint32_t size, bool sendNow) override;
    void OnGameEvent(const NetworkHelper::SentGameEvent& event) override;
    bool IsExpectedSender(uint64_t sender) const override { return FindPlayer(sender) != nullptr; }

    void RemovePlayer(uint64_t storeId);
    void WelcomePlayers();
    void SendWorld(PlayerRecord& player);

    std::vector<PlayerRecord>& GetPlayers() { return m_players; }
    const std::vector<NetworkHelper::Colour>& GetFreeColours() const { return m_freeColours; }
    PlayerRecord* FindPlayer(uint64_t storeId);
    const PlayerRecord* FindPlayer(uint64_t storeId) const;
    void SetOwnId(uint64_t id) { m_ownId = id; }

protected:
    // One packet to one player.
    void SendTo(uint64_t player, const uint8_t* data, uint32_t size, int32_t sendType);
    void Relay(const uint8_t* data, uint32_t size, uint64_t sender);
    void StartMatch();
    void UpdatePlaying(float dt);
    void SendViews();
    void SendEnvironment();
    void RebuildViews();

    std::vector<PlayerRecord> m_players;
    uint64_t m_relayExclusion = 0;
    std::vector<NetworkHelper::Colour> m_freeColours;
    float m_reportTimer = 0.0f;
    uint64_t m_ownId = 0;
    MatchEnvironmentChanges m_environment;
};
