// Finding a hosted game: the lobby's data keys and the data-files hash, creating and entering
// store lobbies with the hash and version check, the rows of the lobby list, and the join
// listener, over the offline store with three users of one process.
#include "Source/Game/net/HLK_Lobby.h"
#include "Source/Game/net/GameChat.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_Listener.h"
#include "Source/Game/net/HLK_ServerBrowser.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/saves/StoreServices.h"
#include "Tarnex/libs/store/LobbyTable.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "framework/MD5.h"
#include "framework/engBaseObject.h"
#include "tests/Game/net/HlkClientFixture.h"
#include "tests/framework/FakeAppEngine.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace
{
// The version the fake host reports. Lobbies stamped "1.8.004" or "1.7.000" in the tests below
// count as another version against it.
constexpr const char* kGameVersion = "1.8.003";

// Stands in for the game behind the client. It counts saves and wait screens instead of acting, so
// a test can prove that a join saved single play once. Being a plain field, the version could be
// changed between two calls.
class HostedLobbyHost : public hlktest::RecordingHost
{
public:
    std::string GetVersionText() override { return version; }
    void SaveRunningGame() override { ++saves; }
    void ShowJoinWaitScreen() override { ++waitScreens; }
    std::string version = kGameVersion;
    int saves = 0;
    int waitScreens = 0;
};

// Supplies the session state that the net code asks for. The mode is the one answer that varies: a
// test sets it to the second layer to have a join refused, while the other answers stay fixed.
class HostedLobbySession : public GameSession::ISource
{
public:
    int32_t GetNetworkMode() const override { return mode; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
    int32_t mode = GameSession::kNetworkAlone;
};

// Counts the global events the lobby and the listener raise.
struct LobbyEventCounter
{
    // Each container is registered together with this object as its owner, and the destructor
    // removes the listeners by that same pointer. Without the removal, an event raised after the
    // counter's scope ended would call into a dead object.
    LobbyEventCounter()
    {
        AddGlobalEventListener(HashString("Hearthlink_ServerLobbyCreated"),
                               {new Container<LobbyEventCounter, void()>(this, &LobbyEventCounter::OnCreated), this});
        AddGlobalEventListener(
            HashString("Hearthlink_ClientJoinedLobby"),
            {new Container<LobbyEventCounter, void(uint64_t)>(this, &LobbyEventCounter::OnJoined), this});
        AddGlobalEventListener(HashString("CloseAllDialogs"),
                               {new Container<LobbyEventCounter, void()>(this, &LobbyEventCounter::OnCloseAll), this});
    }
    ~LobbyEventCounter() { RemoveGlobalEventListeners(this); }
    void OnCreated() { ++created; }
    // Keeps the ids in order of arrival, because a join before any game server is published
    // reports 0, and a bare counter could not tell that from a real id.
    void OnJoined(uint64_t server) { joinedServers.push_back(server); }
    void OnCloseAll() { ++closeAll; }
    int created = 0;
    int closeAll = 0;
    std::vector<uint64_t> joinedServers;
};

class HostedLobbyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Drops whatever store an earlier test left, so Init below starts with no backend in
        // place.
        Store::Shutdown();
        auto backend = std::make_unique<Store::OfflineStoreBackend>("");
        // The raw pointer is taken before the backend is moved into Store::Init. The store owns it
        // from then on, so m_store is valid until Store::Shutdown.
        m_store = backend.get();
        m_ann = m_store->CreateUser("Ann");
        m_bo = m_store->CreateUser("Bo");
        m_cy = m_store->CreateUser("Cy");
        m_store->SetLoggedOnUser(m_ann);
        Store::Init(std::move(backend));
        IHLK_ClientHost::Set(&m_host);
        GameSession::SetSource(&m_session);
        // The data hash is kept for the whole run, and the fixture shares one process with other
        // tests. Forgetting it here makes the count of one computation in the data hash test
        // independent of test order.
        HLK_Lobby::ResetDataHash();
        PendingJoinLobbyId = 0;
    }
    void TearDown() override
    {
        // The singletons are destroyed while the store, the session and the host are still in
        // place, because a lobby object leaves its recorded lobby in the store when it dies.
        HLK_Listener::DestroyInstance();
        HLK_Listener::SetPendingLobby(0);
        HLK_Client::DestroyInstance();
        HLK_Lobby::DestroyInstance();
        HLK_ServerBrowser::DestroyInstance();
        PendingJoinLobbyId = 0;
        // The session and the host are members of this fixture, so the global pointers to them
        // must be cleared before the fixture is destroyed.
        GameSession::SetSource(nullptr);
        IHLK_ClientHost::Set(nullptr);
        Store::Shutdown();
    }
    // The store's answers wait in a queue until this call. That gap lets the tests look at an
    // object between its request and the answer, where it is still busy and has no lobby id.
    static void Pump() { Store::RunCallbacks(); }
    static bool IsMember(uint64_t lobby, uint64_t user)
    {
        const std::vector<uint64_t> members = GetLobbyMembers(lobby);
        return std::find(members.begin(), members.end(), user) != members.end();
    }
    // The defaults reappear as expected numbers elsewhere: 4 players make a store lobby of 5
    // members, and the game id comes back as the guid of a listed row.
    static HLK_HostSettings Settings(const std::string& name, int32_t players = 4)
    {
        HLK_HostSettings settings;
        settings.name = name;
        settings.params.maxPlayers = players;
        settings.params.gameId = 0x12345678;
        return settings;
    }
    // A lobby the user hosts with the lobby object the caller keeps.
    uint64_t Host(HLK_LobbyStore& lobby, Store::UserId user, const std::string& name)
    {
        // The lobby belongs to whichever user is current when it is created. The pump comes before
        // the switch back to Ann, so the answer is also handled as the owner. The result is 0 if
        // the creation failed.
        Store::SetCurrentUser(user);
        lobby.Create(Settings(name));
        Pump();
        Store::SetCurrentUser(m_ann);
        return lobby.GetLobbyId();
    }

    // Not owned; used to act directly as a given user, past the lobby objects under test.
    Store::OfflineStoreBackend* m_store = nullptr;
    Store::UserId m_ann = 0, m_bo = 0, m_cy = 0;
    HostedLobbyHost m_host;
    HostedLobbySession m_session;
};
} // namespace

