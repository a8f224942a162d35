// The colony's stock: one operation adds and takes, clamps to the limits and refuses what would go
// below nothing, with the linked, unlimited and switched-off resources and the collect rewards.
#include "Source/Game/world/WorldStock.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/GameSettings.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/LevelConfig.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/GlobalEvents.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using worldtest::WorldDataTest;

namespace
{
// Drives the world's stock change against a small resource table and checks what each call leaves
// behind: the returned verdict, the amount, the changed flag, the refresh events, the achievements
// and the network messages. The fixture's helpers turn resource names into indices, so the tests
// don't depend on table order. SetStock prepares an amount directly, while Change goes through the
// operation under test, with its notice argument set to true. Many checks build on the amounts
// left by earlier lines of the same test, so their order matters. Process-wide state is put back
// in TearDown.
const char* const kStockResources = R"(
    <resource name="stone"/>
    <resource name="gold"/>
    <resource name="bone"/>
    <resource name="dirt" properties="dirt"/>
    <resource name="capped" properties="max_count=20"/>
    <resource name="endless" properties="infinity_count"/>
    <resource name="book" properties="library_book"/>
    <resource name="ore" properties="add_res=stone,max_count=5"/>
    <resource name="ping" properties="add_res=pong"/>
    <resource name="pong" properties="add_res=ping"/>
    <resource name="lonely" properties="add_res=nothing"/>)";

// TearDown clears the achievements by this list, so one that a new test unlocks must be added
// here, or it may still be set when a later test expects it unset.
const char* const kAchievements[] = {"ACH_COLLECT_999_RESOURCES", "ACH_COLLECT_100_BONES", "ACH_DWARF_GOLD"};

class WorldStockTest : public WorldDataTest
{
protected:
    // The resource text has to be in place before the load reads it. The store comes up before the
    // achievements built on it, and the callbacks are run last to deliver the statistics.
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(kStockResources);
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        // Only written here. The level is loaded by those clamping cases that ask for a biome, so
        // the other tests run under the ordinary limits.
        dir.Write("levels/biome.xml", R"(<level name="b" horizont="10"><params><isBiome value="1"/></params></level>)");
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
    }
    // GoogleTest runs this even after a failed ASSERT has left a test early, so it also cleans up
    // what a test would have released itself, such as the level and game of a biome case.
    void TearDown() override
    {
        // Clearing goes through the store, so it must happen before the store is shut down.
        for (const char* name : kAchievements)
            Store::ClearAchievement(name);
        StoreAchievements::Shutdown();
        Store::Shutdown();
        HLK_Client::SetUnlimitedResources(false);
        NetworkHelper::SetHlkClientExists(false);
        NetworkHelper::SetGameNetworkMode(0);
        NetworkHelper::GetSentMessages().clear();
        GameSettings::SetMaxResourcesCount(999);
        LevelConfig::ReleaseInstance();
        Game::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    int32_t Stock(const char* name) { return world.GetResource(ResourceIndex(name))->GetStockCount(); }
    void SetStock(const char* name, int32_t count) { world.GetResource(ResourceIndex(name))->SetStockCount(count); }
    bool Change(const char* name, int32_t delta) { return world.ChangeResourceStock(ResourceIndex(name), delta, true); }
};

// The boundary is exact: with 5 in stock, -6 would give -1 and is refused whole, not cut down to
// -5, while -5 gives 0 and passes. The unchanged flag must be checked before the first accepted
// change, because nothing here resets it.
TEST_F(WorldStockTest, TakesExactlyToNothingAndRefusesBeyond)
{
    SetStock("stone", 5);
    EXPECT_FALSE(Change("stone", -6));
    EXPECT_EQ(Stock("stone"), 5);
    EXPECT_FALSE(world.IsStockChanged()) << "a refused change sets nothing";
    EXPECT_TRUE(Change("stone", -5));
    EXPECT_EQ(Stock("stone"), 0);
    EXPECT_TRUE(world.IsStockChanged());
    EXPECT_FALSE(Change("stone", -1));
    EXPECT_EQ(Stock("stone"), 0);
}

