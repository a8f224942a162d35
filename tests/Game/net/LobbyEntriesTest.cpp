// The older lobby's reading of other players' chat entries and lobby values (short entries
// dropped, numbers bounded, options masked, unknown modes refused), the options both players end
// with, the list filters of the search phases, and the store user's match statistics.
#include "Source/Game/net/LobbyEntries.h"
#include "Source/Game/net/GameChat.h"
#include "Source/Game/saves/StoreServices.h"
#include "tests/Game/net/OlderNetFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using namespace oldnettest;
using namespace LobbyEntries;

namespace
{
// Builds a line entry by hand: a four-byte kind of 1, then the text as 16-bit units, low byte
// first, from byte 4. The size is free, so tests can make entries that are too short; it must be
// at least 1.
std::vector<uint8_t> EntryLine(const std::u16string& text, size_t size, bool terminate = true)
{
    std::vector<uint8_t> bytes(size, 0);
    bytes[0] = 1;
    // A unit is written only if both of its bytes fit. With a size of 8 there is room for bytes 4
    // to 7, so "hello" keeps just its first two letters.
    for (size_t i = 0; i < text.size() && 4 + 2 * i + 1 < size; ++i)
    {
        bytes[4 + 2 * i] = static_cast<uint8_t>(text[i]);
        bytes[5 + 2 * i] = static_cast<uint8_t>(text[i] >> 8);
    }
    // Fills everything behind the text with 'x', so each following unit reads 0x7878 and no zero
    // unit ends the line.
    if (!terminate)
        for (size_t i = 4 + 2 * text.size(); i < size; ++i)
            bytes[i] = 'x';
    return bytes;
}

// The lambda holds a copy of the map, so the reader stays usable after a temporary argument is
// gone. An absent key reads as an empty string, which the number parsers refuse.
ValueReader ValuesOf(const std::map<std::string, std::string>& values)
{
    return [values](const std::string& key) {
        const auto found = values.find(key);
        return found == values.end() ? std::string() : found->second;
    };
}

// A lobby that passes each check; tests copy it and spoil one value. The owner is the largest
// 32-bit number, so a signed reading of it would fail, and md5 and ver equal the identity the
// tests give to the searching game.
std::map<std::string, std::string> GoodLobbyValues()
{
    return {
        {"user_id", "4294967295"}, {"options", "3"}, {"foul_play", "0"}, {"map", "beetles"}, {"md5", "abc"},
        {"ver", "1.2.3"},          {"skill", "0"},   {"coop", "1"},      {"pvp", "1"},       {"lobby_type", "open"}};
}

class LobbyEntriesTest : public ::testing::Test
{
protected:
    // The mode names in these tests, such as "beetles", are looked up among the game modes, so
    // those are set up first.
    void SetUp() override { GameModes::Init(); }
};
} // namespace

// Each length is tried at its limit and just below it, so an off-by-one in the size checks shows
// as an accepted short entry.
TEST_F(LobbyEntriesTest, EntriesShorterThanTheirKindOrOfAnotherKindAreDroppedAndALineStopsAtItsUnits)
{
    uint8_t options[kOptionsEntrySize];
    // 7 has a bit above the two known ones; masking with 3 leaves 3.
    BuildOptionsEntry(7, options);
    Entry entry;
    ASSERT_TRUE(ReadEntry(options, sizeof(options), entry));
    EXPECT_EQ(entry.kind, kKindOptions);
    EXPECT_EQ(entry.options, 3) << "options keep their two bits";
    EXPECT_FALSE(ReadEntry(options, 7, entry));
    // Three bytes do not even hold the four-byte kind, so the length has to be checked before the
    // kind is read.
    EXPECT_FALSE(ReadEntry(options, 3, entry));
    EXPECT_FALSE(ReadEntry(nullptr, 0, entry));

    // The buffer is a temporary that lives only until this statement ends. The text is compared
    // afterwards, so the entry must hold its own copy. The size is 4 bytes of kind plus 128 units
    // of 2 bytes, which makes 260.
    ASSERT_TRUE(ReadEntry(EntryLine(u"hello", 260).data(), 260, entry));
    EXPECT_EQ(entry.kind, kKindLine);
    EXPECT_EQ(entry.text, u"hello");
    EXPECT_FALSE(ReadEntry(EntryLine(u"hello", 259).data(), 259, entry)) << "a line shorter than 260 bytes";
    EXPECT_FALSE(ReadEntry(EntryLine(u"hello", 8).data(), 8, entry));
    // No 0 unit within the 128: the text ends with the 128th unit, never past it.
    const std::vector<uint8_t> unterminated = EntryLine(u"", 600, false);
    ASSERT_TRUE(ReadEntry(unterminated.data(), unterminated.size(), entry));
    EXPECT_EQ(entry.text.size(), kLineUnits);

    std::vector<uint8_t> other = EntryLine(u"x", 260);
    other[0] = 2;
    EXPECT_FALSE(ReadEntry(other.data(), other.size(), entry));
    // All four bytes set make a kind that is -1 when read as signed, which must not slip through a
    // comparison.
    other[0] = 0xFF, other[1] = 0xFF, other[2] = 0xFF, other[3] = 0xFF;
    EXPECT_FALSE(ReadEntry(other.data(), other.size(), entry));
}

