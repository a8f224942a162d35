// The game modes with their search order, and the match counters: where they count, when their
// totals travel, what a reset leaves by match kind and how a partner's total lands.
#include "Source/Game/net/MatchStatistics.h"
#include "Source/Game/net/GameModes.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"

#include "core/XmlParam.h"
#include "framework/engXml.h"
#include "framework/engXmlNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Checks the mode table against fixed expectations and the shipped level files, then drives the
// match counters through a replaceable session. The counter tests set this source's mode and biome
// flag, call MatchStatistics, and read back both the counters and the messages left in the network
// helper's queue. Counters 0 to 6 are the game's own and 7 to 13 the partner's copies, so a
// partner's total for counter n lands at n + 7. Counters, match flags, modes and queue are global
// state, so the fixture resets what it uses before and after a test.
struct Source final : GameSession::ISource
{
    int32_t mode = GameSession::kNetworkAlone;
    bool biome = false;
    int32_t GetNetworkMode() const override { return mode; }
    GameSession::Peers GetPeers() const override
    {
        // The peers stay the same in whatever mode a test picks, so the mode and the biome flag
        // alone make the difference between cases.
        GameSession::Peers peers;
        peers.olderLobby = peers.olderLobbyInGame = true;
        return peers;
    }
    bool IsBiomeLevel() const override { return biome; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

class MatchStatisticsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameSession::SetSource(&source);
        NetworkHelper::GetQueue().Clear();
        // The kind is cleared before Reset because Reset reads it: for a single match it would
        // fill counters 9 to 11 with drawn values instead of zeros.
        MatchKind = MatchStatistics::kMatchNone;
        MatchStatistics::Reset();
    }
    void TearDown() override
    {
        // The source is a member of the fixture, so the global pointer to it must go before the
        // fixture does.
        GameSession::SetSource(nullptr);
        NetworkHelper::GetQueue().Clear();
        MatchKind = MatchStatistics::kMatchNone;
        MatchStatistics::Reset();
    }
    std::vector<std::vector<uint8_t>> DrainReliable()
    {
        std::vector<std::vector<uint8_t>> sent;
        // This has to be asked before the drain, since the collected bytes do not tell which kind
        // of sending they were queued for.
        EXPECT_EQ(NetworkHelper::GetQueue().UnreliableCount(), 0u);
        // The bytes are copied out, so the result does not depend on the queue's storage after the
        // drain.
        NetworkHelper::GetQueue().Drain(
            [&](const uint8_t* data, uint32_t size, int32_t) { sent.emplace_back(data, data + size); });
        return sent;
    }
    Source source;
};
} // namespace

TEST(GameModes, InitFillsTheFourModesInOrder)
{
    GameModes::Init();
    const std::vector<GameMode>& modes = GameModes::GetModes();
    ASSERT_EQ(modes.size(), 4u);
    const char* names[] = {"biome", "beetles", "l1", "l4"};
    // An icon index is not the mode's position: the mode at position 0 has icon 1 and the one at
    // position 2 has icon 0.
    const int32_t icons[] = {1, 3, 0, 2};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(modes[i].name, names[i]);
        EXPECT_EQ(modes[i].iconIndex, icons[i]);
        EXPECT_TRUE(modes[i].enabled);
    }
    EXPECT_EQ(modes[1].pvpLevel, "levels/biome_beetles_pvp.xml");
    EXPECT_EQ(modes[3].coopLevel, "levels/l4_coop.xml");
    EXPECT_EQ(GameModes::GetOrder(), (std::vector<int32_t>{0, 1, 2, 3}));
}

