// The older lobby's match as the running game lives it: the party that starts a match or makes
// the lobby leave, the departure six seconds before the biome, the timer shown once a second,
// the biome-enter question after two minutes without a window of the game's own, the defeat test,
// the return home with what was gathered, the early return that counts as a defeat, and a partner
// joining a single match and dropping out again.
#include "Source/Game/net/GameChat.h"
#include "Source/Game/net/GameModes.h"
#include "Source/Game/net/LobbyEntries.h"
#include "tests/Game/net/OlderNetFixture.h"

#include <gtest/gtest.h>

using namespace oldnettest;

namespace
{
// Puts one player, Dee, into an otherwise empty lobby world and steps the lobby by hand. The tests
// push commands, store events or plain globals in, call Update, and read the outcome from the fake
// expedition host, the fake store and the match globals. No real clock is involved, so time passes
// only through the seconds handed to Update. The match globals outlive a lobby and a test, which
// is why many tests put them back themselves.
class LobbyMatchTest : public OlderNetTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the players and the store used below belong to it.
        OlderNetTest::SetUp();
        GameModes::Init();
        GameChat::Instance()->Clear();
        dee = players[3];
        ActAs(dee);
        // The stat is written before the lobby is fetched, so Dee's statistics already carry the
        // current version when the lobby first works with them.
        store->SetStat(dee, Lobby::kVersionStat, Lobby::kStatisticsVersion);
        lobby = Lobby::Instance();
        lobby->SetGameIdentity("abc", "1.2.3");
        lobby->SetOptions(3);
        BiomeLevelFile.clear();
    }
    void TearDown() override
    {
        // Undoes this fixture's own additions before the base class takes down what they rest on.
        GameChat::ReleaseInstance();
        BiomeLevelFile.clear();
        MatchLaunchedFlag = false;
        OlderNetTest::TearDown();
    }
    // Dee starts alone in an own lobby that stays open for a partner.
    void StartSingleMatch()
    {
        // The command needs a lobby to act in, so the order is start, create, command. Whether the
        // match really starts then depends on expedition.party. The call only begins the
        // departure; tests that need the biome follow it with Run(6.1f).
        lobby->Start();
        lobby->CreateLobby();
        lobby->SendCommand("start_game");
    }
    void Run(float seconds, float step = 0.1f)
    {
        // Adding 0.1f repeatedly gathers rounding errors, and the small margin keeps them from
        // causing one update too many. Run(5.9f) is meant as 59 updates, Run(3.0f, 1.0f) as three.
        for (float t = 0.0f; t < seconds - 1e-4f; t += step)
            lobby->Update(step);
    }
    Store::UserId dee = 0;
    // Borrowed from the singleton, not owned. It must be set anew whenever a test destroys and
    // recreates the instance.
    Lobby* lobby = nullptr;
};
} // namespace

TEST_F(LobbyMatchTest, APartyOfFiveStartsAndLeavesForTheBiomeAfterSixSecondsFourMakeTheLobbyLeave)
{
    // Five is the smallest party that starts, so the cases stand on both sides of that limit.
    const struct
    {
        int32_t party;
        bool starts;
    } cases[] = {{6, true}, {5, true}, {4, false}};
    for (const auto& c : cases)
    {
        // A fresh host sets its counters and lists back, so the expectations below are per case
        // and not sums over the loop.
        expedition = FakeExpeditionHost{};
        expedition.party = c.party;
        StartSingleMatch();
        EXPECT_EQ(lobby->IsDeparting(), c.starts) << c.party;
        EXPECT_EQ(lobby->IsInLobby(), c.starts) << c.party;
        EXPECT_EQ(expedition.saves, c.starts ? 1 : 0) << c.party;
        // With four dwarves the lobby has already been left, so there is no departure to follow
        // and nothing to leave.
        if (!c.starts)
            continue;
        EXPECT_EQ(MatchKind, MatchStatistics::kMatchSingle);
        EXPECT_EQ(expedition.banners, std::vector<std::string>{"message_skin:[SingleBiom]"});
        EXPECT_EQ(expedition.waitScreens, std::vector<bool>{true});
        Run(5.9f);
        EXPECT_TRUE(expedition.biomeStarts.empty()) << "the departure takes six seconds";
        // Two more steps bring the total to 6.1 seconds, clearly past six, so the check does not
        // hang on how the float sum rounds at exactly 6.0.
        Run(0.2f);
        ASSERT_EQ(expedition.biomeStarts.size(), 1u);
        EXPECT_EQ(expedition.biomeStarts[0], (std::pair<std::string, bool>{"levels/biome_coop.xml", true}));
        EXPECT_EQ(expedition.singleMatches, std::vector<int32_t>{std::min(c.party, 6)});
        EXPECT_TRUE(MatchLaunchedFlag);
        EXPECT_TRUE(lobby->IsOpenForPartner());
        EXPECT_FALSE(lobby->IsDeparting());
        // The next case starts a match of its own, so this lobby and the global launch flag must
        // not carry over.
        lobby->Leave();
        MatchLaunchedFlag = false;
    }
}