// One table drives both parsers, because the same text can be fine for one and not for the other.
// The rows sit on both sides of each limit: 4294967295 fits the unsigned reader and 4294967296
// does not, while the signed one ends at 2147483647 and -2147483648.
TEST_F(LobbyEntriesTest, NumbersReadOnlyAsPlainDecimalsInRange)
{
    struct Case
    {
        const char* text;
        bool unsignedOk;
        uint64_t unsignedValue;
        bool signedOk;
        int32_t signedValue;
    };
    const Case cases[] = {
        {"0", true, 0, true, 0},
        {"4294967295", true, 4294967295u, false, 0},
        {"4294967296", false, 0, false, 0},
        {"99999999999999999999999", false, 0, false, 0},
        {"2147483647", true, 2147483647u, true, 2147483647},
        {"2147483648", true, 2147483648u, false, 0},
        {"-2147483648", false, 0, true, INT32_MIN},
        {"-2147483649", false, 0, false, 0},
        {"-1", false, 0, true, -1},
        {"", false, 0, false, 0},
        {"-", false, 0, false, 0},
        {"+1", false, 0, false, 0},
        {" 1", false, 0, false, 0},
        {"1 ", false, 0, false, 0},
        {"12a", false, 0, false, 0},
        {"0x10", false, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        uint64_t u = 0;
        int32_t s = 0;
        EXPECT_EQ(ParseUnsigned(c.text, UINT32_MAX, u), c.unsignedOk) << c.text;
        // The output is compared only after a success. What a refused parse leaves in it is not
        // fixed by this test, so callers should not rely on it.
        if (c.unsignedOk)
        {
            EXPECT_EQ(u, c.unsignedValue) << c.text;
        }
        EXPECT_EQ(ParseSigned(c.text, s), c.signedOk) << c.text;
        if (c.signedOk)
        {
            EXPECT_EQ(s, c.signedValue) << c.text;
        }
    }
}

// Starts from the good lobby and then spoils it one value at a time.
TEST_F(LobbyEntriesTest, ALobbyWithABadValueIsRefused)
{
    LobbyValues values;
    ASSERT_TRUE(ReadLobbyValues(ValuesOf(GoodLobbyValues()), values));
    // Compared as an unsigned number: the owner's id uses all 32 bits.
    EXPECT_EQ(values.owner, 4294967295u);
    EXPECT_EQ(values.options, 3);
    EXPECT_EQ(values.mode, 1);
    EXPECT_EQ(values.md5, "abc");

    auto masked = GoodLobbyValues();
    // As a signed number -1 has all its bits set, so the mask of two bits gives 3. A negative
    // value is therefore accepted and narrowed, while text that is no number refuses the whole
    // lobby.
    masked["options"] = "-1";
    ASSERT_TRUE(ReadLobbyValues(ValuesOf(masked), values));
    EXPECT_EQ(values.options, 3);

    struct Bad
    {
        const char* key;
        const char* value;
    };
    // Covers empty text, letters, a sign where none is allowed, fractions, exponents and numbers
    // just out of range. "Biome" differs from a known mode name only in its capital letter, so the
    // lookup must respect case.
    const Bad bad[] = {{"user_id", ""},    {"user_id", "x"},     {"user_id", "4294967296"},
                       {"user_id", "-1"},  {"options", ""},      {"options", "99999999999"},
                       {"options", "1.0"}, {"foul_play", "1e3"}, {"foul_play", "2147483648"},
                       {"map", ""},        {"map", "nowhere"},   {"map", "Biome"}};
    for (const Bad& b : bad)
    {
        // A fresh copy for each row, so that a refusal can come only from the value just changed.
        auto lobby = GoodLobbyValues();
        lobby[b.key] = b.value;
        EXPECT_FALSE(ReadLobbyValues(ValuesOf(lobby), values)) << b.key << "=" << b.value;
    }
}

// The expected results follow from the bits both sides share, with 1 for coop and 2 for pvp. 3 and
// 3 share both, and then an invitation means coop and a search pvp. 2 and 3 share only pvp, which
// holds even when invited. 1 and 2 share nothing and fall back to coop. 7 and -1 show that bits
// beyond the two do not matter.
TEST_F(LobbyEntriesTest, BothPlayersEndWithOneKindOfMatch)
{
    struct Case
    {
        int32_t lobby, own;
        bool invited;
        int32_t expected;
    };
    const Case cases[] = {
        {3, 3, true, kOptionCoop}, {3, 3, false, kOptionPvp},  {0, 3, false, kOptionCoop}, {1, 2, false, kOptionCoop},
        {2, 3, true, kOptionPvp},  {1, 3, false, kOptionCoop}, {7, 2, false, kOptionPvp},  {-1, 1, true, kOptionCoop},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HandshakeOptions(c.lobby, c.own, c.invited), c.expected)
            << c.lobby << " " << c.own << " " << c.invited;
}

TEST_F(LobbyEntriesTest, ListFiltersFollowTheBoxesAndThePhase)
{
    // Returns all filters of a key instead of the first, since the foul-play window is made of two
    // of them, a lower and an upper bound.
    const auto find = [](const std::vector<ListFilter>& filters, const std::string& key) {
        std::vector<ListFilter> found;
        for (const ListFilter& f : filters)
            if (f.key == key)
                found.push_back(f);
        return found;
    };
    // The arguments are the options, the search phase, the position in the mode order and the
    // player's own foul-play score, then the data hash and the version. With both boxes ticked any
    // kind of lobby will do, so neither kind is filtered.
    std::vector<ListFilter> both = BuildListFilters(3, 0, 1, 0, "abc", "1.2.3");
    EXPECT_TRUE(find(both, "coop").empty());
    EXPECT_TRUE(find(both, "pvp").empty());
    ASSERT_EQ(find(both, "foul_play").size(), 2u);
    // Phase 0 allows 10 to each side of the own score: 0 gives -10 to 10.
    EXPECT_EQ(find(both, "foul_play")[0].number, -10);
    EXPECT_EQ(find(both, "foul_play")[0].comparison, kCompareAtLeast);
    EXPECT_EQ(find(both, "foul_play")[1].number, 10);
    EXPECT_EQ(find(both, "foul_play")[1].comparison, kCompareAtMost);
    ASSERT_EQ(find(both, "map").size(), 1u);
    EXPECT_EQ(find(both, "map")[0].text, "beetles");

    const std::vector<ListFilter> coop = BuildListFilters(1, 1, 1, 4, "abc", "1.2.3");
    ASSERT_EQ(find(coop, "coop").size(), 1u);
    EXPECT_TRUE(find(coop, "pvp").empty());
    // Phase 1 widens the window to 30 on each side: a score of 4 gives 4 - 30 = -26 and 4 + 30 =
    // 34.
    EXPECT_EQ(find(coop, "foul_play")[0].number, -26);
    EXPECT_EQ(find(coop, "foul_play")[1].number, 34);
    EXPECT_EQ(find(coop, "map")[0].text, "beetles");
    const std::vector<ListFilter> pvp = BuildListFilters(2, 2, 9, 0, "abc", "1.2.3");
    EXPECT_EQ(find(pvp, "pvp").size(), 1u);
    EXPECT_TRUE(find(pvp, "foul_play").empty()) << "no foul-play window from phase 2 on";
    EXPECT_TRUE(find(pvp, "map").empty()) << "a position outside the order list names no mode";
    // An extreme score does not wrap the window.
    const std::vector<ListFilter> extreme = BuildListFilters(3, 1, 0, INT32_MAX, "abc", "1.2.3");
    // The upper bound would be INT32_MAX + 30, which does not fit; it stays at the largest value
    // instead of turning negative and shutting out each lobby.
    EXPECT_EQ(find(extreme, "foul_play")[1].number, INT32_MAX);

    // The lobby of an equal game passes; another data hash or version, a full lobby, a
    // foul-play score outside the window or a value that is no number does not.
    EXPECT_TRUE(PassesFilters(both, ValuesOf(GoodLobbyValues()), 1));
    EXPECT_FALSE(PassesFilters(both, ValuesOf(GoodLobbyValues()), 0));
    // 11 is the first score above the window of -10 to 10, and "x" shows that text which is no
    // number fails a numeric filter instead of counting as 0.
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"md5", "abd"}, {"ver", "1.2.4"}, {"map", "l1"}, {"foul_play", "11"}, {"foul_play", "x"}})
    {
        auto lobby = GoodLobbyValues();
        lobby[key] = value;
        EXPECT_FALSE(PassesFilters(both, ValuesOf(lobby), 1)) << key << "=" << value;
    }
    // The same lobby is tried against two lists: it passes where no kind is filtered and fails
    // only where coop is asked for.
    auto noCoop = GoodLobbyValues();
    noCoop["coop"] = "0";
    EXPECT_TRUE(PassesFilters(both, ValuesOf(noCoop), 1));
    EXPECT_FALSE(PassesFilters(coop, ValuesOf(noCoop), 1));
}

