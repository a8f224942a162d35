// The orders of the dwarf under direct control (dig, attack, build at the clicked cell) and the
// refusal of direct control in a pyramid area.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/Config.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// The pyramid area of the tests: columns 8 to 10 of rows 2 to 4.
bool InOrdersTestPyramid(const CellPos& cell, int32_t margin)
{
    // The margin widens the rectangle on all four sides: a margin of 3 accepts columns 5 to 13 and
    // rows -1 to 7, so the cell (5, 3) is inside and (4, 3) is just outside.
    return cell.x >= 8 - margin && cell.x <= 10 + margin && cell.y >= 2 - margin && cell.y <= 4 + margin;
}

// The fixture gives each test a small world with a rock floor, and makes dwarves that are already
// listed with the AI manager and under direct control, so a test can order them at once. The
// managers and the task services are global, so whatever SetUp or a test changes in them has to be
// undone in TearDown.
class WorkerDirectOrdersTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone" build="rock"/><resource name="plank" build="boards"/>
            <resource name="waterdrop"/><resource name="sword" class="weapon" properties="attack=3"/>
            <resource name="bow" class="weapon" properties="attack=2,missile"/>)");
        Blocks(R"(<block name="rock" resource="stone"/><block name="boards" resource="plank"/>
            <block name="water" resource="waterdrop" properties="water"/><block name="bare"/>)");
        // Block and Res look names up in the world, so both tables have to be loaded before the
        // first lookup below.
        LoadResourcesAndBlocks();
        world.Create(20, 20);
        // Row 9 is rock over the whole width, right under the dwarves that the tests place in row
        // 8. It also puts a rock at (12, 9), so the dig order there fails for its distance and not
        // for want of a block.
        for (int32_t x = 0; x < 20; ++x)
            world.GetCell(CellPos{x, 9})->front = static_cast<int16_t>(Block("rock"));
        world.SetWaterBlockId(Block("water"));
        GameObjectManager::Instance();
        manager = AIManager::Instance();
        savedServices = Worker::GetTaskServices();
        // Starting from empty services keeps the running game's answers out of the tests; the
        // pyramid check is the one service put back in.
        Worker::GetTaskServices() = Worker::TaskServices();
        Worker::GetTaskServices().isInPyramidArea = &InOrdersTestPyramid;
    }
    void TearDown() override
    {
        // The enemy manager was handed plain pointers to these creatures, so they are taken out of
        // it before the vector destroys them.
        for (auto& creature : creatures)
            EnemyManager::Instance()->RemoveActive(creature.get());
        creatures.clear();
        dwarves.clear();
        Worker::GetTaskServices() = savedServices;
        AIManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        Helper::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        Config::ReleaseInstance();
        RemoveGlobalEventListeners(this);
        WorldDataTest::TearDown();
    }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    int32_t Block(const char* name) const { return world.FindBlockTypeIndex(HashString(name)); }
    // This sets the count and does not add to it, so a later call replaces the earlier stock.
    void Stock(const char* name, int32_t count) { VoduvResource::Get(Res(name))->SetStockCount(count); }
    // The returned reference stays valid while more dwarves are added, because the vector holds
    // pointers and only those move when it grows. It ends with dwarves.clear().
    Worker& Dwarf(int32_t x, int32_t y)
    {
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        dwarf.SetCell(x, y);
        // The dwarf is already in the vector here, so the first one gets 1001; after
        // dwarves.clear() the numbers start at 1001 again.
        dwarf.SetIdentity(new BaseIdentifierItem(1000 + dwarves.size()));
        dwarf.GetAnimations().resize(static_cast<size_t>(Worker::kAnimationSlots));
        // Every slot gets its own fake, so whichever animation an order selects is present.
        for (auto& slot : dwarf.GetAnimations())
            slot = Ref<IAnimation>(new FakeAnimation());
        manager->AddWorker(&dwarf);
        dwarf.SetControlled(true);
        return dwarf;
    }
    // A creature stays active until TearDown, so in a test that loops over cases those of the
    // earlier cases are still in the world.
    Battle& Creature(int32_t x, int32_t y, int32_t type, int32_t side)
    {
        creatures.push_back(std::make_unique<Battle>(String("test_creature"), &world));
        Battle& creature = *creatures.back();
        creature.SetCell(x, y);
        creature.SetTypeCode(type);
        creature.SetSide(side);
        EnemyManager::Instance()->AddActive(&creature);
        return creature;
    }
    // The job is compared by address and never read, so the question can also be asked about a job
    // that has been cancelled.
    bool IsListed(const CharTask* job) const
    {
        for (const Ref<CharTask>& task : manager->GetTasks())
            if (task.Get() == job)
                return true;
        return false;
    }

    // The running game's answers, put back after each test.
    Worker::TaskServices savedServices;
    AIManager* manager = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
    std::vector<std::unique_ptr<Battle>> creatures;
};
} // namespace