// Builds the record from settings and published values alone, with no store request, then compares
// each key and text by position.
TEST_F(HostedLobbyTest, TheLobbyRecordHoldsItsEighteenKeysInOrder)
{
    // The positions matter beyond this list: value(i) below reads the record by the same index, so
    // a key added in the middle shifts every later check.
    const std::vector<std::string> order = {
        "guid",      "owner_id", "gametype", "server_name", "max_players", "is_pass",  "map",  "tags", "tech_mode",
        "mana_nerf", "time",     "enable",   "difficulty",  "owner_name",  "mods_ids", "mods", "md5",  "ver"};
    // One set of inputs followed by the texts expected from them. The third case uses 3000000000,
    // which is negative as an int32_t (-1294967296) but must be published as the unsigned
    // "3000000000".
    struct Case
    {
        const char* what;
        int32_t gameId;
        int32_t gameType;
        const char* password;
        const char* planet;
        std::vector<std::string> modIds, modNames;
        const char* guid;
        const char* isPass;
        const char* tags;
        const char* mods;
        const char* modIdsText;
    } cases[] = {
        {"one-character password", 7, 0, "x", "greenvale", {}, {}, "7", "true", "survival", "", ""},
        {"no password, creative", 7, 1, "", "", {}, {}, "7", "false", "creative", "", ""},
        {"guid's top bit",
         static_cast<int32_t>(3000000000u),
         0,
         "",
         "frostvale",
         {"11", "12"},
         {"Caves", "Trees"},
         "3000000000",
         "false",
         "survival",
         "Caves,Trees",
         "11,12"},
    };
    for (const Case& c : cases)
    {
        HLK_HostSettings settings = Settings("Deep halls");
        settings.params.gameId = c.gameId;
        // The upper half of the id is filled so that a leak would show: joined with a low half of
        // 7 it would give a far larger number than the "7" expected for the guid.
        settings.params.gameId2 = 0x7fffffff;
        settings.params.gameType = c.gameType;
        // Technology mode, mana reduction and difficulty get three different values, 3, -2 and 5,
        // so that two keys with swapped sources cannot pass.
        settings.params.technologyMode = 3;
        settings.params.manaReduction = -2;
        settings.params.difficulty = 5;
        settings.password = c.password;
        HLK_LobbyPublished published;
        published.ownerId = 0x0110000100000001ULL;
        published.ownerName = "Ann";
        published.planetName = c.planet;
        published.modIds = c.modIds;
        published.modNames = c.modNames;
        published.dataHash = "0123456789abcdef0123456789abcdef";
        published.version = kGameVersion;
        const auto record = HLK_Lobby::LobbyDataRecord(settings, published);
        // Asserted, not merely expected, because the loop and value(i) index the record without a
        // bounds check.
        ASSERT_EQ(record.size(), order.size()) << c.what;
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(record[i].first, order[i]) << c.what << " #" << i;
        const auto value = [&](size_t i) { return record[i].second; };
        EXPECT_EQ(value(0), c.guid) << c.what << ": only the low half is published";
        EXPECT_EQ(value(1), std::to_string(0x0110000100000001ULL)) << c.what;
        EXPECT_EQ(value(2), "hearthlink");
        EXPECT_EQ(value(3), "Deep halls");
        EXPECT_EQ(value(4), "4");
        EXPECT_EQ(value(5), c.isPass) << c.what;
        EXPECT_EQ(value(6), c.planet) << c.what;
        EXPECT_EQ(value(7), c.tags) << c.what;
        EXPECT_EQ(value(8), "3");
        EXPECT_EQ(value(9), "-2");
        // The time "0" and the enabled flag "true" are starting values that no setting above
        // supplies; SetTime and SetEnabled change them later.
        EXPECT_EQ(value(10), "0");
        EXPECT_EQ(value(11), "true");
        EXPECT_EQ(value(12), "5");
        EXPECT_EQ(value(13), "Ann");
        EXPECT_EQ(value(14), c.modIdsText) << c.what;
        EXPECT_EQ(value(15), c.mods) << c.what;
        EXPECT_EQ(value(16), "0123456789abcdef0123456789abcdef");
        EXPECT_EQ(value(17), kGameVersion);
        // With an empty password the comparison uses "\x01", a text no value holds. Comparing with
        // the empty string would fail on the legitimately empty map, mods and mod ids.
        for (const auto& [key, text] : record)
            EXPECT_NE(text, c.password[0] ? c.password : "\x01") << "the password is never published: " << key;
    }
}

