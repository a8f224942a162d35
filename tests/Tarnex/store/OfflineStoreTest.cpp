// The offline backend: its users, the callback pump, packets between users of the process,
// lobbies with their data and chat, and statistics kept per user in the user folder.
#include "Tarnex/libs/store/LobbyTable.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "Tarnex/libs/store/StoreMatchmaking.h"
#include "Tarnex/libs/store/StoreStatsFile.h"
#include "core/CoreServices.h"
#include "tests/support/AllocationProbe.h"
#include "tests/support/AllocationProbeNew.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// CoreServices::SetUserFolder is given the address of UserFolder, which takes no arguments, so the
// folder has to sit in a variable of this file. A test fills it before it installs the function.
std::u16string s_userFolder;
std::u16string UserFolder() { return s_userFolder; }

// Every test of this fixture starts with a running store and ends with it shut down. A test may
// restart the store itself, as the one on saved statistics does, as long as it leaves the store
// running for TearDown.
class OfflineStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { Store::Init(); }
    void TearDown() override
    {
        Store::Shutdown();
        // Taken out so that the next test's store does not start with a folder that this test has
        // already removed. The store is shut down first and so still has the folder while it ends.
        CoreServices::SetUserFolder(nullptr);
    }
    // Looks the backend up on each call and does not keep it, so it stays right after a Shutdown
    // and Init in the middle of a test.
    static Store::IStoreBackend& Backend() { return *Store::Backend(); }
};

// A fresh folder under the system's temporary folder, removed at the end.
struct TempFolder
{
    std::filesystem::path path;
    TempFolder()
    {
        // mkdtemp writes the folder's final name over the X characters, so this has to be a
        // writable array and not a pointer to a literal.
        char name[] = "/tmp/offline_store_XXXXXX";
        path = ::mkdtemp(name);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};
} // namespace

TEST_F(OfflineStoreTest, ALoggedOnUserWithANameAndUsersWhoseLowHalvesDiffer)
{
    Store::OfflineStoreBackend* offline = Store::Offline();
    ASSERT_NE(offline, nullptr);
    const Store::UserId self = Store::GetCurrentUser();
    EXPECT_NE(self, 0u);
    EXPECT_EQ(self, Backend().GetLoggedOnUser());
    EXPECT_TRUE(Backend().IsLoggedOn(self));
    EXPECT_FALSE(Backend().GetPersonaName(self).empty());
    // A created user does not replace the logged-on one. It is a second user of the same process,
    // which lets the tests below send packets and chat without a network.
    const Store::UserId other = offline->CreateUser("Second");
    EXPECT_NE(other, 0u);
    // Comparing the whole ids would not be enough. The workshop tests write a manifest's owner as
    // the low 32 bits of the user id, where two users with equal low halves could not be told
    // apart.
    EXPECT_NE(static_cast<uint32_t>(other), static_cast<uint32_t>(self));
    EXPECT_EQ(Backend().GetPersonaName(other), "Second");
    EXPECT_EQ(Backend().GetPersonaName(other + 1000), "") << "unknown users have no name";
    EXPECT_EQ(Store::GetAppId(), Store::kOfflineAppId);
    // Being logged on and being online are separate questions: the same user passes IsLoggedOn
    // above.
    EXPECT_FALSE(Store::IsOnline());
}

// The calls only queue their answers and RunCallbacks delivers them. Each answer is turned into a
// short text, so one comparison checks which callback ran, with what result and in what order.
TEST_F(OfflineStoreTest, CallbacksArriveByTheirIdAtThePumpInTheOrderPosted)
{
    // The only handle kept, because this callback alone is unregistered later in the test.
    std::vector<std::string> seen;
    const Store::CallbackHandle received = Store::RegisterCallback<Store::UserStatsReceived>(
        [&](const Store::UserStatsReceived& a) { seen.push_back("received " + std::to_string(a.result)); });
    Store::RegisterCallback<Store::UserStatsStored>(
        [&](const Store::UserStatsStored& a) { seen.push_back("stored " + std::to_string(a.result)); });
    Store::RegisterCallback<Store::UserAchievementStored>(
        [&](const Store::UserAchievementStored& a) { seen.push_back("achievement " + a.name); });
    const Store::UserId self = Store::GetCurrentUser();
    ASSERT_TRUE(Backend().RequestCurrentStats(self));
    ASSERT_TRUE(Backend().SetAchievement(self, "ACH_ONE"));
    // The unlock is reported by the store and not by SetAchievement: its notice comes after
    // "stored 1", although SetAchievement ran before StoreStats.
    ASSERT_TRUE(Backend().StoreStats(self));
    EXPECT_TRUE(seen.empty()) << "nothing before the pump";
    // One pump is enough here because no user folder is set. With a folder the answer waits for
    // the file to be written, and the restart test has to pump in a loop.
    Store::RunCallbacks();
    EXPECT_EQ(seen, (std::vector<std::string>{"received 1", "stored 1", "achievement ACH_ONE"}));
    // A second store reports no unlock again; an unregistered callback hears nothing.
    seen.clear();
    // From here on the request below is still made but has no listener. ACH_ONE is still set, yet
    // it was reported by the first store, so "stored 1" is the only text left.
    Store::UnregisterCallback(received);
    Backend().RequestCurrentStats(self);
    Backend().StoreStats(self);
    Store::RunCallbacks();
    EXPECT_EQ(seen, (std::vector<std::string>{"stored 1"}));
}

