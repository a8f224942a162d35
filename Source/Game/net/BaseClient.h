// The joining end of the older network layer: it learns its slot and colour from the host,
// reports its state, measures its latency, receives the host's world in chunks and sets it up,
// keeps the game speed and its view in step and applies what the host sends or relays.
// It takes packets only from the host of its lobby (the transport names it): another sender's are
// dropped by the receive loop, and a welcome naming another host is ignored.
#pragma once

#include "Source/Game/net/NetworkBase.h"

#include <array>
#include <cstdint>
#include <vector>

class BaseClient : public NetworkBase
{
public:
    // Pings of one latency probe, and the seconds between probes.
    static constexpr int32_t kProbePings = 5;
    static constexpr float kProbeInterval = 0.02f;
    static constexpr float kProbePeriod = 5.0f;
    // The latency assumed when the probe goes unanswered.
    static constexpr float kSilentLatency = 1.0f;
    // The most block types the remap table holds (block indices are 16-bit).
    static constexpr size_t kMaxRemap = 32768;

    BaseClient();

    void Update(float dt) override;
    bool IsRunning() const override { return m_running; }
    void SetState(int32_t state) override;
    void RemovePeer(uint64_t peer) override;
    void SendParcel(const std::vector<int32_t>& items) override;
    void Dispatch(uint8_t id, const uint8_t* data, uint32_t size, uint64_t sender) override;
    void SendUnreliable(const uint8_t* data, uint32_t size, bool noDelay) override;
    void SendReliable(const uint8_t* data, uint32_t size, bool sendNow) override;
    void OnGameEvent(const NetworkHelper::SentGameEvent& event) override;
    bool IsExpectedSender(uint64_t sender) const override;
    virtual void SetServer(uint64_t server);

    // The lobby's host, the only sender whose packets are read (0: none is read).
    void SetExpectedHost(uint64_t host) { m_expectedHost = host; }
    uint64_t GetExpectedHost() const { return m_expectedHost; }
    uint64_t GetServer() const { return m_serverId; }
    int32_t GetHostState() const { return m_hostState; }
    float GetRelayedSpeed() const { return m_relayedSpeed; }
    float GetSentSpeed() const { return m_sentSpeed; }
    bool IsProbing() const { return m_probing; }
    const std::vector<int32_t>& GetBlockRemap() const { return m_blockRemap; }

    // The latency of five half round trips: their mean over those within one sample standard
    // deviation of the mean (both ends inclusive).
    static float ProbeLatency(std::array<float, kProbePings> halfTrips);

protected:
    void Probe(float dt);
    // The latency timer's tick: an unanswered probe sets the latency to 1 s; the next one starts.
    void OnLatencyTimer();
    void SetUpWorld();
    void OnWorldCells(const uint8_t* data, uint32_t size);
    void OnBlockNames(const uint8_t* data, uint32_t size);
    void OnBackgroundCells(const uint8_t* data, uint32_t size);
    void OnRegions(const uint8_t* data, uint32_t size);
    void OnSpot(uint8_t id, const uint8_t* data, uint32_t size);
    void OnWorldState(const uint8_t* data, uint32_t size);
    void OnClock(const uint8_t* data, uint32_t size);
    void OnView(const uint8_t* data, uint32_t size);
    void OnPlayerLeft(const uint8_t* data, uint32_t size);
    void OnCellRecord(const uint8_t* data, uint32_t size);
    void OnLevelValues(const uint8_t* data, uint32_t size);
    void OnWelcome(const uint8_t* data, uint32_t size);

    int32_t m_hostState = kStarted;
    uint64_t m_ownId = 0;
    uint64_t m_serverId = 0;
    uint64_t m_expectedHost = 0;
    bool m_probing = false;
    float m_probeTime = 0.0f;
    std::vector<float> m_pingTimes;
    std::vector<float> m_pongTimes;
    float m_relayedSpeed = 1.0f;
    float m_sentSpeed = 1.0f;
    float m_latencyClock = 0.0f;
    std::vector<int32_t> m_blockRemap;
};