TEST_F(WorkerDirectOrdersTest, DirectControlIsRefusedNearAPyramid)
{
    struct Case
    {
        const char* what;
        int32_t x, y;
        bool steered;
        bool force;
        bool refused;
    } cases[] = {
        {"steered within 3 cells of the area", 5, 3, true, false, true},
        {"steered inside the area", 9, 3, true, false, true},
        {"steered 4 cells away", 4, 3, true, false, false},
        {"not steered and not forced", 9, 3, false, false, false},
        {"forced (the selection) without control", 9, 3, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The hints live in a global helper; without a fresh one, the hints of earlier cases would
        // spoil the count of exactly one.
        Helper::ReleaseInstance();
        Worker& dwarf = Dwarf(c.x, c.y);
        // Dwarf() switches control on, so the cases without steering have to switch it off again.
        dwarf.SetControlled(c.steered);
        EXPECT_EQ(dwarf.CheckNoMagicArea(c.force), c.refused);
        EXPECT_FALSE(dwarf.IsControlled() && c.refused) << "a refusal ends direct control";
        EXPECT_EQ(dwarf.IsControlled(), c.steered && !c.refused);
        if (c.refused)
        {
            ASSERT_EQ(Helper::Instance()->GetHints().size(), 1u);
            EXPECT_EQ(Helper::Instance()->GetHints()[0].text, "NoMagicPyramide");
        }
        else
            EXPECT_TRUE(Helper::Instance()->GetHints().empty());
    }
}

TEST_F(WorkerDirectOrdersTest, ADigOrderAtTheClickedCell)
{
    struct Case
    {
        const char* what;
        CellPos cell;
        // Zero differs from -1: the cell then holds water, but there is no waterdrop in stock.
        int32_t waterStock; // -1: no water at the cell
        bool dug;
        const char* removed;
        int32_t layer;
    } cases[] = {
        {"a rock beside the dwarf", {6, 9}, -1, true, "rock", CharTask::kLayerFront},
        {"water with its resource in stock is drained first", {6, 8}, 1, true, "water", CharTask::kLayerBack},
        {"water without stock and no block: nothing", {6, 8}, 0, false, nullptr, 0},
        {"a wall block yields its resource", {4, 8}, -1, true, "boards", CharTask::kLayerBack},
        {"a block without a resource: nothing", {6, 7}, -1, false, nullptr, 0},
        {"a cell the dwarf has not reached: only the walk", {12, 9}, -1, false, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        world.GetCell(CellPos{4, 8})->back = static_cast<int16_t>(Block("boards"));
        world.GetCell(CellPos{6, 7})->front = static_cast<int16_t>(Block("bare"));
        // Both water cases and the dry ones share this cell, so its level is written anew for each
        // case: 5 for a stock of 0 or more, otherwise 0.
        Water::SetCellWater(world, CellPos{6, 8}, c.waterStock >= 0 ? 5 : 0);
        Stock("waterdrop", std::max(c.waterStock, 0));
        Worker& dwarf = Dwarf(5, 8);
        // A push that is not zero shows that the order itself stops it, which is expected of
        // refused orders too, as is the new path goal.
        dwarf.SetPushVelocity(vec2f(3.0f, 0.0f));
        // A build order already stands at the clicked cell, so the case can show that an accepted
        // dig cancels it.
        Ref<CharTask> build(new CharTask(c.cell.x, c.cell.y, CharTask::kBuild));
        CharTask* standing = manager->ListTask(build);
        EXPECT_EQ(dwarf.OrderDig(c.cell), c.dug);
        EXPECT_EQ(dwarf.GetPushVelocity().x, 0.0f);
        EXPECT_EQ(dwarf.GetPathGoal(), vec2i(c.cell.x, c.cell.y));
        if (c.dug)
        {
            CharTask* job = dwarf.GetTask();
            ASSERT_NE(job, nullptr);
            EXPECT_TRUE(IsListed(job));
            EXPECT_EQ(job->GetType(), CharTask::kDig);
            EXPECT_EQ(job->GetRemoveBlock(), Block(c.removed));
            EXPECT_EQ(job->layer, c.layer);
            EXPECT_EQ(job->worker, &dwarf);
            EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityDig);
            EXPECT_FALSE(IsListed(standing)) << "the orders at the cell are cancelled";
        }
        else
        {
            EXPECT_EQ(dwarf.GetTask(), nullptr);
            // A refused dig leaves the standing order alone, so it is removed by hand and cannot
            // reach the next case.
            manager->RemoveTask(standing);
        }
        // The job points back at its dwarf, so it leaves the list before the dwarf is destroyed.
        if (dwarf.GetTask())
            manager->RemoveTask(dwarf.GetTask());
        dwarves.clear();
    }
}

TEST_F(WorkerDirectOrdersTest, AnAttackOrderNeedsReachAndSight)
{
    struct Case
    {
        const char* what;
        const char* weapon;
        // The dwarf stands at column 5 of the same row, so columns 6, 7, 9 and 10 give squared
        // distances of 1, 4, 16 and 25.
        int32_t targetX;
        int32_t type;
        int32_t side;
        // The wall stands at column 7 and its target at column 8. The squared distance of 9 is
        // within the bow's reach, so only the wall can refuse the attack.
        bool wall;
        bool attacks;
    } cases[] = {
        {"close: a squared distance of 2", "sword", 6, 0x400, 2, false, true},
        {"close: 4 is too far", "sword", 7, 0x400, 2, false, false},
        {"a missile weapon reaches 16", "bow", 9, 0x400, 2, false, true},
        {"a missile weapon: 25 is too far", "bow", 10, 0x400, 2, false, false},
        {"a wall in between", "bow", 8, 0x400, 2, true, false},
        {"the colony's own yeti", "sword", 6, Worker::kTypePrisoner, 1, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The -1 clears the cell again for the cases without a wall.
        world.GetCell(CellPos{7, 8})->front = static_cast<int16_t>(c.wall ? Block("rock") : -1);
        Worker& dwarf = Dwarf(5, 8);
        dwarf.SetSlotItem(Worker::kWeaponSlot, Res(c.weapon));
        Battle& target = Creature(c.targetX, 8, c.type, c.side);
        dwarf.OrderAttack(&target);
        EXPECT_EQ(dwarf.GetAttackTarget() == &target, c.attacks);
        EXPECT_EQ(dwarf.GetActivity() == Worker::kActivityFight, c.attacks);
        if (c.attacks)
        {
            EXPECT_EQ(dwarf.GetState(), AI::kStateAttacking);
            // The name is turned into a std::string because comparing two char pointers would
            // compare addresses.
            EXPECT_EQ(dwarf.IsRangedStance(), std::string(c.weapon) == "bow");
            EXPECT_EQ(dwarf.GetAnimationIndex(), std::string(c.weapon) == "bow" ? 23 : 8);
        }
        dwarves.clear();
    }
    Worker& dwarf = Dwarf(5, 8);
    dwarf.OrderAttack(nullptr);
    EXPECT_EQ(dwarf.GetAttackTarget(), nullptr);
}

TEST_F(WorkerDirectOrdersTest, ABuildOrderTakesTheUnitFromTheStockAtOnce)
{
    Stock("plank", 2);
    Worker& dwarf = Dwarf(5, 8);
    dwarf.OrderBuild(CellPos{6, 8}, Res("plank"));
    CharTask* job = dwarf.GetTask();
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(IsListed(job));
    EXPECT_EQ(job->GetType(), CharTask::kBuild);
    EXPECT_EQ(job->GetPlaceResource(), Res("plank"));
    EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityBuild);
    EXPECT_EQ(std::count(dwarf.GetCarried().begin(), dwarf.GetCarried().end(), Res("plank")), 1);
    // No update has run since the order, so the fall from 2 to 1 comes from the order alone.
    EXPECT_EQ(VoduvResource::Get(Res("plank"))->GetStockCount(), 1) << "before the dwarf reaches the cell";
}

TEST_F(WorkerDirectOrdersTest, ABuildOrderIsRefusedFarAwayOrOnACreature)
{
    Stock("plank", 2);
    Worker& far = Dwarf(5, 8);
    far.OrderBuild(CellPos{12, 8}, Res("plank"));
    EXPECT_EQ(far.GetTask(), nullptr);
    EXPECT_EQ(far.GetPathGoal(), vec2i(12, 8)) << "the dwarf is sent there";

    // The same cell accepts a build order in the test above, so the creature standing on it is
    // what makes the difference here.
    Creature(6, 8, 0x400, 2);
    Worker& blocked = Dwarf(5, 8);
    blocked.OrderBuild(CellPos{6, 8}, Res("plank"));
    EXPECT_EQ(blocked.GetTask(), nullptr);
    // The count is read after both orders, so it shows that neither refusal took a plank.
    EXPECT_EQ(VoduvResource::Get(Res("plank"))->GetStockCount(), 2);
    EXPECT_TRUE(blocked.GetCarried().empty());
}

TEST_F(WorkerDirectOrdersTest, StopAndAbortHaltsAMovingDwarf)
{
    Worker& moving = Dwarf(5, 8);
    moving.SetStateRaw(AI::kStateWalking);
    moving.StopAndAbort();
    EXPECT_EQ(moving.GetState(), AI::kStateRefusing);

    // This dwarf was never set walking, and the call must leave it standing instead of putting it
    // into the refusing state.
    Worker& standing = Dwarf(6, 8);
    standing.StopAndAbort();
    EXPECT_EQ(standing.GetState(), AI::kStateStanding);
}