// Packets wait in the recipient's queue until they are read. The three accepted packets come from
// two senders in turns, and the two refused ones must leave no trace in what b reads.
TEST_F(OfflineStoreTest, PacketsReachTheRecipientInOrderWithTheirSizeAndSender)
{
    const Store::UserId a = Store::GetCurrentUser();
    const Store::UserId b = Store::Offline()->CreateUser("B");
    const Store::UserId c = Store::Offline()->CreateUser("C");
    std::vector<uint8_t> longest(1409, 7);
    EXPECT_TRUE(Backend().SendP2PPacket(a, b, "\x01\x02", 2, Store::kSendReliableWithBuffering, 0));
    EXPECT_TRUE(Backend().SendP2PPacket(c, b, "\x09", 1, Store::kSendReliable, 0));
    EXPECT_TRUE(Backend().SendP2PPacket(a, b, longest.data(), 1409, Store::kSendReliable, 0));
    // Each refused call has one thing wrong. This one has a valid send type and a bad recipient,
    // the next a good recipient and a send type past the last.
    EXPECT_FALSE(Backend().SendP2PPacket(a, b + 999, "x", 1, 0, 0)) << "unknown recipient";
    EXPECT_FALSE(Backend().SendP2PPacket(a, b, "x", 1, 4, 0)) << "the store knows types 0 to 3";
    uint32_t size = 0;
    // Asks for a, who has sent packets but received none, so a packet must not show up on its
    // sender's side.
    EXPECT_FALSE(Backend().IsP2PPacketAvailable(a, size, 0));
    struct Expected
    {
        Store::UserId sender;
        uint32_t size;
    };
    // The order of sending was a, c, a. Reading it back in that order shows that one queue serves
    // both senders and that packets are not grouped by sender.
    for (const Expected& expected : {Expected{a, 2}, Expected{c, 1}, Expected{a, 1409}})
    {
        // This call tells the size without removing the packet, so the reader can make a buffer
        // that fits before ReadP2PPacket takes it out.
        ASSERT_TRUE(Backend().IsP2PPacketAvailable(b, size, 0));
        EXPECT_EQ(size, expected.size);
        std::vector<uint8_t> buffer(size);
        uint32_t got = 0;
        Store::UserId sender = 0;
        ASSERT_TRUE(Backend().ReadP2PPacket(b, buffer.data(), size, got, sender, 0));
        EXPECT_EQ(got, expected.size);
        EXPECT_EQ(sender, expected.sender);
    }
    EXPECT_FALSE(Backend().IsP2PPacketAvailable(b, size, 0));
    // A buffer too small leaves the packet waiting.
    Backend().SendP2PPacket(a, b, "abc", 3, 2, 0);
    // Two bytes for a packet of three. The read must fail as a whole rather than hand over the
    // first two bytes, since the rest could not be fetched afterwards.
    uint8_t small[2];
    uint32_t got = 0;
    Store::UserId sender = 0;
    EXPECT_FALSE(Backend().ReadP2PPacket(b, small, 2, got, sender, 0));
    EXPECT_TRUE(Backend().IsP2PPacketAvailable(b, size, 0));
}