TEST_F(LobbyMatchTest, TheBiomeTimerShowsEachWholeSecondOnceAndTimeUpEndsTheMatch)
{
    StartSingleMatch();
    Run(6.1f);
    // Drops whatever was shown on the way into the biome, so the lists below hold only what the
    // new timer value causes.
    expedition.timers.clear();
    lobby->SetBiomeTimer(300.0f);
    const struct
    {
        // The lists are cumulative and the seconds are rounded down: 300 - 0.4 = 299.6 shows 299,
        // 299.3 adds nothing, 298.9 adds 298, and 298.85 again adds nothing.
        float step;
        std::vector<int32_t> shown;
    } steps[] = {{0.4f, {299}}, {0.3f, {299}}, {0.4f, {299, 298}}, {0.05f, {299, 298}}};
    for (const auto& s : steps)
    {
        lobby->Update(s.step);
        EXPECT_EQ(expedition.timers, s.shown) << lobby->GetBiomeTimeRemaining();
    }
    // The first step leaves 0.05 s, shown as 0 with the match still running. The second goes below
    // zero, and only then does the match end.
    lobby->SetBiomeTimer(0.15f);
    lobby->Update(0.1f);
    EXPECT_EQ(expedition.timers.back(), 0);
    EXPECT_EQ(MatchKind, MatchStatistics::kMatchSingle);
    lobby->Update(0.1f);
    EXPECT_EQ(expedition.timers.back(), -1) << "the timer hides when it runs out";
    EXPECT_EQ(MatchKind, MatchStatistics::kMatchNone) << "a single match ends with the time";
    EXPECT_EQ(MatchResult, MatchStatistics::kResultReturnHome);
    EXPECT_TRUE(lobby->IsReturning());
    EXPECT_EQ(expedition.banners.back(), "message_skin:[ReturnToHome]");
}

TEST_F(LobbyMatchTest, TheBiomeEnterQuestionComesAfterTwoMinutesOnAFrameWithoutAWindowOfTheGamesOwn)
{
    Lobby::InviteFriendOption = true;
    lobby->Start();
    Run(119.0f, 1.0f);
    ASSERT_TRUE(lobby->IsInLobby());
    EXPECT_EQ(expedition.questions, 0);
    // The clock passes 120 s during these three updates while the window is open. The question is
    // held back, not dropped, and comes on the first update after the window closes.
    expedition.ownDialog = true;
    Run(3.0f, 1.0f);
    EXPECT_EQ(expedition.questions, 0) << "not over a window of the game's own";
    expedition.ownDialog = false;
    lobby->Update(1.0f);
    EXPECT_EQ(expedition.questions, 1);
    // A static option, so it would stay set for later tests.
    Lobby::InviteFriendOption = false;
    lobby->Leave();
}

