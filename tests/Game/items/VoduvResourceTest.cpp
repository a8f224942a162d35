// Resource definitions: what each attribute and child of a definition reads to, the colour
// variants and their indices, yields and amount lists, the stock and unlimited rules, shop prices
// and the two stock messages byte for byte.
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "core/HashNoCaseSdbm.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "framework/engLocal.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using worldtest::WorldDataTest;

namespace
{
// Each test writes its definitions as XML, loads them into the world's table and reads them back
// by name or index. Network mode, unlimited stock and sent messages are static state shared by all
// tests, so a test that changes them relies on TearDown to put them back.
class VoduvResourceTest : public WorldDataTest
{
protected:
    void TearDown() override
    {
        NetworkHelper::SetHlkClientExists(false);
        NetworkHelper::SetGameNetworkMode(0);
        NetworkHelper::SetOwnSharedWarehouse(false);
        // A message left here would break the next test that calls OnlySent, which expects exactly
        // one.
        NetworkHelper::GetSentMessages().clear();
        GameSession::SetUnlimitedResources(false);
        NetNotifyFlag = true;
        WorldDataTest::TearDown();
    }
    // Only the resources are loaded, no block types, so lookups that go through a block find
    // nothing in these tests.
    void Load(const std::string& inner)
    {
        Resources(inner);
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
    }
    // The reference points into the world's table and must not be kept across another Load.
    VoduvResource& R(const char* name)
    {
        VoduvResource* r = VoduvResource::FindByName(HashString(name));
        if (!r)
        {
            ADD_FAILURE() << "no resource " << name;
            static VoduvResource s_missing;
            return s_missing;
        }
        return *r;
    }
    // Both switches are set together because the shared stock and the messages are tested with a
    // client present and mode 2. Passing false puts both back, so a table of cases can go on and
    // off in any order.
    static void HlkGame(bool on)
    {
        NetworkHelper::SetHlkClientExists(on);
        NetworkHelper::SetGameNetworkMode(on ? 2 : 0);
    }
    static std::vector<uint8_t> OnlySent()
    {
        const std::vector<NetworkHelper::SentMessage>& sent = NetworkHelper::GetSentMessages();
        // ASSERT macros return without a value and cannot be used in a function that returns one.
        // So the count is only expected here, and the empty case is handled by hand before the
        // first element is read.
        EXPECT_EQ(sent.size(), 1u);
        if (sent.empty())
            return {};
        EXPECT_FALSE(sent[0].reliable);
        return sent[0].bytes;
    }
};

TEST_F(VoduvResourceTest, ADefinitionReadsItsDefaults)
{
    Load(R"(<resource name="plain"/>)");
    const VoduvResource& r = R("plain");
    // The index is the position in the table, starting at 0.
    EXPECT_EQ(r.index, 0);
    EXPECT_EQ(r.application, VoduvResource::kAppNone);
    EXPECT_EQ(r.itemClass, VoduvResource::kClassNone);
    EXPECT_EQ(r.extractRatio, 1);
    EXPECT_EQ(r.shopCount, 1);
    EXPECT_EQ(r.shopCost, 1);
    EXPECT_EQ(r.GetShopCost(), 1);
    EXPECT_EQ(r.enabled, 1);
    EXPECT_EQ(r.neverCollected, 1);
    EXPECT_EQ(r.newMark, 1);
    EXPECT_EQ(r.GetStockCount(), 0);
    EXPECT_EQ(r.sharedCount, 0);
    // For the three index fields -1 means none, since 0 is a valid index.
    EXPECT_EQ(r.linkedResource, -1);
    EXPECT_EQ(r.blockIndex, -1);
    EXPECT_EQ(r.recipeIndex, -1);
    EXPECT_TRUE(r.yields.empty());
    EXPECT_TRUE(r.dropScript.empty());
    EXPECT_EQ(r.skipDrop, 0);
    EXPECT_TRUE(r.skinFile.empty());
    ASSERT_TRUE(r.icon);
    // The sprite list holds the icon as its first entry, so a definition without further files has
    // exactly one sprite.
    ASSERT_EQ(r.sprites.size(), 1u) << "the icon stays even when its picture does not load";
    EXPECT_EQ(r.sprites[0].Get(), r.icon.Get());
    EXPECT_EQ(r.GetIconTexture(), -1);
}

TEST_F(VoduvResourceTest, TheExtractRatioIsNeverBelowOne)
{
    // An absent, zero, negative or unreadable ratio all end at 1, while 3 passes unchanged: the 1
    // is a lower limit and not a fixed value.
    Load(R"(<resource name="absent"/><resource name="zero" extractratio="0"/>
        <resource name="negative" extractratio="-4"/><resource name="three" extractratio="3"/>
        <resource name="text" extractratio="much"/>)");
    EXPECT_EQ(R("absent").extractRatio, 1);
    EXPECT_EQ(R("zero").extractRatio, 1);
    EXPECT_EQ(R("negative").extractRatio, 1);
    EXPECT_EQ(R("three").extractRatio, 3);
    EXPECT_EQ(R("text").extractRatio, 1);
}

TEST_F(VoduvResourceTest, TextsAreTrimmedAndKeysLocalisedWithTheirSuffixes)
{
    dir.Write("texts.xml", "<local><TestPick>Pick</TestPick><BrokenItem>(broken)</BrokenItem>"
                           "<TestPickDesc>Digs.</TestPickDesc></local>");
    // The texts are loaded before the definitions, whose titles and descriptions are checked as
    // already looked up.
    engLocal::Instance()->LoadFile(u"texts.xml");
    Load(R"(<resource name="plain" title="  Stone  " desc=" Grey. " desc_param1="a" desc_param2="b" tech="masonry"
                  shop_count="5" shop_cost="7"/>
        <resource name="pick" title=" %TestPick" desc="%TestPickDesc" properties="level=2"/>
        <resource name="old" title="%TestPick" properties="broken"/>)");
    EXPECT_EQ(R("plain").title, "Stone");
    // Text that does not start with '%' is used as it stands and leaves the key empty.
    EXPECT_TRUE(R("plain").titleKey.empty());
    EXPECT_EQ(R("plain").description, "Grey.");
    EXPECT_EQ(R("plain").descParam1, "a");
    EXPECT_EQ(R("plain").descParam2, "b");
    EXPECT_EQ(R("plain").tech, "masonry");
    EXPECT_EQ(R("plain").shopCount, 5);
    EXPECT_EQ(R("plain").shopCost, 7);
    // The blank in front of the '%' is trimmed before the text is tested for a key; otherwise "
    // %TestPick" would be taken as plain text.
    EXPECT_EQ(R("pick").titleKey, "%TestPick");
    // The level property adds its number to the title: "Pick" with level=2 becomes "Pick +2".
    EXPECT_EQ(R("pick").title, "Pick +2");
    EXPECT_EQ(R("pick").descKey, "%TestPickDesc");
    EXPECT_EQ(R("pick").description, "Digs.");
    // The suffix is itself a localised text, BrokenItem, joined to the title with a space. The
    // definition only carries the broken property.
    EXPECT_EQ(R("old").title, "Pick (broken)");
}

TEST_F(VoduvResourceTest, ParamsSkinAndTheHitSoundDefaults)
{
    Load(R"(<resource name="plain"/>
        <resource name="iron" properties="iron"/>
        <resource name="sword" properties="sword"/>
        <resource name="own" mod="castle">
            <params><param name="sound_hit_stone" value="clank"/><param name="sound_hit_body" value=""/>
                <param name="colour" value="red"/><param name="colour" value="blue"/></params>
            <skin type="hat" file="%mod%/skins/hat"/>
        </resource>)");
    // The plain row shows the basic defaults. The iron property changes the metall and other
    // sounds, and sword changes only the body sound. The spellings "metall" and "hit_metal_body"
    // differ on purpose here, since the strings are compared exactly.
    struct Case
    {
        const char* resource;
        const char* stone;
        const char* metall;
        const char* body;
        const char* other;
    } cases[] = {
        {"plain", "pick_stone", "hit_body_body", "hit_body_body", "hit_body_body"},
        {"iron", "pick_stone", "hit_metall_metall", "hit_body_body", "chopper"},
        {"sword", "pick_stone", "hit_body_body", "hit_metal_body", "hit_body_body"},
        {"own", "clank", "hit_body_body", "hit_body_body", "hit_body_body"},
    };
    for (const Case& c : cases)
    {
        const VoduvResource& r = R(c.resource);
        EXPECT_EQ(r.GetParam("sound_hit_stone"), c.stone) << c.resource;
        EXPECT_EQ(r.GetParam("sound_hit_metall"), c.metall) << c.resource;
        EXPECT_EQ(r.GetParam("sound_hit_body"), c.body) << c.resource << ": an empty value takes the default";
        EXPECT_EQ(r.GetParam("sound_hit_other"), c.other) << c.resource;
    }
    EXPECT_EQ(R("own").GetParam("colour"), "blue") << "a later equal name overwrites";
    EXPECT_EQ(R("own").skinType, "hat");
    // The %mod% part becomes "mods/" and the definition's mod attribute, here "mods/castle".
    EXPECT_EQ(R("own").skinFile, "mods/castle/skins/hat");
}

TEST_F(VoduvResourceTest, TheLaterDropEventWinsAndScriptsStayInsideTheirFolder)
{
    dir.Write("scripts/drops/jar.lua", "spark()");
    // This file really exists, one level above the scripts folder, so an empty snippet below shows
    // that the name was refused and not that the file was missing.
    dir.Write("secret.lua", "leak()");
    Load(R"(<resource name="two"><events>
            <OnDrop skip_drop="true">first()</OnDrop><other>no()</other><ondrop>second()</ondrop></events></resource>
        <resource name="file"><events><OnDrop script="drops/jar.lua" skip_drop="TRUE"/></events></resource>
        <resource name="missing"><events><OnDrop script="drops/none.lua">ignored()</OnDrop></events></resource>
        <resource name="climbing"><events><OnDrop script="../secret.lua"/></events></resource>
        <resource name="absolute"><events><OnDrop script="/secret.lua"/></events></resource>)");
    // Event names match without regard to case, so OnDrop and ondrop are the same event, while
    // other elements are ignored.
    EXPECT_EQ(R("two").dropScript, "second()");
    // The later event replaces the earlier one whole: the first one's skip_drop="true" does not
    // carry over.
    EXPECT_EQ(R("two").skipDrop, 0) << "the later element's own default";
    EXPECT_EQ(R("file").dropScript, "spark()");
    EXPECT_EQ(R("file").skipDrop, 1);
    EXPECT_TRUE(R("missing").dropScript.empty()) << "an unreadable file gives no snippet, not the element's text";
    EXPECT_TRUE(R("climbing").dropScript.empty());
    EXPECT_TRUE(R("absolute").dropScript.empty());
    // Exactly two, for the name with ".." and the one with a leading slash; the script that is
    // merely missing adds no warning.
    EXPECT_EQ(log.Count(CoreServices::kWarning), 2) << "each refused name is reported";
}

TEST_F(VoduvResourceTest, ColoursMakeVariantsAheadOfTheDefinition)
{
    // A picture has to be known to the engine and its file has to exist. The path gfx/nothing gets
    // neither and so adds no sprite.
    engine.AddPicture(u"gfx/ore", 8, 8);
    engine.AddPicture(u"gfx/ore_extra", 8, 8);
    Exists(u"gfx/ore.png");
    Exists(u"gfx/ore_extra.png");
    // The eleven numbers make three full colours, and the 1 and 2 left over are dropped. The first
    // colour stays with ore itself, the second makes ore_0 and the third ore_1. A single colour,
    // as for tinted, makes no variant.
    Load(R"(<resource name="stone"/>
        <resource name="ore" file="gfx/ore" mask="gfx/ore_mask" resource="stone-2">
            <colors> 10, 20 ,30,40,50,60, 70,80,90, 1, 2</colors>
            <file path="gfx/ore_extra" mask="gfx/ore_mask"/><file path="gfx/nothing"/>
        </resource>
        <resource name="tinted"><colors>5,6,7</colors></resource>
        <resource name="after"/>)");
    const std::vector<VoduvResource>& table = world.GetResources();
    // Variants take their places before their definition, so ore lands at index 3 and later
    // resources move up with it.
    const char* const order[] = {"stone", "ore_0", "ore_1", "ore", "tinted", "after"};
    // The loop below reads order by the table's size, so a different size must stop the test here.
    ASSERT_EQ(table.size(), std::size(order));
    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_EQ(table[i].name, HashString(order[i])) << i;
        EXPECT_EQ(table[i].index, static_cast<int32_t>(i)) << order[i];
    }
    struct Case
    {
        const char* resource;
        Color3i mask;
    } cases[] = {{"ore", {10, 20, 30}}, {"ore_0", {40, 50, 60}}, {"ore_1", {70, 80, 90}}, {"tinted", {5, 6, 7}}};
    for (const Case& c : cases)
    {
        const VoduvResource& r = R(c.resource);
        // The first letter picks out ore and its variants, which have the icon and gfx/ore_extra;
        // tinted has only its icon.
        ASSERT_EQ(r.sprites.size(), c.resource[0] == 'o' ? 2u : 1u) << c.resource << ": the extra file that loads";
        for (const Ref<MaskSprite>& sprite : r.sprites)
            EXPECT_EQ(sprite->GetMaskColor(), c.mask) << c.resource;
    }
    // The mask colour is held by the sprite, so a shared sprite could not show a different colour
    // for each variant.
    EXPECT_NE(R("ore_0").icon.Get(), R("ore").icon.Get()) << "each variant has sprites of its own";
    ASSERT_EQ(R("ore").yields.size(), 1u);
    EXPECT_TRUE(R("ore_0").yields.empty()) << "variants are copied before the yields are read";
    // The default sounds are filled in after the variants are copied too, so a variant has no
    // value here and reads as empty.
    EXPECT_EQ(R("ore_0").GetParam("sound_hit_stone"), "");
    EXPECT_EQ(R("ore").GetParam("sound_hit_stone"), "pick_stone");
}

