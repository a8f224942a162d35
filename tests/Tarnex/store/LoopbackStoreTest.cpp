// The loopback store: games of one machine meet through the broker, learn of each other by the
// session request, relay packets in order with the sender the broker knows, and hear of a game
// that left or stopped answering by the connection failure. Records the broker cannot trust are
// dropped. A game server has its own id on its game's connection, and the broker checks store tickets
// across processes.
#include "Tarnex/libs/store/LoopbackStoreBackend.h"
#include "Tarnex/libs/store/LoopbackWire.h"
#include "Tarnex/libs/store/StoreAuth.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "tests/support/LoopbackGames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using testsupport::LoopbackGames;
using testsupport::RawBrokerClient;

// Both callbacks capture this object's address, so a Notices must stay where it was constructed.
// They are registered with the store client, not with one backend, so a single object hears what
// is raised for any game in the test.
struct Notices
{
    std::vector<Store::UserId> requests;
    std::vector<std::pair<Store::UserId, uint8_t>> failures;
    Store::CallbackHandle requestHandle = 0;
    Store::CallbackHandle failHandle = 0;
    Notices()
    {
        requestHandle = Store::RegisterCallback<Store::P2PSessionRequest>(
            [this](const Store::P2PSessionRequest& answer) { requests.push_back(answer.remote); });
        failHandle =
            Store::RegisterCallback<Store::P2PSessionConnectFail>([this](const Store::P2PSessionConnectFail& answer) {
                failures.push_back({answer.remote, answer.error});
            });
    }
};

// Reads every packet waiting for the user on channel 0.
std::vector<std::pair<Store::UserId, std::vector<uint8_t>>> ReadAll(Store::LoopbackStoreBackend& game,
                                                                    Store::UserId self = 0)
{
    std::vector<std::pair<Store::UserId, std::vector<uint8_t>>> packets;
    // 0 picks the game's own user. A game that also runs a game server passes the server's id to
    // read the packets addressed to that id.
    if (self == 0)
        self = game.GetLoggedOnUser();
    uint32_t size = 0;
    // The availability check also sets size, so the buffer below is made to fit the packet at the
    // head of the queue.
    while (game.IsP2PPacketAvailable(self, size, 0))
    {
        std::vector<uint8_t> bytes(size);
        uint32_t got = 0;
        Store::UserId sender = 0;
        // A failed read ends the loop with the packets read so far. Going round again could spin
        // forever on a packet that stays available but cannot be read.
        if (!game.ReadP2PPacket(self, bytes.data(), size, got, sender, 0))
            break;
        // Trims the buffer to the bytes actually read, so callers can compare whole vectors.
        bytes.resize(got);
        packets.push_back({sender, std::move(bytes)});
    }
    return packets;
}
} // namespace

TEST(LoopbackStoreTest, TwoGamesMeetWithTheirOwnUsersAndRelayEverySendTypeInOrder)
{
    LoopbackGames games;
    ASSERT_TRUE(games.started);
    Store::LoopbackStoreBackend* ann = games.Join("Ann");
    ASSERT_NE(ann, nullptr);
    // Listens before Bo joins, because that join raises the session requests this test counts.
    Notices notices;
    Store::LoopbackStoreBackend* bo = games.Join("Bo");
    ASSERT_NE(bo, nullptr);
    const Store::UserId annId = ann->GetLoggedOnUser();
    const Store::UserId boId = bo->GetLoggedOnUser();
    EXPECT_NE(annId, boId);
    EXPECT_EQ(annId, Store::LoopbackStoreBackend::UserIdOf("Ann"));
    // Two requests are expected, one raised for each game. Their order is not fixed, which is why
    // they are compared as a set.
    ASSERT_TRUE(games.PumpUntil([&] {
        Store::RunCallbacks();
        return notices.requests.size() >= 2;
    }));
    // Each game hears the other's session request; the names travel with it.
    EXPECT_EQ(std::set<Store::UserId>(notices.requests.begin(), notices.requests.end()),
              (std::set<Store::UserId>{annId, boId}));
    EXPECT_EQ(ann->GetPersonaName(boId), "Bo");
    EXPECT_EQ(bo->GetPersonaName(annId), "Ann");
    EXPECT_EQ(ann->GetPeers(), std::set<Store::UserId>{boId});

    // Forty packets of every send type, the buffered ones flushed by the pump.
    for (uint8_t i = 0; i < 40; ++i)
    {
        // Length and content both come from i, so a lost, swapped or cut packet shows up. Packet
        // 10 is 1 + 10 % 7 = 4 bytes of value 10, sent with type 10 % 4 = 2.
        const std::vector<uint8_t> packet(1 + i % 7, i);
        ASSERT_TRUE(ann->SendP2PPacket(annId, boId, packet.data(), static_cast<uint32_t>(packet.size()), i % 4, 0));
    }
    std::vector<std::pair<Store::UserId, std::vector<uint8_t>>> got;
    // The packets may arrive over several pumps, so each pass appends what it finds instead of
    // replacing it.
    ASSERT_TRUE(games.PumpUntil([&] {
        for (auto& packet : ReadAll(*bo))
            got.push_back(std::move(packet));
        return got.size() >= 40;
    }));
    // The wait ends at 40 or more, so this exact count catches a duplicate, and it keeps the
    // indexing below in range.
    ASSERT_EQ(got.size(), 40u);
    for (uint8_t i = 0; i < 40; ++i)
    {
        EXPECT_EQ(got[i].first, annId);
        EXPECT_EQ(got[i].second, std::vector<uint8_t>(1 + i % 7, i)) << "packet " << int(i);
    }
}