// Covers a zero delta, an index below the table, one beyond its eleven entries, a library book and
// a disabled resource. One flag check at the end serves them all, so an accepted change must not
// be added to this test.
TEST_F(WorldStockTest, RefusesWhatCannotBeChanged)
{
    EXPECT_FALSE(Change("stone", 0));
    EXPECT_FALSE(world.ChangeResourceStock(-1, 1, true));
    EXPECT_FALSE(world.ChangeResourceStock(1000, 1, true));
    EXPECT_FALSE(Change("book", 1));
    EXPECT_EQ(Stock("book"), 0);
    world.GetResource(ResourceIndex("gold"))->enabled = 0;
    EXPECT_FALSE(Change("gold", 3));
    EXPECT_EQ(Stock("gold"), 0);
    EXPECT_FALSE(world.IsStockChanged());
}

// A clamped addition still counts as accepted: 990 + 20 would be 1010, so the stock stops at 999
// and the call returns true.
TEST_F(WorldStockTest, AdditionsAreClampedToTheLimits)
{
    struct Case
    {
        const char* resource;
        int32_t start, delta, expected;
        bool biome;
    } cases[] = {
        {"stone", 990, 20, 999, false},       // the setting's limit
        {"capped", 15, 10, 20, false},        // "max_count"
        {"dirt", 0, 60, 50, true},            // a biome level holds 50 of a dirt resource
        {"stone", 150, 100, 200, true},       // and 200 of every other
        {"stone", 0, 2147483647, 999, false}, // no delta wraps the amount round
    };
    for (const Case& c : cases)
    {
        if (c.biome)
        {
            // The game must exist and the level be loaded before the biome question is asked. The
            // assertion keeps a failed load from looking like a wrong limit.
            Game::Instance();
            new LevelConfig(String("levels/biome.xml"));
            ASSERT_TRUE(Game::Instance()->IsBiome());
        }
        SetStock(c.resource, c.start);
        EXPECT_TRUE(Change(c.resource, c.delta)) << c.resource << " " << c.delta;
        EXPECT_EQ(Stock(c.resource), c.expected) << c.resource << " " << c.delta;
        // Released after each case so the biome limits don't leak into the next one: the last row
        // expects 999 and would otherwise be held to 200.
        LevelConfig::ReleaseInstance();
        Game::ReleaseInstance();
    }
}

TEST_F(WorldStockTest, LinkedAndEndlessResources)
{
    // "add_res" adds one unit of the named resource even when the main change is clamped.
    SetStock("ore", 5);
    // The ore is already at its limit of 5, so none of the 3 fit, yet the link still fires. Stone
    // gains one unit, not three.
    EXPECT_TRUE(Change("ore", 3));
    EXPECT_EQ(Stock("ore"), 5);
    EXPECT_EQ(Stock("stone"), 1);
    // A name that matches no resource is refused there and the main change still goes through.
    EXPECT_TRUE(Change("lonely", 2));
    EXPECT_EQ(Stock("lonely"), 2);
    // Two resources naming each other add one unit each and stop.
    EXPECT_TRUE(Change("ping", 1));
    EXPECT_EQ(Stock("ping"), 1);
    EXPECT_EQ(Stock("pong"), 1);
    // An endless resource in stock accepts anything and stays as it is.
    SetStock("endless", 1);
    // Although 1 was set, the count reads as kUnlimitedStock, and neither taking nor adding moves
    // it.
    EXPECT_TRUE(Change("endless", -1));
    EXPECT_TRUE(Change("endless", 500));
    EXPECT_EQ(world.GetResource(ResourceIndex("endless"))->GetStockCount(), VoduvResource::kUnlimitedStock);
    // A creative game with unlimited resources accepts and changes nothing.
    HLK_Client::SetUnlimitedResources(true);
    // Stone holds only the one unit that the ore's link added above, so -100 would normally be
    // refused. Here it is accepted and that unit stays.
    EXPECT_TRUE(Change("stone", -100));
    EXPECT_EQ(Stock("stone"), 1);
}