TEST_F(VoduvResourceTest, YieldsReadNameCountAndChance)
{
    // The form is name-count-chance, with a count of 1 and a chance of 100 when left out. Empty
    // parts between dashes are skipped, so "stone--25" reads as a count of 25 and not as a chance.
    Load(R"(<resource name="stone"/><resource name="gold"/>
        <resource name="rock" resource="stone, gold-3-25 , stone--25,nothing-2,, ,rock"/>)");
    const std::vector<VoduvResource::Yield>& yields = R("rock").yields;
    ASSERT_EQ(yields.size(), 3u) << "names without a definition (itself included) are left out";
    // The entries keep the order of the text, and a repeated name is not merged: stone stands
    // first with 1 and again last with 25.
    const struct
    {
        int32_t resource, count;
        float chance;
    } expected[] = {{0, 1, 100.0f}, {1, 3, 25.0f}, {0, 25, 100.0f}};
    for (size_t i = 0; i < yields.size(); ++i)
    {
        EXPECT_EQ(yields[i].resource, expected[i].resource) << i;
        EXPECT_EQ(yields[i].count, expected[i].count) << i;
        EXPECT_FLOAT_EQ(yields[i].chance, expected[i].chance) << i;
    }
}

TEST_F(VoduvResourceTest, AmountListsParseRangesAndDefaults)
{
    Load(R"(<resource name="stone"/><resource name="gold"/>)");
    // The form is name-minimum|maximum-chance. One number sets both bounds, also in "gold-|3", and
    // 12.9 is cut to 12. Extra bounds and parts are ignored, as the 3 and "extra" in
    // "stone-1|2|3-5-extra". Unlike a yield, a lone name has an amount of 0, and an unknown name
    // stays in the list with resource -1.
    struct Case
    {
        const char* text;
        std::vector<VoduvResource::AmountEntry> entries;
    } cases[] = {
        {"gold-2|5-50", {{1, 2, 5, 50}}},
        {"gold", {{1, 0, 0, 100}}},
        {"nothing-1", {{-1, 1, 1, 100}}},
        {" stone - 4 - 12.9 , gold-|3", {{0, 4, 4, 12}, {1, 3, 3, 100}}},
        {"stone-1|2|3-5-extra", {{0, 1, 2, 5}}},
        {",,- -,", {{-1, 0, 0, 100}}}, // a blank name is still a piece, naming nothing
        {"", {}},
    };
    for (const Case& c : cases)
    {
        const std::vector<VoduvResource::AmountEntry> got = VoduvResource::ParseAmountList(String(c.text));
        // The loop reads the expected entries by the size of the result, so the sizes must agree
        // first.
        ASSERT_EQ(got.size(), c.entries.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i].resource, c.entries[i].resource) << c.text;
            EXPECT_EQ(got[i].minimum, c.entries[i].minimum) << c.text;
            EXPECT_EQ(got[i].maximum, c.entries[i].maximum) << c.text;
            EXPECT_EQ(got[i].chance, c.entries[i].chance) << c.text;
        }
    }
}