// A long stream of packets on two channels, read a channel at a time and in turns, keeps each
// channel's order and bytes while the read packets' storage is reused for the next ones.
TEST_F(OfflineStoreTest, AStreamOnTwoChannelsKeepsEachChannelsOrderAndBytes)
{
    const Store::UserId a = Store::GetCurrentUser();
    const Store::UserId b = Store::Offline()->CreateUser("B");
    // The bytes follow from the channel and the packet's number, so the reader can work out what
    // to expect without a copy of what was sent. Packet 0 is empty, packet 135 has 4995 bytes and
    // packet 136 has 5032 % 5000 = 32, so a small packet follows close behind a large one.
    auto bytesOf = [](int channel, int n) {
        // Sizes from none to past the store's reused buffers, so that reused buffers grow and shrink.
        std::vector<uint8_t> bytes(static_cast<size_t>((n * 37) % 5000));
        // The cast keeps the low eight bits, so the values wrap at 256. Neighbouring packets start
        // one apart, which makes a stale or shifted buffer visible.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(channel * 100 + n + static_cast<int>(i));
        return bytes;
    };
    int sent[2] = {0, 0};
    // The number of packets read from a channel is also the number of the packet due next there,
    // which is what bytesOf needs.
    int read[2] = {0, 0};
    // Reads one packet of the channel and compares it with what bytesOf gives for the next number.
    // The ASSERT macros return from the function they stand in, so this lambda has to return
    // nothing.
    auto readOne = [&](int channel) {
        uint32_t size = 0;
        ASSERT_TRUE(Backend().IsP2PPacketAvailable(b, size, channel));
        // One byte more than needed, because an empty vector may give a null data pointer and some
        // packets here are empty. The store is still told the true size, and the resize below
        // drops the spare byte before the comparison.
        std::vector<uint8_t> buffer(size + 1);
        uint32_t got = 0;
        Store::UserId sender = 0;
        ASSERT_TRUE(Backend().ReadP2PPacket(b, buffer.data(), size, got, sender, channel));
        buffer.resize(got);
        EXPECT_EQ(buffer, bytesOf(channel, read[channel])) << "channel " << channel << " packet " << read[channel];
        EXPECT_EQ(sender, a);
        ++read[channel];
    };
    // Each round sends 50 packets on channel 1 and 100 on channel 0, which makes 300 and 600 after
    // six rounds.
    for (int round = 0; round < 6; ++round)
    {
        // Channel 1's packets lie between channel 0's, so reading channel 1 takes packets out of
        // the middle of the queue.
        for (int i = 0; i < 150; ++i)
        {
            const int channel = i % 3 == 0 ? 1 : 0;
            const std::vector<uint8_t> bytes = bytesOf(channel, sent[channel]++);
            ASSERT_TRUE(Backend().SendP2PPacket(a, b, bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                Store::kSendReliable, channel));
        }
        // Even rounds begin with channel 0, odd rounds with channel 1. The channel read first
        // keeps 7 packets waiting: round 0 reads 93 of channel 0's 100, and round 1 sends behind
        // the other 7. The queue is therefore not empty between rounds until the last, which
        // leaves nothing.
        const int firstChannel = round % 2;
        while (read[firstChannel] < sent[firstChannel] - (round == 5 ? 0 : 7))
            readOne(firstChannel);
        while (read[1 - firstChannel] < sent[1 - firstChannel])
            readOne(1 - firstChannel);
    }
    while (read[0] < sent[0])
        readOne(0);
    while (read[1] < sent[1])
        readOne(1);
    uint32_t size = 0;
    // With the packets of both channels read, an entry left behind or counted twice would show up
    // here.
    EXPECT_FALSE(Backend().IsP2PPacketAvailable(b, size, 0));
    EXPECT_FALSE(Backend().IsP2PPacketAvailable(b, size, 1));
}

// Packets taken whole (in their own buffers) and packets read by copy, in turns, on two channels:
// each comes with its sender, its size and its bytes, in its channel's order.
TEST_F(OfflineStoreTest, TakenPacketsComeWholeWithTheirSenderInEachChannelsOrder)
{
    const Store::UserId a = Store::GetCurrentUser();
    const Store::UserId b = Store::Offline()->CreateUser("B");
    const Store::UserId c = Store::Offline()->CreateUser("C");
    // Lengths grow by 211 bytes a packet and start again past 6000: packet 28 has 5908 bytes and
    // packet 29 has 6119 - 6000 = 119. A taken buffer thus has to shrink as well as grow.
    auto bytesOf = [](int channel, int n) {
        // Sizes from none to past the store's kept buffers.
        std::vector<uint8_t> bytes(static_cast<size_t>((n * 211) % 6000));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(channel * 50 + n * 3 + static_cast<int>(i));
        return bytes;
    };
    int sent[2] = {0, 0};
    for (int i = 0; i < 90; ++i)
    {
        const int channel = i % 4 == 0 ? 1 : 0;
        const std::vector<uint8_t> bytes = bytesOf(channel, sent[channel]++);
        // Each channel has its own sender, so a packet handed out from the wrong channel would
        // also show the wrong sender.
        ASSERT_TRUE(Backend().SendP2PPacket(channel == 1 ? c : a, b, bytes.data(), static_cast<uint32_t>(bytes.size()),
                                            Store::kSendReliable, channel));
    }
    // Starts with stale bytes on purpose. The first packet taken is channel 1's packet 0, which is
    // empty, so a take that added to the buffer or left it alone would fail at once.
    std::vector<uint8_t> taken(3, 0xAB);
    // Channel 1 is emptied first although its packets lie between those of channel 0, so they are
    // removed from the middle of what waits.
    for (int channel : {1, 0})
        for (int n = 0; n < sent[channel]; ++n)
        {
            Store::UserId sender = 0;
            // Two packets are taken and the third is read by copy, so both ways out of the queue
            // have to agree on which packet is next. Packet 0, the only empty one, is taken, so
            // the copying branch has a buffer with at least one byte.
            if (n % 3 == 2)
            {
                uint32_t size = 0;
                ASSERT_TRUE(Backend().IsP2PPacketAvailable(b, size, channel));
                std::vector<uint8_t> read(size);
                uint32_t got = 0;
                ASSERT_TRUE(Backend().ReadP2PPacket(b, read.data(), size, got, sender, channel));
                EXPECT_EQ(read, bytesOf(channel, n)) << "read " << channel << "/" << n;
            }
            else
            {
                ASSERT_TRUE(Backend().TakeP2PPacket(b, taken, sender, channel));
                EXPECT_EQ(taken, bytesOf(channel, n)) << "taken " << channel << "/" << n;
            }
            EXPECT_EQ(sender, channel == 1 ? c : a);
        }
    // Nothing waits: nothing is taken and the buffer is left as it was.
    const std::vector<uint8_t> last = taken;
    Store::UserId sender = 0;
    // The user exists but has no packets left. The call after it fails for another reason, the
    // user being unknown, and both must leave the buffer alone.
    EXPECT_FALSE(Backend().TakeP2PPacket(b, taken, sender, 0));
    EXPECT_FALSE(Backend().TakeP2PPacket(b + 999, taken, sender, 0)) << "an unknown user";
    EXPECT_EQ(taken, last);
}

