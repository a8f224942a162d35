// Crafting at a workplace: the work time shortened by the workplace, the library and the skill,
// the product dropped at the dwarf's feet, the random part of the recipe list of an order of the
// second kind, and the crafting queue the orders live in.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Checks how a dwarf works an order at a workplace, from arrival to the finished product. The
// fixture loads small recipe and item tables into a 12 by 12 world, and Crafter brings a dwarf to
// the arrived state by hand, with no real path search or walk. The tests then call
// DoVoduvAtWorkplace with chosen time steps: a step of 0 turns arrival into timed work, and a
// later, larger step finishes it. The order queue, the job list and the dropped items live in the
// shared manager and world, so cells and group numbers must differ between dwarves of one test.
class WorkerCraftTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The names in these tables must agree across files: a recipe's voduv_need matches a
        // property of an item below, and a skill's property is what the skill factor is looked up
        // by.
        dir.Write(Skills::kFile, R"(<skills><skill name="smith" title="Smith" properties="smith=1"/>
            <skill name="cook" title="Cook" properties="cook=1"/></skills>)");
        Skills::LoadDefinitions();
        Resources(R"(<resource name="iron"/><resource name="wood"/><resource name="stone" build="rock"/>
            <resource name="sword"/><resource name="soup" application="food"/>
            <resource name="tome" properties="library_book"/><resource name="axe"/>)");
        Blocks(R"(<block name="rock"/>)");
        dir.Write("data/recipes.xml", R"(<recipes>
            <recipe name="sword" produce="sword" ingredients="iron-1,iron-2,wood-3" voduv_need="smithy"/>
            <recipe name="soup" produce="soup=8" ingredients="wood-1,iron-2,wood-3" voduv_need="kitchen"/>
            <recipe name="tome" produce="tome" ingredients="wood-1" voduv_need="lab"/>
            <recipe name="axe" produce="axe" ingredients="iron-1,wood-2" voduv_need="smithy"/></recipes>)");
        dir.Write("data/items.xml", R"(<items>
            <item name="smithy" properties="smithy"><params><param name="efficiency" value="2"/></params></item>
            <item name="kitchen" properties="kitchen"/><item name="lab" properties="lab"/></items>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadRecipes(String("data/recipes.xml"));
        world.LoadItems(String("data/items.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.Create(12, 12);
        const int32_t rock = world.FindBlockTypeIndex(HashString("rock"));
        // Row 9 becomes solid rock, so the cells of row 8, where the tests put dwarves and
        // workplaces, have ground beneath them.
        for (int32_t x = 0; x < 12; ++x)
            world.GetCell(CellPos{x, 9})->front = static_cast<int16_t>(rock);
        // The guard time expected on a finished product is derived from this value: 4 here gives
        // the 8 checked later.
        Config::Instance()->collectguardtime = 4.0f;
        GameObjectManager::Instance();
        board = new GameObject(String("board"), true, false);
        board->AddComponent(new Blackboard());
        manager = AIManager::Instance();
    }
    void TearDown() override
    {
        // The manager was given plain pointers to these dwarves, so they are destroyed while it
        // and the world still exist.
        dwarves.clear();
        AIManager::ReleaseInstance();
        Config::ReleaseInstance();
        delete board;
        // Deleting a null pointer does nothing, so this also works when no instance is left.
        delete GameObjectManager::InstanceIfExists();
        WorldDataTest::TearDown();
    }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    ItemEntity* Workplace(const char* name, CellPos cell)
    {
        return world.CreateItemEntity(world.FindItem(HashString(name)), cell, nullptr, -1);
    }
    // A dwarf at the cell that took the crafting job of the order there and arrived.
    Worker& Crafter(CellPos cell, uint32_t type, const char* product, uint64_t group, float time)
    {
        // A time of 0 or less queues no order, which would leave the dwarf with a job whose group
        // matches nothing in the queue.
        if (time > 0.0f)
        {
            AIManager::VoduvOrder order;
            order.resource = Res(product);
            // The workplace kind is read from the recipe, so the product must be a resource that
            // has one; iron or wood would not do here.
            order.workplace = VoduvResource::Get(Res(product))->GetRecipe()->workplace;
            order.time = time;
            order.group = group;
            manager->GetVoduvOrders().push_back(order);
        }
        Ref<CharTask> job(new CharTask(cell.x, cell.y, type));
        job->placeResource = Res(product);
        // The job carries the order's group as its object id. This is the link by which the
        // finished work finds the order to remove.
        job->objectId = group;
        manager->AddTaskUnlessPresent(job);
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        // The vector holds pointers, so this reference stays valid when later calls make the
        // vector grow.
        Worker& dwarf = *dwarves.back();
        dwarf.SetCell(cell.x, cell.y);
        manager->AddWorker(&dwarf);
        AIManager::Candidate offer;
        offer.worker = &dwarf;
        offer.task = job;
        offer.goal = cell;
        EXPECT_TRUE(dwarf.TakeTask(offer));
        PathMan* planner = dwarf.GetPathPlanner();
        // Marks the path requests as answered and successful, so that UpdateJobStart accepts the
        // job at once without a search having run.
        for (size_t i = 0; i < planner->Count(); ++i)
        {
            planner->At(i)->done = 1;
            planner->At(i)->container->found = 1;
        }
        dwarf.UpdateJobStart();
        // An ASSERT macro returns without a value and can't be used in a function that returns a
        // reference, hence EXPECT here.
        EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityCraft);
        // A path of one cell whose goal is the dwarf's own cell makes the arrival valid: the
        // routine sees a walk that ended where the job is.
        dwarf.SetPath(std::vector<vec2i>{vec2i(cell.x, cell.y)}, vec2i(cell.x, cell.y), AI::kArriveOnGoal, true);
        dwarf.SetState(AI::kStateArrived);
        return dwarf;
    }
    size_t DropsAt(CellPos cell, const char* name) const
    {
        // An item counts by the cell its position falls in now, so one that had left the cell
        // would be missed.
        size_t count = 0;
        for (const Ref<DynamicEntity>& item : world.GetDroppedEntities())
            if (item->GetResource() == Res(name) && world.PointToCell(item->GetTransform()->GetPosition()) == cell)
                ++count;
        return count;
    }

    // Owned by the fixture and deleted in TearDown, unlike the manager below, which is released
    // through its class.
    GameObject* board = nullptr;
    AIManager* manager = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

TEST_F(WorkerCraftTest, TheWorkTimeIsTheOrdersTimeOverTheWorkplacesEfficiencyTheLibraryAndTheSkill)
{
    struct Case
    {
        const char* what;
        const char* workplace;
        const char* product;
        const char* skill;
        float library;
        // Seconds of work for an order of 60. The first case divides by 2 * 1.5 * 1.5 = 4.5,
        // giving about 13.33; the cook alone gives 60 / 1.5 = 40.
        float expected;
    };
    const std::vector<Case> cases = {
        {"smithy of efficiency 2, library 50, smith factor 1.5", "smithy", "sword", "smith", 50.0f,
         60.0f / (2.0f * 1.5f * 1.5f)},
        {"a kitchen without efficiency, no library, no cook", "kitchen", "soup", nullptr, 0.0f, 60.0f},
        {"a kitchen and a cook of factor 1.5", "kitchen", "soup", "cook", 0.0f, 40.0f},
    };
    // Serves as both cell and group: the rounds use columns 2, 3 and 4 with groups 101, 102 and
    // 103, so no round meets another's workplace or order.
    uint64_t group = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Written in every round, also when it is 0, because the 50 of the first case would
        // otherwise carry over and shorten the next ones.
        Blackboard::SetValue(HashString("library_voduv"), SimpleVariant(c.library));
        const CellPos cell{static_cast<int32_t>(group - 98), 8};
        Workplace(c.workplace, cell);
        Worker& dwarf = Crafter(cell, CharTask::kCraft, c.product, ++group, 60.0f);
        // The skill may be added after the job was taken, since the work time is worked out in the
        // DoVoduvAtWorkplace call below.
        if (c.skill)
        {
            ASSERT_TRUE(dwarf.GetSkills().AddOrImproveByName(c.skill, 50.0f));
        }
        // A step of 0 starts the work without using any of it up, so the time left and the total
        // are still equal.
        dwarf.DoVoduvAtWorkplace(0.0f);
        EXPECT_EQ(dwarf.GetState(), Worker::kStateTimedWork);
        EXPECT_NEAR(dwarf.GetWorkTime(), c.expected, 1e-3f);
        EXPECT_NEAR(dwarf.GetWorkTimeTotal(), c.expected, 1e-3f);
        ASSERT_NE(dwarf.GetWorkplace(), nullptr);
    }
}