TEST_F(VoduvResourceTest, RollingAnAmountListDropsAtTheCellCentre)
{
    Load(R"(<resource name="stone"/><resource name="gold"/>)");
    // The drops are placed in the world, so it needs cells before the list is rolled.
    world.Create(10, 10);
    Random::Seed(7);
    const std::vector<DynamicEntity*> dropped = VoduvResource::RollAmountList(
        CellPos{2, 3}, VoduvResource::ParseAmountList(String("stone-2-100, gold-5-0, nothing-3, gold-1|1-100")));
    // Each unit is an entity of its own: two stones, none for the chance of 0, none for the
    // unknown name and one gold, since 1|1 leaves the amount no room to vary.
    ASSERT_EQ(dropped.size(), 3u) << "two stones and one gold; a chance of 0 passes only on a roll of 0";
    for (DynamicEntity* entity : dropped)
        EXPECT_EQ(world.PointToCell(entity->GetTransform()->GetPosition()), (CellPos{2, 3}));
    // Drops come back in the order of the list, stones before gold.
    EXPECT_EQ(dropped[0]->GetResource(), 0);
    EXPECT_EQ(dropped[2]->GetResource(), 1);
}

TEST_F(VoduvResourceTest, StockReadsByTheUnlimitedRules)
{
    Load(R"(<resource name="plain"/><resource name="endless" properties="infinity_count"/>
        <resource name="home" properties="hearthlink_warehouse"/><resource name="free" properties="creative"/>
        <resource name="counted" properties="no_unlim"/><resource name="hidden" properties="no_inv"/>
        <resource name="spell" properties="no_inv,magic"/>)");
    // Only a positive stock is lifted to 999: endless reads 999 from 1 but keeps 0 and -3. The
    // unlimited session lifts plain to 999 only together with hlk; alone it leaves 42. With both
    // on, no_unlim reads 0 and no_inv keeps its real 3, unless magic is there as well. In an hlk
    // game hearthlink_warehouse reads 1, or 0 with an own shared warehouse.
    struct Case
    {
        const char* resource;
        int32_t stored;
        bool hlk, unlimited, warehouse;
        int32_t reads;
        // Checked apart from the count because the two can disagree: endless with 0 in stock is
        // unlimited yet reads 0, and spell reads 999 without being unlimited.
        bool isUnlimited;
    } cases[] = {
        {"endless", 0, false, false, false, 0, true},   {"endless", 1, false, false, false, 999, true},
        {"endless", -3, false, false, false, -3, true}, {"plain", 42, false, false, false, 42, false},
        {"plain", 42, false, true, false, 42, true},    {"home", 5, false, false, false, 5, false},
        {"home", 5, true, false, false, 1, false},      {"home", 5, true, false, true, 0, false},
        {"free", 3, true, true, false, 999, true},      {"counted", 3, true, true, false, 0, false},
        {"hidden", 3, true, true, false, 3, false},     {"spell", 3, true, true, false, 999, false},
        {"plain", 3, true, true, false, 999, true},     {"hidden", 3, false, true, false, 3, false},
    };
    for (const Case& c : cases)
    {
        // All three switches are set for every row, since they would otherwise carry over from the
        // row before.
        HlkGame(c.hlk);
        GameSession::SetUnlimitedResources(c.unlimited);
        NetworkHelper::SetOwnSharedWarehouse(c.warehouse);
        VoduvResource& r = R(c.resource);
        // The stored number is the same kind of plain value in every row; the rules take effect
        // only when the stock is read.
        r.SetStockCount(c.stored);
        EXPECT_EQ(r.GetStockCount(), c.reads) << c.resource << " " << c.stored << " hlk " << c.hlk;
        EXPECT_EQ(r.IsUnlimited(), c.isUnlimited) << c.resource << " unlimited " << c.unlimited;
        EXPECT_EQ(VoduvResource::GetStockCountAt(r.index), c.reads) << c.resource;
    }
    // An index outside the table reads as no stock, so callers may pass -1 for no resource.
    EXPECT_EQ(VoduvResource::GetStockCountAt(-1), 0);
    EXPECT_EQ(VoduvResource::GetStockCountAt(100), 0);
}