// Computes the expected digest independently with MD5 and compares it with the lobby's, first for
// a given folder and then for the hash kept during the run.
TEST_F(HostedLobbyTest, TheDataHashIsTheDigestOfTheTwelveFilesInOrderAndIsReadOncePerRun)
{
    FakeAppEngine engine;
    engSetEngine(&engine);
    testsupport::TempDir dir;
    const std::string folder = dir.Path() + "/data/";
    const std::vector<std::string>& files = HLK_Lobby::DataHashFiles();
    ASSERT_EQ(files.size(), 12u);
    EXPECT_EQ(files.front(), "blocks.xml");
    EXPECT_EQ(files.back(), "world.xml");
    // Final has to run before HexDigest, as it pads and closes the digest.
    const auto digest = [](const std::string& bytes) {
        MD5 md5;
        md5.Update(bytes.data(), bytes.size());
        md5.Final();
        return md5.HexDigest();
    };
    // The folder holds no files yet, so the result is the digest of zero bytes, which is still 32
    // digits long and not an empty text.
    EXPECT_EQ(HLK_Lobby::ComputeDataFilesHash(folder), digest("")) << "no file adds nothing";
    std::string all;
    // The bytes are appended to one string in list order. The digests agree only if the files are
    // read in that order, with no names, lengths or separators mixed in. The 2500-byte file makes
    // two full blocks and a last one of 452 bytes, so a read that hashed the whole buffer each
    // time would differ.
    for (size_t i = 0; i < files.size(); ++i)
    {
        // One file spans several 1024-byte blocks and ends inside one.
        const std::string bytes = i == 3 ? std::string(2500, 'c') : files[i] + " content\n";
        dir.Write("data/" + files[i], bytes);
        all += bytes;
    }
    const std::string hash = HLK_Lobby::ComputeDataFilesHash(folder);
    EXPECT_EQ(hash, digest(all));
    ASSERT_EQ(hash.size(), 32u);
    EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(HLK_Lobby::ComputeDataFilesHash(folder), hash) << "equal files, equal hash";

    // The new text has the same length as "exp.xml content\n" and differs in the last character,
    // so a change that leaves the size alone must still alter the hash.
    dir.Write("data/exp.xml", "exp.xml content\r");
    EXPECT_NE(HLK_Lobby::ComputeDataFilesHash(folder), hash) << "one byte changed";
    // An empty file and a missing one both add zero bytes, so deleting items.xml after emptying it
    // must leave the digest as it was.
    dir.Write("data/items.xml", "");
    const std::string emptied = HLK_Lobby::ComputeDataFilesHash(folder);
    std::remove((folder + "items.xml").c_str());
    EXPECT_EQ(HLK_Lobby::ComputeDataFilesHash(folder), emptied) << "a missing file and an empty file";

    testsupport::CoreLogCapture log;
    // The second call returns the kept hash without reading the files again, yet still writes its
    // log line: one computation, two lines.
    const std::string first = HLK_Lobby::ComputeDataHash();
    EXPECT_EQ(HLK_Lobby::ComputeDataHash(), first);
    EXPECT_EQ(HLK_Lobby::GetDataHashComputations(), 1) << "read once a run";
    EXPECT_EQ(log.Containing("Game data files hash: " + first).size(), 2u) << "logged on every call";
    engSetEngine(nullptr);
}

