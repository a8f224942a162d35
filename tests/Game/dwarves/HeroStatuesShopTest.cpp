// The hero statues' shop: statues offered level by level from the start level and announced once,
// prices that grow with every purchase up to the cap, the guard of a bad configuration, statues
// returned to the pool, single play only, and the record that keeps it all across a save.
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/HeroStatuesShopBehaviour.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/menus/ShopDialog.h"
#include "core/Random.h"
#include "tests/Game/dwarves/HeroTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Drives a statue shop through its public interface by raising the shared level, running one
// Update and reading back the offer, the pool, the current price and the resources' shop fields.
// Statues move from the front of the pool to the offer, a purchase takes them out, and a return
// puts them at the pool's back. The offer and pool hold positions in the statue list, while
// purchases and returns take the resource's own index. The level, the session mode and the
// announce hook are shared state, set in the fixture and changed within tests. The save tests load
// a record into a fresh shop and compare the two.
std::vector<std::string> g_announced;

class HeroStatuesShopTest : public herotest::HeroTest
{
protected:
    void SetUp() override
    {
        HeroTest::SetUp();
        g_announced.clear();
        HeroStatuesShopBehaviour::SetAnnounceHook([](const String& kind) { g_announced.push_back(kind); });
        // Level 7 sits just under the default start level 8, so a shop woken with default
        // parameters starts with an empty offer.
        CharLevels::Instance()->SetLevel(7);
    }
    void TearDown() override
    {
        // The hook is set on the class, not on one shop, so it would stay installed for later
        // tests if it were not cleared here.
        HeroStatuesShopBehaviour::SetAnnounceHook(nullptr);
        CharLevels::ReleaseInstance();
        HeroTest::TearDown();
    }
    // A shop of the three statues (and one element naming no resource when asked), woken.
    // Without start only Awake runs, as when a save is loaded: its record is read before Start.
    HeroStatuesShopBehaviour* NewShop(std::vector<std::pair<const char*, const char*>> params = {},
                                      bool withUnknown = false, bool start = true)
    {
        auto* object = new GameObject(String("shop"), true, false);
        auto* shop = new HeroStatuesShopBehaviour();
        std::string config = R"(<shop><statues><statue_a event="hero_a_event"/><statue_b event="hero_b_event"/>
            <statue_c/>)";
        if (withUnknown)
            config += R"(<no_such_statue event="lost"/>)";
        config += "</statues></shop>";
        shop->SetConfigText(String(config));
        // Parameters are written before the component is added and woken, so the shop already has
        // them when Awake and Start run.
        for (const auto& [key, value] : params)
            shop->GetParams().Get(HashString(key)) = value;
        object->AddComponent(shop);
        if (start)
            Wake(shop);
        else
            shop->Awake();
        return shop;
    }
    // Takes a position in the statue list, not a resource index. The result is null for the
    // element added by withUnknown, so callers that dereference it must stay within the first
    // three positions.
    static VoduvResource* Statue(const HeroStatuesShopBehaviour& shop, int32_t index)
    {
        return shop.GetStatues()[static_cast<size_t>(index)].resource;
    }
    // The shop counts and prices of the three statues, in configuration order.
    static std::vector<std::pair<int32_t, int32_t>> Shelf(const HeroStatuesShopBehaviour& shop)
    {
        std::vector<std::pair<int32_t, int32_t>> shelf;
        for (int32_t i = 0; i < 3; ++i)
            shelf.emplace_back(Statue(shop, i)->shopCount, Statue(shop, i)->shopCost);
        return shelf;
    }
    // Sets the level and then runs a single Update, because the shop sees a new level only when it
    // is updated. One call adds at most one statue, even after a jump.
    static void ReachLevel(HeroStatuesShopBehaviour& shop, int32_t level)
    {
        CharLevels::Instance()->SetLevel(level);
        shop.Update(0.016f);
    }
};
} // namespace

