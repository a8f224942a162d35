// The message framing: the id table's shortest lengths, the queues drained with their send types
// and the receive loop between two users of the offline store.
#include "Source/Game/net/NetMessages.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using NetMessages::Layer;

namespace
{
class NetMessagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Store::Init();
        m_self = Store::GetCurrentUser();
        m_peer = Store::Offline()->CreateUser("Peer");
        m_stranger = Store::Offline()->CreateUser("Stranger");
    }
    void TearDown() override { Store::Shutdown(); }
    // A packet from a user to this one.
    void Deliver(Store::UserId from, std::vector<uint8_t> bytes)
    {
        ASSERT_TRUE(Store::Backend()->SendP2PPacket(from, m_self, bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                    Store::kSendReliable, 0));
    }
    NetMessages::ReceiveResult Receive(std::vector<std::string>& seen, int budget = NetMessages::kReceiveBudget)
    {
        const Store::UserId peer = m_peer;
        return NetMessages::ReceiveLoop(
            Layer::Current, [peer](uint64_t sender) { return sender == peer; },
            [&seen](uint8_t id, const uint8_t*, uint32_t size, uint64_t) {
                seen.push_back(std::to_string(id) + "/" + std::to_string(size));
            },
            budget);
    }
    Store::UserId m_self = 0;
    Store::UserId m_peer = 0;
    Store::UserId m_stranger = 0;
};

struct Sent
{
    uint8_t id;
    int32_t type;
    bool operator==(const Sent&) const = default;
};
} // namespace

TEST(NetMessageTableTest, ShortestLengthsByLayer)
{
    struct Case
    {
        uint8_t id;
        uint32_t current;
        uint32_t older;
    };
    for (const Case& c : {Case{2, 10, 17}, Case{3, 0, 0}, Case{4, 266, 0}, Case{5, 0, 1}, Case{15, 23, 25},
                          Case{27, 41, 162}, Case{29, 9, 9}, Case{65, 1409, 0}, Case{83, 1, 0}, Case{107, 1, 0},
                          Case{109, 0, 0}, Case{0, 0, 0}, Case{255, 0, 0}})
    {
        EXPECT_EQ(NetMessages::MinLength(c.id, Layer::Current), c.current) << int(c.id);
        EXPECT_EQ(NetMessages::MinLength(c.id, Layer::Older), c.older) << int(c.id);
    }
    uint32_t longest = 0;
    for (int id = 0; id < 256; ++id)
        longest = std::max({longest, NetMessages::MinLength(static_cast<uint8_t>(id), Layer::Current),
                            NetMessages::MinLength(static_cast<uint8_t>(id), Layer::Older)});
    EXPECT_EQ(longest, NetMessages::kLongestMessage);
}

// Message buffers come back to be reused: a new message is zeroed past its id whatever the
// block held before, a copy holds exactly its bytes, and sizes past the reused blocks' largest
// work as well.
TEST(NetMessageBufferTest, ReusedBuffersStartZeroedAndCopiesHoldTheirBytes)
{
    for (const uint32_t size : {1u, 2u, 31u, 32u, 33u, 1409u, 2048u, 2049u, 70000u})
    {
        std::vector<uint8_t> full(size, 0xab);
        {
            // A copy of a full buffer, then freed: its block waits for the next message.
            NetMessages::Buffer copy = NetMessages::CopyMessage(full.data(), size);
            ASSERT_EQ(copy.size, size);
            EXPECT_TRUE(std::equal(full.begin(), full.end(), copy.data())) << size;
        }
        NetMessages::Buffer message = NetMessages::MakeMessage(9, size);
        ASSERT_EQ(message.size, size);
        EXPECT_EQ(message.data()[0], 9);
        EXPECT_TRUE(std::all_of(message.data() + 1, message.data() + size, [](uint8_t b) { return b == 0; })) << size;
        // A moved buffer frees its block once.
        NetMessages::Buffer moved = std::move(message);
        EXPECT_EQ(moved.data()[0], 9);
    }
    EXPECT_EQ(NetMessages::MakeMessage(4, 0).size, 1u) << "a message holds at least its id";
}

TEST(NetMessageQueueTest, TheReliableQueueEndsWithAFlushingSend)
{
    struct Case
    {
        const char* what;
        int reliable;
        std::vector<bool> unreliableNoDelay;
        std::vector<Sent> expected;
    };
    const std::vector<Case> cases = {
        {"one reliable", 1, {}, {{1, 2}}},
        {"three reliable", 3, {}, {{1, 3}, {2, 3}, {3, 2}}},
        {"unreliable first", 2, {false, true}, {{101, 0}, {102, 1}, {1, 3}, {2, 2}}},
        {"only unreliable", 0, {false}, {{101, 0}}},
        {"nothing", 0, {}, {}},
    };
    for (const Case& c : cases)
    {
        NetMessages::Queue queue;
        for (int i = 0; i < c.reliable; ++i)
            queue.Push(NetMessages::MakeMessage(static_cast<uint8_t>(1 + i), 5), false);
        for (size_t i = 0; i < c.unreliableNoDelay.size(); ++i)
            queue.Push(NetMessages::MakeMessage(static_cast<uint8_t>(101 + i), 5), true, c.unreliableNoDelay[i]);
        std::vector<Sent> sent;
        queue.Drain([&sent](const uint8_t* data, uint32_t size, int32_t type) {
            EXPECT_EQ(size, 5u);
            sent.push_back({data[0], type});
        });
        EXPECT_EQ(sent, c.expected) << c.what;
        EXPECT_EQ(queue.ReliableCount() + queue.UnreliableCount(), 0u) << c.what;
    }
}