// The buffer given back by a take carries a later packet: a stream between two users asks the
// heap for nothing once it runs.
TEST_F(OfflineStoreTest, ABufferGivenBackByATakeCarriesALaterPacket)
{
    const Store::UserId a = Store::GetCurrentUser();
    const Store::UserId b = Store::Offline()->CreateUser("B");
    const std::vector<uint8_t> bytes(577, 7);
    // Empty at first, so the first take has no storage to give back in exchange for the packet's
    // buffer.
    std::vector<uint8_t> taken;
    Store::UserId sender = 0;
    ASSERT_TRUE(Backend().SendP2PPacket(a, b, bytes.data(), 577, Store::kSendReliable, 0));
    ASSERT_TRUE(Backend().TakeP2PPacket(b, taken, sender, 0));
    // Kept for its address only and not read through. It stays comparable because taken goes on
    // holding that storage until the next take.
    const uint8_t* first = taken.data();
    ASSERT_TRUE(Backend().SendP2PPacket(a, b, bytes.data(), 577, Store::kSendReliable, 0));
    ASSERT_TRUE(Backend().TakeP2PPacket(b, taken, sender, 0));
    // The second packet was made while taken still held the first buffer, so the two addresses
    // have to differ.
    EXPECT_NE(taken.data(), first);
    // The first packet's buffer went back to the store with this take; the next packet is made in it.
    ASSERT_TRUE(Backend().SendP2PPacket(a, b, bytes.data(), 577, Store::kSendReliable, 0));
    ASSERT_TRUE(Backend().TakeP2PPacket(b, taken, sender, 0));
    // The same address shows that the storage was reused. All packets have the same size, so the
    // returned buffer is large enough and does not have to be allocated again.
    EXPECT_EQ(taken.data(), first);
    EXPECT_EQ(taken, bytes);
}

// The store's first user, dropped when another logs on, is unknown afterwards even when it was the
// last user the store looked up.
TEST_F(OfflineStoreTest, AUserDroppedAtTheLogOnIsUnknownThoughLookedUpLast)
{
    const Store::UserId first = Store::GetCurrentUser();
    const Store::UserId other = Store::Offline()->CreateUser("Other");
    uint32_t size = 0;
    // Nothing was sent, so the answer is false in any case. The call is here to make this the user
    // looked up just before the log on, so that an answer remembered from it would show in the
    // checks below.
    EXPECT_FALSE(Backend().IsP2PPacketAvailable(first, size, 0));
    // Logging on another user drops the first one together with its name and its place as a
    // recipient. The checks below ask through different calls, since each has to notice that the
    // user is gone.
    ASSERT_TRUE(Store::Offline()->SetLoggedOnUser(other));
    EXPECT_FALSE(Backend().IsLoggedOn(first));
    EXPECT_FALSE(Backend().SendP2PPacket(other, first, "x", 1, Store::kSendReliable, 0));
    EXPECT_FALSE(Backend().IsP2PPacketAvailable(first, size, 0));
    EXPECT_EQ(Backend().GetPersonaName(first), "");
}

// The owner and the guest are in the lobby and the outsider is not. Each call is tried by somebody
// who may make it and by somebody who may not, and a refusal must leave both the data and the chat
// as they were.
TEST_F(OfflineStoreTest, LobbyDataIsTheOwnersAndChatReachesEveryMemberTheSenderIncluded)
{
    const Store::UserId owner = Store::GetCurrentUser();
    const Store::UserId guest = Store::Offline()->CreateUser("Guest");
    const Store::UserId outsider = Store::Offline()->CreateUser("Outsider");
    const Store::LobbyId lobby = Backend().CreateLobby(owner);
    ASSERT_NE(lobby, 0u);
    ASSERT_TRUE(Backend().JoinLobby(lobby, guest));
    EXPECT_TRUE(Backend().SetLobbyData(owner, lobby, "name", "Deep hall"));
    EXPECT_FALSE(Backend().SetLobbyData(guest, lobby, "name", "Mine")) << "only the owner writes";
    EXPECT_EQ(Backend().GetLobbyData(lobby, "name"), "Deep hall");
    // An unset key and an unknown lobby both read as an empty text, so a caller cannot tell them
    // apart by this call.
    EXPECT_EQ(Backend().GetLobbyData(lobby, "missing"), "");
    EXPECT_EQ(Backend().GetLobbyData(lobby + 1, "name"), "");
    EXPECT_TRUE(Backend().SendLobbyChatMsg(guest, lobby, "hi", 2));
    EXPECT_FALSE(Backend().SendLobbyChatMsg(outsider, lobby, "no", 2)) << "not a member";
    // Each member has a copy of the message to read, so the owner's read does not use up the
    // guest's. The second read fails for both, which also shows that the outsider's refused
    // message was not delivered.
    for (Store::UserId member : {owner, guest})
    {
        Store::LobbyChatEntry entry;
        ASSERT_TRUE(Backend().ReadLobbyChat(member, entry));
        EXPECT_EQ(entry.sender, guest);
        EXPECT_EQ(entry.lobby, lobby);
        EXPECT_EQ(std::string(entry.bytes.begin(), entry.bytes.end()), "hi");
        EXPECT_FALSE(Backend().ReadLobbyChat(member, entry));
    }
    Store::LobbyChatEntry entry;
    EXPECT_FALSE(Backend().ReadLobbyChat(outsider, entry));
}