TEST(LoopbackStoreTest, SendsToUnknownUsersOrAsAnotherUserAreRefused)
{
    LoopbackGames games;
    Store::LoopbackStoreBackend* ann = games.Join("Ann");
    Store::LoopbackStoreBackend* bo = games.Join("Bo");
    ASSERT_TRUE(ann && bo);
    // Ann must know Bo first. Otherwise the refusals below could come from an unknown receiver and
    // not from the fault each call is meant to show.
    ASSERT_TRUE(games.PumpUntil([&] { return ann->GetPeers().size() == 1; }));
    const uint8_t byte = 7;
    EXPECT_FALSE(ann->SendP2PPacket(ann->GetLoggedOnUser(), Store::LoopbackStoreBackend::UserIdOf("Nobody"), &byte, 1,
                                    Store::kSendReliable, 0));
    EXPECT_FALSE(ann->SendP2PPacket(bo->GetLoggedOnUser(), bo->GetLoggedOnUser(), &byte, 1, Store::kSendReliable, 0))
        << "a game sends only as its own user";
    // The send types run from 0 to 3, as the relay test above uses them, so 4 is the first value
    // out of range.
    EXPECT_FALSE(ann->SendP2PPacket(ann->GetLoggedOnUser(), bo->GetLoggedOnUser(), &byte, 1, 4, 0));
    // The longest packet the store carries arrives whole; a longer one is refused.
    std::vector<uint8_t> longest(Store::kMaxPacketSize + 1, 0x5A);
    // The vector really holds kMaxPacketSize + 1 bytes, so the size passed matches the buffer and
    // only the limit can refuse the call.
    EXPECT_FALSE(ann->SendP2PPacket(ann->GetLoggedOnUser(), bo->GetLoggedOnUser(), longest.data(),
                                    Store::kMaxPacketSize + 1, Store::kSendReliable, 0));
    // Dropping one byte leaves exactly kMaxPacketSize, the largest size that must still pass.
    longest.pop_back();
    ASSERT_TRUE(ann->SendP2PPacket(ann->GetLoggedOnUser(), bo->GetLoggedOnUser(), longest.data(), Store::kMaxPacketSize,
                                   Store::kSendReliable, 0));
    std::vector<std::pair<Store::UserId, std::vector<uint8_t>>> got;
    ASSERT_TRUE(games.PumpUntil([&] {
        got = ReadAll(*bo);
        return !got.empty();
    }));
    // This is the first packet Bo reads, so it also shows that no refused send slipped through
    // ahead of it.
    EXPECT_EQ(got[0].second, longest);
}