TEST_F(HeroStatuesShopTest, StatuesAreOfferedOneALevelFromTheStartLevelAndAnnouncedOnce)
{
    HeroStatuesShopBehaviour* shop = NewShop();
    ASSERT_EQ(shop->GetStatues().size(), 3u);
    EXPECT_EQ(shop->GetPool().size(), 3u);
    EXPECT_TRUE(shop->GetOffered().empty()) << "level 7 is below the start level 8";
    shop->Update(0.016f);
    EXPECT_TRUE(shop->GetOffered().empty());

    ReachLevel(*shop, 8);
    ASSERT_EQ(shop->GetOffered().size(), 1u);
    // The first statue is read from the offer instead of assumed, so the test holds for any pool
    // order.
    const int32_t first = shop->GetOffered()[0];
    EXPECT_EQ(Statue(*shop, first)->shopCount, 1);
    EXPECT_EQ(Statue(*shop, first)->shopCost, 10);
    ASSERT_EQ(g_announced.size(), 1u);
    EXPECT_EQ(g_announced[0], std::string(shop->GetStatues()[static_cast<size_t>(first)].event.c_str()));

    // A jump of several levels offers one statue a frame.
    ReachLevel(*shop, 11);
    EXPECT_EQ(shop->GetOffered().size(), 2u);
    // The level stays at 11 for this second Update, and the offer stays at two: the next statue
    // needs a further rise in level.
    shop->Update(0.016f);
    EXPECT_EQ(shop->GetOffered().size(), 2u);
    EXPECT_EQ(shop->GetPool().size(), 1u);
}

TEST_F(HeroStatuesShopTest, EachPurchaseRaisesThePriceOfTheOthersUpToTheCap)
{
    HeroStatuesShopBehaviour* shop = NewShop();
    ReachLevel(*shop, 8);
    ReachLevel(*shop, 9);
    ASSERT_EQ(shop->GetOffered().size(), 2u);
    const int32_t bought = shop->GetOffered()[0];
    const int32_t kept = shop->GetOffered()[1];
    EXPECT_EQ(Statue(*shop, bought)->shopCost, 10);
    EXPECT_EQ(Statue(*shop, kept)->shopCost, 10);

    // Goes through the dialog's notice instead of calling the shop directly, so this also proves
    // that the shop is listening. The bought statue leaves the offer, and the one still offered
    // goes from 10 to 20.
    ShopDialog::NotifyBought(Statue(*shop, bought)->index);
    EXPECT_EQ(shop->GetOffered(), (std::vector<int32_t>{kept}));
    EXPECT_EQ(Statue(*shop, bought)->shopCount, 0);
    EXPECT_EQ(Statue(*shop, kept)->shopCost, 20);
    shop->OnItemBought(-5); // another resource changes nothing
    EXPECT_FLOAT_EQ(shop->GetCurrentCost(), 20.0f);

    // The default rise: 10, 20, 40, 80, 160, 320, 640, 640.
    std::vector<int32_t> prices;
    // The price is noted before the purchase that raises it. Starting at 20, five doublings reach
    // 640, and the next result, 1280, is held at 640, which is why the list ends with 640 twice.
    for (int i = 0; i < 7; ++i)
    {
        prices.push_back(Statue(*shop, kept)->shopCost);
        shop->OnItemBought(Statue(*shop, kept)->index);
        // The purchase has already taken the statue out of the offer; returning it puts it behind
        // the third statue in the first round, so that one is offered first, at level 10, and this
        // one at level 11.
        shop->ReturnStatue(Statue(*shop, kept)->index);
        ReachLevel(*shop, 10 + i);
        // Offer the returned statue again when it is the next of the pool.
        while (std::find(shop->GetOffered().begin(), shop->GetOffered().end(), kept) == shop->GetOffered().end() &&
               !shop->GetPool().empty())
            ReachLevel(*shop, CharLevels::Instance()->GetLevel() + 1);
    }
    EXPECT_EQ(prices, (std::vector<int32_t>{20, 40, 80, 160, 320, 640, 640}));
}