// A result first raises its own counter; only when that is already at the cap of 30 does it lower
// the opposite one.
TEST_F(OlderNetTest, WinsAndDefeatsStopAtTheirCapsAndTakeBackTheOther)
{
    Lobby* lobby = Lobby::Instance();
    store->SetStat(hostId, Lobby::kWinsStat, 29);
    store->SetStat(hostId, Lobby::kDefeatsStat, 2);
    // 29 becomes 30, so this win was counted and the two defeats stay.
    lobby->RecordWin();
    EXPECT_EQ(Stat(hostId, Lobby::kWinsStat), 30);
    EXPECT_EQ(Stat(hostId, Lobby::kDefeatsStat), 2);
    // Three more wins at the cap take the defeats from 2 to 1 to 0 and then leave them there, so
    // the counter never goes below zero.
    lobby->RecordWin();
    lobby->RecordWin();
    lobby->RecordWin();
    EXPECT_EQ(Stat(hostId, Lobby::kWinsStat), 30);
    EXPECT_EQ(Stat(hostId, Lobby::kDefeatsStat), 0) << "taken back while above 0, then left";

    store->SetStat(hostId, Lobby::kDefeatsStat, 30);
    // The mirror case: defeats are at 30, so one win is taken back and 30 becomes 29.
    lobby->RecordDefeat();
    EXPECT_EQ(Stat(hostId, Lobby::kDefeatsStat), 30);
    EXPECT_EQ(Stat(hostId, Lobby::kWinsStat), 29);
    store->SetStat(hostId, Lobby::kDefeatsStat, 0);
    // Below the cap again, so the defeat is counted and the wins are not touched.
    lobby->RecordDefeat();
    EXPECT_EQ(Stat(hostId, Lobby::kDefeatsStat), 1);
    EXPECT_EQ(Stat(hostId, Lobby::kWinsStat), 29);
}

