// The scene's applier of behaviour requests from the network: a peer names a behaviour class by
// hash and an object by network identity, optionally with configuration text in several chunks,
// and the behaviour is attached here once the request is complete.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/SingletonBehaviour.h"
#include "core/BaseString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One request to attach a behaviour to an object.
struct BehaviourRequest
{
    uint64_t objectIdentity = 0;
    // The new behaviour's 64-bit value, low half first on the wire; with the identity it names
    // the request.
    uint32_t valueLow = 0;
    uint32_t valueHigh = 0;
    uint32_t classHash = 0;
    uint8_t saveable = 0;
    // Non-zero while configuration text is still to come.
    uint8_t awaitingText = 0;
    String configName;
    String configText;
    bool applied = false;
    // Seconds spent waiting for text, so that an incomplete request expires.
    float waited = 0.0f;
};

// One chunk of configuration text for a queued request.
struct BehaviourTextChunk
{
    uint64_t objectIdentity = 0;
    uint32_t valueLow = 0;
    uint32_t valueHigh = 0;
    String text;
    bool last = false;
};

class GameBehaviourNetworkTools : public GameBehaviour, public SingletonBehaviour<GameBehaviourNetworkTools>
{
public:
    static constexpr uint8_t kMessageRequest = 106;
    static constexpr uint8_t kMessageText = 107;
    // The request's fixed head, before the configuration name.
    static constexpr size_t kRequestHeadSize = 23;
    static constexpr size_t kTextChunkBytes = 208;
    static constexpr size_t kTextMessageSize = 226;
    // Limits on what a peer can make this machine hold.
    static constexpr size_t kMaxQueuedRequests = 256;
    static constexpr size_t kMaxConfigNameLength = 260;
    static constexpr size_t kMaxConfigTextLength = 64 * 1024;
    // A request still waiting for text after this many seconds is dropped.
    static constexpr float kRequestExpirySeconds = 30.0f;

    GameBehaviourNetworkTools() = default;
    ~GameBehaviourNetworkTools() override;

    // The network layer's dispatch of messages 105 to 108; acts on 106 and 107, ignores the
    // others. A malformed message, or one whose class is unregistered or whose configuration name
    // leaves the components folder, is logged and dropped. With no instance in the scene the
    // message is dropped.
    static void OnMessage(uint8_t id, const uint8_t* data, size_t size);

    // Applies the queued requests that are complete and removes every applied one, in order;
    // drops requests that waited too long for their text.
    void LateUpdate(float dt) override;

    // Attaches the behaviour the request names to its object, when both exist; marks the request
    // applied in any case.
    static void Apply(BehaviourRequest& request);

    // The wire forms. The readers check the length, the message id and the terminators; false
    // for a message they refuse.
    static bool ReadRequest(const uint8_t* data, size_t size, BehaviourRequest& out);
    static bool ReadTextChunk(const uint8_t* data, size_t size, BehaviourTextChunk& out);
    static std::vector<uint8_t> WriteRequest(const BehaviourRequest& request);
    // The text cut into as many chunk messages as it needs (at least one), the last one flagged.
    static std::vector<std::vector<uint8_t>> WriteTextChunks(uint64_t identity, uint32_t valueLow, uint32_t valueHigh,
                                                             const String& text);

    const std::vector<BehaviourRequest>& GetQueue() const { return m_queue; }

private:
    void AddRequest(BehaviourRequest request);
    void AddText(const BehaviourTextChunk& chunk);

    std::vector<BehaviourRequest> m_queue;
};