// Follows one creation from request to answer: busy with id 0 before the pump, then recorded,
// filled with its keys and announced by one event.
TEST_F(HostedLobbyTest, ALobbyIsMadeForOneMoreThanThePlayersAndGetsItsKeysOnceTheStoreAnswers)
{
    testsupport::CoreLogCapture log;
    LobbyEventCounter events;
    HLK_LobbyStore lobby;
    HLK_HostSettings settings = Settings("Deep halls", 4);
    settings.password = "secret";
    lobby.Create(settings);
    EXPECT_TRUE(lobby.IsBusy());
    // The refused request must leave the first one untouched, which the name "Deep halls" read
    // back after the pump confirms.
    lobby.Create(Settings("Second"));
    EXPECT_EQ(log.Containing("Creating new lobby").size(), 1u) << "a second create while busy is ignored";
    EXPECT_EQ(lobby.GetLobbyId(), 0u) << "the store answers at the next pump";
    Pump();
    EXPECT_FALSE(lobby.IsBusy());
    const uint64_t id = lobby.GetLobbyId();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(lobby.GetOwnerId(), m_ann);
    // Four players plus one gives 5. The "max_players" key still carries the plain 4, so the
    // store's limit and the published number differ on purpose.
    EXPECT_EQ(m_store->GetLobbyMemberLimit(id), 5);
    EXPECT_EQ(GetLobbyData(id, "server_name"), "Deep halls");
    EXPECT_EQ(GetLobbyData(id, "owner_name"), "Ann");
    // The published text says merely that a password exists; "secret" itself stays out of the
    // record.
    EXPECT_EQ(GetLobbyData(id, "is_pass"), "true");
    EXPECT_EQ(GetLobbyData(id, "map"), "") << "a planet no planet list names";
    EXPECT_EQ(GetLobbyData(id, "md5"), HLK_Lobby::ComputeDataHash());
    EXPECT_EQ(GetLobbyData(id, "ver"), kGameVersion);
    EXPECT_EQ(events.created, 1);
    EXPECT_EQ(log.Containing("    lobby created. '").size(), 1u);

    // Time and game server are written to the store right away, without a pump, since the lobby id
    // is already known.
    lobby.SetTime(1234);
    EXPECT_EQ(GetLobbyData(id, "time"), "1234");
    lobby.SetGameServer(0x0190000000000077ULL);
    EXPECT_EQ(Store::GetLobbyGameServer(id), 0x0190000000000077ULL);
}

// Feeds answers straight into OnLobbyCreated, so each result code can be tried without making the
// store fail.
TEST_F(HostedLobbyTest, AFailedCreationLogsItsReasonAndWritesNothing)
{
    // Code 99 stands for a result with no known reason: the failure line is still logged, followed
    // by an empty line.
    const struct
    {
        int32_t result;
        const char* reason;
    } cases[] = {{2, "the server responded, but with an unknown internal error"},
                 {3, "your store client doesn't have a connection to the back-end"},
                 {15, "your game isn't set to allow lobbies, or your client doesn't have rights to play the game"},
                 {16, "the message went to the store's servers, but they didn't respond"},
                 {25, "your game client has created too many lobbies"},
                 {99, ""}};
    for (const auto& c : cases)
    {
        testsupport::CoreLogCapture log;
        LobbyEventCounter events;
        HLK_LobbyStore lobby;
        // The answer names lobby 77 although it failed. The id must not be recorded, or later
        // writes and the destructor would act on a lobby this object never got.
        lobby.OnLobbyCreated(Store::LobbyCreated{1, c.result, 77}, false);
        // Guards the index size() - 2 below, which would wrap around on a log of fewer than two
        // lines.
        ASSERT_GE(log.lines.size(), 2u) << c.result;
        EXPECT_EQ(log.lines[log.lines.size() - 2], "Failure to create lobby.") << c.result;
        EXPECT_EQ(log.lines.back(), c.reason) << c.result;
        EXPECT_EQ(lobby.GetLobbyId(), 0u);
        EXPECT_EQ(events.created, 0);
    }
    HLK_LobbyStore lobby;
    // The code says success but the last argument reports that the call itself failed, and that
    // argument wins.
    lobby.OnLobbyCreated(Store::LobbyCreated{1, Store::kResultOk, 77}, true);
    EXPECT_EQ(lobby.GetLobbyId(), 0u) << "a failed call is a failure whatever its code";

    // Without a store the requests fail at once instead of waiting for ever.
    Store::Shutdown();
    testsupport::CoreLogCapture log;
    HLK_LobbyStore alone;
    alone.Create(Settings("Alone"));
    EXPECT_FALSE(alone.IsBusy());
    EXPECT_EQ(log.Containing("Failure to create lobby.").size(), 1u);
    alone.Join(1234);
    EXPECT_FALSE(alone.IsBusy());
    EXPECT_EQ(log.Containing("Failure to join lobby.").size(), 1u);
}

