// The god altar: its periods, waking, countdown stages and their animations, offerings with their
// worth, cap and refusals, mood skins, the god's visit and its messages, and its record.
#include "Source/Game/buildings/GodAltarEntity.h"
#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/world/WorldCell.h"
#include "core/FileUtils.h"
#include "core/GlobalEvents.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "tests/Game/buildings/ShrineTestSupport.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"
#include "tests/support/OldPlacedEntityRecord.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::Bytes;

// The cave god's entity as the altar sees it: it records its messages and answers "can_arrive".
class FakeGod : public ItemEntity
{
public:
    void OnMessage(const String& message, const SimpleVariant& value) override
    {
        (void)value;
        messages.emplace_back(message.c_str());
    }
    SimpleVariant Query(const String& message) override
    {
        // A question other than "can_arrive" gets an empty SimpleVariant, so a test steers the god
        // through canArrive alone.
        return message == "can_arrive" ? SimpleVariant(canArrive) : SimpleVariant();
    }
    std::vector<std::string> messages;
    bool canArrive = true;
};

class GodAltarEntityTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // A resource's worth is its cost per piece: the gem counts 10 and the crown 50. "free" has
        // a shop count of 0, which must not lead to a division by zero. The last four each carry a
        // property that makes the altar refuse them.
        Resources(R"(<resource name="gem" shop_cost="10" shop_count="1"/>
                     <resource name="crown" shop_cost="50" shop_count="1"/>
                     <resource name="pebble" shop_cost="1" shop_count="10"/>
                     <resource name="free" shop_cost="5" shop_count="0"/>
                     <resource name="spell" shop_cost="10" properties="magic"/>
                     <resource name="trophy" shop_cost="10" properties="achievement"/>
                     <resource name="arrow" shop_cost="10" properties="infinity_count"/>
                     <resource name="plank" shop_cost="10" properties="staging"/>)");
        Blocks(R"(<block name="rock"/>)");
        LoadResourcesAndBlocks();
        world.Create(12, 8);
        // The view looks far away: the altar wakes only out of sight.
        world.SetCameraOffset(-100000.0f, -100000.0f);
        // Level 6 is just enough for the altar to wake, and the mood is measured against it. The
        // waking test lowers it to 5 first.
        host.colonyLevel = 6;
    }
    void TearDown() override
    {
        // The references are dropped here because the fixture's own members are destroyed only
        // after the base TearDown has run.
        altars.clear();
        RemoveGlobalEventListeners(nullptr);
        host.creatures.clear();
        WorldDataTest::TearDown();
    }
    // Builds an altar directly instead of through the world. The list keeps a reference to it, so
    // the raw pointer stays valid until TearDown. All altars of a test share one item and stand on
    // cell 4,5, where Offerings() looks.
    GodAltarEntity* Altar()
    {
        if (!item)
        {
            item = new Item();
            item->properties.ParseText(String("god_altar"));
        }
        Ref<GodAltarEntity> altar(new GodAltarEntity());
        altar->SetItem(item.Get());
        altar->SetCellXY(4, 5);
        altars.push_back(altar);
        return altar.Get();
    }
    // Places the fake in the world on a cell away from the altar. No test hands the god to the
    // altar, so the altar has to reach it through the world. The item is kept in the list for the
    // length of the test.
    FakeGod* God()
    {
        Ref<Item> godItem(new Item());
        godItem->properties.ParseText(String("cave_god"));
        items.push_back(godItem);
        auto* god = new FakeGod();
        god->SetItem(godItem.Get());
        world.CreateItemEntity(godItem.Get(), CellPos{9, 5}, god, -1);
        return god;
    }
    int32_t Index(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    void Stock(const char* name, int32_t count) { world.ChangeResourceStock(Index(name), count, false); }
    int32_t StockOf(const char* name) const { return world.GetResource(Index(name))->GetStockCount(); }
    std::vector<DynamicEntity*> Offerings() const
    {
        std::vector<DynamicEntity*> found;
        world.FindDroppedAt(CellPos{4, 5}, GodAltarEntity::kOfferingMark, found);
        return found;
    }
    // Calls Update once for each dt that begins before the time is up: 5 seconds at 0.25 make 20
    // updates. A quarter is exact in binary, so the sum does not drift and no extra step slips in.
    void Run(GodAltarEntity& altar, float seconds, float dt = 0.25f)
    {
        for (float t = 0.0f; t < seconds; t += dt)
            altar.Update(dt);
    }

    shrinetest::RecordingShrineHost host;
    // Declared after the host it points to, so it is destroyed first and does not outlive it.
    shrinetest::ScopedShrineHost installed{&host};
    Ref<Item> item;
    std::vector<Ref<Item>> items;
    std::vector<Ref<GodAltarEntity>> altars;
};