TEST_F(VoduvResourceTest, SharedStockCountsOnlyInAGameOfTheSecondLayer)
{
    Load(R"(<resource name="plain"/>)");
    VoduvResource& r = R("plain");
    r.sharedCount = 8;
    r.sharedPending = 3;
    // 8 shared less 3 pending gives 5. This sum does not look at the game mode, while the checks
    // by index below answer 0 or false until the second layer is on.
    EXPECT_EQ(r.GetAvailableCount(), 5);
    EXPECT_FALSE(r.HasSharedStock());
    EXPECT_EQ(VoduvResource::GetSharedAvailableAt(0), 0);
    EXPECT_FALSE(VoduvResource::IsSharedOnlyAt(0));
    HlkGame(true);
    EXPECT_TRUE(r.HasSharedStock());
    EXPECT_EQ(VoduvResource::GetSharedAvailableAt(0), 5);
    // Shared only means that the own stock is 0 while the warehouse has some, so a single own item
    // is enough to end it.
    EXPECT_TRUE(VoduvResource::IsSharedOnlyAt(0));
    r.SetStockCount(1);
    EXPECT_FALSE(VoduvResource::IsSharedOnlyAt(0)) << "some of its own in stock";
    EXPECT_EQ(VoduvResource::GetSharedAvailableAt(7), 0);
}

