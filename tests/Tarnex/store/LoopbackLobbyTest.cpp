// The store's lobbies between the games of one machine: a lobby made by one game is listed by the
// others with its data and limit, joined up to its limit, chatted in by its members (the sender
// too), handed to the next member when its owner leaves or drops out, and gone with its last
// member. Only the owner writes, only members chat and invite, and a lobby is made only under the
// maker's own account number; an invitation reaches the invited game as a join request.
#include "Tarnex/libs/store/LobbyTable.h"
#include "Tarnex/libs/store/LoopbackStoreBackend.h"
#include "Tarnex/libs/store/LoopbackWire.h"
#include "Tarnex/libs/store/StoreAuth.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "Tarnex/libs/store/StoreMatchmaking.h"
#include "tests/support/LoopbackGames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using testsupport::LoopbackGames;
using testsupport::RawBrokerClient;
using Members = std::vector<Store::UserId>;

struct MemberChanges
{
    std::vector<Store::LobbyChatUpdate> seen;
    std::vector<Store::GameLobbyJoinRequested> invitations;
    Store::CallbackHandle changes = 0;
    Store::CallbackHandle invites = 0;
    MemberChanges()
    {
        changes = Store::RegisterCallback<Store::LobbyChatUpdate>(
            [this](const Store::LobbyChatUpdate& update) { seen.push_back(update); });
        invites = Store::RegisterCallback<Store::GameLobbyJoinRequested>(
            [this](const Store::GameLobbyJoinRequested& request) { invitations.push_back(request); });
    }
    bool Saw(Store::LobbyId lobby, Store::UserId member, uint32_t change) const
    {
        return std::any_of(seen.begin(), seen.end(), [&](const Store::LobbyChatUpdate& update) {
            return update.lobby == lobby && update.changed == member && update.change == change;
        });
    }
};

bool Listed(const Store::IStoreBackend& game, Store::LobbyId lobby)
{
    const std::vector<Store::LobbyId> lobbies = game.GetLobbies();
    return std::find(lobbies.begin(), lobbies.end(), lobby) != lobbies.end();
}

class LoopbackLobbyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(games.started);
        ann = games.Join("Ann");
        bo = games.Join("Bo");
        cy = games.Join("Cy");
        ASSERT_TRUE(ann && bo && cy);
        ASSERT_TRUE(games.PumpUntil([&] { return cy->GetPeers().size() == 2 && ann->GetPeers().size() == 2; }));
        annId = ann->GetLoggedOnUser();
        boId = bo->GetLoggedOnUser();
        cyId = cy->GetLoggedOnUser();
    }
    // Pumps (with the callbacks) until done.
    bool Until(const std::function<bool()>& done)
    {
        return games.PumpUntil([&] {
            Store::RunCallbacks();
            return done();
        });
    }
    // A two-member public lobby of Ann's with a value, seen by the other two games.
    Store::LobbyId AnnsLobby()
    {
        const Store::LobbyId lobby = ann->CreateLobby(annId, Store::kLobbyPublic, 2);
        EXPECT_NE(lobby, 0u);
        EXPECT_TRUE(ann->SetLobbyData(annId, lobby, "map", "caves"));
        EXPECT_TRUE(Until(
            [&] { return bo->GetLobbyData(lobby, "map") == "caves" && cy->GetLobbyData(lobby, "map") == "caves"; }));
        return lobby;
    }

    LoopbackGames games{300};
    Store::LoopbackStoreBackend* ann = nullptr;
    Store::LoopbackStoreBackend* bo = nullptr;
    Store::LoopbackStoreBackend* cy = nullptr;
    Store::UserId annId = 0, boId = 0, cyId = 0;
};
} // namespace