TEST_F(WorkerCraftTest, TheFinishedProductLiesAtTheDwarfsFeetGuardedAndTheOrderAndJobAreGone)
{
    const CellPos cell{4, 8};
    Workplace("smithy", cell);
    Worker& dwarf = Crafter(cell, CharTask::kCraft, "sword", 7, 10.0f);
    ASSERT_TRUE(dwarf.GetSkills().AddOrImproveByName("smith", 50.0f));
    CharTask* job = dwarf.GetTask();
    // A dwarf that may stay under water dives at its workplace.
    dwarf.SetWaterImmune(true);
    // Cleared first, so that the diving seen after the call must come from the call itself.
    dwarf.SetDiving(false);
    dwarf.DoVoduvAtWorkplace(0.0f);
    EXPECT_TRUE(dwarf.IsDiving());
    // The smithy and the smith bring 10 seconds down to 10 / (2 * 1.5), about 3.3, so one second
    // leaves the work running and nothing dropped yet.
    dwarf.DoVoduvAtWorkplace(1.0f);
    EXPECT_TRUE(world.GetCellFlags(cell.x, cell.y) & CellFlags::kAlternate) << "the dwarf works here";
    EXPECT_EQ(DropsAt(cell, "sword"), 0u);
    dwarf.DoVoduvAtWorkplace(10.0f);
    ASSERT_EQ(DropsAt(cell, "sword"), 1u);
    // The guard is twice the configured 4 seconds.
    for (const Ref<DynamicEntity>& item : world.GetDroppedEntities())
        EXPECT_FLOAT_EQ(item->GetCollectGuard(), 8.0f);
    EXPECT_TRUE(manager->GetVoduvOrders().empty());
    EXPECT_EQ(manager->FindTask(cell, CharTask::kCraft), nullptr);
    (void)job;
    EXPECT_EQ(dwarf.GetTask(), nullptr);
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
    EXPECT_EQ(dwarf.GetCraftedItems(), 1);
    EXPECT_GT(dwarf.GetSkills().FindByFlag(Prop_smith)->value.Get(), 50.0f) << "the smith grew";
    // The cell's mark lasts as long as the work; left set, it would show a dwarf still working
    // here.
    EXPECT_FALSE(world.GetCellFlags(cell.x, cell.y) & CellFlags::kAlternate);
    EXPECT_TRUE(dwarf.HasGrab()) << "the fall catch is armed under the dwarf";
}