TEST_F(VoduvResourceTest, ShopPricesGrowByTheRatioPerPurchaseAndRound)
{
    Load(
        R"(<resource name="plain" shop_cost="10"/><resource name="dear" shop_cost="10" properties="shop_price_ratio=1.5"/>
        <resource name="cheap" shop_cost="9" properties="shop_price_ratio=0.5"/>
        <resource name="totem" shop_cost="40" properties="totem"/>)");
    // The price is the cost times the ratio raised to the number of purchases, rounded once at the
    // end with halves going up. For dear, 10 * 1.5 * 1.5 = 22.5 gives 23. For cheap, 9 * 0.125 =
    // 1.125 gives 1, where rounding after each purchase would give 5, 3 and then 2. Too large a
    // price stops at INT32_MAX, and a falling one may reach 0. A totem costs 1 in an hlk game.
    struct Case
    {
        const char* resource;
        int32_t purchases;
        bool hlk;
        int32_t price;
    } cases[] = {
        {"plain", 5, false, 10},        {"dear", 0, false, 10},
        {"dear", 1, false, 15},         {"dear", 2, false, 23},
        {"cheap", 1, false, 5},         {"cheap", 3, false, 1},
        {"totem", 0, false, 40},        {"totem", 0, true, 1},
        {"dear", 2, true, 23},          {"dear", INT32_MAX, false, INT32_MAX},
        {"cheap", INT32_MAX, false, 0},
    };
    for (const Case& c : cases)
    {
        HlkGame(c.hlk);
        VoduvResource& r = R(c.resource);
        r.purchases = c.purchases;
        EXPECT_EQ(r.GetShopCost(), c.price) << c.resource << " after " << c.purchases;
    }
}