TEST_F(WorldStockTest, CollectRewardsAndTheRefreshEvent)
{
    std::vector<int> refreshed;
    // Keeps the single int of each event and ignores events with other arguments. It writes
    // through a pointer to a local vector, so the listener must be removed before the test
    // returns.
    struct Recorder : IContainer
    {
        std::vector<int>* out;
        explicit Recorder(std::vector<int>* o) : out(o) {}
        void Invoke(const IArguments& arguments) override
        {
            if (const auto* one = dynamic_cast<const Arguments1<int>*>(&arguments))
                out->push_back(std::get<0>(one->Values()));
        }
    };
    // The fixture pointer is the key by which the listener is removed at the end.
    AddGlobalEventListener(HashString("RefreshResourceCount"), GlobalEventListener{new Recorder(&refreshed), this});
    SetStock("gold", 150);
    EXPECT_TRUE(Change("gold", 49));
    EXPECT_FALSE(Store::IsAchievementSet("ACH_DWARF_GOLD")) << "199 is not enough";
    EXPECT_TRUE(Change("gold", 1));
    EXPECT_TRUE(Store::IsAchievementSet("ACH_DWARF_GOLD"));
    SetStock("bone", 99);
    EXPECT_TRUE(Change("bone", 1));
    EXPECT_TRUE(Store::IsAchievementSet("ACH_COLLECT_100_BONES"));
    EXPECT_FALSE(Store::IsAchievementSet("ACH_COLLECT_999_RESOURCES"));
    // Three accepted changes give three events, in call order. The two SetStock calls raise none,
    // which is why they can prepare the amounts just below each threshold.
    EXPECT_EQ(refreshed, (std::vector<int>{ResourceIndex("gold"), ResourceIndex("gold"), ResourceIndex("bone")}));
    RemoveGlobalEventListeners(this);
}

TEST_F(WorldStockTest, AnAdditionWithNoticeMarksTheResourceCollected)
{
    struct Case
    {
        const char* resource;
        int32_t start, delta;
        bool notify;
        uint8_t neverCollected;
    } cases[] = {
        {"stone", 0, 2, true, 0},  // collected
        {"stone", 0, 2, false, 1}, // added without notice (a trade, a grant)
        {"stone", 5, -2, true, 1}, // taken
        {"stone", 5, -6, true, 1}, // refused
        {"book", 0, 1, true, 1},   // a library book is never collected
    };
    for (const Case& c : cases)
    {
        VoduvResource* r = world.GetResource(ResourceIndex(c.resource));
        // Set again for each case, since stone appears in several rows and the first one clears
        // the mark.
        r->neverCollected = 1;
        r->SetStockCount(c.start);
        // Called directly rather than through Change, which fixes the notice argument at true.
        WorldStock(world).ChangeResourceStock(r->index, c.delta, c.notify);
        EXPECT_EQ(r->neverCollected, c.neverCollected) << c.resource << " " << c.delta << " " << c.notify;
    }
}

TEST_F(WorldStockTest, AnAppliedChangeSendsTheStockStateInAGameOfTheSecondLayer)
{
    WorldStock stock(world);
    // Made before the network is switched on, so it sends nothing but leaves 3 gold for the steps
    // below.
    EXPECT_TRUE(stock.ChangeResourceStock(ResourceIndex("gold"), 3, true));
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty()) << "alone, nothing is sent";
    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetGameNetworkMode(2);
    // Taking 4 from 3 is refused, so the message list stays empty and the next change accounts for
    // the single message.
    EXPECT_FALSE(stock.ChangeResourceStock(ResourceIndex("gold"), -4, true));
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty()) << "a refused change sends nothing";
    EXPECT_TRUE(stock.ChangeResourceStock(ResourceIndex("gold"), 4, true));
    const std::vector<NetworkHelper::SentMessage>& sent = NetworkHelper::GetSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    // The message carries the amount after the change, 3 + 4 = 7, and not the delta of 4.
    EXPECT_EQ(sent[0].bytes, worldtest::Bytes().U8(77).I32(ResourceIndex("gold")).I32(7).U8(1).U8(0).Zeros(4).v);
}
} // namespace