TEST_F(GodAltarEntityTest, PeriodsOfANewAltarAndOfEveryLaterCountdown)
{
    float low = 1e9f, high = 0.0f;
    for (uint32_t seed = 1; seed <= 60; ++seed)
    {
        // Each round gets its own seed, so the sixty periods differ from one another yet are the
        // same on every run.
        Random::Seed(seed);
        GodAltarEntity* altar = Altar();
        EXPECT_GE(altar->GetPeriod(), 2400.0f);
        EXPECT_LE(altar->GetPeriod(), 3600.0f);
        // The cast drops any fraction, so this holds for whole seconds only: 2400.5 would come
        // back as 2400 and fail.
        EXPECT_EQ(altar->GetPeriod(), static_cast<float>(static_cast<int32_t>(altar->GetPeriod())));
        // A value other than 0 is set first, so that the zero after "reset" proves the message
        // cleared it.
        altar->SetElapsed(500.0f);
        altar->Post(String("reset"));
        EXPECT_EQ(altar->GetElapsed(), 0.0f);
        // Taken after the reset, so it gathers the later periods, which range from 1800, and not
        // the first one, which starts at 2400.
        low = std::min(low, altar->GetPeriod());
        high = std::max(high, altar->GetPeriod());
        EXPECT_GE(altar->GetPeriod(), 1800.0f);
        EXPECT_LE(altar->GetPeriod(), 3600.0f);
    }
    EXPECT_LT(low, 2400.0f) << "later periods reach below the first one's range";
}

TEST_F(GodAltarEntityTest, OfferingsAdvanceTheCountdownByTheirWorthUpToTwoMinutes)
{
    // The worth is a percentage of the time left: 10 percent of 1000 seconds is 100. Worth 50
    // would give 500 and is cut to 120, and a time left below zero gives no advance.
    EXPECT_FLOAT_EQ(GodAltarEntity::OfferingAdvance(10.0f, 1000.0f), 100.0f);
    EXPECT_FLOAT_EQ(GodAltarEntity::OfferingAdvance(50.0f, 1000.0f), 120.0f);
    EXPECT_FLOAT_EQ(GodAltarEntity::OfferingAdvance(10.0f, -5.0f), 0.0f);

    GodAltarEntity* altar = Altar();
    altar->SetPeriod(2000.0f);
    altar->SetElapsed(1000.0f);
    Stock("gem", 3);
    Stock("crown", 1);
    altar->OnMessage(String("add_res"), SimpleVariant(Index("gem")));
    // 2000 - 1000 leaves 1000 seconds, and the gem's 10 percent moves the countdown from 1000 to
    // 1100.
    EXPECT_FLOAT_EQ(altar->GetElapsed(), 1100.0f);
    EXPECT_EQ(StockOf("gem"), 2);
    altar->OnMessage(String("add_res"), SimpleVariant(Index("crown")));
    // Now 900 seconds are left. Half of that would be 450, so the cap applies and the crown adds
    // 120.
    EXPECT_FLOAT_EQ(altar->GetElapsed(), 1220.0f);
    EXPECT_EQ(Offerings().size(), 2u);
    for (const DynamicEntity* offering : Offerings())
    {
        EXPECT_TRUE(offering->IsOnTable()) << "it lies still";
        EXPECT_EQ(offering->GetDrawLayer(), GodAltarEntity::kOfferingLayer);
    }
}