TEST_F(OlderNetTest, OneComplaintPerExpeditionAndTheFoulPlayScore)
{
    Lobby* lobby = Lobby::Instance();
    // With the current version stored, ResetExpeditionStatistics below keeps the counters. An
    // older version would have it clear them, and the second count could not reach 2.
    store->SetStat(hostId, Lobby::kVersionStat, Lobby::kStatisticsVersion);
    lobby->AddComplaint();
    // The second complaint of the same expedition does not count; ResetExpeditionStatistics opens
    // the way for the next one.
    lobby->AddComplaint();
    EXPECT_EQ(Stat(hostId, Lobby::kComplaintsStat), 1);
    lobby->ResetExpeditionStatistics();
    lobby->AddComplaint();
    EXPECT_EQ(Stat(hostId, Lobby::kComplaintsStat), 2);

    struct Case
    {
        int32_t complaints, reputation, score;
    };
    // The score is complaints minus reputation, held between 0 and INT32_MAX: 2 - 5 gives 0
    // instead of -3, and 0 - (-3) gives 3. The last row's difference does not fit into 32 bits, so
    // it shows that the result is bounded rather than wrapped.
    for (const Case& c : {Case{2, 0, 2}, Case{2, 5, 0}, Case{0, -3, 3}, Case{INT32_MAX, INT32_MIN, INT32_MAX}})
    {
        store->SetStat(hostId, Lobby::kComplaintsStat, c.complaints);
        store->SetStat(hostId, Lobby::kReputationStat, c.reputation);
        EXPECT_EQ(Lobby::FoulPlayScore(), c.score) << c.complaints << " " << c.reputation;
    }
}

TEST_F(OlderNetTest, AnOlderStatisticsSetIsResetAndVersionFiveIsLeftAlone)
{
    Lobby* lobby = Lobby::Instance();
    const char* keys[] = {"stat_g_single_biome",  "stat_g_connectings",   Lobby::kIncreasesStat, Lobby::kDecreasesStat,
                          Lobby::kComplaintsStat, Lobby::kReputationStat, Lobby::kWinsStat,      Lobby::kDefeatsStat};
    // The current version and a newer one are both left alone; the newer number in particular is
    // not lowered to 5.
    for (int32_t version : {5, 6})
    {
        store->SetStat(hostId, Lobby::kVersionStat, version);
        // 7 is just a value that is not zero, so that a cleared counter can be told from a kept
        // one.
        for (const char* key : keys)
            store->SetStat(hostId, key, 7);
        lobby->ResetExpeditionStatistics();
        for (const char* key : keys)
            EXPECT_EQ(Stat(hostId, key), 7) << version << " " << key;
        EXPECT_EQ(Stat(hostId, Lobby::kVersionStat), version);
    }
    store->SetStat(hostId, Lobby::kVersionStat, 4);
    // The whole log is compared below, so lines from the loop above must not be in it.
    LogLines().clear();
    lobby->ResetExpeditionStatistics();
    // Each counter is checked, not a sample, so a key left out of the reset is noticed by name.
    for (const char* key : keys)
        EXPECT_EQ(Stat(hostId, key), 0) << key;
    EXPECT_EQ(Stat(hostId, Lobby::kVersionStat), 5);
    const std::vector<std::string> expected = {"Current stat version 4", "New stat version 5", "Reset stats.."};
    std::vector<std::string> lines;
    for (const auto& line : LogLines())
        lines.push_back(line);
    EXPECT_EQ(lines, expected);
}