// Reads the real level files below QM_SOURCE_DIR, so the test fails when that variable is not set.
// A new mode is covered as soon as Init adds it.
TEST(GameModes, EveryModesLevelsShipAsBiomeLevels)
{
    const char* source = std::getenv("QM_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    GameModes::Init();
    for (const GameMode& mode : GameModes::GetModes())
        for (const std::string& file : {mode.pvpLevel, mode.coopLevel})
        {
            std::ifstream in(std::string(source) + "/content/" + file, std::ios::binary);
            ASSERT_TRUE(in) << file;
            std::stringstream text;
            text << in.rdbuf();
            engXml document;
            ASSERT_TRUE(document.Parse(text.str().c_str())) << file;
            const engXmlNode level = document.GetRoot().GetChild("level");
            // The defaults 0 and the empty string make a missing entry fail just like a wrong one.
            EXPECT_EQ(XmlParam::ReadInt(level, "params/isBiome", 0), 1) << file;
            EXPECT_FALSE(XmlParam::ReadString(level, "params/planetType", String()).empty()) << file;
            // A war match is played on a level that says so: the generator, the creatures and the
            // backgrounds read "pvp" for a match against a partner.
            EXPECT_EQ(level.GetChild("params").GetChild("pvp").IsValid(), file == mode.pvpLevel) << file;
            if (file == mode.pvpLevel)
            {
                // The node being there is not enough, its value must be 1; a coop level must not
                // have the node at all, not even with 0.
                EXPECT_EQ(XmlParam::ReadInt(level, "params/pvp", 0), 1) << file;
            }
        }
}

// The answer is a position in the search order, not a mode index, and 4, the length of the order,
// means that nothing was found. With the order 3, 2, 1, 0 and just mode 3 enabled the answer is
// therefore 0.
TEST(GameModes, FirstEnabledFromTable)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> order;
        std::vector<bool> enabled;
        int32_t start;
        int32_t expected;
    };
    const Case cases[] = {
        {"all enabled from 0", {0, 1, 2, 3}, {true, true, true, true}, 0, 0},
        {"only position 2", {0, 1, 2, 3}, {false, false, true, false}, 0, 2},
        {"start at the end", {0, 1, 2, 3}, {true, true, true, true}, 4, 4},
        {"start past the end", {0, 1, 2, 3}, {true, true, true, true}, 9, 4},
        {"none enabled", {0, 1, 2, 3}, {false, false, false, false}, 0, 4},
        {"from 1 skips 0", {0, 1, 2, 3}, {true, false, false, true}, 1, 3},
        // The order decides: mode 3 sits at position 0.
        {"rewritten order", {3, 2, 1, 0}, {false, false, false, true}, 0, 0},
        {"an entry naming no mode", {7, 1, 2, 3}, {true, false, true, true}, 0, 2},
    };
    for (const Case& c : cases)
    {
        // Init comes first in every pass because the flags below are written by index and need the
        // four modes to exist.
        GameModes::Init();
        GameModes::GetOrder() = c.order;
        for (size_t i = 0; i < c.enabled.size(); ++i)
            GameModes::GetModes()[i].enabled = c.enabled[i];
        EXPECT_EQ(GameModes::FirstEnabledFrom(c.start), c.expected) << c.what;
    }
    // The order and the flags are global, so the defaults are put back for tests that run later in
    // this process.
    GameModes::Init();
}

// The biome decides whether an addition counts, and the network mode whether a counted one is also
// sent; outside a biome a networked game sends nothing either.
TEST_F(MatchStatisticsTest, CountersCountOnlyInABiomeAndTravelOnlyInANetworkGame)
{
    struct Case
    {
        const char* what;
        bool biome;
        int32_t mode;
        float expected;
        bool sent;
    };
    const Case cases[] = {
        {"outside a biome, alone", false, GameSession::kNetworkAlone, 0.0f, false},
        {"outside a biome, networked", false, GameSession::kNetworkOlderLobby, 0.0f, false},
        {"a single match in a biome", true, GameSession::kNetworkAlone, 5.0f, false},
        {"a networked biome match", true, GameSession::kNetworkOlderLobby, 5.0f, true},
    };
    for (const Case& c : cases)
    {
        // Without this the 5 of the third case would carry over and the fourth would end at 10.
        MatchStatistics::Reset();
        source.biome = c.biome;
        source.mode = c.mode;
        MatchStatistics::Add(MatchStatistics::kDamageDealt, 2.0f);
        MatchStatistics::Add(MatchStatistics::kDamageDealt, 3.0f);
        EXPECT_FLOAT_EQ(MatchStatistics::Get(MatchStatistics::kDamageDealt), c.expected) << c.what;
        const std::vector<std::vector<uint8_t>> sent = DrainReliable();
        if (!c.sent)
        {
            EXPECT_TRUE(sent.empty()) << c.what;
            continue;
        }
        // Each addition sends the new total, reliably.
        ASSERT_EQ(sent.size(), 2u) << c.what;
        // The message is the id 57, the counter's index and the total as a little-endian float: 00
        // 00 A0 40 is 5.0, the sum of 2 and 3, not the last addition.
        EXPECT_EQ(sent[1], (std::vector<uint8_t>{57, 2, 0x00, 0x00, 0xA0, 0x40})) << c.what;
    }
}

TEST_F(MatchStatisticsTest, AnIndexOutsideTheOwnCountersChangesNothing)
{
    source.biome = true;
    source.mode = GameSession::kNetworkOlderLobby;
    // These are the edges: one below the first counter, the first and last of the partner's
    // copies, and one past the end. Add must refuse the partner's half too, as it is filled from
    // the partner's messages.
    for (int32_t counter : {-1, 7, 13, 14})
        MatchStatistics::Add(counter, 1.0f);
    for (int32_t counter = 0; counter < MatchStatistics::kCounterCount; ++counter)
        EXPECT_EQ(MatchStatistics::Get(counter), 0.0f) << counter;
    EXPECT_TRUE(DrainReliable().empty());
    // Counter 6 takes an addition though nothing in the game adds to it.
    MatchStatistics::Add(6, 1.0f);
    EXPECT_EQ(MatchStatistics::Get(6), 1.0f);
}