// Rewrites one lobby's hash and version for each case and lets Bo try to enter it. Then it checks
// the game server passed on, the change from one lobby to another, and entering one's own lobby.
TEST_F(HostedLobbyTest, EnteringALobbyChecksItsHashAndVersionByteForByte)
{
    HLK_LobbyStore hosted;
    const uint64_t id = Host(hosted, m_ann, "Deep halls");
    ASSERT_NE(id, 0u);
    const std::string hash = HLK_Lobby::ComputeDataHash();
    std::string upper = hash;
    // Turns the letters a to f into capitals and leaves digits alone: 'b' becomes 'B'. The value
    // of the hash is the same, but its bytes are not.
    for (char& c : upper)
        c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
    // The version with a trailing space shows that the whole text is compared and not a prefix.
    // The empty hash shows that a lobby without the key is refused and not let through unchecked.
    const struct
    {
        const char* what;
        std::string md5;
        std::string version;
        bool joins;
    } cases[] = {{"equal", hash, kGameVersion, true},
                 {"hash in upper case", upper, kGameVersion, false},
                 {"another version", hash, "1.8.004", false},
                 {"a longer version", hash, std::string(kGameVersion) + " ", false},
                 {"no hash", "", kGameVersion, false}};
    for (const auto& c : cases)
    {
        // Ann owns the lobby, so the keys are written as her; the join that follows is made as Bo.
        Store::SetCurrentUser(m_ann);
        ASSERT_TRUE(SetLobbyData(id, "md5", c.md5));
        ASSERT_TRUE(SetLobbyData(id, "ver", c.version));
        Store::SetCurrentUser(m_bo);
        testsupport::CoreLogCapture log;
        LobbyEventCounter events;
        {
            // The inner scope ends the joining object before the membership check after it, so
            // that check sees what its destructor did.
            HLK_LobbyStore joining;
            joining.Join(id);
            EXPECT_TRUE(joining.IsBusy());
            Pump();
            EXPECT_FALSE(joining.IsBusy());
            EXPECT_EQ(joining.GetLobbyId() != 0, c.joins) << c.what;
            EXPECT_EQ(events.joinedServers.size(), c.joins ? 1u : 0u) << c.what;
            EXPECT_EQ(log.Containing("Failure to join lobby. Incorrect version of the game, or data file.").size(),
                      c.joins ? 0u : 1u)
                << c.what;
            if (c.joins)
            {
                EXPECT_EQ(joining.GetOwnerId(), m_ann);
                EXPECT_EQ(events.joinedServers[0], 0u) << "no game server published yet";
            }
            else
            {
                EXPECT_TRUE(IsMember(id, m_bo)) << c.what << ": a refused lobby is not left";
            }
        }
        // The object leaves the lobby it recorded; a refused one stays the store's business.
        EXPECT_EQ(IsMember(id, m_bo), !c.joins) << c.what;
        // After a refusal Bo is still a member, so he is taken out here. Otherwise the next case
        // would begin with him already inside.
        Store::LeaveLobby(id);
    }

    // The owner's game server goes with the join; a join while in a lobby leaves it first.
    Store::SetCurrentUser(m_ann);
    // The last case left an empty hash in the lobby; the matching values are put back so that the
    // next join is accepted.
    SetLobbyData(id, "md5", hash);
    SetLobbyData(id, "ver", kGameVersion);
    hosted.SetGameServer(0x0190000000000042ULL);
    HLK_LobbyStore second;
    const uint64_t other = Host(second, m_cy, "Cy's");
    // Host switched the current user back to Ann, so Bo has to be selected again before he joins.
    Store::SetCurrentUser(m_bo);
    LobbyEventCounter events;
    testsupport::CoreLogCapture log;
    HLK_LobbyStore joining;
    joining.Join(id);
    Pump();
    ASSERT_EQ(events.joinedServers, std::vector<uint64_t>{0x0190000000000042ULL});
    EXPECT_EQ(joining.GetGameServerId(), 0x0190000000000042ULL);
    // Leaving takes effect at once: both log lines are there and Bo is out of the first lobby
    // before any pump. The answer for the second lobby is still pending and arrives at the pump
    // further down.
    joining.Join(other);
    // The log shows the ids cut to their low 32 bits, so the expected texts are cut the same way.
    const std::vector<std::string> expected = {"Leave lobby " + std::to_string(static_cast<uint32_t>(id)),
                                               "Join to lobby " + std::to_string(static_cast<uint32_t>(other))};
    ASSERT_GE(log.lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(log.lines.end() - 2, log.lines.end()), expected);
    EXPECT_FALSE(IsMember(id, m_bo));

    // Entering a lobby one owns records nothing.
    Store::SetCurrentUser(m_ann);
    HLK_LobbyStore own;
    // Ann is the owner, so the answer neither records the lobby nor raises the joined event. That
    // same pump delivers Bo's pending answer, hence two events in total.
    own.Join(id);
    Pump();
    EXPECT_EQ(own.GetLobbyId(), 0u);
    EXPECT_EQ(events.joinedServers.size(), 2u) << "Bo's second join only";
}