TEST_F(NetMessagesTest, DrainedMessagesArriveInOrderAtThePeer)
{
    NetMessages::Queue queue;
    NetMessages::Buffer chat = NetMessages::MakeMessage(4, 266);
    chat.bytes[265] = 9;
    queue.Push(std::move(chat), false);
    queue.Push(NetMessages::MakeMessage(17, 1), false);
    queue.Push(NetMessages::MakeMessage(35, 21), true);
    queue.DrainTo({m_peer});
    Store::SetCurrentUser(m_peer);
    std::vector<std::string> seen;
    const NetMessages::ReceiveResult result = NetMessages::ReceiveLoop(
        Layer::Current, [this](uint64_t sender) { return sender == m_self; },
        [&seen](uint8_t id, const uint8_t* data, uint32_t size, uint64_t) {
            seen.push_back(std::to_string(id) + "/" + std::to_string(size) + "/" + std::to_string(data[size - 1]));
        });
    EXPECT_EQ(seen, (std::vector<std::string>{"35/21/0", "4/266/9", "17/1/17"}));
    EXPECT_EQ(result.dispatched, 3);
}

TEST_F(NetMessagesTest, TheLoopDropsWhatItCannotTrust)
{
    std::vector<uint8_t> shortChat(265, 0);
    shortChat[0] = 4;
    std::vector<uint8_t> longerLatency = {17, 1, 2, 3};
    Deliver(m_peer, {});            // no id
    Deliver(m_peer, {3, 0, 0, 0});  // an id the table does not use
    Deliver(m_peer, {200});         // beyond the table
    Deliver(m_peer, shortChat);     // a byte short of its record
    Deliver(m_stranger, {17});      // not the expected peer
    Deliver(m_peer, {5});           // the older layer's id
    Deliver(m_peer, longerLatency); // longer than its record: read
    Deliver(m_peer, {64});
    std::vector<std::string> seen;
    const NetMessages::ReceiveResult result = Receive(seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"17/4", "64/1"}));
    EXPECT_EQ(result.read, 8);
    EXPECT_EQ(result.dropped, 6);
    EXPECT_FALSE(result.readFailed);
}

TEST_F(NetMessagesTest, AFloodIsReadOverSeveralFrames)
{
    for (int i = 0; i < 25; ++i)
        Deliver(m_peer, {17});
    std::vector<std::string> seen;
    NetMessages::ReceiveResult result = Receive(seen, 10);
    EXPECT_EQ(result.read, 10);
    EXPECT_TRUE(result.budgetSpent);
    result = Receive(seen, 10);
    EXPECT_EQ(result.read, 10);
    result = Receive(seen, 10);
    EXPECT_EQ(result.read, 5);
    EXPECT_FALSE(result.budgetSpent);
    EXPECT_EQ(seen.size(), 25u);
}

// The buffer a loop's last packet came in goes back to the store with the next loop's first
// take, so that frame after frame of sends and loops reuses the same few buffers.
TEST_F(NetMessagesTest, TheLastPacketsBufferServesALaterPacket)
{
    const Store::UserId peer = m_peer;
    const auto receiveOne = [peer]() {
        const uint8_t* at = nullptr;
        NetMessages::ReceiveLoop(
            Layer::Current, [peer](uint64_t sender) { return sender == peer; },
            [&at](uint8_t, const uint8_t* data, uint32_t, uint64_t) { at = data; });
        return at;
    };
    Deliver(m_peer, {17, 1});
    const uint8_t* first = receiveOne();
    ASSERT_NE(first, nullptr);
    Deliver(m_peer, {17, 2});
    const uint8_t* second = receiveOne();
    EXPECT_NE(second, first);
    Deliver(m_peer, {17, 3});
    EXPECT_EQ(receiveOne(), first) << "the first loop's buffer was dropped at its end";
}

TEST_F(NetMessagesTest, AFailedReadEndsTheFrameAndThePacketWaits)
{
    // A backend whose read fails: the loop stops at once and the packet stays for the next frame.
    class FailingRead : public Store::OfflineStoreBackend
    {
    public:
        FailingRead() : OfflineStoreBackend("") {}
        bool ReadP2PPacket(Store::UserId, void*, uint32_t, uint32_t&, Store::UserId&, int32_t) override
        {
            return false;
        }
        bool TakeP2PPacket(Store::UserId, std::vector<uint8_t>&, Store::UserId&, int32_t) override { return false; }
    };
    Store::Shutdown();
    Store::Init(std::make_unique<FailingRead>());
    const Store::UserId self = Store::GetCurrentUser();
    const Store::UserId peer = Store::Offline()->CreateUser("Peer");
    ASSERT_TRUE(Store::Backend()->SendP2PPacket(peer, self, "\x11", 1, 2, 0));
    int calls = 0;
    const NetMessages::ReceiveResult result = NetMessages::ReceiveLoop(
        Layer::Current, [](uint64_t) { return true; },
        [&calls](uint8_t, const uint8_t*, uint32_t, uint64_t) { ++calls; });
    EXPECT_TRUE(result.readFailed);
    EXPECT_EQ(calls, 0);
    uint32_t size = 0;
    EXPECT_TRUE(Store::Backend()->IsP2PPacketAvailable(self, size, 0));
}
