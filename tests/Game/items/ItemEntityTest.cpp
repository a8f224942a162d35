// Placed entities: the crash time, the once-a-second hook, falling and landing, reach, owner
// colours, the per-property lists, and the crash's drops with "lost" and the treasury's unlock.
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntityLists.h"
#include "Source/Game/items/ResourceDropBehaviour.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/WorldCell.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/Config.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr float kItemFrame = 1.0f / 60.0f;

class ItemEntityTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // Entities and the grid count cells of one size.
        m_hadConfig = Config::InstanceIfExists() != nullptr;
        m_blockSize = Config::Instance()->blocksize;
        Config::Instance()->blocksize = 60;
        Resources(R"(<resource name="leg"/><resource name="seat"/><resource name="back"/><resource name="chair"/>
                     <resource name="stool"/><resource name="gold"/>)");
        Blocks(R"(<block name="rock" resource="leg"/>
                  <block name="chair" resource="chair" item="chair" properties="lost=0.5"/>
                  <block name="throne" resource="chair" item="throne" properties="lost=3"/>
                  <block name="stool" resource="stool" item="stool" properties="lost=0.5"/>
                  <block name="treasury" resource="gold" item="pyramid_treasury"/>)");
        dir.Write("data/recipes.xml", R"(<recipes>
            <recipe name="chair" produce="chair" ingredients="leg-1,seat-2,back-3"/>
            <recipe name="stool" produce="stool=2" ingredients="leg-1,seat-2"/></recipes>)");
        dir.Write("data/items.xml", R"(<items>
            <item name="timed" properties="crash_time=5"/>
            <item name="crate" properties="can_fall"/>
            <item name="shelf" properties="stayon"/>
            <item name="store" properties="warehouse,stayon"/>
            <item name="spikes" properties="dead_radius=0.5,dead_radius_x=2,dead_radius_y=3"/>
            <item name="narrow_spikes" properties="dead_radius=2,narrow"/>
            <item name="banner" properties="user_color_slot=flag"/>
            <item name="chair"/><item name="throne"/><item name="stool"/><item name="pyramid_treasury"/></items>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadRecipes(String("data/recipes.xml"));
        world.LoadItems(String("data/items.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        Random::Seed(3);
    }
    void TearDown() override
    {
        world.ClearContents();
        Config::Instance()->blocksize = m_blockSize;
        if (!m_hadConfig)
            Config::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    bool m_hadConfig = false;
    int32_t m_blockSize = 0;
    // "#" rock, "." air.
    void Paint(const std::vector<std::string>& rows)
    {
        world.ClearContents();
        world.Create(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
        const int32_t rock = world.FindBlockTypeIndex(HashString("rock"));
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
            {
                WorldCell* cell = world.GetCell(x, y);
                cell->flags = 0;
                cell->front =
                    static_cast<int16_t>(rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#' ? rock : -1);
            }
    }
    ItemEntity* Place(const char* name, int32_t x, int32_t y, const char* block = nullptr)
    {
        return world.CreateItemEntity(world.FindItem(HashString(name)), CellPos{x, y}, nullptr,
                                      block ? world.FindBlockTypeIndex(HashString(block)) : -1);
    }
    void Advance(ItemEntity* e, float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += kItemFrame)
            e->Update(kItemFrame);
    }
};

class TickCounter : public ItemEntity
{
public:
    void OnSecondTick(float elapsed) override { ticks.push_back(elapsed); }
    std::vector<float> ticks;
};
} // namespace

TEST_F(ItemEntityTest, CrashTimeAndTheOnceASecondHook)
{
    Paint({"...", "###"});
    ItemEntity* timed = Place("timed", 1, 0);
    EXPECT_TRUE(timed->IsRemoveMarked());
    EXPECT_FLOAT_EQ(timed->GetRemovalDelay(), 5.0f);

    Ref<TickCounter> counter(new TickCounter());
    counter->SetWorld(&world);
    counter->SetItem(world.FindItem(HashString("crate")));
    counter->Update(0.25f);
    counter->Update(0.5f);
    counter->Update(0.5f);
    ASSERT_EQ(counter->ticks.size(), 2u) << "at once, then after a second";
    EXPECT_FLOAT_EQ(counter->ticks[0], 1.25f);
    EXPECT_FLOAT_EQ(counter->ticks[1], 1.0f);
}

TEST_F(ItemEntityTest, AnUnsupportedEntityWaitsThenFallsAtSixCellsASecondAndLands)
{
    Paint({"...", "...", "...", "...", "###"});
    const float s = static_cast<float>(world.GetCellSize());
    ItemEntity* crate = Place("crate", 1, 0);
    const float start = crate->GetTransform()->GetPosition().y;
    crate->Update(kItemFrame);
    EXPECT_FLOAT_EQ(crate->GetFallDelay(), ItemEntity::kFallDelay);
    Advance(crate, 0.12f);
    EXPECT_TRUE(crate->IsFalling());
    const float before = crate->GetTransform()->GetPosition().y;
    crate->Update(0.05f);
    EXPECT_NEAR(crate->GetTransform()->GetPosition().y - before, s * 6.0f * 0.05f, 1e-3f);
    Advance(crate, 1.0f);
    EXPECT_FALSE(crate->IsFalling());
    EXPECT_FLOAT_EQ(crate->GetTransform()->GetPosition().y, 3.0f * s + s * 0.5f) << "the centre of the cell above rock";
    EXPECT_GT(crate->GetTransform()->GetPosition().y, start);

    // A "stayon" entity holds it up only while it rests itself.
    Paint({"...", "...", "...", "..."});
    ItemEntity* shelf = Place("shelf", 1, 2);
    shelf->SetPhysicsEnabled(false);
    ItemEntity* onShelf = Place("crate", 1, 1);
    EXPECT_FALSE(onShelf->IsUnsupported());
    shelf->SetFalling(true);
    EXPECT_TRUE(onShelf->IsUnsupported());
}

TEST_F(ItemEntityTest, ReachCountsRowsAtAndAboveTheEntity)
{
    Paint({".....", ".....", ".....", ".....", "....."});
    ItemEntity* spikes = Place("spikes", 2, 3);
    ItemEntity* narrow = Place("narrow_spikes", 2, 3);
    ItemEntity* crate = Place("crate", 2, 3);
    struct Case
    {
        ItemEntity* entity;
        vec2i cell;
        bool narrowAsked;
        bool in;
    };
    const Case cases[] = {
        {spikes, {2, 3}, false, true}, {spikes, {3, 3}, false, true},  {spikes, {4, 3}, false, false},
        {spikes, {2, 1}, false, true}, {spikes, {2, 0}, false, false}, {spikes, {2, 4}, false, false},
        {narrow, {3, 2}, false, true}, {narrow, {3, 2}, true, false},  {narrow, {2, 3}, true, true},
        {crate, {2, 3}, false, true},  {crate, {2, 2}, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.entity->IsCellInRange(c.cell, c.narrowAsked), c.in)
            << c.entity->GetItemName().c_str() << " " << c.cell.x << "," << c.cell.y;
}

TEST_F(ItemEntityTest, OwnerColoursAndPropertyLists)
{
    Paint({"...", "..."});
    ItemEntity* banner = Place("banner", 0, 0);
    banner->SetUserColor(13);
    EXPECT_EQ(banner->GetOwnerColour(), 3);
    EXPECT_EQ(ItemEntity::TenColours()[3], Color3i(255, 111, 0));
    EXPECT_EQ(ItemEntity::FiveColours()[3], Color3i(230, 140, 30));
    ItemEntity* crate = Place("crate", 1, 0);
    crate->SetUserColor(4);
    EXPECT_EQ(crate->GetOwnerColour(), -1) << "only with \"user_color_slot\"";

    ItemEntity* store = Place("store", 2, 0);
    const std::vector<ItemEntity*>& warehouses = ItemEntityLists::Of(&world).Get(Prop_warehouse);
    ASSERT_EQ(warehouses.size(), 1u);
    EXPECT_EQ(warehouses[0], store);
    EXPECT_EQ(ItemEntityLists::Of(&world).Get(Prop_stayon).size(), 1u);
    world.ClearContents();
    EXPECT_TRUE(ItemEntityLists::Of(&world).Get(Prop_warehouse).empty()) << "the destructor leaves the lists";
}

TEST_F(ItemEntityTest, ACrashReturnsWhatLostLeavesOfTheRecipe)
{
    struct Case
    {
        const char* block;
        size_t dropped;
    };
    // 3 ingredients at 0.5: floor(1.5 + 0.5) = 2 lost, 1 back; a share of 3 loses all three; a
    // recipe that makes two throws out the block's own drop.
    for (const Case c : {Case{"chair", 1}, Case{"throne", 0}, Case{"stool", 1}})
    {
        Paint({"...", "...", "###"});
        ItemEntity* e = Place(c.block, 1, 1, c.block);
        e->CollectIntoStock(true);
        EXPECT_EQ(world.GetDroppedEntities().size(), c.dropped) << c.block;
        if (std::string(c.block) == "stool" && !world.GetDroppedEntities().empty())
        {
            EXPECT_EQ(world.GetDroppedEntities()[0]->GetResource(), ResourceIndex("stool"));
        }
        world.ClearContents();
    }
    Paint({"...", "...", "###"});
    ItemEntity* quiet = Place("chair", 1, 1, "chair");
    quiet->CollectIntoStock(false);
    EXPECT_TRUE(world.GetDroppedEntities().empty()) << "without drop nothing is thrown out";
}

TEST_F(ItemEntityTest, ACrashedTreasuryUnlocksItsAchievementAndGuardsItsDrops)
{
    Store::Init();
    StoreAchievements::Init(nullptr);
    Paint({"...", "...", "###"});
    ItemEntity* treasury = Place("pyramid_treasury", 1, 1, "treasury");
    treasury->CollectIntoStock(true);
    EXPECT_TRUE(Store::IsAchievementSet(ItemEntity::kTreasuryAchievement));
    ASSERT_EQ(world.GetDroppedEntities().size(), 1u);
    EXPECT_EQ(world.GetDroppedEntities()[0]->GetResource(), ResourceIndex("gold"));
    Store::ClearAchievement(ItemEntity::kTreasuryAchievement);
    StoreAchievements::Shutdown();
    Store::Shutdown();
}

TEST_F(ItemEntityTest, AnEntityWithItsOwnDropListThrowsThatOut)
{
    Paint({"...", "...", "###"});
    ItemEntity* chair = Place("chair", 1, 1, "chair");
    auto* drops = new ResourceDropBehaviour();
    chair->AddComponent(drops);
    drops->ParseResources(String("seat-2"));
    chair->CollectIntoStock(true);
    ASSERT_EQ(world.GetDroppedEntities().size(), 2u) << "the list instead of the recipe's remains";
    for (const Ref<DynamicEntity>& e : world.GetDroppedEntities())
        EXPECT_EQ(e->GetResource(), ResourceIndex("seat"));
}