TEST_F(VoduvResourceTest, TheStockStateMessageIsFifteenBytes)
{
    Load(R"(<resource name="stone"/><resource name="gold"/>)");
    VoduvResource& gold = R("gold");
    // 300 does not fit into one byte, so the message has to carry the count in full.
    gold.SetStockCount(300);
    // Clearing this mark makes the two flag bytes after the count differ, 0 and then 1, so an
    // exchange of the two would show.
    gold.newMark = 0;
    gold.SendStockState();
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty()) << "alone, nothing is sent";
    HlkGame(true);
    // The flag is off while a change from a peer is applied; without that check the change would
    // be sent out again.
    NetNotifyFlag = false;
    gold.SendStockState();
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty()) << "nor while applying a peer's change";
    NetNotifyFlag = true;
    gold.SendStockState();
    // One byte for the type, four for the index, four for the count, two flags and four zeros: 1 +
    // 4 + 4 + 2 + 4 = 15.
    EXPECT_EQ(OnlySent(), worldtest::Bytes().U8(77).I32(1).I32(300).U8(0).U8(1).Zeros(4).v);
}

TEST_F(VoduvResourceTest, TheStockChangeMessageIsSeventeenBytesOrRefused)
{
    Load(R"(<resource name="stone"/><resource name="gold"/>)");
    VoduvResource& gold = R("gold");
    // Four in the warehouse is the exact limit for taking out: -5 is refused below and -4 is sent.
    gold.sharedCount = 4;
    struct Case
    {
        const char* why;
        int32_t amount;
        bool hlk;
        uint8_t enabled;
    } refused[] = {
        {"an amount of 0", 0, true, 1},
        {"a switched-off resource", 2, true, 0},
        {"no game of the second layer", 2, false, 1},
        {"more than the warehouse holds", -5, true, 1},
    };
    for (const Case& c : refused)
    {
        // Each row breaks one condition and keeps the others met, so a refusal can be put down to
        // that condition. The game mode and the enabled mark are set anew for every row.
        HlkGame(c.hlk);
        gold.enabled = c.enabled;
        EXPECT_FALSE(gold.SendStockChange(c.amount, 1, 2)) << c.why;
        EXPECT_TRUE(NetworkHelper::GetSentMessages().empty()) << c.why;
    }
    HlkGame(true);
    gold.enabled = 1;
    EXPECT_TRUE(gold.SendStockChange(-4, 7, -8));
    // The type byte and four 32-bit numbers make 17 bytes. The last two arguments travel unchanged
    // and in their order, with the sign kept.
    EXPECT_EQ(OnlySent(), worldtest::Bytes().U8(75).I32(1).I32(-4).I32(7).I32(-8).v);
}