TEST_F(HeroStatuesShopTest, ABadConfigurationPricesEverythingOutOfReach)
{
    struct Case
    {
        const char* key;
        const char* value;
        bool refused;
    };
    // A refused value sets both the price and the cap to 99999 and the ratio back to 2, whichever
    // key was wrong. A maximum of 9 is refused because it lies below the starting 10. A start cost
    // of 0 is accepted and leaves the price at 10.
    const Case cases[] = {
        {"start_cost", "5", true},   {"start_cost", "-20", true}, {"max_cost", "9", true},
        {"cost_ratio", "1.0", true}, {"cost_ratio", "0.5", true}, {"start_cost", "0", false},
        {"cost_ratio", "3", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        HeroStatuesShopBehaviour* shop = NewShop({{c.key, c.value}});
        EXPECT_EQ(shop->GetMaxCost(), c.refused ? 99999 : 640);
        EXPECT_FLOAT_EQ(shop->GetCurrentCost(), c.refused ? 99999.0f : 10.0f);
        EXPECT_FLOAT_EQ(shop->GetCostRatio(), c.refused ? 2.0f : (std::string(c.key) == "cost_ratio" ? 3.0f : 2.0f));
        if (c.refused)
        {
            ReachLevel(*shop, 8);
            ASSERT_FALSE(shop->GetOffered().empty());
            EXPECT_EQ(Statue(*shop, shop->GetOffered().back())->shopCost, 99999) << "held by the cap it also set";
        }
        // The level outlives the shop of this case, so it goes back below 8 before the next shop
        // is woken.
        CharLevels::Instance()->SetLevel(7);
    }
}

TEST_F(HeroStatuesShopTest, AReturnedStatueGoesBehindThePoolAndIsNotAnnouncedAgain)
{
    CharLevels::Instance()->SetLevel(1);
    HeroStatuesShopBehaviour* shop = NewShop({{"start_level", "2"}});
    ReachLevel(*shop, 2);
    const int32_t first = shop->GetOffered()[0];
    shop->OnItemBought(Statue(*shop, first)->index);
    shop->ReturnStatue(Statue(*shop, first)->index);
    ASSERT_EQ(shop->GetPool().size(), 3u);
    EXPECT_EQ(shop->GetPool().back(), first);
    // The pool now holds the two untouched statues and then the returned one, so levels 3 and 4
    // offer the others and level 5 brings it back. That makes four offers but three notices.
    ReachLevel(*shop, 3);
    ReachLevel(*shop, 4);
    ReachLevel(*shop, 5);
    EXPECT_EQ(shop->GetOffered().back(), first);
    EXPECT_EQ(g_announced.size(), 3u) << "three statues, three notices";
}

TEST_F(HeroStatuesShopTest, ARecordWithoutResourceIsListedButNeverPriced)
{
    CharLevels::Instance()->SetLevel(0);
    HeroStatuesShopBehaviour* shop = NewShop({{"start_level", "1"}}, true);
    ASSERT_EQ(shop->GetStatues().size(), 4u);
    EXPECT_EQ(shop->GetStatues()[3].resource, nullptr);
    // Four levels for four statues, so the element without a resource is offered and announced at
    // one of them, wherever it stands in the pool.
    for (int32_t level = 1; level <= 4; ++level)
        ReachLevel(*shop, level);
    EXPECT_EQ(shop->GetOffered().size(), 4u);
    EXPECT_EQ(g_announced.size(), 4u);
    EXPECT_EQ(Shelf(*shop), (std::vector<std::pair<int32_t, int32_t>>{{1, 10}, {1, 10}, {1, 10}}));
}

TEST_F(HeroStatuesShopTest, OnlySinglePlayOffersOrSellsAndABiomeLevelOffersNothing)
{
    // SetUp left the level at 7, already past this shop's start level 1, so the mode has to be set
    // before waking. It is the mode, not the level, that holds the offer back.
    session.mode = 2;
    HeroStatuesShopBehaviour* shop = NewShop({{"start_level", "1"}});
    ReachLevel(*shop, 5);
    EXPECT_TRUE(shop->GetOffered().empty());

    session.mode = 0;
    session.biome = true;
    ReachLevel(*shop, 6);
    EXPECT_TRUE(shop->GetOffered().empty());

    session.biome = false;
    ReachLevel(*shop, 7);
    // Levels 5 and 6 passed while offers were blocked, yet one statue appears, not three: blocked
    // levels are not made up for.
    ASSERT_EQ(shop->GetOffered().size(), 1u);
    session.mode = 1;
    shop->OnItemBought(Statue(*shop, shop->GetOffered()[0])->index);
    EXPECT_EQ(shop->GetOffered().size(), 1u) << "a purchase in a network game is not handled";
}

TEST_F(HeroStatuesShopTest, ASaveKeepsTheOfferThePoolOrderThePriceAndTheNotices)
{
    HeroStatuesShopBehaviour* shop = NewShop();
    ReachLevel(*shop, 8);
    ShopDialog::NotifyBought(Statue(*shop, shop->GetOffered()[0])->index);
    ReachLevel(*shop, 9);
    testsupport::MemoryByteStream stream;
    shop->SaveState(stream);
    // The record is a four-byte price followed by three lists, each a four-byte count and its
    // four-byte entries. Here one statue is offered, one is pooled and two are announced, giving 4
    // + 4 * (3 + 1 + 1 + 2) = 32 bytes.
    EXPECT_EQ(stream.Bytes().size(),
              4u + 4u * (3u + shop->GetOffered().size() + shop->GetPool().size() + shop->GetAnnounced().size()));

    g_announced.clear();
    // Only woken, not started, so the record is in place before Start runs, as in a real load.
    HeroStatuesShopBehaviour* loaded = NewShop({}, false, false);
    stream.Rewind();
    ASSERT_TRUE(loaded->LoadState(stream));
    EXPECT_FLOAT_EQ(loaded->GetCurrentCost(), 20.0f);
    EXPECT_EQ(loaded->GetOffered(), shop->GetOffered());
    EXPECT_EQ(loaded->GetPool(), shop->GetPool());
    EXPECT_EQ(loaded->GetAnnounced(), shop->GetAnnounced());
    loaded->Start();
    EXPECT_EQ(Statue(*loaded, loaded->GetOffered()[0])->shopCost, 20);
    // Level 10 offers the last pooled statue. The list of notices was cleared after the save, so a
    // single entry shows that loading and Start did not repeat the earlier ones.
    ReachLevel(*loaded, 10);
    EXPECT_TRUE(g_announced.size() == 1u) << "only the statue not announced before the save";

    // Saving the loaded shop gives the same bytes.
    testsupport::MemoryByteStream again;
    HeroStatuesShopBehaviour* copy = NewShop({}, false, false);
    stream.Rewind();
    ASSERT_TRUE(copy->LoadState(stream));
    copy->SaveState(again);
    EXPECT_EQ(again.Bytes(), stream.Bytes());
}

TEST_F(HeroStatuesShopTest, AShortOrBadRecordIsRefusedAndForeignIndicesAreDropped)
{
    // Writes words low byte first, so the price below becomes 00 00 A0 41. The cast to unsigned
    // comes before the shift so that negative words such as -1 are split by their bit pattern.
    auto bytes = [](std::vector<int32_t> words) {
        std::vector<uint8_t> out;
        for (int32_t w : words)
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
        return out;
    };
    const int32_t cost = 0x41A00000; // 20.0f
    struct Case
    {
        const char* what;
        std::vector<int32_t> words;
        bool ok;
        std::vector<int32_t> offered;
    };
    // Words run as price, offered count and entries, pool count and entries, announced count and
    // entries. The complete case therefore offers 0 and 2, pools 1 and has announced 0 and 2.
    const Case cases[] = {
        {"complete", {cost, 2, 0, 2, 1, 1, 2, 0, 2}, true, {0, 2}},
        {"indices outside the list", {cost, 3, 0, 7, -1, 0, 0}, true, {0}},
        {"no announced list", {cost, 1, 1, 0}, false, {1}},
        {"a count beyond the record", {cost, 1000, 0}, false, {}},
        {"a negative count", {cost, -1}, false, {}},
        {"empty", {}, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HeroStatuesShopBehaviour* shop = NewShop();
        testsupport::MemoryByteStream stream(bytes(c.words));
        EXPECT_EQ(shop->LoadState(stream), c.ok);
        // Checked for refused records too. A record cut off before the announced list returns
        // false but keeps the offer already read, while an impossible count leaves the offer
        // empty.
        EXPECT_EQ(shop->GetOffered(), c.offered);
    }
}

TEST_F(HeroStatuesShopTest, TheSceneKeepsOneShopOfTheConfiguration)
{
    HeroStatuesShopBehaviour* shop = HeroStatuesShopBehaviour::StartInScene();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->GetConfigName(), HeroStatuesShopBehaviour::kConfigName);
    EXPECT_TRUE(shop->IsSaveable());
    // A second call returns the shop already in the scene instead of making another.
    EXPECT_EQ(HeroStatuesShopBehaviour::StartInScene(), shop);
}