// Four lobbies with known values are listed again and again under different filters. The expected
// results are positions in the made table, so {0, 2} means its first and third rows.
TEST_F(OfflineStoreTest, ListRequestsKeepTheLobbiesEveryNumberAndSlotFilterPassesNearestFirst)
{
    const Store::UserId self = Store::GetCurrentUser();
    const Store::UserId guest = Store::Offline()->CreateUser("Guest");
    // Four public lobbies of two places: their "foul_play" and "skill" as the owner wrote them.
    const struct
    {
        // Lobby data are texts, so a numerical filter first has to read a number out of them.
        // "2147483648" is one past the largest int32 and does not count as a number.
        const char* foulPlay;
        // "abc" is not a number either. It tests what sorting by nearness does with a lobby that
        // has no usable value.
        const char* skill;
        bool full;
    } made[] = {{"12", "9", false}, {"-4", "2", false}, {"7", "abc", true}, {"2147483648", "5", false}};
    std::vector<Store::LobbyId> lobbies;
    for (const auto& m : made)
    {
        // Of the two places the owner takes one. A lobby therefore has one free place, or none
        // once the guest has joined.
        const Store::LobbyId lobby = Backend().CreateLobby(self, Store::kLobbyPublic, 2);
        ASSERT_NE(lobby, 0u);
        ASSERT_TRUE(Backend().SetLobbyData(self, lobby, "foul_play", m.foulPlay));
        ASSERT_TRUE(Backend().SetLobbyData(self, lobby, "skill", m.skill));
        if (m.full)
        {
            ASSERT_TRUE(Backend().JoinLobby(lobby, guest));
        }
        lobbies.push_back(lobby);
    }
    // Makes one request with the given filters, pumps its answer and returns the listed lobbies as
    // positions in the vector. An id that was not made here would become position 4, which no
    // expected list contains.
    const auto list = [&](const std::function<void()>& addFilters) {
        addFilters();
        // Starts at a value that no listing here can reach, so a request that is not answered
        // fails the comparison with the listed size.
        uint32_t count = 99;
        Store::CallResult<Store::LobbyMatchList> answer;
        answer.Set(Store::RequestLobbyListCall(), [&](const Store::LobbyMatchList& a) { count = a.count; });
        Store::RunCallbacks();
        std::vector<size_t> listed;
        // An index past the last result gives lobby 0, and that ends the walk.
        for (int32_t i = 0; Store::GetLobbyByIndex(i) != 0; ++i)
            listed.push_back(static_cast<size_t>(std::find(lobbies.begin(), lobbies.end(), Store::GetLobbyByIndex(i)) -
                                                 lobbies.begin()));
        EXPECT_EQ(count, listed.size());
        return listed;
    };
    // The fourth lobby appears in none of these rows, not even under "not equal": a value that is
    // no number passes no comparison. The last row uses a comparison code that the store does not
    // know, and it passes nothing.
    const struct
    {
        int32_t value;
        int32_t comparison;
        std::vector<size_t> listed;
    } numbers[] = {
        {7, Store::kLobbyCompareEqual, {2}},
        {-4, Store::kLobbyCompareEqualToOrLessThan, {1}},
        {7, Store::kLobbyCompareEqualToOrGreaterThan, {0, 2}},
        {7, Store::kLobbyCompareGreaterThan, {0}},
        {7, Store::kLobbyCompareLessThan, {1}},
        {7, Store::kLobbyCompareNotEqual, {0, 1}},
        {7, 9, {}},
    };
    for (const auto& c : numbers)
        EXPECT_EQ(list([&] { Store::AddRequestLobbyListNumericalFilter("foul_play", c.value, c.comparison); }),
                  c.listed)
            << c.value << " " << c.comparison << ": a value past int32 is no number";
    // Between -10 and 10 as a search phase asks, with a free place.
    EXPECT_EQ(list([] {
                  // Both filters have to pass. -4 and 7 lie in the range, 12 is above it and the
                  // last value is no number. The full lobby 2 is listed because no filter on free
                  // places is added.
                  Store::AddRequestLobbyListNumericalFilter("foul_play", -10, Store::kLobbyCompareEqualToOrGreaterThan);
                  Store::AddRequestLobbyListNumericalFilter("foul_play", 10, Store::kLobbyCompareEqualToOrLessThan);
              }),
              (std::vector<size_t>{1, 2}));
    EXPECT_EQ(list([] { Store::AddRequestLobbyListFilterSlotsAvailable(1); }), (std::vector<size_t>{0, 1, 3}));
    // The owner holds one of the two places in every lobby, so none can offer two.
    EXPECT_EQ(list([] { Store::AddRequestLobbyListFilterSlotsAvailable(2); }), (std::vector<size_t>{}));
    // The distances from 4 are 5, 2 and 1 for the skills 9, 2 and 5, which gives the order 3, 1,
    // 0. This filter sorts and removes nothing, so the lobby with "abc" is still listed, at the
    // end.
    EXPECT_EQ(list([] { Store::AddRequestLobbyListNearValueFilter("skill", 4); }), (std::vector<size_t>{3, 1, 0, 2}));
    // Without filters all four come back in the order they were made. A filter left over from an
    // earlier request would shorten or reorder this list.
    EXPECT_EQ(list([] {}), (std::vector<size_t>{0, 1, 2, 3})) << "the filters go with the request they were added for";
}