TEST_F(MatchStatisticsTest, ResetByMatchKind)
{
    for (int32_t kind : {0, 1, 2, 3})
    {
        // The values of a single match are drawn anew by each Reset, so repeated rounds test the
        // ranges on more than one draw.
        for (int round = 0; round < 20; ++round)
        {
            MatchKind = kind;
            // Set writes directly, where Add would count nothing because the source is not in a
            // biome. Counters 0 and 12 lie outside the drawn three, so they must be zero after
            // Reset for every kind.
            MatchStatistics::Set(0, 9.0f);
            MatchStatistics::Set(12, 9.0f);
            MatchOverFlag = MatchLaunchedFlag = true;
            GatheredResources[3] = 4;
            MatchResult = MatchStatistics::kResultVictory;
            MatchStatistics::Reset();
            EXPECT_EQ(MatchStatistics::Get(0), 0.0f);
            EXPECT_EQ(MatchStatistics::Get(12), 0.0f);
            EXPECT_FALSE(MatchOverFlag);
            EXPECT_FALSE(MatchLaunchedFlag);
            EXPECT_TRUE(GatheredResources.empty());
            EXPECT_EQ(MatchResult, MatchStatistics::kResultReturnHome);
            // Only these three of the partner's counters get drawn values, whole numbers from 30
            // to 100, 15 to 40 and 95 to 205, both ends allowed.
            const float drawn[] = {MatchStatistics::Get(9), MatchStatistics::Get(10), MatchStatistics::Get(11)};
            if (kind != MatchStatistics::kMatchSingle)
            {
                for (float value : drawn)
                    EXPECT_EQ(value, 0.0f) << kind;
                continue;
            }
            const float low[] = {30, 15, 95};
            const float high[] = {100, 40, 205};
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_EQ(drawn[i], std::floor(drawn[i]));
                EXPECT_GE(drawn[i], low[i]);
                EXPECT_LE(drawn[i], high[i]);
            }
        }
    }
    // ClearPartner leaves the whole partner's half at zero, whatever kind the last Reset ran with.
    MatchStatistics::ClearPartner();
    for (int32_t counter = 7; counter < 14; ++counter)
        EXPECT_EQ(MatchStatistics::Get(counter), 0.0f);
}

// Index 6 is the last one accepted, since 6 + 7 = 13 is the last counter. The length, the id and
// the float are checked as well: 00 00 C0 7F is a NaN, which would spoil the total.
TEST_F(MatchStatisticsTest, APartnersTotalLandsInItsCopyAndBadOnesAreDropped)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool applied;
        int32_t counter;
        float value;
    };
    const Case cases[] = {
        {"counter 6 lands in 13", {57, 6, 0x00, 0x00, 0x80, 0x3F}, true, 13, 1.0f},
        {"counter 0 lands in 7", {57, 0, 0x00, 0x00, 0x20, 0x41}, true, 7, 10.0f},
        {"index 7 would write past the counters", {57, 7, 0x00, 0x00, 0x80, 0x3F}, false, 0, 0.0f},
        {"index 255", {57, 255, 0x00, 0x00, 0x80, 0x3F}, false, 0, 0.0f},
        {"short", {57, 1, 0x00, 0x00, 0x80}, false, 0, 0.0f},
        {"not a number", {57, 1, 0x00, 0x00, 0xC0, 0x7F}, false, 0, 0.0f},
        {"another id", {58, 1, 0x00, 0x00, 0x80, 0x3F}, false, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        MatchStatistics::Reset();
        EXPECT_EQ(MatchStatistics::ApplyPartnerTotal(c.bytes.data(), c.bytes.size()), c.applied) << c.what;
        // All counters are compared, so a refused message must leave no trace and an accepted one
        // must touch just its own target. This relies on the match kind being none, or Reset would
        // leave drawn values in 9 to 11.
        for (int32_t counter = 0; counter < MatchStatistics::kCounterCount; ++counter)
            EXPECT_EQ(MatchStatistics::Get(counter), c.applied && counter == c.counter ? c.value : 0.0f) << c.what;
    }
}

// The first call fails for want of a biome, the second for want of a launched match, and neither
// may leave an entry in the map.
TEST_F(MatchStatisticsTest, StockChangesAreGatheredOnlyInALaunchedBiomeMatch)
{
    MatchStatistics::RecordGathered(4, 2);
    source.biome = true;
    MatchStatistics::RecordGathered(4, 2);
    EXPECT_TRUE(GatheredResources.empty());
    MatchLaunchedFlag = true;
    MatchStatistics::RecordGathered(4, 2);
    // Changes are summed by resource with their sign: 2 and then -1 leave 1 for resource 4.
    MatchStatistics::RecordGathered(4, -1);
    MatchStatistics::RecordGathered(6, 5);
    EXPECT_EQ(GatheredResources, (std::map<int32_t, int32_t>{{4, 1}, {6, 5}}));
}