TEST_F(HostedLobbyTest, TheListShowsTheMatchingEnabledLobbiesAsRowsWithTheirPingsAndMembers)
{
    HLK_LobbyStore a, b, c;
    const uint64_t ids[] = {Host(a, m_ann, "Ann's"), Host(b, m_bo, "Bo's"), Host(c, m_cy, "Cy's")};
    // Bo joins Cy's lobby; a lobby of another version is not listed.
    Store::SetCurrentUser(m_bo);
    // Entered through the store directly, so that no lobby object of Bo's records it. Cy's lobby
    // then has two members, which its row must show.
    ASSERT_TRUE(m_store->JoinLobby(ids[2], m_bo));
    HLK_LobbyStore d;
    Store::SetCurrentUser(m_cy);
    d.Create(Settings("Old one"));
    Pump();
    // Changing the version after creation makes a lobby that is enabled and complete in other
    // respects, so the version filter alone must keep it out.
    SetLobbyData(d.GetLobbyId(), "ver", "1.7.000");
    Store::SetCurrentUser(m_bo);

    testsupport::CoreLogCapture log;
    HLK_ServerBrowser* browser = HLK_ServerBrowser::CreateInstance();
    int completions = 0;
    browser->SetCompletion([&] { ++completions; });
    browser->RequestList();
    EXPECT_TRUE(browser->IsRefreshing());
    browser->RequestList();
    EXPECT_EQ(log.Containing("Refreshing internet servers").size(), 1u) << "a second request while refreshing";
    Pump();
    ASSERT_EQ(completions, 1);
    EXPECT_FALSE(browser->IsRefreshing());
    // Four lobbies exist, but the one with the old version is missing from the result.
    ASSERT_EQ(browser->GetCount(), 3);
    const std::vector<ServerBrowserEntry>& rows = browser->GetEntries();
    ASSERT_EQ(rows.size(), 3u);
    const std::string hash = HLK_Lobby::ComputeDataHash();
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(rows[i].lobbyId, ids[i]);
        // The ping is not measured. It is -100 plus the row's index, so the three rows read -100,
        // -99 and -98 and keep the order of the list.
        EXPECT_EQ(rows[i].ping, -100 + static_cast<int32_t>(i));
        EXPECT_EQ(rows[i].guid, 0x12345678u);
        EXPECT_EQ(rows[i].maxPlayers, 4);
        EXPECT_EQ(log.Containing(std::to_string(i + 1) + ". " + hash).size(), 1u);
    }
    EXPECT_EQ(rows[0].serverName, "Ann's");
    EXPECT_EQ(rows[0].ownerName, "Ann");
    EXPECT_EQ(rows[0].ownerId, m_ann);
    EXPECT_EQ(rows[0].members, 1);
    EXPECT_EQ(rows[2].members, 2);
    EXPECT_EQ(rows[0].tags, std::vector<std::string>{"survival"});
    EXPECT_EQ(log.Containing("   found 3 servers.").size(), 1u);

    // A lobby no longer enabled leaves the filtered list; a LAN list during a request empties
    // the rows at once and the store's answer still fills them.
    Store::SetCurrentUser(m_ann);
    // Written as Ann, the lobby's owner, before Bo asks for the list again.
    a.SetEnabled(false);
    EXPECT_EQ(GetLobbyData(ids[0], "enable"), "false");
    Store::SetCurrentUser(m_bo);
    browser->RequestList();
    // The LAN list completes within this call with no rows, which is the second completion. The
    // earlier store request is not cancelled, so the next pump brings the third completion and the
    // two lobbies still enabled.
    browser->RequestLanList();
    EXPECT_TRUE(browser->GetEntries().empty());
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(browser->IsRefreshing()) << "the store's request stays pending";
    EXPECT_EQ(log.Containing("LAN servers not available").size(), 1u);
    Pump();
    EXPECT_EQ(completions, 3);
    ASSERT_EQ(browser->GetCount(), 2);
    EXPECT_EQ(browser->GetEntries()[0].lobbyId, ids[1]);

    // No lobby at all.
    Store::SetCurrentUser(m_bo);
    // Once these two are disabled, the old-version lobby is the one still enabled, and the version
    // filter drops it, so the count is 0 and the other log line appears.
    b.SetEnabled(false);
    Store::SetCurrentUser(m_cy);
    c.SetEnabled(false);
    browser->RequestList();
    Pump();
    EXPECT_EQ(browser->GetCount(), 0);
    EXPECT_EQ(log.Containing("   no servers listed on master server.").size(), 1u);
}