TEST(LoopbackStoreTest, TheBrokerStampsTheSenderAndDropsRecordsItCannotTrust)
{
    LoopbackGames games;
    Store::LoopbackStoreBackend* ann = games.Join("Ann");
    Store::LoopbackStoreBackend* bo = games.Join("Bo");
    ASSERT_TRUE(ann && bo);
    const Store::UserId annId = ann->GetLoggedOnUser();
    const Store::UserId boId = bo->GetLoggedOnUser();

    // The raw client writes wire records itself, so it can send what a backend's own checks would
    // refuse and leave the decision to the broker.
    RawBrokerClient mallory(games.Broker().GetPort());
    ASSERT_TRUE(games.PumpUntil([&] {
        mallory.Service();
        return mallory.connected;
    }));
    // Before its hello nothing it sends is relayed.
    mallory.Send(RawBrokerClient::Packet(Store::LoopbackWire::kSend, boId, {9}));
    // Waiting for this drop before sending the hello ties it to the state before the hello. The
    // broker is new, so the count is exactly 1.
    ASSERT_TRUE(games.PumpUntil([&] { return games.Broker().GetDroppedCount() == 1; }));
    const Store::UserId malloryId = Store::LoopbackStoreBackend::UserIdOf("Mallory");
    mallory.Send(Store::LoopbackWire::Hello(malloryId, "Mallory"));
    // Bo learning of Mallory proves that the broker took the hello, so the drops that follow are
    // not merely those of a client without one.
    ASSERT_TRUE(games.PumpUntil([&] { return bo->GetPeers().count(malloryId) == 1; }));

    struct Case
    {
        const char* what;
        std::vector<uint8_t> record;
    };
    // A send with an empty payload is the shortest whole record; taking one byte off makes its
    // header incomplete.
    std::vector<uint8_t> shortSend = RawBrokerClient::Packet(Store::LoopbackWire::kSend, boId, {});
    shortSend.pop_back();
    const Case bad[] = {
        {"a delivery naming Ann as the sender", RawBrokerClient::Packet(Store::LoopbackWire::kDeliver, annId, {1})},
        {"a send shorter than its header", shortSend},
        {"a send to nobody", RawBrokerClient::Packet(Store::LoopbackWire::kSend, 0, {1})},
        {"a send to an unknown user", RawBrokerClient::Packet(Store::LoopbackWire::kSend, 12345, {1})},
        {"a second hello", Store::LoopbackWire::Hello(annId, "Ann")},
        {"an unknown kind", {0xEE, 1, 2, 3}},
    };
    // The baseline already includes the drop from before the hello, so the cases are measured as
    // differences.
    uint64_t dropped = games.Broker().GetDroppedCount();
    for (const Case& c : bad)
    {
        mallory.Send(c.record);
        // Each record is sent alone and its drop awaited, which pins a failure to the case named
        // in the message.
        EXPECT_TRUE(games.PumpUntil([&] { return games.Broker().GetDroppedCount() == dropped + 1; })) << c.what;
        // Reads the count afresh instead of adding one, so a case that fails does not put the
        // later ones off by one.
        dropped = games.Broker().GetDroppedCount();
    }
    // A packet whose bytes claim Ann still comes from Mallory.
    std::vector<uint8_t> claim(9, 0);
    claim[0] = 35;
    // Writes Ann's id into the payload with the lowest byte first: an id of 0x0102 would give
    // claim[1] = 0x02, claim[2] = 0x01 and zeros after them.
    for (int i = 0; i < 8; ++i)
        claim[1 + i] = static_cast<uint8_t>(annId >> (8 * i));
    mallory.Send(RawBrokerClient::Packet(Store::LoopbackWire::kSend, boId, claim));
    std::vector<std::pair<Store::UserId, std::vector<uint8_t>>> got;
    ASSERT_TRUE(games.PumpUntil([&] {
        mallory.Service();
        got = ReadAll(*bo);
        return !got.empty();
    }));
    ASSERT_EQ(got.size(), 1u) << "none of the bad records reached Bo";
    // The sender comes from the connection the record arrived on; the payload is relayed unchanged
    // and has no say in it.
    EXPECT_EQ(got[0].first, malloryId);
    EXPECT_EQ(got[0].second, claim);
    EXPECT_TRUE(ReadAll(*ann).empty());
}