TEST_F(VoduvResourceTest, LookupsAnswerNoneOutOfRange)
{
    Load(R"(<resource name="Stone" application="mining" build="stone_block"/>
        <resource name="bucket" properties="container_for=Stone,warehouse"/>
        <resource name="cup" properties="container_for=stone"/>
        <resource name="book" properties="library_book,warehouse"/>)");
    // The table is Stone 0, bucket 1, cup 2 and book 3, so this stock belongs to the book.
    world.GetResource(3)->SetStockCount(6);
    // Both the save hash and the name lookup ignore case, so "stone" finds the resource named
    // "Stone".
    EXPECT_EQ(VoduvResource::FindBySaveHash(HashNoCaseSdbm("stone")), &R("stone"));
    EXPECT_EQ(VoduvResource::FindBySaveHash(HashNoCaseSdbm("nothing")), nullptr);
    EXPECT_EQ(VoduvResource::FindByHash(HashString("BOOK").Hash()), &R("book"));
    // Both bucket and book have the property; the one earlier in the table wins.
    EXPECT_EQ(VoduvResource::FindFirstWithProperty(Prop_warehouse), &R("bucket"));
    EXPECT_EQ(VoduvResource::FindFirstWithProperty(Prop_bed), nullptr);
    EXPECT_EQ(VoduvResource::GetStockCountOfFirstWithProperty(Prop_library_book), 6);
    EXPECT_EQ(VoduvResource::GetStockCountOfFirstWithProperty(Prop_bed), 0);
    EXPECT_EQ(VoduvResource::GetLinkedResource(0), &R("bucket")) << "the container's text matches exactly";
    // A resource that no container names gives null, the same answer as an index outside the
    // table.
    EXPECT_EQ(VoduvResource::GetLinkedResource(1), nullptr);
    EXPECT_EQ(VoduvResource::GetLinkedResource(9), nullptr);
    EXPECT_EQ(VoduvResource::GetNameAt(1), HashString("bucket"));
    // Index 4 is one past the last entry, the first one that must be refused.
    EXPECT_TRUE(VoduvResource::GetNameAt(4).Text().empty());
    EXPECT_EQ(VoduvResource::GetNameTextAt(0), "Stone");
    EXPECT_TRUE(VoduvResource::GetNameTextAt(-1).empty());
    EXPECT_TRUE(VoduvResource::HasProperty(3, Prop_library_book));
    EXPECT_FALSE(VoduvResource::HasProperty(3, 436));
    EXPECT_FALSE(VoduvResource::HasProperty(4, Prop_library_book));
    // The second argument tells how many property numbers follow. With 2 both are looked at and
    // warehouse matches; with 1 only bed is.
    EXPECT_TRUE(VoduvResource::HasAnyProperty(1, 2, Prop_bed, Prop_warehouse));
    EXPECT_FALSE(VoduvResource::HasAnyProperty(1, 1, Prop_bed, Prop_warehouse)) << "only the first count listed";
    EXPECT_TRUE(VoduvResource::ApplicationIs(0, VoduvResource::kAppMining));
    // An index outside the table is false even for kAppNone, so this answer does not tell a
    // missing resource from one with another application.
    EXPECT_FALSE(VoduvResource::ApplicationIs(5, VoduvResource::kAppNone));
    EXPECT_FALSE(VoduvResource::BlockHasProperty(0, Prop_dirt)) << "no block type of that name";
    EXPECT_FALSE(VoduvResource::BlockHasProperty(-1, Prop_dirt));
    // The answer is the state of the mark after the call and not whether it was cleared: true for
    // the book, which keeps it, and false for the bucket, which loses it.
    EXPECT_TRUE(R("book").ClearNeverCollected());
    EXPECT_EQ(R("book").neverCollected, 1) << "a library book stays never collected";
    EXPECT_FALSE(R("bucket").ClearNeverCollected());
    EXPECT_EQ(R("bucket").neverCollected, 0);
}
} // namespace