TEST_F(LoopbackLobbyTest, ALobbyIsListedJoinedToItsLimitChattedInAndHandedOnWhenItsOwnerLeaves)
{
    MemberChanges changes;
    const Store::LobbyId lobby = AnnsLobby();
    EXPECT_TRUE(Listed(*bo, lobby));
    EXPECT_EQ(bo->GetLobbyMemberLimit(lobby), 2);
    EXPECT_EQ(bo->GetLobbyMembers(lobby), Members{annId});

    ASSERT_TRUE(bo->JoinLobby(lobby, boId));
    // The joiner is a member at once; every game hears so from the broker.
    EXPECT_EQ(bo->GetLobbyMembers(lobby), (Members{annId, boId}));
    ASSERT_TRUE(
        Until([&] { return ann->GetLobbyMembers(lobby).size() == 2 && cy->GetLobbyMembers(lobby).size() == 2; }));
    ASSERT_TRUE(Until([&] { return changes.Saw(lobby, boId, Store::kLobbyMemberEntered); }));

    // Full: the third game's copy refuses, and so does the broker when a join comes anyway.
    EXPECT_FALSE(cy->JoinLobby(lobby, cyId));
    RawBrokerClient raw(games.Broker().GetPort());
    ASSERT_TRUE(games.PumpUntil([&] {
        raw.Service();
        return raw.connected;
    }));
    raw.Send(Store::LoopbackWire::Hello(Store::LoopbackStoreBackend::UserIdOf("Dee"), "Dee"));
    raw.Send(Store::LoopbackWire::LobbyOnly(Store::LoopbackWire::kLobbyJoin, lobby));
    ASSERT_TRUE(games.PumpUntil([&] {
        raw.Service();
        return std::any_of(raw.received.begin(), raw.received.end(), [](const std::vector<uint8_t>& r) {
            return r.size() == 10 && r[0] == Store::LoopbackWire::kLobbyEnterAnswer;
        });
    }));
    for (const std::vector<uint8_t>& r : raw.received)
    {
        if (r[0] == Store::LoopbackWire::kLobbyEnterAnswer)
        {
            EXPECT_EQ(r[9], Store::kLobbyEnterFull);
        }
    }
    EXPECT_EQ(games.Broker().Lobbies().Find(lobby)->members, (Members{annId, boId}));

    // Chat reaches every member, the sender included, and no one else.
    const uint8_t line[] = {1, 0, 0, 0, 'h', 0, 'i', 0, 0, 0};
    ASSERT_TRUE(bo->SendLobbyChatMsg(boId, lobby, line, sizeof(line)));
    EXPECT_FALSE(cy->SendLobbyChatMsg(cyId, lobby, line, sizeof(line))) << "not a member";
    Store::LobbyChatEntry toAnn, toBo, toCy;
    ASSERT_TRUE(Until([&] { return ann->ReadLobbyChat(annId, toAnn); }));
    ASSERT_TRUE(Until([&] { return bo->ReadLobbyChat(boId, toBo); }));
    EXPECT_EQ(toAnn.sender, boId);
    EXPECT_EQ(toAnn.lobby, lobby);
    EXPECT_EQ(toAnn.bytes, std::vector<uint8_t>(line, line + sizeof(line)));
    EXPECT_EQ(toBo.bytes, toAnn.bytes);
    EXPECT_FALSE(cy->ReadLobbyChat(cyId, toCy));

    // Only the owner writes: Bo's copy refuses, and the broker drops a write sent anyway.
    EXPECT_FALSE(bo->SetLobbyData(boId, lobby, "map", "sea"));
    const uint64_t dropped = games.Broker().GetDroppedCount();
    raw.Send(Store::LoopbackWire::LobbySetData(lobby, "map", "sea"));
    ASSERT_TRUE(games.PumpUntil([&] { return games.Broker().GetDroppedCount() == dropped + 1; }));
    EXPECT_EQ(cy->GetLobbyData(lobby, "map"), "caves");

    // The owner leaves: Bo owns the lobby and writes its data; Bo hears of the leaving.
    ann->LeaveLobby(lobby, annId);
    ASSERT_TRUE(Until([&] { return cy->GetLobbyMembers(lobby) == Members{boId}; }));
    ASSERT_TRUE(Until([&] { return changes.Saw(lobby, annId, Store::kLobbyMemberLeft); }));
    ASSERT_TRUE(Until([&] { return bo->SetLobbyData(boId, lobby, "map", "sea"); }));
    ASSERT_TRUE(Until([&] { return cy->GetLobbyData(lobby, "map") == "sea"; }));
    EXPECT_EQ(games.Broker().Lobbies().Find(lobby)->owner, boId);

    // The last member leaving ends it for everyone.
    bo->LeaveLobby(lobby, boId);
    ASSERT_TRUE(Until([&] { return !Listed(*cy, lobby) && !Listed(*ann, lobby); }));
    EXPECT_EQ(games.Broker().Lobbies().Size(), 0u);
}

