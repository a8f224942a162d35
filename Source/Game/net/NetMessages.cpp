// The id table, the message queues and the receive loop.
#include "Source/Game/net/NetMessages.h"

#include "Source/Game/saves/StoreServices.h"
#include "Tarnex/libs/store/StoreClient.h"

#include <array>
#include <cstring>

namespace NetMessages
{
namespace
{
// The shortest length of each id in the current layer and in the older one (0: not used there).
struct Lengths
{
    uint16_t current = 0;
    uint16_t older = 0;
};

constexpr std::array<Lengths, 256> BuildTable()
{
    std::array<Lengths, 256> t{};
    auto both = [&t](int id, int length) { t[id] = {static_cast<uint16_t>(length), static_cast<uint16_t>(length)}; };
    auto cur = [&t](int id, int length) { t[id].current = static_cast<uint16_t>(length); };
    auto old = [&t](int id, int length) { t[id].older = static_cast<uint16_t>(length); };
    cur(2, 10);
    old(2, 17);
    cur(4, 266);
    old(5, 1);
    old(6, 5);
    both(7, 577);
    both(8, 89);
    both(9, 257);
    both(10, 409);
    old(11, 21);
    old(12, 13);
    both(13, 66);
    both(14, 47);
    cur(15, 23);
    old(15, 25);
    cur(16, 10);
    old(16, 13);
    both(17, 1);
    both(18, 13);
    cur(19, 6);
    old(19, 9);
    both(20, 13);
    both(21, 9);
    both(22, 32);
    both(23, 20);
    both(24, 28);
    both(25, 96);
    both(26, 12);
    cur(27, 41);
    old(27, 162);
    both(28, 21);
    for (int id : {29, 30, 36, 37, 42, 46, 49, 50, 63})
        both(id, 9);
    both(31, 129);
    both(32, 49);
    both(33, 13);
    both(34, 83);
    both(35, 21);
    both(38, 13);
    both(39, 5);
    both(40, 17);
    both(41, 37);
    both(43, 54);
    both(44, 22);
    both(45, 5);
    both(47, 5);
    old(48, 25);
    both(51, 13);
    both(52, 13);
    old(53, 2);
    old(54, 9);
    both(55, 9);
    both(56, 9);
    old(57, 6);
    both(58, 35);
    old(59, 205);
    both(60, 9);
    old(61, 5);
    old(62, 45);
    cur(64, 1);
    cur(65, 1409);
    cur(66, 5);
    cur(67, 1);
    cur(68, 5);
    cur(69, 1);
    cur(70, 5);
    cur(71, 263);
    cur(72, 1);
    cur(73, 270);
    cur(74, 21);
    cur(75, 17);
    cur(76, 33);
    cur(77, 15);
    cur(78, 205);
    cur(79, 1);
    cur(80, 17);
    cur(81, 17);
    // Requests only the server reads; their records belong to the server.
    for (int id : {83, 92, 99})
        cur(id, 1);
    for (int id : {82, 104, 88, 102})
        cur(id, 9);
    cur(84, 73);
    cur(85, 9);
    cur(86, 5);
    cur(87, 10);
    cur(89, 9);
    cur(90, 5);
    cur(91, 5);
    cur(93, 17);
    cur(94, 5);
    cur(95, 9);
    cur(96, 9);
    cur(97, 6);
    cur(98, 36);
    cur(100, 52);
    cur(101, 23);
    cur(103, 9);
    // Behaviour messages of any length, passed whole to their behaviour.
    for (int id : {105, 106, 107, 108})
        cur(id, 1);
    return t;
}

constexpr std::array<Lengths, 256> kTable = BuildTable();
} // namespace

uint32_t MinLength(uint8_t id, Layer layer)
{
    const Lengths& lengths = kTable[id];
    return layer == Layer::Current ? lengths.current : lengths.older;
}

namespace
{
// Blocks of 32 to 2,048 bytes (every message of the table fits the largest), a class per power of
// two; each thread keeps up to kFreeBlocks free ones of each class.
constexpr uint32_t kSmallestBlock = 32;
constexpr size_t kClasses = 7;
constexpr size_t kFreeBlocks = 2048;
static_assert((kSmallestBlock << (kClasses - 1)) >= kLongestMessage);

uint8_t ClassOf(uint32_t size)
{
    uint8_t sizeClass = 0;
    while (sizeClass < kClasses && (kSmallestBlock << sizeClass) < size)
        ++sizeClass;
    return sizeClass < kClasses ? sizeClass : BlockRelease::kNoClass;
}

struct BlockStore
{
    std::array<std::vector<uint8_t*>, kClasses> free;
    ~BlockStore();
};
// Set once the thread's store is gone: blocks freed later (by objects that outlive it at the
// thread's end) go to the heap.
thread_local bool t_storeGone = false;

BlockStore& ThreadBlocks()
{
    thread_local BlockStore store;
    return store;
}

BlockStore::~BlockStore()
{
    for (std::vector<uint8_t*>& blocks : free)
        for (uint8_t* block : blocks)
            delete[] block;
    t_storeGone = true;
}

// A block for size bytes: a free one of its class, a new one, or for an outsized message one of
// exactly its size.
Buffer NewBuffer(uint32_t size)
{
    Buffer buffer;
    buffer.size = size;
    const uint8_t sizeClass = ClassOf(size > 0 ? size : 1);
    if (sizeClass == BlockRelease::kNoClass || t_storeGone)
    {
        buffer.bytes = std::unique_ptr<uint8_t[], BlockRelease>(new uint8_t[size > 0 ? size : 1], BlockRelease{});
        return buffer;
    }
    std::vector<uint8_t*>& blocks = ThreadBlocks().free[sizeClass];
    uint8_t* block = nullptr;
    if (!blocks.empty())
    {
        block = blocks.back();
        blocks.pop_back();
    }
    else
        block = new uint8_t[kSmallestBlock << sizeClass];
    buffer.bytes = std::unique_ptr<uint8_t[], BlockRelease>(block, BlockRelease{sizeClass});
    return buffer;
}
} // namespace

void BlockRelease::operator()(uint8_t* block) const
{
    if (!block)
        return;
    if (sizeClass < kClasses && !t_storeGone)
    {
        std::vector<uint8_t*>& blocks = ThreadBlocks().free[sizeClass];
        if (blocks.size() < kFreeBlocks)
        {
            if (blocks.capacity() == 0)
                blocks.reserve(kFreeBlocks);
            blocks.push_back(block);
            return;
        }
    }
    delete[] block;
}

Buffer MakeMessage(uint8_t id, uint32_t length)
{
    Buffer buffer = NewBuffer(length < 1 ? 1 : length);
    std::memset(buffer.bytes.get(), 0, buffer.size);
    buffer.bytes[0] = id;
    return buffer;
}

Buffer CopyMessage(const uint8_t* data, uint32_t size)
{
    Buffer buffer = NewBuffer(size);
    if (size > 0)
        std::memcpy(buffer.bytes.get(), data, size);
    return buffer;
}

void Queue::Push(Buffer buffer, bool unreliable, bool noDelay)
{
    if (!buffer.bytes || buffer.size == 0)
        return;
    Entry entry;
    entry.noDelay = noDelay;
    entry.buffer = std::move(buffer);
    (unreliable ? m_unreliable : m_reliable).push_back(std::move(entry));
}

void Queue::Drain(const SendFn& send)
{
    for (const Entry& entry : m_unreliable)
        send(entry.buffer.data(), entry.buffer.size,
             entry.noDelay ? Store::kSendUnreliableNoDelay : Store::kSendUnreliable);
    for (size_t i = 0; i < m_reliable.size(); ++i)
    {
        const bool last = i + 1 == m_reliable.size();
        send(m_reliable[i].buffer.data(), m_reliable[i].buffer.size,
             last ? Store::kSendReliable : Store::kSendReliableWithBuffering);
    }
    Clear();
}

void Queue::DrainTo(const std::vector<uint64_t>& recipients)
{
    Drain([&recipients](const uint8_t* data, uint32_t size, int32_t sendType) {
        for (uint64_t recipient : recipients)
            SendP2PMessage(recipient, data, size, sendType);
    });
}

void Queue::Clear()
{
    m_reliable.clear();
    m_unreliable.clear();
}

ReceiveResult ReceiveLoop(Layer layer, const std::function<bool(uint64_t sender)>& expectedSender,
                          const Dispatcher& dispatch, int budget)
{
    return ReceiveLoopAs(Store::GetCurrentUser(), layer, expectedSender, dispatch, budget);
}

namespace
{
// The largest buffer a receive loop keeps for the thread's next one: a message of the table
// fits it many times over.
constexpr size_t kKeptBufferCapacity = 4096;
} // namespace

ReceiveResult ReceiveLoopAs(uint64_t self, Layer layer, const std::function<bool(uint64_t sender)>& expectedSender,
                            const Dispatcher& dispatch, int budget)
{
    ReceiveResult result;
    Store::IStoreBackend* backend = Store::Backend();
    if (!backend || self == 0)
        return result;
    uint32_t size = 0;
    // The buffer the last packet came in is kept for the thread's next loop, which gives it back
    // to the store with its first take: a buffer dropped at each loop's end would leave the store
    // one buffer short per loop, and a packet sent later would need a new one. A loop run while
    // another is dispatching starts without it.
    thread_local std::vector<uint8_t> t_kept;
    std::vector<uint8_t> packet = std::move(t_kept);
    struct KeepBuffer
    {
        std::vector<uint8_t>& buffer;
        // A buffer of an outsized packet is not held on to.
        ~KeepBuffer()
        {
            t_kept = buffer.capacity() <= kKeptBufferCapacity ? std::move(buffer) : std::vector<uint8_t>();
        }
    } keep{packet};
    while (backend->IsP2PPacketAvailable(self, size, 0))
    {
        if (result.read >= budget)
        {
            result.budgetSpent = true;
            break;
        }
        if (size > Store::kMaxPacketSize)
        {
            result.readFailed = true;
            break;
        }
        // The packet is handed over in its own buffer; this loop's previous one goes back to the
        // store for later packets.
        Store::UserId sender = 0;
        if (!backend->TakeP2PPacket(self, packet, sender, 0) || packet.size() > Store::kMaxPacketSize)
        {
            result.readFailed = true;
            break;
        }
        ++result.read;
        const uint32_t got = static_cast<uint32_t>(packet.size());
        // A packet of no bytes has no id; a foreign sender is not heard; a packet shorter than its
        // id's record would let a handler read past it.
        const uint8_t id = got > 0 ? packet[0] : 0;
        const uint32_t minimum = got > 0 ? MinLength(id, layer) : 0;
        if (got == 0 || minimum == 0 || got < minimum || !expectedSender || !expectedSender(sender))
        {
            ++result.dropped;
            continue;
        }
        ++result.dispatched;
        if (dispatch)
            dispatch(id, packet.data(), got, sender);
    }
    return result;
}
} // namespace NetMessages