TEST_F(LobbyMatchTest, TheLastDwarfLostEndsTheMatchByItsKind)
{
    const struct
    {
        // Only the war match brings the end screen; the other kinds go straight into the return. A
        // match already marked as over counts as a return home instead of a defeat.
        int32_t kind;
        bool over;
        int32_t result;
        bool endScreen;
    } cases[] = {
        {MatchStatistics::kMatchSingle, false, MatchStatistics::kResultDefeat, false},
        {MatchStatistics::kMatchWar, false, MatchStatistics::kResultDefeat, true},
        {MatchStatistics::kMatchWar, true, MatchStatistics::kResultReturnHome, true},
        {MatchStatistics::kMatchFriends, false, MatchStatistics::kResultDefeat, false},
    };
    for (const auto& c : cases)
    {
        expedition = FakeExpeditionHost{};
        StartSingleMatch();
        Run(6.1f);
        // Set after the launch, because starting the match makes it a single one. Writing the
        // globals directly lets the other kinds be tested without a partner.
        MatchKind = c.kind;
        MatchOverFlag = c.over;
        expedition.living = 0;
        // No living dwarf is not enough: one still arriving keeps the match going.
        expedition.arriving = 1;
        lobby->Update(0.1f);
        EXPECT_EQ(MatchKind, c.kind) << "dwarves still on their way";
        expedition.arriving = 0;
        lobby->Update(0.1f);
        EXPECT_EQ(MatchResult, c.result) << c.kind;
        EXPECT_EQ(expedition.matchEnds, c.endScreen ? 1 : 0) << c.kind;
        EXPECT_EQ(lobby->IsReturning(), !c.endScreen) << c.kind;
        lobby->Update(0.1f);
        EXPECT_EQ(expedition.matchEnds, c.endScreen ? 1 : 0) << "the test runs once a match";
        // Completes the return, so that the next case begins from a lobby at home.
        lobby->ReturnHome();
        MatchOverFlag = false;
    }
}

TEST_F(LobbyMatchTest, TheReturnHomeDropsWhatWasGatheredWithMiningCappedByTheLivingDwarves)
{
    const struct
    {
        // Of the 12 units of resource 1, five are kept with nobody alive and all 12 with two
        // alive.
        int32_t living;
        int32_t mined;
    } cases[] = {{0, 5}, {2, 12}};
    for (const auto& c : cases)
    {
        expedition = FakeExpeditionHost{};
        recording.statistics.clear();
        expedition.living = c.living;
        // Resources below 10 are mining ones.
        GatheredResources = {{1, 12}, {2, -3}, {20, 9}, {21, -4}};
        lobby->ReturnHome();
        EXPECT_EQ(expedition.homeLoads, 1);
        EXPECT_EQ(expedition.dropped[1], c.mined) << c.living;
        EXPECT_EQ(expedition.dropped[2], 0) << "nothing for a loss";
        EXPECT_EQ(expedition.dropped[20], 9) << "no cap for other resources";
        EXPECT_EQ(expedition.dropped[21], 0);
        ASSERT_EQ(recording.statistics.size(), 1u);
        // The recorded amount covers the mining resources alone; the 9 units of resource 20 are
        // not in it.
        EXPECT_EQ(recording.statistics[0].amount, static_cast<float>(c.mined));
        EXPECT_TRUE(GatheredResources.empty());
        EXPECT_EQ(expedition.biomeLookEnds, 1);
    }
    // Home cannot be loaded: the main menu, nothing dropped.
    expedition = FakeExpeditionHost{};
    // No load succeeds, so the failure branch runs. It must still end the match, or the kind would
    // stay set in the main menu.
    expedition.loadsThatWork = 0;
    GatheredResources = {{20, 3}};
    MatchKind = MatchStatistics::kMatchFriends;
    lobby->ReturnHome();
    EXPECT_EQ(expedition.menus, 1);
    EXPECT_TRUE(expedition.dropped.empty());
    EXPECT_EQ(MatchKind, MatchStatistics::kMatchNone);
    GatheredResources.clear();
}

