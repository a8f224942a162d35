// The older network layer as the biome match's lobby drives it: made, started, updated every
// frame, asked whether it runs and in which state, disconnected and deleted.
#pragma once

#include <cstdint>
#include <vector>

class INetwork
{
public:
    // The states of a match: idle, started, both sides know each other, (defined, never
    // entered), playing.
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kStarted = 1;
    static constexpr int32_t kReadySync = 2;
    static constexpr int32_t kSynchronizeWorldData = 3;
    static constexpr int32_t kPlaying = 4;

    virtual ~INetwork() = default;
    virtual void Update(float dt) = 0;
    virtual bool IsRunning() const = 0;
    virtual void Disconnect() = 0;
    virtual void SetState(int32_t state) = 0;
    virtual int32_t GetState() const = 0;
    virtual void Start() = 0;
    virtual void BeginSession() = 0;
    virtual void EndSession() = 0;
    virtual void RemovePeer(uint64_t peer) = 0;
    virtual uint64_t GetLocalStoreId() const = 0;
    // Message 62: the item ids of a supply parcel for the partner.
    virtual void SendParcel(const std::vector<int32_t>& items) = 0;
};