TEST_F(HostedLobbyTest, ARowReadsOtherPlayersValuesWithinTheirBounds)
{
    // Numbers too large for their type stop at its limit: "99999999999" becomes 4294967295 as a
    // guid and 2147483647 as a player count. Reading skips leading spaces and ends at the first
    // other character, so " 7 players" gives 7, "12x" gives 12 and "x5" gives 0. "True" does not
    // count as a password flag, and empty parts between commas are dropped.
    const struct
    {
        const char* what;
        std::map<std::string, std::string> values;
        uint64_t guid;
        uint64_t owner;
        bool password;
        std::vector<std::string> tags;
        int32_t maxPlayers;
        int32_t difficulty;
    } cases[] = {
        {"a full row",
         {{"guid", "3000000000"},
          {"owner_id", "76561202255233025"},
          {"is_pass", "true"},
          {"tags", "survival,hard"},
          {"max_players", "8"},
          {"difficulty", "-3"}},
         3000000000u,
         76561202255233025ULL,
         true,
         {"survival", "hard"},
         8,
         -3},
        {"nothing", {}, 0, 0, false, {}, 0, 0},
        {"letter case and empty parts", {{"is_pass", "True"}, {"tags", ",a,,b,"}}, 0, 0, false, {"a", "b"}, 0, 0},
        {"overflows",
         {{"guid", "99999999999"},
          {"owner_id", "999999999999999999999"},
          {"max_players", "99999999999"},
          {"difficulty", "-99999999999"}},
         0xffffffffu,
         std::numeric_limits<uint64_t>::max(),
         false,
         {},
         std::numeric_limits<int32_t>::max(),
         std::numeric_limits<int32_t>::min()},
        {"leading digits only",
         {{"guid", "12x"}, {"max_players", " 7 players"}, {"difficulty", "x5"}},
         12,
         0,
         false,
         {},
         7,
         0},
    };
    for (const auto& c : cases)
    {
        ServerBrowserEntry row;
        // A key that is absent reads as an empty text, so the "nothing" case covers a lobby whose
        // owner wrote no data.
        HLK_ServerBrowser::ReadLobbyValues(
            [&](const std::string& key) {
                const auto found = c.values.find(key);
                return found == c.values.end() ? std::string() : found->second;
            },
            55, 4, row);
        EXPECT_EQ(row.guid, c.guid) << c.what;
        EXPECT_EQ(row.ownerId, c.owner) << c.what;
        EXPECT_EQ(row.hasPassword, c.password) << c.what;
        EXPECT_EQ(row.tags, c.tags) << c.what;
        EXPECT_EQ(row.maxPlayers, c.maxPlayers) << c.what;
        EXPECT_EQ(row.difficulty, c.difficulty) << c.what;
        EXPECT_EQ(row.lobbyId, 55u);
        // The row's ping follows from the count passed in: -100 + 4 = -96.
        EXPECT_EQ(row.ping, -96) << "four rows read before";
        EXPECT_TRUE(row.modIds.empty() && row.mods.empty());
    }
}

// Drives the listener by hand through queue, frame and data answer, and checks where a lobby
// without a "guid" ends up.
TEST_F(HostedLobbyTest, TheListenerTakesTheQueuedJoinOnItsFirstFrameAndHandsOlderLobbiesOn)
{
    // An expedition lobby of the older layer carries no "guid".
    Store::SetCurrentUser(m_bo);
    const uint64_t older = m_store->CreateLobby(m_bo, Store::kLobbyPublic, 2);
    Store::SetCurrentUser(m_ann);
    testsupport::CoreLogCapture log;
    HLK_Listener::SetPendingLobby(older);
    HLK_Listener* listener = HLK_Listener::CreateInstance();
    // The frame moves the id from the queue to the listener's own request and asks the store for
    // the lobby's data. The queue is then 0, which is why the second frame does nothing.
    listener->OnFrame(0.016f);
    EXPECT_EQ(HLK_Listener::GetPendingLobby(), 0u);
    EXPECT_EQ(listener->GetRequestedLobby(), older);
    EXPECT_EQ(log.Containing("join to " + std::to_string(older)).size(), 1u);
    listener->OnFrame(0.016f);
    EXPECT_EQ(log.Containing("join to ").size(), 1u) << "taken once";
    Pump();
    // Without a "guid" the lobby goes to the older layer through this variable. No client is made
    // and the single game is not saved.
    EXPECT_EQ(PendingJoinLobbyId, older);
    EXPECT_EQ(HLK_Client::Instance(), nullptr);
    EXPECT_EQ(m_host.saves, 0);

    // A failed data answer forgets the request; an answer without a request does nothing.
    PendingJoinLobbyId = 0;
    // This id names no lobby made here, so the data answer reports a failure. If the request were
    // kept, a later answer could still trigger a join.
    listener->RequestJoin(older + 1000);
    Pump();
    EXPECT_EQ(listener->GetRequestedLobby(), 0u);
    // The answer is a successful one for an existing lobby, but nothing was requested, so it must
    // not start a join.
    listener->OnLobbyDataUpdate(Store::LobbyDataUpdate{older, older, true});
    EXPECT_EQ(PendingJoinLobbyId, 0u);
    EXPECT_EQ(HLK_Client::Instance(), nullptr);
}