TEST_F(LobbyMatchTest, AnEarlyReturnHomeFromAMatchWithAPartnerCountsAsADefeat)
{
    const struct
    {
        int32_t kind;
        // The limit of 1800 s, half an hour, is inclusive: exactly 1800 is still a defeat, 1800.5
        // is not.
        float playTime;
        bool over;
        bool defeat;
    } cases[] = {
        {MatchStatistics::kMatchWar, 100.0f, false, true},     {MatchStatistics::kMatchFriends, 1800.0f, false, true},
        {MatchStatistics::kMatchWar, 1800.5f, false, false},   {MatchStatistics::kMatchWar, 100.0f, true, false},
        {MatchStatistics::kMatchSingle, 100.0f, false, false},
    };
    for (const auto& c : cases)
    {
        // Both stats go back to zero for each case, so one defeat must read exactly 1 and -2.
        store->SetStat(dee, Lobby::kDefeatsStat, 0);
        store->SetStat(dee, Lobby::kReputationStat, 0);
        expedition.playTime = c.playTime;
        MatchKind = c.kind;
        MatchOverFlag = c.over;
        lobby->SendCommand("return_to_home");
        EXPECT_EQ(MatchResult, c.defeat ? MatchStatistics::kResultDefeat : MatchStatistics::kResultReturnHome)
            << c.kind << " " << c.playTime;
        EXPECT_EQ(Stat(dee, Lobby::kDefeatsStat), c.defeat ? 1 : 0);
        EXPECT_EQ(Stat(dee, Lobby::kReputationStat), c.defeat ? -2 : 0);
        EXPECT_EQ(MatchKind, MatchStatistics::kMatchNone);
        EXPECT_TRUE(lobby->IsReturning());
        MatchOverFlag = false;
    }
}

TEST_F(LobbyMatchTest, APartnerJoinsTheOpenSingleMatchAndOnDroppingOutTheLobbyReopensAfterAMinute)
{
    StartSingleMatch();
    Run(6.1f);
    // Kept to show at the end that the same lobby is listed again, not a new one.
    const uint64_t own = lobby->GetLobbyId();
    EXPECT_TRUE(store->GetLobbyMembers(own).size() == 1);
    const Store::UserId ann = players[0];
    ASSERT_TRUE(store->JoinLobby(own, ann));
    uint8_t coop[LobbyEntries::kOptionsEntrySize];
    LobbyEntries::BuildOptionsEntry(LobbyEntries::kOptionCoop, coop);
    // Joining the store's lobby is followed by an options entry sent as lobby chat. The next
    // Update handles it and sets up the match connection.
    store->SendLobbyChatMsg(ann, own, coop, sizeof(coop));
    lobby->Update(0.1f);
    ASSERT_NE(lobby->GetNetwork(), nullptr);
    EXPECT_EQ(LogLines().back(), "Found new players.");
    EXPECT_EQ(MatchKind, MatchStatistics::kMatchFriends);
    EXPECT_FALSE(lobby->IsWaitingForPartner());
    EXPECT_EQ(expedition.banners.back(), "message_skin:[AddPlayer]");

    // The partner's connection fails: Dee goes on alone, closed for a minute.
    Store::PostCallback(Store::P2PSessionConnectFail{ann, Store::kSessionErrorTimeout});
    // The posted failure reaches the lobby only when callbacks run, and the match change is
    // checked after a further Update.
    Store::RunCallbacks();
    lobby->Update(0.1f);
    EXPECT_EQ(lobby->GetNetwork(), nullptr);
    EXPECT_EQ(expedition.banners.back(), "message_skin:[Disconnect]");
    EXPECT_EQ(MatchKind, MatchStatistics::kMatchSingle);
    EXPECT_TRUE(lobby->IsWaitingForPartner());
    EXPECT_TRUE(lobby->IsOpenForPartner());
    EXPECT_FLOAT_EQ(lobby->GetReopenDelay(), 60.0f);
    // The callback told only of the failed connection; leaving the lobby is a separate step.
    store->LeaveLobby(own, ann);
    Run(59.0f, 1.0f);
    EXPECT_EQ(store->GetLobbies().size(), 0u) << "closed while the delay runs";
    // 59 + 2 = 61 seconds, just past the delay. IsOpenForPartner was true all along, so it does
    // not tell whether the lobby is listed.
    Run(2.0f, 1.0f);
    EXPECT_EQ(store->GetLobbies(), std::vector<Store::LobbyId>{own}) << "open again";
    lobby->Leave();
}

