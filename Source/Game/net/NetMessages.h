// The messages of both network layers on the store's peer-to-peer packets: byte 0 the message
// id, then a packed little-endian record. Here are the id table's shortest lengths, the message
// buffers, the queues drained once a frame and the receive loop that hands each packet it can
// trust to a layer's dispatcher. Every dispatcher goes through ReceiveLoop, so no handler reads a
// field beyond the packet.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace NetMessages
{
// The network layer that reads a message: the current one (client and server) or the older one.
enum class Layer : uint8_t
{
    Current,
    Older,
};

// The longest message of the table (the connect request).
constexpr uint32_t kLongestMessage = 1409;
// Packets a receive loop reads in one frame at most; the rest wait for the next frame.
constexpr int kReceiveBudget = 4096;

// The shortest packet of the id that the layer reads (the id table's length, or its "at least"
// length); 0 for an id the layer does not use.
uint32_t MinLength(uint8_t id, Layer layer);

// Little-endian words of a message record.
inline void PutU32(uint8_t* at, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(word >> (8 * i));
}
inline uint32_t GetU32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}
inline void PutF32(uint8_t* at, float value) { PutU32(at, std::bit_cast<uint32_t>(value)); }
inline float GetF32(const uint8_t* at) { return std::bit_cast<float>(GetU32(at)); }
inline void PutU64(uint8_t* at, uint64_t word)
{
    PutU32(at, static_cast<uint32_t>(word));
    PutU32(at + 4, static_cast<uint32_t>(word >> 32));
}
inline uint64_t GetU64(const uint8_t* at)
{
    return static_cast<uint64_t>(GetU32(at)) | static_cast<uint64_t>(GetU32(at + 4)) << 32;
}

// Gives a message's bytes back: a block of one of the message sizes goes to its thread's store of
// free blocks for the next message (a steady stream of messages then asks the heap for nothing),
// any other block to the heap.
struct BlockRelease
{
    // The size class of the block; kNoClass for a block of the heap's own.
    static constexpr uint8_t kNoClass = 0xff;
    uint8_t sizeClass = kNoClass;
    void operator()(uint8_t* block) const;
};

// One message: a buffer of its length, owned by whoever holds it.
struct Buffer
{
    std::unique_ptr<uint8_t[], BlockRelease> bytes;
    uint32_t size = 0;
    const uint8_t* data() const { return bytes.get(); }
};
// A zeroed message of the length with the id in byte 0 (length at least 1).
Buffer MakeMessage(uint8_t id, uint32_t length);
// A message with a copy of the bytes.
Buffer CopyMessage(const uint8_t* data, uint32_t size);

// Sends one packet with a send type; the caller picks the recipients.
using SendFn = std::function<void(const uint8_t* data, uint32_t size, int32_t sendType)>;

// The two outgoing queues of a layer. The queue owns every buffer pushed and frees it after
// sending.
class Queue
{
public:
    // The unreliable queue (flag set; noDelay sends with type 1) or the reliable one.
    void Push(Buffer buffer, bool unreliable, bool noDelay = false);
    // Sends the unreliable entries in order with type 0 (1 with the no-delay byte), then the
    // reliable ones with type 3, the last of them with type 2 so that the store flushes the
    // buffered ones; both queues are emptied.
    void Drain(const SendFn& send);
    // Drain to each of the store users with SendP2PMessage.
    void DrainTo(const std::vector<uint64_t>& recipients);
    size_t ReliableCount() const { return m_reliable.size(); }
    size_t UnreliableCount() const { return m_unreliable.size(); }
    void Clear();

private:
    struct Entry
    {
        bool noDelay = false;
        Buffer buffer;
    };
    std::vector<Entry> m_reliable;
    std::vector<Entry> m_unreliable;
};

// Called with each packet the loop trusts: its id (byte 0), the whole packet and the sender.
using Dispatcher = std::function<void(uint8_t id, const uint8_t* data, uint32_t size, uint64_t sender)>;

struct ReceiveResult
{
    int read = 0;
    int dispatched = 0;
    // Empty packets, ids the layer does not use, packets shorter than their id's shortest length
    // and packets of a sender that is not expected.
    int dropped = 0;
    // A read failed: the loop ended for this frame.
    bool readFailed = false;
    // The frame's budget was spent with packets still waiting.
    bool budgetSpent = false;
};

// Reads the current store user's packets on channel 0 while any wait, at most budget of them:
// each is taken from the store with its sender (TakeP2PPacket: in its own buffer, not copied)
// and, when it passes the checks above, handed to the dispatcher, whose pointer holds only for
// the call. A failed read ends the loop.
ReceiveResult ReceiveLoop(Layer layer, const std::function<bool(uint64_t sender)>& expectedSender,
                          const Dispatcher& dispatch, int budget = kReceiveBudget);
// The same for the packets of another store id of this process (the game server's).
ReceiveResult ReceiveLoopAs(uint64_t self, Layer layer, const std::function<bool(uint64_t sender)>& expectedSender,
                            const Dispatcher& dispatch, int budget = kReceiveBudget);
} // namespace NetMessages