namespace
{
// A lobby of the host's with good values, Ann a member of it, the store acting as Ann.
class LobbyHandshakeTest : public OlderNetTest
{
protected:
    void SetUp() override
    {
        // The base comes first: it provides the store and the players used in the lines below.
        OlderNetTest::SetUp();
        GameModes::Init();
        GameChat::Instance()->Clear();
        ann = players[0];
        lobbyId = store->CreateLobby(hostId);
        // Written as the host, who owns the lobby, before the store starts to act as Ann.
        for (const auto& [key, value] : GoodLobbyValues())
            store->SetLobbyData(hostId, lobbyId, key, value);
        store->JoinLobby(lobbyId, ann);
        ActAs(ann);
        lobby = Lobby::Instance();
        // Must equal md5 and ver in GoodLobbyValues, or EnterLobby turns the lobby down in each
        // test.
        lobby->SetGameIdentity("abc", "1.2.3");
        lobby->SetOptions(3);
        // These globals outlive a test. They are cleared here and again in TearDown, so a leftover
        // invitation cannot turn a searched lobby into an invited one.
        PendingJoinLobbyId = 0;
        BiomeLevelFile.clear();
    }
    void TearDown() override
    {
        GameChat::ReleaseInstance();
        PendingJoinLobbyId = 0;
        BiomeLevelFile.clear();
        // Last, in the reverse order of SetUp, so the base's store is still there while the rest
        // is cleaned up.
        OlderNetTest::TearDown();
    }
    // The sender is named outright, so an entry can come from the other player while the store
    // goes on acting as this one.
    void SendAs(Store::UserId user, const std::vector<uint8_t>& bytes)
    {
        store->SendLobbyChatMsg(user, lobbyId, bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    Store::UserId ann = 0;
    uint64_t lobbyId = 0;
    Lobby* lobby = nullptr;
};
} // namespace

// Tries one spoiled value per round and expects the same refusal for a foreign data hash, a
// foreign version and unreadable values.
TEST_F(LobbyHandshakeTest, ALobbyOfAnotherGameOrWithBadValuesIsNotTaken)
{
    const std::pair<const char*, const char*> bad[] = {
        {"md5", "abd"}, {"ver", "1.2.4"}, {"options", "x"}, {"user_id", "99999999999"}, {"map", "nowhere"}};
    for (const auto& [key, value] : bad)
    {
        store->SetLobbyData(hostId, lobbyId, key, value);
        // Set again in each round, since a refusal clears it; otherwise the check that the
        // invitation is dropped would pass without proving anything.
        PendingJoinLobbyId = lobbyId;
        EXPECT_FALSE(lobby->EnterLobby(lobbyId)) << key;
        EXPECT_FALSE(lobby->IsInLobby()) << key;
        EXPECT_EQ(PendingJoinLobbyId, 0u) << "the invitation is dropped";
        // Puts the good value back, so the next round fails through its own key alone.
        store->SetLobbyData(hostId, lobbyId, key, GoodLobbyValues()[key]);
    }
    EXPECT_EQ(LogLines().back(), "Failure to join lobby. Incorrect version of the game, or data file.");
}

// Plays the handshake three times on one Lobby: found by a search, invited, and narrowed by the
// host's entry. The level file is the visible result each time.
TEST_F(LobbyHandshakeTest, TheJoinerSendsItsOptionsAndBothEndWithTheSameKindAndLevel)
{
    // Found by the search in a lobby of both kinds: pvp; by an invitation: coop.
    ASSERT_TRUE(lobby->EnterLobby(lobbyId));
    EXPECT_TRUE(lobby->IsInLobby());
    EXPECT_EQ(lobby->GetLobbyOwnerId(), hostId);
    EXPECT_FALSE(lobby->IsHost());
    // Both sides offer 3 and there is no invitation, so the shared bits leave the choice open and
    // the search's answer, pvp, is taken.
    EXPECT_EQ(lobby->GetOptions(), LobbyEntries::kOptionPvp);
    EXPECT_FALSE(lobby->IsOptionsReceived());
    // EnterLobby has sent the joiner's entry into the lobby's chat. The options count as received
    // only once the chat is read, and that reading also picks the level.
    lobby->PollLobbyChat();
    EXPECT_TRUE(lobby->IsOptionsReceived()) << "its own entry comes back";
    EXPECT_EQ(BiomeLevelFile, "levels/biome_beetles_pvp.xml");

    // The first entry left the options at pvp only. Without offering both again, the invitation
    // could not lead to coop.
    lobby->SetOptions(3);
    PendingJoinLobbyId = lobbyId;
    ASSERT_TRUE(lobby->EnterLobby(lobbyId));
    EXPECT_EQ(lobby->GetOptions(), LobbyEntries::kOptionCoop);
    EXPECT_EQ(PendingJoinLobbyId, 0u);
    lobby->PollLobbyChat();
    EXPECT_EQ(BiomeLevelFile, "levels/biome_beetles_coop.xml");

    // The host's entry narrows the options further.
    uint8_t pvpOnly[LobbyEntries::kOptionsEntrySize];
    LobbyEntries::BuildOptionsEntry(LobbyEntries::kOptionPvp, pvpOnly);
    // Opened up again so that the narrowing to pvp can come only from the host's entry: 3 and 2
    // share just 2.
    lobby->SetOptions(3);
    SendAs(hostId, std::vector<uint8_t>(pvpOnly, pvpOnly + sizeof(pvpOnly)));
    lobby->PollLobbyChat();
    EXPECT_EQ(lobby->GetOptions(), LobbyEntries::kOptionPvp);
    EXPECT_EQ(BiomeLevelFile, "levels/biome_beetles_pvp.xml");
}

// Sends five entries of which two must survive: a whole line from the host and the player's own.
// The short ones are each a single step away from being valid or would change the options if they
// were read.
TEST_F(LobbyHandshakeTest, ChatLinesReachTheLogWithTheSendersNameAndShortEntriesAreDropped)
{
    ASSERT_TRUE(lobby->EnterLobby(lobbyId));
    // Reads the player's own options entry first, so the next poll handles only what this test
    // sends.
    lobby->PollLobbyChat();
    uint8_t line[kLobbyChatMessageSize];
    BuildLobbyChatMessage(u"hello", line);
    SendAs(hostId, std::vector<uint8_t>(line, line + sizeof(line)));
    // The same line one byte short. Were it accepted, the chat would hold "hello" twice.
    SendAs(hostId, std::vector<uint8_t>(line, line + sizeof(line) - 1));
    uint8_t shortOptions[LobbyEntries::kOptionsEntrySize];
    // Options of 0 would make the match coop, so an accepted entry would show in the options
    // checked at the end.
    LobbyEntries::BuildOptionsEntry(0, shortOptions);
    SendAs(hostId, std::vector<uint8_t>(shortOptions, shortOptions + 7));
    lobby->SendChat(u"hi there");
    lobby->PollLobbyChat();
    // A reference to the chat's own list, so the size read at the end of the test includes
    // anything added by the later call.
    const auto& lines = GameChat::Instance()->GetLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, u"hello");
    EXPECT_EQ(lines[0].sender, u"<pvp>Host</pvp>");
    EXPECT_EQ(lines[1].text, u"hi there");
    EXPECT_EQ(lines[1].sender, u"Ann") << "the player's own line has no colour tag";
    EXPECT_EQ(lobby->GetOptions(), LobbyEntries::kOptionPvp) << "the short options entry was dropped";