TEST_F(LobbyMatchTest, AnInvitationWaitsForTheOwnLobbyAndGivesTheSearchTenSeconds)
{
    // Searching alone, every mode tried: the own lobby waits for a partner.
    lobby->Start();
    Run(25.0f, 1.0f);
    ASSERT_TRUE(lobby->IsInLobby());
    lobby->InviteFriend();
    EXPECT_FLOAT_EQ(lobby->GetSearchClock(), 10.0f) << "the search clock starts again at 10 s";
    EXPECT_FALSE(lobby->IsInvitePending()) << "in a lobby the invitation goes out at once";
    lobby->Leave();
    EXPECT_FALSE(lobby->IsInLobby());
    lobby->InviteFriend();
    EXPECT_TRUE(lobby->IsInvitePending()) << "no lobby yet: the invitation waits";
    lobby->CreateLobby();
    ASSERT_TRUE(lobby->IsInLobby());
    EXPECT_FALSE(lobby->IsInvitePending()) << "the own lobby's invitation went out";
    lobby->Leave();
}

// The inventory's gifts during a match with a partner go over the lobby's own match connection to
// the partner as supply parcels, ten items to a message; alone they are only emptied.
TEST_F(LobbyMatchTest, GiftsOfAMatchReachTheOtherPlayerAsParcels)
{
    StartSingleMatch();
    Run(6.1f);
    lobby->AddGift(3);
    lobby->SendGifts();
    EXPECT_TRUE(lobby->GetQueuedGifts().empty());
    EXPECT_TRUE(store->sent.empty()) << "no partner, nothing sent";

    const uint64_t own = lobby->GetLobbyId();
    const Store::UserId ann = players[0];
    ASSERT_TRUE(store->JoinLobby(own, ann));
    uint8_t coop[LobbyEntries::kOptionsEntrySize];
    LobbyEntries::BuildOptionsEntry(LobbyEntries::kOptionCoop, coop);
    store->SendLobbyChatMsg(ann, own, coop, sizeof(coop));
    lobby->Update(0.1f);
    ASSERT_NE(lobby->GetNetwork(), nullptr);
    // Removes the traffic of the join, leaving only what the gifts cause.
    store->sent.clear();
    for (int32_t item = 100; item < 112; ++item)
        lobby->AddGift(item);
    lobby->SendGifts();
    EXPECT_TRUE(lobby->GetQueuedGifts().empty());
    std::vector<std::vector<int32_t>> parcels;
    for (const hlktest::SentPacket& packet : store->sent)
        if (packet.from == dee && packet.to == ann && !packet.bytes.empty() && packet.bytes[0] == 62)
        {
            // One leading byte, a four-byte count and room for ten four-byte items: 1 + 4 + 40 =
            // 45. The second parcel has the same size with only two items, so the count decides
            // how many are read.
            ASSERT_EQ(packet.bytes.size(), 45u);
            std::vector<int32_t> items;
            const int32_t count = static_cast<int32_t>(NetMessages::GetU32(packet.bytes.data() + 1));
            for (int32_t i = 0; i < count; ++i)
                items.push_back(static_cast<int32_t>(NetMessages::GetU32(packet.bytes.data() + 5 + 4 * i)));
            parcels.push_back(items);
        }
    EXPECT_EQ(parcels,
              (std::vector<std::vector<int32_t>>{{100, 101, 102, 103, 104, 105, 106, 107, 108, 109}, {110, 111}}));
    lobby->Leave();
}

TEST_F(LobbyMatchTest, ALobbyMarkedForDeletionStaysTheOneUntilTheApplicationDeletesIt)
{
    lobby->Start();
    lobby->SetDismissed(true);
    EXPECT_EQ(Lobby::CreateInstance(), lobby) << "no second lobby while the marked one lives";
    EXPECT_TRUE(Lobby::Instance()->IsDismissed());
    Lobby::DestroyInstance();
    // The new object may get the old one's address, so its cleared state, not a pointer
    // comparison, shows that it is new.
    Lobby* fresh = Lobby::CreateInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->IsDismissed());
    EXPECT_FALSE(fresh->IsSearching());
    // The old pointer is dead after DestroyInstance, so the fixture's member moves to the living
    // lobby.
    lobby = fresh;
}