TEST_F(OfflineStoreTest, PlayedWithKeepsEachUserOnce)
{
    const Store::UserId self = Store::GetCurrentUser();
    const Store::UserId other = Store::Offline()->CreateUser("Other");
    Backend().SetPlayedWith(self, other);
    Backend().SetPlayedWith(self, other);
    // A user is not kept as their own partner: the list below holds the other user alone.
    Backend().SetPlayedWith(self, self);
    EXPECT_EQ(Backend().GetPlayedWith(self), (std::vector<Store::UserId>{other}));
}

TEST_F(OfflineStoreTest, StatisticsAndAchievementsSurviveARestartInTheUserFolder)
{
    TempFolder folder;
    s_userFolder = std::u16string(folder.path.u16string()) + u"/";
    CoreServices::SetUserFolder(&UserFolder);
    // SetUp started the store before the folder was known, so it is restarted to begin with the
    // folder in place.
    Store::Shutdown();
    Store::Init();
    const Store::UserId self = Store::GetCurrentUser();
    ASSERT_TRUE(Backend().SetStat(self, "stat_int", 12));
    ASSERT_TRUE(Backend().SetStat(self, "stat_float", 1.5f));
    ASSERT_TRUE(Backend().SetAchievement(self, "ACH_KEPT"));
    // Counts the answers. It ends the pump loop below and shows that the one store was answered
    // once.
    int stored = 0;
    Store::RegisterCallback<Store::UserStatsStored>([&](const Store::UserStatsStored&) { ++stored; });
    ASSERT_TRUE(Backend().StoreStats(self));
    // The file is written off the caller's thread: it is there when the store answers.
    for (int pump = 0; pump < 10000 && stored == 0; ++pump)
    {
        Store::RunCallbacks();
        // Every turn sleeps for at least a millisecond, so the writer has ten seconds or more
        // before the assertion after the loop fails.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(stored, 1);
    // Asked for while the store runs, because the path is used again below after a shutdown.
    const std::string path = Store::Offline()->StatsPath(self);
    EXPECT_TRUE(std::filesystem::exists(path));
    Store::Shutdown();
    Store::Init();
    int32_t number = 0;
    float fraction = 0.0f;
    bool achieved = false;
    // The id taken before the restart is used again, so this also needs the offline user to keep
    // the same id from one start to the next.
    EXPECT_TRUE(Backend().GetStat(self, "stat_int", number));
    EXPECT_EQ(number, 12);
    EXPECT_TRUE(Backend().GetStat(self, "stat_float", fraction));
    EXPECT_EQ(fraction, 1.5f);
    EXPECT_TRUE(Backend().GetAchievement(self, "ACH_KEPT", achieved));
    EXPECT_TRUE(achieved);

    // A second store keeps the first file as the backup; a spoilt file falls back to it, and the
    // next store does not make the spoilt file the backup.
    Backend().SetStat(self, "stat_int", 13);
    // After this store the file holds 13 and the backup holds 12. The shutdown that follows waits
    // until both are written.
    Backend().StoreStats(self);
    Store::Shutdown();
    {
        // The stream is a temporary and closes at the end of the statement, so the spoilt bytes
        // are in the file before the store starts again.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "spoilt";
    }
    Store::Init();
    EXPECT_TRUE(Backend().GetStat(self, "stat_int", number));
    EXPECT_EQ(number, 12) << "the backup's value";
    // Saves the 12 that came from the backup while the main file is still spoilt. Turning that
    // file into the new backup would destroy the only good copy before the new file is complete.
    Backend().StoreStats(self);
    // The files are written off this thread: the store's end waits for that write, so the backup is
    // read whole and the folder is removed with no file still being made in it.
    Store::Shutdown();
    Store::UserStatsRecord backup;
    EXPECT_EQ(Store::LoadUserStatsFile(path + ".bak", backup), Store::StatsLoad::Loaded);
    // The index operator adds a missing key with the value 0, so a lost statistic would fail here
    // too.
    EXPECT_EQ(backup.intStats["stat_int"], 12);
    // TearDown shuts the store down, so the test leaves it running, as SetUp did.
    Store::Init();
}

TEST(StoreStatsFileTest, ARecordReadsBackAndBadBytesAreRefused)
{
    Store::UserStatsRecord record;
    record.intStats["a"] = -4;
    record.floatStats["b"] = 2.25f;
    record.achievements.insert("ACH_X");
    const std::vector<uint8_t> bytes = Store::EncodeUserStats(record);
    Store::UserStatsRecord read;
    ASSERT_TRUE(Store::DecodeUserStats(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read, record);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // One byte short and one byte too long are both refused: the record has to fill the given
    // bytes exactly.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    std::vector<uint8_t> hugeCount = bytes;
    // The record holds one int statistic. The changed count promises more entries than the bytes
    // behind it can hold, so decoding must stop at the end of the data.
    hugeCount[8] = 0xff; // the int statistics' count
    std::vector<uint8_t> emptyKey = bytes;
    emptyKey[12] = 0; // the first key's length
    for (const Case& c :
         {Case{"cut", cut}, Case{"longer", longer}, Case{"count", hugeCount}, Case{"empty key", emptyKey},
          Case{"empty", {}}, Case{"magic", {'X', 'S', 'T', 'S', 1, 0, 0, 0}}})
    {
        // Given a value of its own, so that a refused decode which had already cleared or filled
        // the record would be noticed.
        Store::UserStatsRecord untouched;
        untouched.intStats["keep"] = 1;
        EXPECT_FALSE(Store::DecodeUserStats(c.bytes.data(), c.bytes.size(), untouched)) << c.what;
        EXPECT_EQ(untouched.intStats.size(), 1u) << c.what;
    }
}

// Saves that share their kept storage: a smaller record after a larger one, to a shorter path
// after a longer one, writes only its own bytes, to its own side files; an encoding over earlier
// bytes is the record's alone.
// A key that cannot be written is left out, and a list keeps its first kMaxEntries entries that
// can be.
TEST(StoreStatsFileTest, UnwritableKeysAreLeftOutAndAListKeepsItsFirstEntries)
{
    Store::UserStatsRecord record;
    // One character over the limit. It sorts before the "k" keys, so if it took up a place in the
    // count, one good key too many would be missing at the end.
    record.intStats[std::string(Store::kMaxKeyLength + 1, 'a')] = 1;
    for (int i = 0; i <= Store::kMaxEntries; ++i)
        record.intStats["k" + std::to_string(10000 + i)] = i;
    record.achievements.insert(std::string(Store::kMaxKeyLength + 1, 'b'));
    record.achievements.insert("ACH_A");
    const std::vector<uint8_t> bytes = Store::EncodeUserStats(record);
    Store::UserStatsRecord read;
    ASSERT_TRUE(Store::DecodeUserStats(bytes.data(), bytes.size(), read));
    ASSERT_EQ(read.intStats.size(), static_cast<size_t>(Store::kMaxEntries));
    EXPECT_EQ(read.intStats.begin()->first, "k10000");
    // The largest key is the one left out. The unwritable key did not use up a place, otherwise
    // the list would end one earlier.
    EXPECT_EQ(read.intStats.rbegin()->first, "k" + std::to_string(10000 + Store::kMaxEntries - 1));
    EXPECT_EQ(read.achievements, (std::set<std::string>{"ACH_A"}));
}

TEST(StoreStatsFileTest, SavesSharingTheirStorageWriteOnlyTheirOwnRecord)
{
    TempFolder folder;
    Store::UserStatsRecord large;
    for (int i = 0; i < 40; ++i)
        large.intStats["stat_number_" + std::to_string(i)] = i;
    large.floatStats["stat_fraction"] = 0.5f;
    large.achievements.insert("ACH_SOMETHING_LONG_ENOUGH");
    Store::UserStatsRecord small;
    small.achievements.insert("ACH_B");
    const std::string longPath = (folder.path / "a_rather_long_file_name_of_a_user.stats").string();
    const std::string shortPath = (folder.path / "u.stats").string();
    // All four saves share it, so the later ones find the longer paths and the larger encoding of
    // the earlier ones still in it.
    Store::StatsFileScratch scratch;
    ASSERT_TRUE(Store::SaveUserStatsFile(longPath, large, false, scratch));
    // The first save found no file to keep. This one does, and it becomes the ".bak" file in the
    // listing below.
    ASSERT_TRUE(Store::SaveUserStatsFile(longPath, large, false, scratch)) << "a save that keeps a backup";
    ASSERT_TRUE(Store::SaveUserStatsFile(shortPath, small, false, scratch));
    // Saved twice as well, so that the short path gets a backup whose name and bytes can be
    // checked.
    ASSERT_TRUE(Store::SaveUserStatsFile(shortPath, small, false, scratch));
    Store::UserStatsRecord read;
    EXPECT_EQ(Store::LoadUserStatsFile(shortPath, read), Store::StatsLoad::Loaded);
    EXPECT_EQ(read, small);
    EXPECT_EQ(Store::LoadUserStatsFile(shortPath + ".bak", read), Store::StatsLoad::Loaded);
    EXPECT_EQ(read, small);
    EXPECT_EQ(Store::LoadUserStatsFile(longPath, read), Store::StatsLoad::Loaded);
    EXPECT_EQ(read, large);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"a_rather_long_file_name_of_a_user.stats",
                                        "a_rather_long_file_name_of_a_user.stats.bak", "u.stats", "u.stats.bak"}))
        << "no side file is left or named from an earlier path";
    std::vector<uint8_t> bytes = Store::EncodeUserStats(large);
    // This form writes into a vector that already holds the larger record. The result has to equal
    // a fresh encoding, with no bytes of the old one left at its end.
    Store::EncodeUserStats(small, bytes);
    EXPECT_EQ(bytes, Store::EncodeUserStats(small));
}