TEST_F(LoopbackLobbyTest, AGameThatDropsOutLeavesItsLobbiesAndTheNextGameSeesTheOthers)
{
    MemberChanges changes;
    const Store::LobbyId shared = AnnsLobby();
    const Store::LobbyId alone = ann->CreateLobby(annId, Store::kLobbyPublic, 4);
    ASSERT_TRUE(bo->JoinLobby(shared, boId));
    ASSERT_TRUE(Until([&] { return ann->GetLobbyMembers(shared).size() == 2 && Listed(*cy, alone); }));

    // A game that starts later receives the lobbies already there.
    Store::LoopbackStoreBackend* dee = games.Join("Dee");
    ASSERT_NE(dee, nullptr);
    ASSERT_TRUE(Until([&] { return Listed(*dee, shared) && Listed(*dee, alone); }));
    EXPECT_EQ(dee->GetLobbyData(shared, "map"), "caves");

    // Ann stops answering: Bo owns the shared lobby, Ann's own one is gone.
    ASSERT_TRUE(games.PumpUntil(
        [&] {
            Store::RunCallbacks();
            return cy->GetLobbyMembers(shared) == Members{boId} && !Listed(*cy, alone);
        },
        3000, ann));
    EXPECT_EQ(games.Broker().Lobbies().Find(shared)->owner, boId);
    EXPECT_TRUE(changes.Saw(shared, annId, Store::kLobbyMemberDisconnected));
}