TEST(LoopbackStoreTest, AGameThatLeavesOrStopsAnsweringRaisesTheConnectionFailure)
{
    LoopbackGames games(300);
    Store::LoopbackStoreBackend* ann = games.Join("Ann");
    Store::LoopbackStoreBackend* bo = games.Join("Bo");
    Store::LoopbackStoreBackend* cy = games.Join("Cy");
    ASSERT_TRUE(ann && bo && cy);
    ASSERT_TRUE(games.PumpUntil([&] { return ann->GetPeers().size() == 2; }));
    // The ids are copied out now because Bo's backend is not used again once it has left.
    const Store::UserId boId = bo->GetLoggedOnUser();
    const Store::UserId cyId = cy->GetLoggedOnUser();
    // The joins' session requests are delivered before the test listens.
    Store::RunCallbacks();
    Notices notices;

    games.Leave(bo);
    // Ann and Cy each get a failure, and both land in the same Notices, hence two.
    ASSERT_TRUE(games.PumpUntil([&] {
        Store::RunCallbacks();
        return notices.failures.size() >= 2;
    }));
    // Ann and Cy each hear once that Bo left.
    for (const auto& [remote, error] : notices.failures)
    {
        EXPECT_EQ(remote, boId);
        // A deliberate leave is reported as no connection, which tells it apart from the timeout
        // that Cy causes below.
        EXPECT_EQ(error, Store::kSessionErrorNoConnection);
    }
    // Bo's failures must go first, or the next wait would end at once on an old entry.
    notices.failures.clear();

    // Cy's pump stops (the store client, whose pump services its backend, acts as Ann): the
    // broker loses Cy after its timeout.
    games.ActAs(ann);
    // Passing cy leaves that game out of the pump while the others go on, so its silence is what
    // the broker notices.
    ASSERT_TRUE(games.PumpUntil(
        [&] {
            Store::RunCallbacks();
            return !notices.failures.empty();
        },
        5000, cy));
    EXPECT_EQ(notices.failures[0], (std::pair<Store::UserId, uint8_t>(cyId, Store::kSessionErrorTimeout)));
    // A failure also takes the user off the peer list: Bo went by leaving and Cy by the timeout.
    EXPECT_TRUE(ann->GetPeers().empty());
    EXPECT_TRUE(notices.requests.empty()) << "nobody joined";
}

TEST(LoopbackStoreTest, ASecondGameUnderATakenNameIsRefused)
{
    LoopbackGames games;
    ASSERT_NE(games.Join("Ann"), nullptr);
    // A user's id is derived from the name, so a second Ann would carry the same id as the first.
    EXPECT_EQ(games.Join("Ann"), nullptr);
    // The refused game leaves no entry behind, and the first Ann keeps hers.
    EXPECT_EQ(games.Broker().GameCount(), 1u);
}

TEST(LoopbackStoreTest, AGameRunsTheBrokerWhenNoneAnswersAndTheNextOneFindsIt)
{
    // A port free a moment ago.
    uint16_t port = 0;
    {
        // Port 0 lets the system choose a free port. The probe is destroyed at the end of this
        // block, so nothing of its own answers there when the first game tries the port.
        Store::LoopbackBroker probe;
        ASSERT_TRUE(probe.Start(0));
        port = probe.GetPort();
    }
    Store::LoopbackStoreBackend first("", "Ann", port);
    ASSERT_TRUE(first.ConnectOrHost(300));
    ASSERT_NE(first.HostedBroker(), nullptr);
    Store::LoopbackStoreBackend second("", "Bo", port);
    // Both games run on this one thread, so the connect is only started here; the loop below then
    // services the two in turn until it completes.
    second.StartConnect();
    // Waits for both ends, since the second game may be connected before the first has heard of
    // it. The pass limit keeps a failure from hanging the test.
    for (int i = 0; i < 3000 && !(second.IsConnected() && first.GetPeers().size() == 1); ++i)
    {
        first.Service();
        second.Service();
    }
    EXPECT_TRUE(second.IsConnected());
    // No broker of its own means that the second game found the one the first is running.
    EXPECT_EQ(second.HostedBroker(), nullptr);
    EXPECT_EQ(first.GetPeers(), std::set<Store::UserId>{second.GetLoggedOnUser()});
    Store::Shutdown();
}

TEST(LoopbackWireTest, RecordsReadOnlyWhenWhole)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> record;
        bool valid;
    };
    // A hello is the kind in byte 0, the user id in bytes 1 to 8, the name's length in byte 9 and
    // then the name. Setting the length to 33 and adding a 33rd letter keeps the two in agreement,
    // so only the 32 byte limit can refuse the record.
    std::vector<uint8_t> longName = Store::LoopbackWire::Hello(5, std::string(32, 'a'));
    longName[9] = 33;
    longName.push_back('a');
    std::vector<uint8_t> control = Store::LoopbackWire::Hello(5, "A\nB");
    std::vector<uint8_t> trailing = Store::LoopbackWire::Welcome();
    trailing.push_back(0);
    // Both directions are covered: too few bytes and too many are refused, while a delivery with
    // no payload is whole and passes.
    const Case cases[] = {
        {"hello", Store::LoopbackWire::Hello(5, "Ann"), true},
        {"hello of user 0", Store::LoopbackWire::Hello(0, "Ann"), false},
        {"name over 32 bytes", longName, false},
        {"name with a control character", control, false},
        {"name shorter than its length", {Store::LoopbackWire::kHello, 5, 0, 0, 0, 0, 0, 0, 0, 4, 'A'}, false},
        {"welcome", Store::LoopbackWire::Welcome(), true},
        {"welcome with a trailing byte", trailing, false},
        {"peer left", Store::LoopbackWire::PeerLeft(9, 3), true},
        {"peer left cut short", {Store::LoopbackWire::kPeerLeft, 9, 0, 0}, false},
        {"empty delivery", RawBrokerClient::Packet(Store::LoopbackWire::kDeliver, 9, {}), true},
        {"nothing", {}, false},
    };
    for (const Case& c : cases)
    {
        Store::LoopbackWire::Record record;
        // For the empty record data() may be null with a size of 0, so Parse has to check the size
        // before it reads a byte.
        EXPECT_EQ(Store::LoopbackWire::Parse(c.record.data(), c.record.size(), record), c.valid) << c.what;
    }
}