// Runs an invitation through three pumps: the first delivers the invitations, the second the lobby
// data that starts the join, the third the store's answer to that join.
TEST_F(HostedLobbyTest, AnAcceptedInvitationSavesTheSingleGameAndJoinsTheHostedLobby)
{
    // Lobbies of two other games (not through a lobby object: this process keeps one).
    const auto hosted = [&](Store::UserId user, const std::string& name) {
        const uint64_t lobby = m_store->CreateLobby(user, Store::kLobbyPublic, 5);
        HLK_LobbyPublished published;
        // The lobby carries this process's own hash and version, so that the check on entry
        // passes.
        published.dataHash = HLK_Lobby::ComputeDataHash();
        published.version = kGameVersion;
        for (const auto& [key, value] : HLK_Lobby::LobbyDataRecord(Settings(name), published))
            m_store->SetLobbyData(user, lobby, key, value);
        return lobby;
    };
    const uint64_t a = hosted(m_bo, "Bo's");
    const uint64_t b = hosted(m_cy, "Cy's");
    HLK_Listener::CreateInstance();
    // A line is put in the chat beforehand so that its clearing by the join can be seen.
    GameChat::Instance()->AddLine(u"old line", u"Ann");
    LobbyEventCounter events;
    // Two invitations before the data arrive: the first data answer joins the lobby it names and
    // the second finds no request left.
    Store::PostCallback(Store::GameLobbyJoinRequested{a, m_bo});
    Store::PostCallback(Store::GameLobbyJoinRequested{b, m_cy});
    Pump();
    // Both invitations were handled in one pump, each overwriting the request, so b remains. The
    // data answers come with the next pump, a's first, and the join goes to the lobby the answer
    // names, not to the stored request.
    EXPECT_EQ(HLK_Listener::Instance()->GetRequestedLobby(), b) << "the second request replaced the first";
    Pump();
    HLK_Client* client = HLK_Client::Instance();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->GetJoinedLobby(), a);
    // An invited player is let in without being asked for the password.
    EXPECT_TRUE(client->IsSkipPassword());
    EXPECT_EQ(client->GetServerName(), "Bo's");
    EXPECT_EQ(m_host.saves, 1) << "single play is saved before the join";
    EXPECT_EQ(m_host.waitScreens, 1);
    EXPECT_EQ(events.closeAll, 1);
    EXPECT_TRUE(GameChat::Instance()->GetLines().empty());
    ASSERT_NE(HLK_Lobby::Instance(), nullptr);
    Pump();
    EXPECT_EQ(HLK_Lobby::Instance()->GetLobbyId(), a) << "the lobby entered with equal hash and version";
    EXPECT_EQ(events.joinedServers.size(), 1u);

    // A client with its lobby drops a further request; in a session of this layer it is refused.
    testsupport::CoreLogCapture log;
    // The client still has its lobby, so the request is dropped silently, without the log line
    // that the refusal below writes.
    HLK_Listener::Instance()->RequestJoin(b);
    Pump();
    EXPECT_EQ(client->GetJoinedLobby(), a);
    EXPECT_TRUE(log.Containing("Already in the game.").empty());
    // With the lobby gone the silent drop no longer applies, so the next request gets as far as
    // the session check, and the mode set here makes it refuse. The save count stays at 1, as
    // neither request went on to a join.
    HLK_Lobby::DestroyInstance();
    m_session.mode = GameSession::kNetworkSecondLayer;
    HLK_Listener::Instance()->RequestJoin(b);
    Pump();
    EXPECT_EQ(log.Containing("Already in the game.").size(), 1u);
    EXPECT_EQ(m_host.saves, 1);
}