TEST_F(LoopbackLobbyTest, OnlyListedLobbiesAreFoundAndOnlyTheMakersAccountNumberMakesOne)
{
    const Store::LobbyId friends = ann->CreateLobby(annId, Store::kLobbyFriendsOnly, 2);
    const Store::LobbyId open = ann->CreateLobby(annId, Store::kLobbyPublic, 2);
    ASSERT_TRUE(Until([&] { return bo->GetLobbyMembers(friends).size() == 1 && Listed(*bo, open); }));
    // A friends-only lobby is joined through an invitation, not found in a list; nor is one
    // closed by its owner.
    EXPECT_FALSE(Listed(*bo, friends));
    ASSERT_TRUE(ann->SetLobbyJoinable(annId, open, false));
    ASSERT_TRUE(Until([&] { return !Listed(*bo, open); }));
    EXPECT_FALSE(bo->JoinLobby(open, boId));
    ASSERT_TRUE(bo->JoinLobby(friends, boId));
    ASSERT_TRUE(Until([&] { return ann->GetLobbyMembers(friends).size() == 2; }));

    // Records the broker does not take from a game: a lobby under another account number, a
    // type or limit out of range, a leave of a lobby it is not in, a chat or invite by no member.
    RawBrokerClient raw(games.Broker().GetPort());
    ASSERT_TRUE(games.PumpUntil([&] {
        raw.Service();
        return raw.connected;
    }));
    const Store::UserId eveId = Store::LoopbackStoreBackend::UserIdOf("Eve");
    raw.Send(Store::LoopbackWire::Hello(eveId, "Eve"));
    ASSERT_TRUE(games.PumpUntil([&] { return ann->GetPeers().count(eveId) == 1; }));
    const uint8_t message[] = {1, 0, 0, 0};
    const struct
    {
        const char* what;
        std::vector<uint8_t> record;
    } bad[] = {
        {"a lobby under Ann's number",
         Store::LoopbackWire::LobbyCreate(Store::LoopbackWire::LobbyIdFor(annId, 77), 2, 2)},
        {"a type out of range", Store::LoopbackWire::LobbyCreate(Store::LoopbackWire::LobbyIdFor(eveId, 1), 9, 2)},
        {"no room at all", Store::LoopbackWire::LobbyCreate(Store::LoopbackWire::LobbyIdFor(eveId, 2), 2, 0)},
        {"a leave of another's lobby", Store::LoopbackWire::LobbyOnly(Store::LoopbackWire::kLobbyLeave, friends)},
        {"chat by no member",
         Store::LoopbackWire::LobbyChat(Store::LoopbackWire::kLobbyChat, friends, 0, message, sizeof(message))},
        {"an invitation by no member",
         Store::LoopbackWire::LobbyUser(Store::LoopbackWire::kLobbyInvite, friends, cyId)},
        {"the joinable switch of another's lobby",
         Store::LoopbackWire::LobbyByte(Store::LoopbackWire::kLobbyJoinable, friends, 1)},
    };
    for (const auto& c : bad)
    {
        const uint64_t dropped = games.Broker().GetDroppedCount();
        raw.Send(c.record);
        EXPECT_TRUE(games.PumpUntil([&] { return games.Broker().GetDroppedCount() == dropped + 1; })) << c.what;
    }
    EXPECT_EQ(games.Broker().Lobbies().Size(), 2u);
    EXPECT_EQ(games.Broker().Lobbies().Find(friends)->members, (Members{annId, boId}));
}

TEST_F(LoopbackLobbyTest, AnInvitationReachesEveryOtherGameAsAJoinRequestWithTheLobby)
{
    MemberChanges changes;
    const Store::LobbyId lobby = ann->CreateLobby(annId, Store::kLobbyFriendsOnly, 2);
    ASSERT_TRUE(Until([&] { return bo->GetLobbyMembers(lobby).size() == 1; }));
    // Ann's game hosts a game server: it is no friend to invite.
    ASSERT_TRUE(ann->StartGameServer(Store::GameServer::IdFor(annId), "Ann's server"));
    ASSERT_TRUE(Until([&] { return bo->GetPeers().size() == 3; }));
    std::vector<Store::UserId> friends = bo->GetFriends(boId);
    std::sort(friends.begin(), friends.end());
    Members expected{annId, cyId};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(friends, expected);
    EXPECT_FALSE(bo->InviteUserToLobby(boId, lobby, cyId)) << "Bo is no member";

    games.ActAs(ann);
    Store::ActivateGameOverlayInviteDialog(lobby);
    ASSERT_TRUE(Until([&] { return changes.invitations.size() == 2; }));
    for (const Store::GameLobbyJoinRequested& request : changes.invitations)
    {
        EXPECT_EQ(request.friendId, annId);
        EXPECT_EQ(request.lobby, lobby);
    }
}

