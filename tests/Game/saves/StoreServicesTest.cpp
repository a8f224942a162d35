// The store calls of the network layers and the lobbies over the offline store: send types,
// lobby chat lines at and over their limit, names and played-with.
#include "Source/Game/saves/StoreServices.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "tests/support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The offline backend that also notes the send type of every packet.
class RecordingBackend : public Store::OfflineStoreBackend
{
public:
    RecordingBackend() : OfflineStoreBackend("") {}
    // Notes the packet before passing it on, so refused packets are recorded too and both lists
    // grow in step, one entry per call.
    bool SendP2PPacket(Store::UserId from, Store::UserId to, const void* data, uint32_t size, int32_t sendType,
                       int32_t channel) override
    {
        types.push_back(sendType);
        channels.push_back(channel);
        return OfflineStoreBackend::SendP2PPacket(from, to, data, size, sendType, channel);
    }
    std::vector<int32_t> types;
    std::vector<int32_t> channels;
};

// The store owns the backend and the fixture keeps a plain pointer to it, valid until
// Store::Shutdown. Tests send through the functions under test and then look into the backend for
// what arrived.
class StoreServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto backend = std::make_unique<RecordingBackend>();
        // Taken before the move, which leaves the unique_ptr empty.
        m_backend = backend.get();
        Store::Init(std::move(backend));
        m_peer = m_backend->CreateUser("Peer");
    }
    void TearDown() override { Store::Shutdown(); }
    // The chat line a member reads, as its units up to the terminator.
    std::u16string ReadLine(Store::UserId member, int32_t& kind)
    {
        Store::LobbyChatEntry entry;
        // Takes the member's next line. The checks here are EXPECT and not ASSERT, because ASSERT
        // returns without a value and this function has one.
        EXPECT_TRUE(m_backend->ReadLobbyChat(member, entry));
        EXPECT_EQ(entry.bytes.size(), static_cast<size_t>(kLobbyChatMessageSize));
        // The first four bytes hold the kind, low byte first.
        kind = entry.bytes[0] | entry.bytes[1] << 8 | entry.bytes[2] << 16 | entry.bytes[3] << 24;
        std::u16string text;
        // Units of two bytes follow, low byte first: 61 00 is "a". The test on i + 1 keeps the
        // second byte inside the message.
        for (size_t i = 4; i + 1 < entry.bytes.size(); i += 2)
        {
            const char16_t unit = static_cast<char16_t>(entry.bytes[i] | entry.bytes[i + 1] << 8);
            if (unit == 0)
                return text;
            text.push_back(unit);
        }
        // Reached only if no zero unit was found; the failure is noted and what was read is still
        // returned.
        ADD_FAILURE() << "no terminator";
        return text;
    }
    RecordingBackend* m_backend = nullptr;
    Store::UserId m_peer = 0;
};
} // namespace

TEST_F(StoreServicesTest, SendTypesOutsideTheStoresAreSentUnreliable)
{
    struct Case
    {
        int32_t given;
        int32_t sent;
    };
    // 0 to 3 pass unchanged and everything else is sent as 0, with the values next to the range on
    // both sides.
    const std::vector<Case> cases = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {7, 0}, {100, 0}};
    for (const Case& c : cases)
        EXPECT_TRUE(SendP2PMessage(m_peer, "\x11", 1, c.given)) << c.given;
    // Must hold before the loop, which indexes the recorded types by case.
    ASSERT_EQ(m_backend->types.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        EXPECT_EQ(m_backend->types[i], cases[i].sent) << cases[i].given;
        EXPECT_EQ(m_backend->channels[i], 0);
    }
}

TEST_F(StoreServicesTest, OnlyAFailedSendIsLogged)
{
    testsupport::CoreLogCapture log;
    EXPECT_TRUE(SendP2PMessage(m_peer, "\x11", 1, 2));
    EXPECT_TRUE(log.lines.empty());
    // No user has this id, so the send fails and leaves the one line expected below.
    EXPECT_FALSE(SendP2PMessage(m_peer + 1000, "\x11", 1, 2));
    EXPECT_EQ(log.Containing("Failed sending data to a client.").size(), 1u);
    // Lobby calls that fail just return an empty text or false; the count of one line at the end
    // shows they log nothing.
    EXPECT_EQ(GetLobbyData(12345, "name"), "");
    EXPECT_FALSE(SetLobbyData(12345, "name", "x"));
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(StoreServicesTest, ChatLinesReachEveryMemberCutAfter127Units)
{
    const Store::UserId self = Store::GetCurrentUser();
    const uint64_t lobby = m_backend->CreateLobby(self);
    // The creator is a member already, so self and the peer both get each line.
    ASSERT_TRUE(m_backend->JoinLobby(lobby, m_peer));
    const std::u16string exact(127, u'a');
    // 130 units: the last three must be lost, because 127 units and the terminator fill the 128
    // places for text.
    const std::u16string over = exact + u"bcd";
    struct Case
    {
        const char* what;
        std::u16string sent;
        std::u16string read;
    };
    for (const Case& c : {Case{"127 units", exact, exact}, Case{"130 units", over, exact}, Case{"empty", u"", u""},
                          Case{"short", u"Hail, stone-kin", u"Hail, stone-kin"}})
    {
        ASSERT_TRUE(SendLobbyChat(lobby, c.sent)) << c.what;
        // The sender reads its own line as well. Each line is read by both before the next is
        // sent, so the two stay in step.
        for (Store::UserId member : {self, m_peer})
        {
            int32_t kind = 0;
            EXPECT_EQ(ReadLine(member, kind), c.read) << c.what;
            EXPECT_EQ(kind, kLobbyChatKindLine);
        }
    }
    EXPECT_FALSE(SendLobbyChat(lobby + 1, u"nobody")) << "no such lobby";
}

TEST_F(StoreServicesTest, NamesLobbyDataAndPlayedWith)
{
    EXPECT_EQ(GetFriendPersonaName(m_peer), "Peer");
    EXPECT_EQ(GetFriendPersonaName(m_peer + 77), "");
    EXPECT_EQ(GetOwnPersonaName(), m_backend->GetPersonaName(Store::GetCurrentUser()));
    const uint64_t lobby = m_backend->CreateLobby(Store::GetCurrentUser());
    EXPECT_TRUE(SetLobbyData(lobby, "guid", "abc"));
    EXPECT_EQ(GetLobbyData(lobby, "guid"), "abc");
    SetPlayedWith(m_peer);
    // An id without a known user is noted all the same, and the list keeps the order of the calls.
    SetPlayedWith(m_peer + 77);
    EXPECT_EQ(m_backend->GetPlayedWith(Store::GetCurrentUser()), (std::vector<Store::UserId>{m_peer, m_peer + 77}));
}