TEST_F(GodAltarEntityTest, RefusedOfferingsTakeNothingButLetTheGodComeAgain)
{
    GodAltarEntity* altar = Altar();
    FakeGod* god = God();
    god->canArrive = false;
    altar->Post(String("refresh"));
    // The altar asked the god on "refresh" and got no for an answer. Without this state the checks
    // in the loop would pass for nothing.
    ASSERT_TRUE(altar->IsGodBlocked());
    const char* refused[] = {"spell", "trophy", "arrow", "plank"};
    for (const char* name : refused)
    {
        SCOPED_TRACE(name);
        Stock(name, 1);
        const int32_t before = StockOf(name);
        altar->OnMessage(String("add_res"), SimpleVariant(Index(name)));
        EXPECT_EQ(StockOf(name), before);
        // The block is lifted even though the offering itself was turned down and its stock kept.
        EXPECT_FALSE(altar->IsGodBlocked());
        // Blocks the altar again, so that the next refused resource has a block to lift.
        altar->Post(String("refresh"));
    }
    // Neither index names a loaded resource, so the message must be dropped without a lookup going
    // out of range.
    altar->OnMessage(String("add_res"), SimpleVariant(-1));
    altar->OnMessage(String("add_res"), SimpleVariant(99));
    // Covers the whole test: neither the four refused resources nor the two bad indexes left an
    // entity on the altar.
    EXPECT_TRUE(Offerings().empty());
}

TEST_F(GodAltarEntityTest, TheTenthOfferingIsRefusedAndTheGodIsToldAgain)
{
    GodAltarEntity* altar = Altar();
    FakeGod* god = God();
    Stock("pebble", 20);
    for (int i = 0; i < 8; ++i)
        altar->OnMessage(String("add_res"), SimpleVariant(Index("pebble")));
    // Eight offerings are still one short of a full altar, so the god has heard nothing yet.
    EXPECT_TRUE(god->messages.empty());
    altar->OnMessage(String("add_res"), SimpleVariant(Index("pebble")));
    // The ninth offering fills the altar, and that is what sends the first "ready".
    EXPECT_EQ(god->messages, std::vector<std::string>{"ready"});
    const float elapsed = altar->GetElapsed();
    altar->OnMessage(String("add_res"), SimpleVariant(Index("pebble")));
    // 20 pebbles less the nine accepted ones leave 11.
    EXPECT_EQ(StockOf("pebble"), 11) << "the tenth takes no stock";
    EXPECT_EQ(Offerings().size(), 9u);
    // A refused offering must not move the countdown either, or clicking on a full altar would
    // hurry the visit for free.
    EXPECT_EQ(altar->GetElapsed(), elapsed);
    EXPECT_EQ(god->messages, (std::vector<std::string>{"ready", "ready"}));
    // The pile: rows of 5, 4 ... from the last offering on.
    std::vector<vec2f> places;
    for (const DynamicEntity* offering : Offerings())
        places.push_back(offering->GetTransform()->GetPosition());
    const float c = static_cast<float>(world.GetCellSize());
    // The newest offering comes last in the list and takes the first place of the bottom row. The
    // terms with c * 4 and c * 5 are the corner of the altar's cell 4,5.
    EXPECT_FLOAT_EQ(places.back().x, 5.0f + c * 4.0f);
    EXPECT_FLOAT_EQ(places.back().y, 0.35f * c + c * 5.0f);
    // Of nine offerings, index 3 is the sixth counted from the newest. Five fill the bottom row,
    // so this one opens the next row, shifted 5 to the right.
    EXPECT_FLOAT_EQ(places[3].x, 10.0f + c * 4.0f) << "the second row begins";
    // The row's rise is an integer division: a cell size of 60 gives 7 and not 7.5. Dividing as
    // float here would break the comparison.
    EXPECT_FLOAT_EQ(places[3].y, -static_cast<float>(world.GetCellSize() / 8) + 0.35f * c + c * 5.0f);
}

TEST_F(GodAltarEntityTest, MoodSkinsFollowTheOfferingsAndTheColonyLevel)
{
    // Both limits belong to "neutral": 0.2 is no longer angry and 0.8 is not yet good.
    EXPECT_STREQ(GodAltarEntity::MoodSkin(0.19f), "angry");
    EXPECT_STREQ(GodAltarEntity::MoodSkin(0.2f), "neutral");
    EXPECT_STREQ(GodAltarEntity::MoodSkin(0.8f), "neutral");
    EXPECT_STREQ(GodAltarEntity::MoodSkin(0.81f), "good");

    GodAltarEntity* altar = Altar();
    EXPECT_FLOAT_EQ(altar->GetMood(), 0.5f) << "nothing offered before the first visit";
    altar->UpdateMoodSkin();
    EXPECT_EQ(altar->GetShownSkin(), "neutral");
    altar->SetFirstVisitPending(false);
    // Once the first visit is over, an altar without offerings loses the neutral 0.5 and drops to
    // 0, which is the angry range.
    EXPECT_FLOAT_EQ(altar->GetMood(), 0.0f);
    altar->UpdateMoodSkin();
    EXPECT_EQ(altar->GetShownSkin(), "angry");
    Stock("crown", 1);
    Stock("free", 1);
    altar->OnMessage(String("add_res"), SimpleVariant(Index("crown")));
    altar->OnMessage(String("add_res"), SimpleVariant(Index("free")));
    // The crown's 50 is divided by 12 at colony level 6, about 4.17. The mood is not limited to 1.
    EXPECT_FLOAT_EQ(altar->GetMood(), 50.0f / 12.0f) << "a resource without a shop count is worth nothing";
    // UpdateMoodSkin is not called after the offerings, so taking one must refresh the skin by
    // itself.
    EXPECT_EQ(altar->GetShownSkin(), "good");
    // The fallback of -1 lies outside the mood's range, so an unanswered query would show up here.
    EXPECT_FLOAT_EQ(altar->Query(String("chance")).AsFloat(-1.0f), 50.0f / 12.0f);
}