TEST_F(LoopbackLobbyTest, MatchmakingCallsAnswerAtTheNextPumpAndTheOwnersGameServerReachesTheOthers)
{
    games.ActAs(ann);
    Store::CallResult<Store::LobbyCreated> created;
    Store::LobbyCreated made;
    const Store::ApiCall call = Store::CreateLobbyCall(Store::kLobbyPublic, 5);
    ASSERT_NE(call, 0u);
    created.Set(call, [&](const Store::LobbyCreated& answer) { made = answer; });
    EXPECT_TRUE(created.IsPending()) << "answered by the pump, not at once";
    ASSERT_TRUE(Until([&] { return !created.IsPending(); }));
    ASSERT_EQ(made.result, Store::kResultOk);
    const Store::LobbyId lobby = made.lobby;
    EXPECT_EQ(Store::GetLobbyOwner(lobby), annId);
    EXPECT_EQ(Store::GetLobbyGameServer(lobby), 0u) << "none until the owner names one";
    ASSERT_TRUE(ann->SetLobbyData(annId, lobby, "ver", "1.8.003"));
    ASSERT_TRUE(Store::SetLobbyGameServer(lobby, 0x0190000000000123ULL));
    ASSERT_TRUE(Until([&] { return bo->GetLobbyGameServer(lobby) == 0x0190000000000123ULL; }));
    EXPECT_EQ(bo->GetLobbyOwner(lobby), annId);

    // Bo's list keeps the lobbies whose values pass every string filter; the distance is ignored.
    games.ActAs(bo);
    EXPECT_FALSE(Store::SetLobbyGameServer(lobby, 7)) << "only the owner names it";
    const struct
    {
        const char* value;
        int32_t comparison;
        uint32_t listed;
    } filters[] = {{"1.8.003", Store::kLobbyCompareEqual, 1},
                   {"1.8.00", Store::kLobbyCompareEqual, 0},
                   {"1.8.003", Store::kLobbyCompareNotEqual, 0},
                   {"2.0.000", Store::kLobbyCompareNotEqual, 1}};
    for (const auto& c : filters)
    {
        Store::CallResult<Store::LobbyMatchList> list;
        uint32_t count = 99;
        Store::AddRequestLobbyListDistanceFilter(3);
        Store::AddRequestLobbyListStringFilter("ver", c.value, c.comparison);
        list.Set(Store::RequestLobbyListCall(), [&](const Store::LobbyMatchList& answer) { count = answer.count; });
        ASSERT_TRUE(Until([&] { return !list.IsPending(); })) << c.value;
        EXPECT_EQ(count, c.listed) << c.value << " " << c.comparison;
        EXPECT_EQ(Store::GetLobbyByIndex(0), c.listed ? lobby : 0u) << c.value;
        EXPECT_EQ(Store::GetLobbyByIndex(1), 0u);
    }

    // The data request answers for a known lobby only; the join answers with the store's response.
    std::vector<Store::LobbyDataUpdate> updates;
    const Store::CallbackHandle handle = Store::RegisterCallback<Store::LobbyDataUpdate>(
        [&](const Store::LobbyDataUpdate& update) { updates.push_back(update); });
    ASSERT_TRUE(Store::RequestLobbyData(lobby));
    ASSERT_TRUE(Store::RequestLobbyData(lobby + 999));
    ASSERT_TRUE(Until([&] { return updates.size() == 2; }));
    Store::UnregisterCallback(handle);
    EXPECT_TRUE(updates[0].success);
    EXPECT_EQ(updates[0].lobby, lobby);
    EXPECT_FALSE(updates[1].success);

    Store::CallResult<Store::LobbyEnter> entered;
    Store::LobbyEnter enter;
    entered.Set(Store::JoinLobbyCall(lobby), [&](const Store::LobbyEnter& answer) { enter = answer; });
    ASSERT_TRUE(Until([&] { return !entered.IsPending(); }));
    EXPECT_EQ(enter.lobby, lobby);
    EXPECT_EQ(enter.response, Store::kLobbyEnterSuccess);
    EXPECT_EQ(Store::GetNumLobbyMembers(lobby), 2);
    entered.Set(Store::JoinLobbyCall(lobby + 999), [&](const Store::LobbyEnter& answer) { enter = answer; });
    ASSERT_TRUE(Until([&] { return !entered.IsPending(); }));
    EXPECT_EQ(enter.response, Store::kLobbyEnterDoesntExist);
}