TEST_F(WorkerCraftTest, ABookIsMadeWithoutADropAndAVanishedWorkplaceOrInactiveJobEndsTheWork)
{
    const CellPos cell{4, 8};
    Workplace("lab", cell);
    Worker& scholar = Crafter(cell, CharTask::kCraft, "tome", 9, 5.0f);
    scholar.DoVoduvAtWorkplace(0.0f);
    // The lab has no efficiency and the dwarf no skill, so the 5 seconds are not shortened by them
    // and 6 are enough. The book counts as crafted although nothing lies on the ground.
    scholar.DoVoduvAtWorkplace(6.0f);
    EXPECT_EQ(DropsAt(cell, "tome"), 0u);
    EXPECT_EQ(scholar.GetCraftedItems(), 1);

    // No workplace at the cell: the job is aborted on arrival.
    Worker& lost = Crafter(CellPos{8, 8}, CharTask::kCraft, "sword", 10, 5.0f);
    lost.DoVoduvAtWorkplace(0.0f);
    EXPECT_EQ(lost.GetActivity(), AI::kActivityNone);
    EXPECT_EQ(lost.GetTask(), nullptr);
    // An inactive job: aborted too.
    Workplace("smithy", CellPos{6, 8});
    Worker& idle = Crafter(CellPos{6, 8}, CharTask::kCraft, "sword", 11, 5.0f);
    // Switched off after the dwarf took it, with a fitting workplace present, so the inactive job
    // is the one reason left for the abort.
    idle.GetTask()->SetActive(false);
    idle.DoVoduvAtWorkplace(0.0f);
    EXPECT_EQ(idle.GetActivity(), AI::kActivityNone);
}