    // Entries of a lobby this player is not in are ignored.
    lobby->OnLobbyChatEntry(lobbyId + 1, hostId, line, sizeof(line));
    EXPECT_EQ(lines.size(), 2u);
}

// Cid opens a pvp lobby and Bob searches for it. The single store lobby is looked at through
// different boxes, phases, scores and times, so each empty result has one cause.
TEST_F(LobbyHandshakeTest, AnOwnLobbyIsFoundByTheBoxesAndPhaseAndAnAvoidedHostIsLeftOutForAWhile)
{
    const Store::UserId cid = players[2];
    const Store::UserId bob = players[1];
    ActAs(cid);
    // Pvp only, so the lobby is written with options 2, pvp 1 and coop 0, and the search for coop
    // below must miss it.
    lobby->SetOptions(LobbyEntries::kOptionPvp);
    lobby->CreateLobby();
    ASSERT_TRUE(lobby->IsInLobby());
    EXPECT_TRUE(lobby->IsHost());
    const uint64_t own = lobby->GetLobbyId();
    const std::pair<const char*, std::string> written[] = {{"user_id", std::to_string(static_cast<uint32_t>(cid))},
                                                           {"lobby_type", "open"},
                                                           {"options", "2"},
                                                           {"foul_play", "0"},
                                                           {"skill", "0"},
                                                           {"md5", "abc"},
                                                           {"ver", "1.2.3"},
                                                           {"pvp", "1"},
                                                           {"coop", "0"},
                                                           {"map", "biome"}};
    for (const auto& [key, value] : written)
        EXPECT_EQ(store->GetLobbyData(own, key), value) << key;
    // Messages and made-up names show the low 32 bits of the lobby id as a signed number; a low
    // half of 4294967295 would print as -1.
    const std::string low = std::to_string(static_cast<int32_t>(static_cast<uint32_t>(own)));
    EXPECT_EQ(LogLines().back(), "Done. Lobby: " + low + ". Map 'biome'");

    // Bob searches: coop only does not find the pvp lobby; three empty phases move to the next
    // mode. (The host's lobby in the fixture is full.)
    Lobby::DestroyInstance();
    lobby = Lobby::CreateInstance();
    lobby->SetGameIdentity("abc", "1.2.3");
    ActAs(bob);
    lobby->SetOptions(LobbyEntries::kOptionCoop);
    // The numbers are the phase after each empty search: 0 moves to 1, 1 to 2, and 2 back to 0
    // together with a step to the next mode.
    for (int32_t phase : {1, 2, 0})
    {
        lobby->RequestLobbyList();
        EXPECT_TRUE(lobby->GetFoundLobbies().empty());
        EXPECT_EQ(lobby->GetSearchPhase(), phase);
    }
    EXPECT_EQ(lobby->GetModeIndex(), 1);
    EXPECT_EQ(LogLines().back(), "No lobbies found.");

    // Both boxes: found, under its made-up name.
    lobby->SetOptions(3);
    // The empty searches have moved on to mode 1, and Cid's lobby is of mode 0, so the search must
    // be set back to find it.
    lobby->SetSearchPlace(0, 0);
    lobby->RequestLobbyList();
    ASSERT_EQ(lobby->GetFoundLobbies().size(), 1u);
    EXPECT_EQ(lobby->GetFoundLobbies()[0].id, own);
    EXPECT_EQ(lobby->GetFoundLobbies()[0].name, "Lobby " + low);
    EXPECT_EQ(LogLines().back(), "1 lobbies retrieved.");

    // A foul-play score of 41 is outside the first two windows around 0, not the third.
    store->SetStat(bob, Lobby::kComplaintsStat, 41);
    for (int32_t phase : {0, 1, 2})
    {
        // The place is set each time because an empty search would move the phase by itself.
        lobby->SetSearchPlace(0, phase);
        lobby->RequestLobbyList();
        EXPECT_EQ(lobby->GetFoundLobbies().size(), phase == 2 ? 1u : 0u) << phase;
    }
    store->SetStat(bob, Lobby::kComplaintsStat, 0);

    // An unreachable host is avoided for 180 s; a friends-only lobby's host is not.
    store->JoinLobby(own, bob);
    ASSERT_TRUE(lobby->EnterLobby(own));
    lobby->MarkHostUnreachable();
    lobby->LeaveStoreLobby();
    EXPECT_FALSE(lobby->IsInLobby());
    lobby->SetSearchPlace(0, 0);
    lobby->RequestLobbyList();
    EXPECT_TRUE(lobby->GetFoundLobbies().empty());
    // One second past the 180, so the host may be listed again. The place is set back once more
    // because the empty search before it advanced the phase.
    lobby->AdvanceClock(181.0f);
    lobby->SetSearchPlace(0, 0);
    lobby->RequestLobbyList();
    EXPECT_EQ(lobby->GetFoundLobbies().size(), 1u);

    store->SetLobbyData(cid, own, "lobby_type", "closed");
    store->JoinLobby(own, bob);
    // Entering the lobby the first time narrowed the options to pvp; both are offered again before
    // the second entry.
    lobby->SetOptions(3);
    ASSERT_TRUE(lobby->EnterLobby(own));
    lobby->MarkHostUnreachable();
    lobby->LeaveStoreLobby();
    lobby->SetSearchPlace(0, 0);
    lobby->RequestLobbyList();
    // Found at once, without moving the clock, which is what sets a closed lobby's host apart from
    // the case above.
    EXPECT_EQ(lobby->GetFoundLobbies().size(), 1u);
}

// Runs the whole search through Update alone, one stage per call: the first lists, the second
// joins, and the third reads the options entry and starts the match. A change that merges or
// reorders stages breaks the checks between the calls.
TEST_F(LobbyHandshakeTest, TheSearchFindsJoinsAndStartsTheMatchOnceTheOptionsHaveArrived)
{
    const Store::UserId cid = players[2];
    const Store::UserId bob = players[1];
    const uint64_t cids = store->CreateLobby(cid);
    auto values = GoodLobbyValues();
    // The search begins at the first mode, "biome"; with "beetles" the lobby would not be on the
    // first list.
    values["map"] = "biome";
    values["user_id"] = std::to_string(static_cast<uint32_t>(cid));
    for (const auto& [key, value] : values)
        store->SetLobbyData(cid, cids, key, value);

    ActAs(bob);
    lobby->SetOptions(3);
    lobby->Start();
    EXPECT_TRUE(lobby->IsSearching());
    lobby->Update(0.1f);
    ASSERT_EQ(lobby->GetFoundLobbies().size(), 1u) << "the host's full lobby is not listed";
    lobby->Update(0.1f);
    EXPECT_EQ(lobby->GetLobbyId(), cids);
    EXPECT_EQ(store->GetLobbyMembers(cids).size(), 2u);
    // The lobby already has both members here, so the missing options entry is the only thing
    // holding the match back.
    EXPECT_EQ(lobby->GetNetwork(), nullptr) << "no match before the options entry has arrived";
    lobby->Update(0.1f);
    ASSERT_NE(lobby->GetNetwork(), nullptr);
    EXPECT_FALSE(lobby->IsSearching());
    EXPECT_EQ(LogLines().back(), "I am client.");
    EXPECT_EQ(MatchKind, MatchStatistics::kMatchWar) << "a lobby found by the search plays pvp";
    EXPECT_EQ(lobby->GetPartnerId(), cid);
    EXPECT_EQ(BiomeLevelFile, "levels/biome_pvp.xml");

    // The match's time runs out: a war match keeps its result.
    MatchResult = MatchStatistics::kResultVictory;
    lobby->TimeUp();
    EXPECT_EQ(MatchResult, MatchStatistics::kResultVictory);
    // The other two kinds turn even a victory into a return home. Kind and result are set again in
    // each round because TimeUp overwrites the result.
    for (int32_t kind : {MatchStatistics::kMatchSingle, MatchStatistics::kMatchFriends})
    {
        MatchKind = kind;
        MatchResult = MatchStatistics::kResultVictory;
        lobby->TimeUp();
        EXPECT_EQ(MatchResult, MatchStatistics::kResultReturnHome) << kind;
    }
    lobby->Leave();
    EXPECT_EQ(lobby->GetNetwork(), nullptr);
    EXPECT_FALSE(lobby->IsInLobby());
    // Only Cid is left: Leave gives up the place in the store's lobby as well as the match.
    EXPECT_EQ(store->GetLobbyMembers(cids).size(), 1u);
}

// The hosting side of the handshake. Two conditions must both hold before the match starts, a
// second member and that member's options entry, and they are met one at a time.
TEST_F(LobbyHandshakeTest, AnInvitingPlayerWaitsInItsOwnLobbyAndHostsOnceTheOtherPlayerHasShakenHands)
{
    const Store::UserId dee = players[3];
    const Store::UserId bob = players[1];
    ActAs(dee);
    Lobby::InviteFriendOption = true;
    lobby->SetOptions(3);
    lobby->Start();
    lobby->Update(0.1f);
    // The option is static and would carry over into later tests. It is needed only for the first
    // Update, which opens the lobby, so it is put back at once.
    Lobby::InviteFriendOption = false;
    ASSERT_TRUE(lobby->IsInLobby());
    const uint64_t own = lobby->GetLobbyId();
    EXPECT_EQ(store->GetLobbyData(own, "lobby_type"), "closed");
    lobby->Update(0.1f);
    EXPECT_TRUE(lobby->IsSearching()) << "alone it waits";

    store->JoinLobby(own, bob);
    lobby->Update(0.1f);
    EXPECT_EQ(lobby->GetNetwork(), nullptr) << "two members without the options entry";
    uint8_t coop[LobbyEntries::kOptionsEntrySize];
    // The host offers 3 and the guest 1, so coop is the shared kind and the coop level is chosen.
    LobbyEntries::BuildOptionsEntry(LobbyEntries::kOptionCoop, coop);
    // Sent through the store as Bob, because the Lobby under test belongs to Dee.
    store->SendLobbyChatMsg(bob, own, coop, sizeof(coop));
    lobby->Update(0.1f);
    ASSERT_NE(lobby->GetNetwork(), nullptr) << ::testing::PrintToString(LogLines());
    EXPECT_EQ(LogLines().back(), "I am server.");
    EXPECT_EQ(MatchKind, MatchStatistics::kMatchFriends);
    EXPECT_EQ(BiomeLevelFile, "levels/biome_coop.xml");
    lobby->Leave();
}

TEST_F(LobbyHandshakeTest, AJoinerWhoseOwnerLeavesStopsAndTheParcelSkipsNoItem)
{
    ActAs(ann);
    lobby->Start();
    ASSERT_TRUE(lobby->EnterLobby(lobbyId));
    // The owner goes while the joiner is still waiting. The next Update has to notice it and end
    // both the search and the membership.
    store->LeaveLobby(lobbyId, hostId);
    lobby->Update(0.1f);
    EXPECT_FALSE(lobby->IsSearching());
    EXPECT_FALSE(lobby->IsInLobby());

    // A negative item is not queued, so it can never reach a parcel.
    lobby->AddGift(-1);
    EXPECT_TRUE(lobby->GetQueuedGifts().empty());
    lobby->AddGift(4);
    // There is no match to send through, yet the queue is emptied, so old gifts do not turn up in
    // a later match.
    lobby->SendGifts();
    EXPECT_TRUE(lobby->GetQueuedGifts().empty()) << "emptied without a match object too";
}

// Drives the Lobby by command words alone, in the order a player would meet them: retry the
// search, start alone, give up.
TEST_F(LobbyHandshakeTest, TheRunningGamesCommandsStartAloneRetryAndGiveUp)
{
    const Store::UserId dee = players[3];
    ActAs(dee);
    // Marks the statistics as current, so that a reset of an older set cannot disturb the defeat
    // counted at the end.
    store->SetStat(dee, Lobby::kVersionStat, Lobby::kStatisticsVersion);
    lobby->SetOptions(3);
    lobby->Start();
    lobby->Update(0.1f);
    // Moved away from the start so that the return to mode 0 and phase 0 proves that retry resets
    // the place.
    lobby->SetSearchPlace(2, 2);
    lobby->SendCommand("retry");
    EXPECT_EQ(lobby->GetModeIndex(), 0);
    EXPECT_EQ(lobby->GetSearchPhase(), 0);
    EXPECT_TRUE(lobby->IsSearching());

    lobby->CreateLobby();
    const uint64_t own = lobby->GetLobbyId();
    // Starting alone ends the search without a network object. The options shrink from 3 to coop,
    // and the lobby's stored values are rewritten to match.
    lobby->SendCommand("start_game");
    EXPECT_FALSE(lobby->IsSearching());
    EXPECT_EQ(lobby->GetNetwork(), nullptr);
    EXPECT_TRUE(lobby->IsHost());
    EXPECT_EQ(MatchKind, MatchStatistics::kMatchSingle);
    EXPECT_EQ(lobby->GetOptions(), LobbyEntries::kOptionCoop);
    EXPECT_EQ(BiomeLevelFile, "levels/biome_coop.xml");
    EXPECT_EQ(store->GetLobbyData(own, "options"), "1");
    EXPECT_EQ(store->GetLobbyData(own, "coop"), "1");
    EXPECT_EQ(store->GetLobbyData(own, "map"), "biome");

    // Sets the result of the match and also counts the defeat in the player's statistics, from 0
    // to 1.
    lobby->SendCommand("i_defeat");
    EXPECT_EQ(MatchResult, MatchStatistics::kResultDefeat);
    EXPECT_EQ(Stat(dee, Lobby::kDefeatsStat), 1);
    // A word with no action attached is still kept as the last command.
    lobby->SendCommand("unknown");
    EXPECT_EQ(lobby->GetLastCommand(), "unknown");
    lobby->Leave();
}