TEST_F(OfflineStoreTest, TheSchemaGivesTheDisplayTexts)
{
    // The text mixes both kinds of line end and its last line has none. The returned count covers
    // the complete achievement lines alone: the comment, the stat line, the empty line and the
    // short line add nothing to it.
    const int read = Store::LoadOfflineSchema("# comment\r\n"
                                              "achievement\tACH_A\tFirst\tDo the first thing\r\n"
                                              "stat\tstat_a\tint\n"
                                              "achievement\tACH_B\tSecond\n" // a field short: skipped
                                              "\n"
                                              "achievement\tACH_C\tThird\tDo the third thing");
    EXPECT_EQ(read, 2);
    EXPECT_EQ(Backend().GetAchievementDisplayAttribute("ACH_A", "name"), "First");
    EXPECT_EQ(Backend().GetAchievementDisplayAttribute("ACH_C", "desc"), "Do the third thing");
    EXPECT_EQ(Backend().GetAchievementDisplayAttribute("ACH_B", "name"), "");
    // An attribute other than the known ones reads as an empty text, as an achievement that was
    // not loaded does.
    EXPECT_EQ(Backend().GetAchievementDisplayAttribute("ACH_A", "icon"), "");
}

// The schema's achievements have their entries and answers made ahead: an unlock in play, its
// store and the answers of the pump take no new storage. A cleared achievement unlocks again, and
// a key the schema does not hold still unlocks.
TEST_F(OfflineStoreTest, AnUnlockInPlayAndItsAnswersTakeNoNewStorage)
{
    // Loaded before the unlocks, because it is the schema that lets the store make their entries
    // ahead.
    ASSERT_EQ(Store::LoadOfflineSchema("achievement\tACH_A\tFirst\tOne\nachievement\tACH_B\tSecond\tTwo\n"), 2);
    const Store::UserId self = Store::GetCurrentUser();
    std::vector<std::string> seen;
    // The callbacks add to this vector while allocations are counted, so its room has to be there
    // beforehand.
    seen.reserve(16);
    Store::RegisterCallback<Store::UserStatsReceived>([&](const Store::UserStatsReceived&) { seen.push_back("read"); });
    Store::RegisterCallback<Store::UserStatsStored>([&](const Store::UserStatsStored&) { seen.push_back("stored"); });
    Store::RegisterCallback<Store::UserAchievementStored>(
        [&](const Store::UserAchievementStored& a) { seen.push_back(a.name); });
    ASSERT_TRUE(Backend().RequestCurrentStats(self));
    Store::RunCallbacks();
    // Made before the probe is armed, so that passing the keys does not have to build a string
    // inside the counted stretch.
    const std::string a = "ACH_A", b = "ACH_B";
    testsupport::allocprobe::Arm();
    // The results are kept in variables and checked after Disarm, so the test's own checks stay
    // out of the counted stretch.
    const bool set = Backend().SetAchievement(self, a) && Backend().SetAchievement(self, b);
    const bool stored = Backend().StoreStats(self);
    Store::RunCallbacks();
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    EXPECT_TRUE(set && stored);
    EXPECT_EQ(seen, (std::vector<std::string>{"read", "stored", "ACH_A", "ACH_B"}));

    seen.clear();
    bool achieved = false;
    ASSERT_TRUE(Backend().ClearAchievement(self, a));
    EXPECT_TRUE(Backend().GetAchievement(self, a, achieved));
    EXPECT_FALSE(achieved);
    EXPECT_TRUE(Backend().SetAchievement(self, b)) << "set already: no second unlock";
    EXPECT_TRUE(Backend().SetAchievement(self, "ACH_NOT_IN_THE_SCHEMA"));
    // ACH_A was cleared and so counts as a new unlock, while ACH_B was still set and does not. The
    // store then reports in the order of unlocking, with the key unknown to the schema first.
    EXPECT_TRUE(Backend().SetAchievement(self, a));
    Backend().StoreStats(self);
    Store::RunCallbacks();
    EXPECT_EQ(seen, (std::vector<std::string>{"stored", "ACH_NOT_IN_THE_SCHEMA", "ACH_A"}));
    for (const std::string& key : {a, b, std::string("ACH_NOT_IN_THE_SCHEMA")})
    {
        EXPECT_TRUE(Backend().GetAchievement(self, key, achieved));
        EXPECT_TRUE(achieved) << key;
    }
}
