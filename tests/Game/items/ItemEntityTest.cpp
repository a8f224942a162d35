// Placed entities: the crash time, the once-a-second hook, falling and landing, reach, owner
// colours, the per-property lists, and the crash's drops with "lost" and the treasury's unlock.
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntityLists.h"
#include "Source/Game/items/ResourceDropBehaviour.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IRemovable.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/WorldCell.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// One frame at 60 updates a second, the step Advance uses.
constexpr float kItemFrame = 1.0f / 60.0f;

// Fixture with a small catalogue of resources, blocks, recipes and items in which a template
// mostly carries just the property its test asks about. SetUp loads the definitions, and the tests
// then call Paint to make the grid before they place anything in it.
class ItemEntityTest : public worldtest::WorldDataTest
{
protected:
    // Recipes name resources, and blocks name both resources and items, so the blocks are loaded
    // last.
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // Entities and the grid count cells of one size.
        m_hadConfig = Config::InstanceIfExists() != nullptr;
        // Instance makes a Config when there is none, which is why m_hadConfig is taken before
        // this call. The old block size is kept so that TearDown can put it back for other tests
        // in the process.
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
            <item name="cart" properties="nodig_under=3"/>
            <item name="tower" properties="no_dig_x=2,no_dig_y=2"/>
            <item name="listener" gameobject="TestListenerEntity" properties="totem"/>
            <item name="beacon" properties="server_entity"/>
            <item name="lever" properties="removable"/>
            <item name="chair"/><item name="throne"/><item name="stool"/><item name="pyramid_treasury"/></items>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadRecipes(String("data/recipes.xml"));
        world.LoadItems(String("data/items.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        // A fixed seed, so that whatever draws from Random does the same on each run.
        Random::Seed(3);
    }
    void TearDown() override
    {
        // The entities go first, while the block size they were made with still holds and before
        // the base fixture takes its data away.
        world.ClearContents();
        Config::Instance()->blocksize = m_blockSize;
        // Releases the Config only if this fixture brought it into being; one that was there
        // before stays, with its block size restored.
        if (!m_hadConfig)
            Config::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    bool m_hadConfig = false;
    int32_t m_blockSize = 0;
    // "#" rock, "." air.
    void Paint(const std::vector<std::string>& rows)
    {
        // Drops what an earlier Paint in the same test left, so entity pointers from before this
        // call must not be used again. The rows must be of one length, since the width comes from
        // the first. Row 0 is the top: {"...", "###"} gives a grid of 3 by 2 with rock along y =
        // 1.
        world.ClearContents();
        world.Create(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
        const int32_t rock = world.FindBlockTypeIndex(HashString("rock"));
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
            {
                WorldCell* cell = world.GetCell(x, y);
                // Flags and front layer are set for each cell, so the grid holds nothing but what
                // the rows say; -1 in the front layer means no block.
                cell->flags = 0;
                cell->front =
                    static_cast<int16_t>(rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#' ? rock : -1);
            }
    }
    // Places an entity from a template through the world, as the game does. The block matters for
    // the crash tests, because "lost" and the block's own resource stand on the block and not on
    // the item; without a name the entity gets -1, no block. The tests never delete the result,
    // which goes with ClearContents.
    ItemEntity* Place(const char* name, int32_t x, int32_t y, const char* block = nullptr)
    {
        return world.CreateItemEntity(world.FindItem(HashString(name)), CellPos{x, y}, nullptr,
                                      block ? world.FindBlockTypeIndex(HashString(block)) : -1);
    }
    void Advance(ItemEntity* e, float seconds)
    {
        // The small tolerance keeps rounding in the summed time from adding a frame. A time that
        // is no whole number of frames is rounded up: 0.12 seconds takes 8 updates, about 0.133
        // seconds, and 1.0 takes 60.
        for (float t = 0.0f; t < seconds - 1e-4f; t += kItemFrame)
            e->Update(kItemFrame);
    }
};

// A placed entity class a template names, which keeps the messages it gets and its selections.
class TestListenerEntity : public ItemEntity
{
public:
    // The two ways a message can arrive are kept apart by their text: Post stores it bare,
    // OnMessage puts "value:" before it. One list for both also keeps the order of arrival.
    void Post(const String& message) override { heard.push_back(std::string(message.c_str())); }
    void OnMessage(const String& message, const SimpleVariant& value) override
    {
        (void)value;
        heard.push_back(std::string("value:") + message.c_str());
    }
    void OnSelected() override { ++selections; }
    std::vector<std::string> heard;
    int selections = 0;
};
// The template "listener" names this class in its gameobject attribute; the registration lets the
// world make it by that name.
REGISTER_GAME_OBJECT(TestListenerEntity)

// A behaviour that decides whether its object may be removed.
class TestRemovableBehaviour : public GameBehaviour, public IRemovable
{
public:
    // The answer is fixed at construction, so two of these on one entity can disagree and show
    // which of them is asked.
    explicit TestRemovableBehaviour(bool answer) : answer(answer) {}
    bool IsRemovable() override { return answer; }
    bool answer;
};

// Keeps the elapsed time handed to the hook at each call, so that both the number of calls and
// their values can be checked.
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
    // No update has run yet: placing the entity is enough for crash_time to mark it for removal
    // with its delay.
    EXPECT_TRUE(timed->IsRemoveMarked());
    EXPECT_FLOAT_EQ(timed->GetRemovalDelay(), 5.0f);

    // Made by hand instead of by the world, so the world and a template have to be set before the
    // first Update.
    Ref<TickCounter> counter(new TickCounter());
    counter->SetWorld(&world);
    counter->SetItem(world.FindItem(HashString("crate")));
    // The frames add up to 1.25 seconds. The first one already calls the hook and reports 1.25,
    // which is its own 0.25 on top of a full second the timer starts with. The count then begins
    // at zero, and the next two frames of 0.5 make the second call with 1.0.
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
    // The first update finds nothing below the crate and starts the delay; the crate does not fall
    // yet.
    crate->Update(kItemFrame);
    EXPECT_FLOAT_EQ(crate->GetFallDelay(), ItemEntity::kFallDelay);
    // Eight frames, enough for the delay to run out.
    Advance(crate, 0.12f);
    EXPECT_TRUE(crate->IsFalling());
    const float before = crate->GetTransform()->GetPosition().y;
    crate->Update(0.05f);
    // Six cells a second over 0.05 seconds is 0.3 of a cell, or 18 units with cells of 60.
    EXPECT_NEAR(crate->GetTransform()->GetPosition().y - before, s * 6.0f * 0.05f, 1e-3f);
    // From the top row to the row above the rock is three cells, half a second at this speed, so
    // one second leaves time to land.
    Advance(crate, 1.0f);
    EXPECT_FALSE(crate->IsFalling());
    // With cells of 60 this is 3 * 60 + 30 = 210, the middle of row 3. Landing puts the crate
    // exactly there, however far the last frame would have carried it.
    EXPECT_FLOAT_EQ(crate->GetTransform()->GetPosition().y, 3.0f * s + s * 0.5f) << "the centre of the cell above rock";
    EXPECT_GT(crate->GetTransform()->GetPosition().y, start);

    // A "stayon" entity holds it up only while it rests itself.
    Paint({"...", "...", "...", "..."});
    ItemEntity* shelf = Place("shelf", 1, 2);
    // There is no rock in this grid, so the shelf rests only because its physics are off.
    shelf->SetPhysicsEnabled(false);
    ItemEntity* onShelf = Place("crate", 1, 1);
    EXPECT_FALSE(onShelf->IsUnsupported());
    // No update runs between the two checks: the support is worked out when asked, from the state
    // the shelf has at that moment.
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
        // The third field goes to IsCellInRange as its second argument; a template with "narrow"
        // shrinks its reach only when the caller asks for that.
        ItemEntity* entity;
        vec2i cell;
        bool narrowAsked;
        bool in;
    };
    // For the spikes, dead_radius_x=2 and dead_radius_y=3 count instead of dead_radius=0.5, and
    // the limit itself is outside: one column away is in and two are out, two rows up is in and
    // three are out. The row below is out as well. The narrow spikes reach (3,2) until the narrow
    // form is asked for, which leaves them their own cell here. The crate has no radius and covers
    // its own cell.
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
    // 13 lies beyond both colour tables and comes back as index 3, the remainder by ten and by
    // five alike.
    banner->SetUserColor(13);
    EXPECT_EQ(banner->GetOwnerColour(), 3);
    EXPECT_EQ(ItemEntity::TenColours()[3], Color3i(255, 111, 0));
    EXPECT_EQ(ItemEntity::FiveColours()[3], Color3i(230, 140, 30));
    ItemEntity* crate = Place("crate", 1, 0);
    crate->SetUserColor(4);
    EXPECT_EQ(crate->GetOwnerColour(), -1) << "only with \"user_color_slot\"";

    ItemEntity* store = Place("store", 2, 0);
    // Placing the store has put it into the lists already. It carries two properties and so stands
    // in two lists, once in each.
    const std::vector<ItemEntity*>& warehouses = ItemEntityLists::Of(&world).Get(Prop_warehouse);
    ASSERT_EQ(warehouses.size(), 1u);
    EXPECT_EQ(warehouses[0], store);
    EXPECT_EQ(ItemEntityLists::Of(&world).Get(Prop_stayon).size(), 1u);
    // Destroys the entities, so banner, crate and store are dangling from here on. The list is
    // fetched again instead of being read through the old reference.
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
        // A new grid for each case, so the drops of the case before do not count. Item and block
        // share one name in these cases, which is why c.block serves for both.
        Paint({"...", "...", "###"});
        ItemEntity* e = Place(c.block, 1, 1, c.block);
        e->CollectIntoStock(true);
        EXPECT_EQ(world.GetDroppedEntities().size(), c.dropped) << c.block;
        // Only the stool has its resource checked. For the chair the count alone is tested, not
        // which ingredient comes back. The test for empty keeps a failed count from turning into a
        // read past the end.
        if (std::string(c.block) == "stool" && !world.GetDroppedEntities().empty())
        {
            EXPECT_EQ(world.GetDroppedEntities()[0]->GetResource(), ResourceIndex("stool"));
        }
        world.ClearContents();
    }
    Paint({"...", "...", "###"});
    ItemEntity* quiet = Place("chair", 1, 1, "chair");
    // The chair would give one drop here, as the first case shows, so the empty list is due to the
    // argument alone.
    quiet->CollectIntoStock(false);
    EXPECT_TRUE(world.GetDroppedEntities().empty()) << "without drop nothing is thrown out";
}

TEST_F(ItemEntityTest, ACrashedTreasuryUnlocksItsAchievementAndGuardsItsDrops)
{
    // The order matters: the store comes up first, then the achievements on top of it, and the
    // callbacks run before the crash so that the user's statistics are there when the unlock
    // comes. The end of the test takes them down the other way round.
    Store::Init();
    StoreAchievements::Init(nullptr);
    Store::RunCallbacks(); // the user's statistics arrive
    Paint({"...", "...", "###"});
    // Item and block have different names here. The item's name has no recipe, so what falls out
    // is the block's resource, one piece of gold.
    ItemEntity* treasury = Place("pyramid_treasury", 1, 1, "treasury");
    treasury->CollectIntoStock(true);
    EXPECT_TRUE(Store::IsAchievementSet(ItemEntity::kTreasuryAchievement));
    ASSERT_EQ(world.GetDroppedEntities().size(), 1u);
    EXPECT_EQ(world.GetDroppedEntities()[0]->GetResource(), ResourceIndex("gold"));
    // Has to come before the shutdown, while the store can still take it, so that the unlock is
    // not left set for a later test.
    Store::ClearAchievement(ItemEntity::kTreasuryAchievement);
    StoreAchievements::Shutdown();
    Store::Shutdown();
}

TEST_F(ItemEntityTest, AnEntityWithItsOwnDropListThrowsThatOut)
{
    Paint({"...", "...", "###"});
    ItemEntity* chair = Place("chair", 1, 1, "chair");
    auto* drops = new ResourceDropBehaviour();
    // The behaviour is attached before its list is read, and both happen before the crash looks
    // for it.
    chair->AddComponent(drops);
    // "seat-2" stands for two seats thrown out one by one. The recipe's remains would have been a
    // single drop, as for the chair above, so the count tells the two sources apart.
    drops->ParseResources(String("seat-2"));
    chair->CollectIntoStock(true);
    ASSERT_EQ(world.GetDroppedEntities().size(), 2u) << "the list instead of the recipe's remains";
    for (const Ref<DynamicEntity>& e : world.GetDroppedEntities())
        EXPECT_EQ(e->GetResource(), ResourceIndex("seat"));
}

// The no-dig zone covers the cells below the entity, centred on its column, and moves with it;
// an entity without one covers only its own cell.
TEST_F(ItemEntityTest, TheNoDigZoneCoversTheCellsBelowAndFollowsTheEntity)
{
    Paint({".......", ".......", ".......", ".......", "#######"});
    struct Case
    {
        const char* item;
        vec2i zone;
        std::vector<vec2i> inside;
        std::vector<vec2i> outside;
    };
    // All three stand at (3,1). The cart's 3 by 1 zone takes columns 2 to 4 of row 2. The tower's
    // width is even, so it cannot be centred exactly and leans left: columns 2 and 3 of rows 2 and
    // 3. In both cases the entity's own cell belongs to it, but its neighbours in that row do not.
    const Case cases[] = {
        {"cart", {3, 1}, {{3, 1}, {2, 2}, {3, 2}, {4, 2}}, {{1, 2}, {5, 2}, {3, 3}, {3, 0}, {2, 1}}},
        {"tower", {2, 2}, {{3, 1}, {2, 2}, {3, 2}, {2, 3}, {3, 3}}, {{4, 2}, {1, 2}, {3, 4}, {2, 1}}},
        {"crate", {0, 0}, {{3, 1}}, {{3, 2}, {2, 2}, {4, 2}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.item);
        // Entities of earlier cases stay in the world, which does no harm, since the questions go
        // to this entity and not to the grid.
        ItemEntity* e = Place(c.item, 3, 1);
        e->SetPhysicsEnabled(false);
        EXPECT_EQ(e->GetNoDigZone(), c.zone);
        for (const vec2i& cell : c.inside)
            EXPECT_TRUE(e->ContainsCell(cell)) << cell.x << "," << cell.y;
        for (const vec2i& cell : c.outside)
            EXPECT_FALSE(e->ContainsCell(cell)) << cell.x << "," << cell.y;
        // The cell below the new place is inside for the cart, now on columns 4 to 6 of row 3, and
        // for the tower, on columns 4 and 5; the crate has no zone to bring along.
        e->SetCellXY(5, 2);
        EXPECT_EQ(e->ContainsCell(vec2i(5, 3)), c.zone.x > 0) << "the zone moved with the entity";
        // (3,2) was in both old zones and must be free now. The second condition takes the crate
        // out of this check.
        EXPECT_FALSE(e->ContainsCell(vec2i(3, 2)) && c.zone.x > 0);
    }
}

// The world's answers before digging read the zone: the cells under an entity's zone are blocked
// for the work status, the dig placement check and a front-layer dig job, wherever the entity
// moves; the cells beside the zone and below it stay workable.
TEST_F(ItemEntityTest, CellsInTheNoDigZoneCannotBeDug)
{
    Paint({".......", ".......", "#######", "#######"});
    ItemEntity* cart = Place("cart", 3, 1);
    cart->SetPhysicsEnabled(false);
    // Asks the three questions about one cell in a fixed order, the same as in the two expected
    // lists below. The front block is read at each call, so the dig job is always asked about the
    // block that is there now.
    const auto answers = [this](int32_t x, int32_t y) {
        const int32_t front = world.GetCell(x, y)->front;
        return std::vector<int32_t>{world.GetCellWorkStatus(CellPos{x, y}, 1, false),
                                    world.CheckPlacement(CellPos{x, y}, true, true),
                                    world.GetJobReadiness(CellPos{x, y}, 1, front, false)};
    };
    // The work status has its own pair of codes, while the other two answers share the job codes.
    const std::vector<int32_t> blocked{World::kWorkBlocked, World::kJobBlocked, World::kJobBlocked};
    const std::vector<int32_t> workable{World::kWorkable, World::kJobReady, World::kJobReady};
    for (int32_t x : {2, 3, 4})
        EXPECT_EQ(answers(x, 2), blocked) << x;
    // The zone is one row deep, so the rock at (3,3) can be dug although the rock right above it
    // cannot.
    for (const vec2i cell : {vec2i(1, 2), vec2i(5, 2), vec2i(3, 3)})
        EXPECT_EQ(answers(cell.x, cell.y), workable) << cell.x << "," << cell.y;
    // The zone now spans columns 4 to 6 of row 2. Nothing else is told of the move, so the answers
    // must follow from where the cart stands.
    cart->SetCellXY(5, 1);
    EXPECT_EQ(answers(3, 2), workable) << "the zone left with the entity";
    EXPECT_EQ(answers(6, 2), blocked);
}

// Removal: the template's "removable", else the first behaviour that decides it, else no.
TEST_F(ItemEntityTest, RemovalIsTheTemplatesOrTheFirstDecidingBehaviours)
{
    Paint({"...", "###"});
    EXPECT_TRUE(Place("lever", 0, 0)->IsRemovable());
    ItemEntity* plain = Place("shelf", 1, 0);
    EXPECT_FALSE(plain->IsRemovable());
    // The first says yes and the second no. If the last one decided, or if both had to agree, the
    // answer would be no.
    plain->AddComponent(new TestRemovableBehaviour(true));
    plain->AddComponent(new TestRemovableBehaviour(false));
    EXPECT_TRUE(plain->IsRemovable()) << "the first one decides";
}

// Messages to the first entity with a property, highlights only of selectable entities, and the
// registration checks.
TEST_F(ItemEntityTest, MessagesHighlightsAndRegistration)
{
    Paint({"....", "####"});
    ItemEntity* sender = Place("shelf", 0, 0);
    // With nobody in the list the message goes nowhere, and the caller learns it from the result.
    EXPECT_FALSE(sender->NotifyFirstWithProperty(Prop_totem, String("wake"))) << "no totem yet";
    auto* listener = dynamic_cast<TestListenerEntity*>(Place("listener", 2, 0));
    ASSERT_NE(listener, nullptr);
    // NotifyFirstWithProperty ends in Post and PostToFirstWithProperty in OnMessage, which the
    // prefix in the heard list shows.
    EXPECT_TRUE(sender->NotifyFirstWithProperty(Prop_totem, String("wake")));
    EXPECT_TRUE(sender->PostToFirstWithProperty(Prop_totem, String("mood"), SimpleVariant()));
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"wake", "value:mood"}));

    listener->SetHighlighted(true);
    EXPECT_FALSE(listener->IsHighlighted()) << "not selectable";
    listener->SetSelectable(true);
    // One full round of on and off. OnSelected runs when the highlight goes on, not when it goes
    // off, and the refused attempt before did not count either, so one selection is expected.
    listener->SetHighlighted(true);
    listener->SetHighlighted(false);
    EXPECT_EQ(listener->selections, 1);
    EXPECT_FALSE(listener->IsHighlighted());

    // Both the cell and the property have to match; the second line has the right cell and the
    // wrong property.
    EXPECT_TRUE(listener->IsAtCellWithProperty(vec2i(2, 0), Prop_totem));
    EXPECT_FALSE(listener->IsAtCellWithProperty(vec2i(2, 0), Prop_warehouse));
    EXPECT_TRUE(ItemEntity::IsRegisteredAt(vec2i(2, 0), listener));
    EXPECT_FALSE(ItemEntity::IsRegisteredAt(vec2i(1, 0), listener));
    // Made from the template but never placed. It is asked about its own cell, so the cell matches
    // and only its absence from the world's list can give the no.
    Ref<ItemEntity> loose = world.NewEntityForTemplate(world.FindItem(HashString("shelf")));
    EXPECT_FALSE(ItemEntity::IsRegisteredAt(loose->GetCellPos(), loose.Get())) << "not in the world's list";

    // A property the template lacks lists nothing; one it has lists the entity once.
    sender->RegisterByProperty(Prop_warehouse);
    EXPECT_TRUE(ItemEntityLists::Of(&world).Get(Prop_warehouse).empty());
    // Placing the shelf has listed it under "stayon" already, so with these two calls it is
    // registered three times and must still appear once.
    sender->RegisterByProperty(Prop_stayon);
    sender->RegisterByProperty(Prop_stayon);
    const std::vector<ItemEntity*>& stayon = ItemEntityLists::Of(&world).Get(Prop_stayon);
    EXPECT_EQ(std::count(stayon.begin(), stayon.end(), sender), 1);
}

// A copy that waited for the server becomes the host's own when the host loads it, for a
// template with "server_entity" only.
TEST_F(ItemEntityTest, TheHostTakesOverServerEntitiesItLoads)
{
    Paint({"...", "###"});
    for (const char* name : {"beacon", "shelf"})
    {
        SCOPED_TRACE(name);
        ItemEntity* saved = Place(name, 1, 0);
        // Flag 1 is the waiting state; it is set before saving so that the record carries it.
        saved->SetFlag(1);
        testsupport::MemoryByteStream out;
        saved->SaveState(out);
        Ref<ItemEntity> loaded = world.NewEntityForTemplate(world.FindItem(HashString(name)));
        // LoadState reads according to the version in force, so the scope has to be open before
        // the call and last through it.
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        // A second stream over the written bytes, so that reading starts at the beginning of the
        // record.
        testsupport::MemoryByteStream in(out.Bytes());
        ASSERT_TRUE(loaded->LoadState(in));
        // The beacon has "server_entity" and its flag is cleared on load; the shelf lacks it and
        // keeps the 1 it was saved with.
        EXPECT_EQ(loaded->GetFlag(), std::string(name) == "beacon" ? 0 : 1);
    }
}