TEST_F(GodAltarEntityTest, StageSequences)
{
    struct Case
    {
        bool activated;
        int32_t shown, stage;
        const char* sequence;
    };
    // A sleeping altar shows "disabled" whatever its stages are. A step up by one plays the
    // transition and then the new stage, as from 2 to 3. An unchanged stage or the fall from 4 to
    // 0 shows the plain stage, and stage 5 has no sequence.
    const Case cases[] = {
        {false, 0, 3, "disabled"}, {true, 2, 3, "&2_to_3,3"}, {true, 0, 0, "0"},
        {true, 4, 0, "0"},         {true, 3, 4, "&3_to_4,4"}, {true, 4, 5, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GodAltarEntity::StageSequence(c.activated, c.shown, c.stage), c.sequence)
            << c.activated << " " << c.shown << " " << c.stage;

    // The countdown shows each stage as it comes, with the transition from the one before.
    GodAltarEntity* altar = Altar();
    altar->SetActivated(true);
    altar->SetPeriod(100.0f);
    std::vector<std::string> shown;
    // 110 steps of one second run past the period of 100, so the list also catches the start of
    // the next countdown.
    for (int frame = 0; frame < 110; ++frame)
    {
        altar->Update(1.0f);
        // Only changes are recorded, so a sequence that stays for many frames appears once.
        if (shown.empty() || shown.back() != altar->GetShownSequence())
            shown.push_back(altar->GetShownSequence());
    }
    // Stage 5 is the visit's: the altar starts over at stage 0 once it was reached.
    EXPECT_EQ(shown, (std::vector<std::string>{"", "&0_to_1,1", "&1_to_2,2", "&2_to_3,3", "&3_to_4,4", "0"}));
    // The new period is at least 1800 seconds, so the few frames left after the visit cannot bring
    // stage 1.
    EXPECT_EQ(altar->GetStage(), 0);
}

TEST_F(GodAltarEntityTest, TheAltarWakesFromLevelSixAndTheGodVisits)
{
    GodAltarEntity* altar = Altar();
    FakeGod* god = God();
    host.colonyLevel = 5;
    Run(*altar, 5.0f);
    EXPECT_FALSE(altar->IsActivated());
    // The host still reports level 5, so the level that wakes the altar has to come from the
    // event's value.
    SendGlobalEvent(HashString("Hearthlink_OneOfPlayerLevelChange"), 6);
    Run(*altar, 3.0f);
    ASSERT_TRUE(altar->IsActivated()) << "a player's new level wakes it";
    EXPECT_EQ(host.Kinds(), std::vector<std::string>{"altar_shaman"});
    // The period is far above the few seconds run so far, so the fallback of 0 could not match by
    // chance.
    EXPECT_EQ(altar->Query(String("time_left")).AsFloat(0.0f), altar->GetPeriod() - altar->GetElapsed());

    // A god-blocked altar stands still; an offering frees it.
    altar->SetPeriod(10.0f);
    god->canArrive = false;
    altar->Post(String("refresh"));
    const float before = altar->GetElapsed();
    Run(*altar, 2.0f);
    // Eight updates have passed, and a blocked altar added none of them.
    EXPECT_EQ(altar->GetElapsed(), before);
    Stock("pebble", 1);
    altar->OnMessage(String("add_res"), SimpleVariant(Index("pebble")));
    // 12 seconds are more than the whole period of 10, so the visit falls within this run. The
    // god's canArrive is still false: the offering's lifting of the block is enough for this
    // visit.
    Run(*altar, 12.0f);
    EXPECT_EQ(host.speedResets, 1);
    EXPECT_TRUE(host.bestiary.count("takmak"));
    EXPECT_FALSE(altar->IsFirstVisitPending());
    // "spawn" is the only message: a single pebble does not fill the altar, so no "ready" comes
    // before it.
    EXPECT_EQ(god->messages, std::vector<std::string>{"spawn"});
    EXPECT_LT(altar->GetElapsed(), 10.0f) << "the countdown started over";
    EXPECT_GE(altar->GetPeriod(), 1800.0f);

    // Later visits neither reset the speed again nor meet the god anew.
    altar->SetElapsed(altar->GetPeriod());
    god->canArrive = true;
    // The countdown is already full, so the visit is due at once. The period drawn afterwards is
    // far longer than these 200 seconds.
    Run(*altar, 200.0f, 1.0f);
    EXPECT_EQ(host.speedResets, 1);
}

TEST_F(GodAltarEntityTest, TheRecordAndItsOlderLayout)
{
    GodAltarEntity* altar = Altar();
    altar->SetPeriod(3000.0f);
    altar->SetElapsed(1234.5f);
    altar->SetActivated(true);
    altar->SetShownStage(2);
    testsupport::MemoryByteStream first;
    altar->SaveState(first);
    // The first 19 bytes are the altar's own: elapsed time, period, activated, first visit
    // pending, stage, shown stage and god-blocked, or 4 + 4 + 1 + 1 + 4 + 4 + 1. The order is part
    // of the save format, so a new field needs a new version.
    EXPECT_EQ(std::vector<uint8_t>(first.Bytes().begin(), first.Bytes().begin() + 19),
              Bytes().F32(1234.5f).F32(3000.0f).U8(1).U8(1).I32(0).I32(2).U8(0).v);
    first.Rewind();
    GodAltarEntity* loaded = Altar();
    ASSERT_TRUE(loaded->LoadState(first));
    EXPECT_FLOAT_EQ(loaded->GetElapsed(), 1234.5f);
    EXPECT_FLOAT_EQ(loaded->GetPeriod(), 3000.0f);
    EXPECT_TRUE(loaded->IsActivated());
    EXPECT_EQ(loaded->GetShownStage(), 2);
    testsupport::MemoryByteStream second;
    loaded->SaveState(second);
    // Saving the loaded altar again also compares the bytes behind the first 19, which are not
    // spelled out above.
    EXPECT_EQ(second.Bytes(), first.Bytes());

    // Before 265 the record has no god-blocked byte; an expired countdown starts over. The placed
    // entity's record follows in its form of those files.
    const Bytes placed = testsupport::OldPlacedEntityRecord();
    {
        // Loading behaves as for the last version without the byte. The braces end the scope, so
        // the cut record further down is read as a current one.
        const FileUtils::LoadVersionScope scope(SaveVersion::kAltarGodBlocked - 1);
        testsupport::MemoryByteStream old(
            Bytes().F32(4000.0f).F32(3000.0f).U8(1).U8(0).I32(5).I32(5).Append(placed.v).v);
        GodAltarEntity* expired = Altar();
        ASSERT_TRUE(expired->LoadState(old));
        // The reader must use up the old record exactly. Taking a god-blocked byte from it would
        // shift the placed entity's fields, and the identifier 77 would be lost.
        EXPECT_EQ(old.Position(), old.Bytes().size());
        EXPECT_EQ(expired->GetIdentifier(), 77u);
        // 4000 seconds are beyond the period of 3000, so loading clears the elapsed time and draws
        // a new period instead of starting a visit.
        EXPECT_EQ(expired->GetElapsed(), 0.0f);
        EXPECT_GE(expired->GetPeriod(), 1800.0f);
        EXPECT_LE(expired->GetPeriod(), 3600.0f);
        EXPECT_FALSE(expired->IsGodBlocked());
        EXPECT_FALSE(expired->IsFirstVisitPending());
    }
    // The data ends after the activated byte, so LoadState has to report the missing rest.
    testsupport::MemoryByteStream cut(Bytes().F32(1.0f).F32(2.0f).U8(1).v);
    EXPECT_FALSE(Altar()->LoadState(cut));
}
} // namespace
