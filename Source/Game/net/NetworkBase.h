// What both ends of the older network layer share: the state machine, the session bookkeeping
// with its store statistic and the lobby's reputation, the receive loop, the messages both ends
// apply and the per-frame batches of the world's changes (then the network helper's queues) while
// the match is PLAYING.
// Every packet has passed the receive loop's checks (its id's shortest length in this layer, the
// expected peer as its sender) before a handler reads it; each handler checks its counts, cells
// and floats itself. Messages both layers apply alike go to the second layer's common handlers.
#pragma once

#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/HLK_Common.h"
#include "Source/Game/net/INetwork.h"
#include "Source/Game/net/NetMessages.h"
#include "Source/Game/net/NetworkHelper.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class NetworkBase : public INetwork
{
public:
    // The store statistic that is 1 while a session runs.
    static constexpr const char* kSessionFlagStat = "stat_begin_flag";
    // The records of one message 27, of one message 62 and the values of one message 59.
    static constexpr int32_t kStateRecordsPerMessage = 5;
    static constexpr int32_t kParcelIdsPerMessage = 10;
    static constexpr int32_t kLevelValuesPerMessage = 50;
    // Attackable types removed, not taken over, when their player leaves.
    static constexpr int32_t kRemoteDwarfType = 35874;
    static constexpr int32_t kPlayerTowerType = 41;
    // Seconds the banner of a lost partner shows.
    static constexpr float kBannerSeconds = 5.0f;

    NetworkBase();
    ~NetworkBase() override;

    void Update(float dt) override;
    bool IsRunning() const override { return false; }
    void Disconnect() override {}
    void SetState(int32_t state) override;
    int32_t GetState() const override { return m_state; }
    void Start() override;
    void BeginSession() override;
    void EndSession() override;
    void RemovePeer(uint64_t peer) override { (void)peer; }
    uint64_t GetLocalStoreId() const override;
    void SendParcel(const std::vector<int32_t>& items) override { (void)items; }

    // Reads the waiting packets of this layer from the expected senders and dispatches them.
    virtual void ReceiveLoop();
    // Applies a checked packet; the ends add their own ids.
    virtual void Dispatch(uint8_t id, const uint8_t* data, uint32_t size, uint64_t sender);
    virtual void SendUnreliable(const uint8_t* data, uint32_t size, bool noDelay)
    {
        (void)data, (void)size, (void)noDelay;
    }
    virtual void SendReliable(const uint8_t* data, uint32_t size, bool sendNow)
    {
        (void)data, (void)size, (void)sendNow;
    }
    // Message 40: the kinds both ends handle.
    virtual void OnGameEvent(const NetworkHelper::SentGameEvent& event);
    bool IsSessionFlagSet() const;
    void SetSessionFlag(int32_t value);
    // Message 54 {a, b}, queued reliable; nothing reads it.
    void SendPair(int32_t a, int32_t b);
    virtual void ClosePeer(uint64_t peer) { (void)peer; }
    void SetPlayedWith(uint64_t peer);
    // Whether the sender is one this end takes packets from.
    virtual bool IsExpectedSender(uint64_t sender) const
    {
        (void)sender;
        return false;
    }

    const NetworkHelper::Colour& GetOwnColour() const { return m_ownColour; }
    void SetOwnColour(const NetworkHelper::Colour& colour) { m_ownColour = colour; }
    int32_t GetLocalPlayerSlot() const { return m_localSlot; }
    float GetLatency() const { return m_latency; }
    float GetTimeout() const { return m_timeout; }
    // The match's shared random value (0 to 99) the host drew.
    int32_t GetSharedRandom() const { return m_sharedRandom; }
    const std::u16string& GetOpponentName() const { return m_opponentName; }
    // Releases the attackable objects of a slot (every slot for -1): dwarves of a partner and its
    // towers are removed, the others driven from this machine from now on.
    static void ReleaseRemoteCreatures(int32_t slot);
    // The partner's loss in a war match ends it; the banner tells.
    static void ShowPartnerLost();

protected:
    // Sends the world's changes, the combat registry's records and the helper's queues.
    void SendBatches();
    void SendRecords(uint8_t id, const uint8_t* records, size_t recordSize, size_t count);
    void DrainHelperQueues();
    // The packet relayed or applied: the common handlers of the second layer.
    void ApplyCommon(uint8_t id, const uint8_t* data, uint32_t size, uint64_t sender)
    {
        m_common.Dispatch(id, data, size, sender);
    }
    // Builds the message 62 batches of the items (each at most ten ids).
    static std::vector<NetMessages::Buffer> ParcelMessages(const std::vector<int32_t>& items);
    // A message 5.
    static NetMessages::Buffer DisconnectNotice() { return NetMessages::MakeMessage(5, 1); }

    NetworkHelper::Colour m_ownColour = NetworkHelper::kWhite;
    int32_t m_localSlot = 0;
    float m_latency = 0.0f;
    int32_t m_state = kIdle;
    float m_viewTimer = 1.0f;
    float m_timeout = 30.0f;
    bool m_running = false;
    int32_t m_sharedRandom = 0;
    std::u16string m_opponentName;

private:
    void OnObjectStates(const uint8_t* data, uint32_t size);
    void OnDwarf(const uint8_t* data, uint32_t size);
    void OnBlockAttack(const uint8_t* data, uint32_t size);
    void OnOwnerChange(const uint8_t* data, uint32_t size);
    void OnDefeatNotice(const uint8_t* data, uint32_t size);
    void OnSpotOff(uint8_t id, const uint8_t* data, uint32_t size);
    void OnPeerCell(const uint8_t* data, uint32_t size);
    void OnParcel(const uint8_t* data, uint32_t size);
    void OnSound(const uint8_t* data, uint32_t size);

    HLK_Common m_common;
    HLK_PendingBatches m_batches;
};