TEST_F(WorkerCraftTest, AnOrderOfTheSecondKindGivesARandomPartOfTheRecipeList)
{
    struct Case
    {
        const char* what;
        size_t entries;
        int32_t produceCount;
        // Entries are divided by the produce count, then some are lost: quotients of 10 and 5 lose
        // 3, a quotient of 2 loses 1, and a single entry yields nothing.
        size_t expected;
    };
    const std::vector<Case> cases = {
        {"10 entries, produce 1: 10 - 3", 10, 1, 7},
        {"2 entries, produce 1: 2 - 1", 2, 1, 1},
        {"10 entries, produce 2: 5 - 3", 10, 2, 2},
        {"1 entry: nothing", 1, 1, 0},
    };
    int32_t x = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // This is the loaded recipe itself, not a copy, so both fields are set anew in each round.
        Recipe* recipe = VoduvResource::Get(Res("axe"))->GetRecipe();
        // With identical entries a random choice can't change what is dropped, which leaves the
        // number of drops as an exact check.
        recipe->ingredients.assign(c.entries, Recipe::Ingredient{Res("iron"), 1});
        recipe->produceCount = c.produceCount;
        const CellPos cell{x, 8};
        // Moving on two columns keeps the iron of one case out of the next case's count.
        x += 2;
        Workplace("smithy", cell);
        // The job type selects the second kind: the dwarf gives back ingredients, so neither the
        // axe nor the crafted counter appears below.
        Worker& dwarf = Crafter(cell, CharTask::kCraftStarted, "axe", 20 + static_cast<uint64_t>(x), 3.0f);
        dwarf.DoVoduvAtWorkplace(0.0f);
        dwarf.DoVoduvAtWorkplace(5.0f);
        EXPECT_EQ(DropsAt(cell, "iron"), c.expected);
        EXPECT_EQ(DropsAt(cell, "axe"), 0u);
        EXPECT_EQ(dwarf.GetCraftedItems(), 0);
    }
}

TEST_F(WorkerCraftTest, TheCraftingQueueTimesOrdersByTheirRecipeAndCountsThemByKind)
{
    manager->AddVoduvOrders(Res("sword"), 2, false);
    manager->AddVoduvOrders(Res("soup"), 1, true);
    manager->AddVoduvOrders(Res("iron"), 3, false);
    // A reference to the live queue, so the size checked at the end already reflects the removal.
    const std::vector<AIManager::VoduvOrder>& orders = manager->GetVoduvOrders();
    ASSERT_EQ(orders.size(), 3u) << "a resource without a recipe gives no order";
    // Each recipe entry adds 5 seconds: 3 * 5 = 15. The soup has 3 entries too, and 15 / 3 = 5, so
    // its produce count of 8 does not divide the time by 8.
    EXPECT_FLOAT_EQ(orders[0].time, 15.0f) << "3 entries";
    EXPECT_FLOAT_EQ(orders[2].time, 5.0f) << "3 entries, produce 8: divided by 3";
    EXPECT_EQ(orders[0].workplace, static_cast<int32_t>(Prop_smithy));
    // Orders for the same product get separate groups, so one can be removed without the other.
    EXPECT_NE(orders[0].group, orders[1].group);
    EXPECT_EQ(manager->CountVoduvOrders(Res("sword")), 2);
    EXPECT_EQ(manager->CountVariantVoduvOrders(Res("soup")), 1);
    EXPECT_EQ(manager->CountVoduvOrders(Res("soup")), 0);
    // Copied before the removal, because the element it is read from is gone or replaced
    // afterwards.
    const uint64_t group = orders[0].group;
    EXPECT_TRUE(manager->RemoveVoduvOrder(group));
    EXPECT_EQ(manager->FindVoduvOrder(group), nullptr);
    EXPECT_FALSE(manager->RemoveVoduvOrder(group));
    EXPECT_EQ(orders.size(), 2u);
}