TEST(LoopbackStoreTest, AGameServerHasItsOwnIdOnItsGamesConnectionAndCannotBeClaimed)
{
    LoopbackGames games;
    Store::LoopbackStoreBackend* ann = games.Join("Ann");
    Store::LoopbackStoreBackend* bo = games.Join("Bo");
    ASSERT_TRUE(ann && bo);
    const Store::UserId annId = ann->GetLoggedOnUser();
    const Store::UserId boId = bo->GetLoggedOnUser();
    // The exclusive or flips bits 52 and 54 and leaves the rest, so the server's id is sure to
    // differ from Ann's own.
    const Store::UserId server = annId ^ 0x0050000000000000ULL;
    ASSERT_TRUE(ann->StartGameServer(server, "Ann"));
    ASSERT_TRUE(games.PumpUntil([&] { return bo->GetPeers().count(server) == 1; }));
    // The server shares Ann's connection, so starting it adds a peer for Bo but not a third game.
    EXPECT_EQ(games.Broker().GameCount(), 2u);

    // Bo to the server and the server to Bo, each stamped with its own id; Ann's user hears none.
    const uint8_t hello = 64;
    const uint8_t answer = 2;
    ASSERT_TRUE(bo->SendP2PPacket(boId, server, &hello, 1, Store::kSendReliable, 0));
    std::vector<std::pair<Store::UserId, std::vector<uint8_t>>> atServer;
    ASSERT_TRUE(games.PumpUntil([&] {
        // Read from Ann's backend under the server's id, because the packets of the user and of
        // the server are kept apart by receiver.
        atServer = ReadAll(*ann, server);
        return !atServer.empty();
    }));
    EXPECT_EQ(atServer[0].first, boId);
    ASSERT_TRUE(ann->SendP2PPacket(server, boId, &answer, 1, Store::kSendReliable, 0));
    std::vector<std::pair<Store::UserId, std::vector<uint8_t>>> atBo;
    ASSERT_TRUE(games.PumpUntil([&] {
        atBo = ReadAll(*bo);
        return !atBo.empty();
    }));
    EXPECT_EQ(atBo[0].first, server);
    EXPECT_TRUE(ReadAll(*ann).empty());
    // Bo cannot send as a game server it does not host, nor host one under a taken id.
    EXPECT_FALSE(bo->SendP2PPacket(server, annId, &hello, 1, Store::kSendReliable, 0));
    RawBrokerClient mallory(games.Broker().GetPort());
    const Store::UserId malloryId = Store::LoopbackStoreBackend::UserIdOf("Mallory");
    ASSERT_TRUE(games.PumpUntil([&] {
        mallory.Service();
        return mallory.connected;
    }));
    mallory.Send(Store::LoopbackWire::Hello(malloryId, "Mallory"));
    ASSERT_TRUE(games.PumpUntil([&] { return bo->GetPeers().count(malloryId) == 1; }));
    const uint64_t dropped = games.Broker().GetDroppedCount();
    // Four records, one drop each: a server id that is already hosted, an id that belongs to a
    // user, a server send without a server, and a goodbye without one.
    mallory.Send(Store::LoopbackWire::ServerHello(server, "Ann"));
    mallory.Send(Store::LoopbackWire::ServerHello(boId, "Bo"));
    mallory.Send(RawBrokerClient::Packet(Store::LoopbackWire::kServerSend, boId, {1}));
    mallory.Send(Store::LoopbackWire::ServerBye());
    EXPECT_TRUE(games.PumpUntil([&] { return games.Broker().GetDroppedCount() == dropped + 4; }));
    // The server send named Bo as its receiver, so an empty queue shows that it was dropped and
    // not relayed as well.
    EXPECT_TRUE(ReadAll(*bo).empty());
    // The server stops: the others hear it leave; the game itself stays.
    ann->StopGameServer(server);
    EXPECT_TRUE(games.PumpUntil([&] { return bo->GetPeers().count(server) == 0; }));
    // Only the server's id is withdrawn; Ann's user stays a peer on the same connection.
    EXPECT_EQ(bo->GetPeers().count(annId), 1u);
}

TEST(LoopbackStoreTest, TheBrokerChecksTicketsOfAnotherProcessOnceForTheirOwnUser)
{
    LoopbackGames games;
    Store::LoopbackStoreBackend* bo = games.Join("Bo");
    ASSERT_TRUE(bo);
    const Store::UserId server = bo->GetLoggedOnUser() ^ 0x0050000000000000ULL;
    // Ann is a raw client, so no backend here issued these tickets. What is known of them comes
    // from the records sent to the broker.
    RawBrokerClient ann(games.Broker().GetPort());
    ASSERT_TRUE(games.PumpUntil([&] {
        ann.Service();
        return ann.connected;
    }));
    const Store::UserId annId = Store::LoopbackStoreBackend::UserIdOf("Ann");
    ann.Send(Store::LoopbackWire::Hello(annId, "Ann"));
    ASSERT_TRUE(games.PumpUntil([&] { return bo->GetPeers().count(annId) == 1; }));
    // The fill bytes differ so that the broker can tell the two tickets apart; the content has no
    // other role in this test.
    const std::vector<uint8_t> ticket(64, 0x5A);
    const std::vector<uint8_t> cancelled(64, 0x33);
    ann.Send(Store::LoopbackWire::TicketRecord(Store::LoopbackWire::kTicketIssued, ticket.data(), ticket.size()));
    ann.Send(Store::LoopbackWire::TicketRecord(Store::LoopbackWire::kTicketIssued, cancelled.data(), 64));
    // Follows the issue of the same bytes, so the broker knows this ticket and can answer
    // cancelled instead of invalid.
    ann.Send(Store::LoopbackWire::TicketRecord(Store::LoopbackWire::kTicketCancelled, cancelled.data(), 64));
    // Without a game server nobody may ask.
    EXPECT_FALSE(bo->CheckRemoteTicket(server, annId, ticket.data(), 64));
    ASSERT_TRUE(bo->StartGameServer(server, "Bo"));

    std::vector<Store::ValidateAuthTicketResponse> answers;
    // The callback writes to answers by reference, so it is unregistered at the end of the test
    // before answers goes out of scope.
    const Store::CallbackHandle handle = Store::RegisterCallback<Store::ValidateAuthTicketResponse>(
        [&](const Store::ValidateAuthTicketResponse& answer) { answers.push_back(answer); });
    const std::vector<uint8_t> unknown(64, 0x11);
    struct Case
    {
        const char* what;
        Store::UserId user;
        const std::vector<uint8_t>* bytes;
        int32_t response;
    };
    // The order matters: the first row uses up Ann's ticket, and the second row depends on that to
    // get the already used answer.
    const Case cases[] = {
        {"Ann's ticket for Ann", annId, &ticket, Store::kAuthResponseOk},
        {"the same ticket again", annId, &ticket, Store::kAuthResponseAlreadyUsed},
        {"a cancelled ticket", annId, &cancelled, Store::kAuthResponseCanceled},
        {"a ticket nobody handed out", annId, &unknown, Store::kAuthResponseInvalid},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case so that the wait below ends on this check's answer and not on the
        // previous one.
        answers.clear();
        // True means only that the question was asked. The verdict arrives later through the
        // callback, even when it is a refusal.
        ASSERT_TRUE(bo->CheckRemoteTicket(server, c.user, c.bytes->data(), 64)) << c.what;
        ASSERT_TRUE(games.PumpUntil([&] {
            ann.Service();
            Store::RunCallbacks();
            return !answers.empty();
        })) << c.what;
        EXPECT_EQ(answers[0].user, c.user) << c.what;
        EXPECT_EQ(answers[0].response, c.response) << c.what;
    }
    // A ticket of Ann's checked for Bo is not Bo's; a user the broker has not announced is not asked.
    EXPECT_FALSE(bo->CheckRemoteTicket(server, 12345, ticket.data(), 64));
    Store::UnregisterCallback(handle);
}
