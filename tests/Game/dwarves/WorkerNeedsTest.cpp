// The dwarf's needs on a small world: satiety falling by movement state and what starving costs,
// the food search around tables, the choice against the meal history, the gain of a meal, the
// walk and the meal with its monotony refusal; holding a bed, its refusals, healing asleep and
// waking; and the timings of the thought bubbles.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/ai/Wish.h"
#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/dwarves/LimitationBehaviour.h"
#include "Source/Game/dwarves/WishEntity.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/world/BlocksManager.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class WorkerNeedsTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(
            <resource name="stone" build="rock"/>
            <resource name="bread" application="food" properties="satiety=2"/>
            <resource name="fish" application="food" properties="satiety=2"/>
            <resource name="cheese" application="food" properties="satiety=2"/>
            <resource name="apple" application="food" properties="satiety=2"/>
            <resource name="pear" application="food" properties="satiety=2"/>
            <resource name="plum" application="food" properties="satiety=2"/>
            <resource name="tonic" application="food" properties="satiety=2,elixir"/>
            <resource name="glowcake" application="food" properties="satiety=2,aura=glow"/>
            <resource name="pebble" application="halfstuff"/>)");
        Blocks(R"(<block name="rock"/><block name="desk" through="true" properties="table"/>
                  <block name="bunk" through="true" properties="bed"/>
                  <block name="goodbunk" through="true" properties="bed,healt=2"/>)");
        LoadResourcesAndBlocks();
        world.Create(12, 12);
        world.InitServices();
        // A floor on row 9, the rows above it explored.
        for (int32_t x = 0; x < 12; ++x)
        {
            world.GetCell(CellPos{x, 9})->front = static_cast<int16_t>(Block("rock"));
            for (int32_t y = 0; y < 9; ++y)
                world.ClearCellFlags(x, y, CellFlags::kHidden);
        }
        new BlocksManager();
        Config& config = *Config::Instance();
        config.satietydecrement = 60.0f;
        config.satietydecrementrun = 30.0f;
        config.healtrestoretime = 0;
        config.doagaintime = 3.0f;
        config.maxmonoreseat = 3;
        config.resttimeinterval = 240.0f;
        manager = AIManager::Instance();
        Worker::SetScreenTestOverride(1);
        Random::Seed(5);
    }
    void TearDown() override
    {
        Worker::SetScreenTestOverride(-1);
        dwarves.clear();
        AIManager::ReleaseInstance();
        BlocksManager::ReleaseInstance();
        Config::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    int32_t Block(const char* name) const { return world.FindBlockTypeIndex(HashString(name)); }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    Worker& Dwarf(CellPos cell, float satiety = 8.0f)
    {
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        dwarf.SetCell(cell.x, cell.y);
        dwarf.SetSatiety(10);
        dwarf.SetSatietyReserve(satiety);
        manager->AddWorker(&dwarf);
        return dwarf;
    }
    void Front(CellPos cell, const char* block)
    {
        world.SetFrontBlock(cell.x, cell.y, Block(block), false);
        BlocksManager::Instance()->OnBlockPlaced(cell, Block(block), false);
    }
    // A food item at rest at the cell (rest state 1: lying on furniture).
    DynamicEntity* Item(const char* resource, CellPos cell, int32_t rest = 1)
    {
        const float size = static_cast<float>(world.GetCellSize());
        DynamicEntity* item = world.SpawnDroppedResource(
            Res(resource),
            vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size), -1);
        item->SetRestState(rest);
        return item;
    }
    std::vector<int32_t> Meals(std::initializer_list<const char*> names) const
    {
        std::vector<int32_t> out;
        for (const char* name : names)
            out.push_back(Res(name));
        return out;
    }
    // Ends the dwarf's queued path searches with the result.
    static void FinishPath(Worker& dwarf, bool found)
    {
        std::vector<Ref<PathInstance>> requests = dwarf.GetRequests();
        for (const Ref<PathInstance>& request : requests)
            if (request->onFinishedFn)
                request->onFinishedFn(found, *request->maker);
    }
    // Puts the dwarf at its cell as the goal it reached.
    static void Arrive(Worker& dwarf)
    {
        const vec2i at = dwarf.GetOccupiedCell();
        dwarf.SetPath({at}, at, PathContainer::kOnGoal, true);
        dwarf.SetStateRaw(AI::kStateArrived);
    }
    // A valid (built) house holding beds at the cells.
    House* AddHouse(std::vector<CellPos> beds, bool built = true)
    {
        Ref<House> house(new House());
        house->start = beds.empty() ? CellPos{1, 8} : beds.front();
        house->cells = {house->start};
        house->built = built;
        house->comfortRate = 1.0f / 60.0f;
        std::vector<Ref<HouseItem>> items;
        for (const CellPos& cell : beds)
            items.emplace_back(new HouseItem(cell));
        house->SetItems(items, {});
        world.GetHouses()->AddRoom(house.Get());
        return house.Get();
    }

    AIManager* manager = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

TEST_F(WorkerNeedsTest, SatietyFallsByMovementStateAndRunningOutCostsOneHealth)
{
    struct Case
    {
        const char* what;
        int32_t state;
        bool noSatiety;
        float idleRate, runRate;
        float after10s;
    };
    const std::vector<Case> cases = {
        {"idle: 10 s / 60", AI::kStateStanding, false, 60.0f, 30.0f, 8.0f - 10.0f / 60.0f},
        {"walking: 10 s / 30", AI::kStateWalking, false, 60.0f, 30.0f, 8.0f - 10.0f / 30.0f},
        {"asleep: nothing", AI::kStateSleeping, false, 60.0f, 30.0f, 8.0f},
        {"a dwarf without satiety", AI::kStateWalking, true, 60.0f, 30.0f, 8.0f},
        {"a zero tuning value leaves satiety alone", AI::kStateStanding, false, 0.0f, 30.0f, 8.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Config::Instance()->satietydecrement = c.idleRate;
        Config::Instance()->satietydecrementrun = c.runRate;
        Worker& dwarf = Dwarf(CellPos{2, 8});
        if (c.noSatiety)
        {
            auto* limits = new LimitationBehaviour();
            limits->noSatiety = true;
            dwarf.AddComponent(limits);
        }
        dwarf.SetStateRaw(c.state);
        for (int i = 0; i < 10; ++i)
            dwarf.UpdateSatiety(1.0f);
        EXPECT_NEAR(dwarf.GetSatietyReserve(), c.after10s, 1e-4f);
    }

    // A new dwarf with maximum 10 starts at 8 and is hungry (below 3) after 300 idle seconds.
    Config::Instance()->satietydecrement = 60.0f;
    Worker& idle = Dwarf(CellPos{3, 8});
    for (int i = 0; i < 299; ++i)
        idle.UpdateSatiety(1.0f);
    EXPECT_GT(idle.GetSatietyReserve(), 3.0f);
    idle.UpdateSatiety(1.0f);
    EXPECT_NEAR(idle.GetSatietyReserve(), 3.0f, 1e-3f);

    // Starving: exactly one health and satiety back at 3, every time it runs out again.
    Worker& starving = Dwarf(CellPos{4, 8}, 0.05f);
    starving.SetHealth(50.0f, 100.0f);
    starving.UpdateSatiety(6.0f);
    EXPECT_FLOAT_EQ(starving.GetHealth(), 49.0f);
    EXPECT_FLOAT_EQ(starving.GetSatietyReserve(), 3.0f);
    starving.UpdateSatiety(180.0f);
    EXPECT_FLOAT_EQ(starving.GetHealth(), 48.0f);

    // A well-fed dwarf heals by "healtrestoretime", up to the maximum.
    Config::Instance()->healtrestoretime = 5;
    Worker& fed = Dwarf(CellPos{5, 8}, 9.0f);
    fed.SetHealth(99.5f, 100.0f);
    fed.SetStateRaw(AI::kStateSleeping);
    fed.UpdateSatiety(1.0f);
    EXPECT_FLOAT_EQ(fed.GetHealth(), 99.5f) << "no such healing while asleep";
    fed.SetStateRaw(AI::kStateStanding);
    fed.UpdateSatiety(1.0f);
    EXPECT_FLOAT_EQ(fed.GetHealth(), 99.7f);
    fed.UpdateSatiety(10.0f);
    EXPECT_FLOAT_EQ(fed.GetHealth(), 100.0f);
}

TEST_F(WorkerNeedsTest, FoodIsFoundOnlyAtUsableTablesAndUnclaimed)
{
    Worker& dwarf = Dwarf(CellPos{1, 8});
    // No table at all.
    EXPECT_EQ(dwarf.GoEat(), nullptr);
    EXPECT_TRUE(Worker::WasSaid("SpeechNoTable"));
    EXPECT_TRUE(dwarf.GetMessages().empty());

    Front(CellPos{6, 8}, "desk");
    // A table but nothing to eat near it: far food, an elixir, a stone, food not at rest.
    Item("bread", CellPos{8, 8});
    Item("tonic", CellPos{6, 8});
    Item("pebble", CellPos{6, 8});
    Item("fish", CellPos{6, 8}, 0);
    EXPECT_EQ(dwarf.GoEat(), nullptr);
    ASSERT_EQ(dwarf.GetMessages().size(), 1u);
    EXPECT_EQ(dwarf.GetMessages()[0].find(": Can`t go eat: No food."), dwarf.GetMessages()[0].size() - 24);
    EXPECT_TRUE(Worker::WasSaid("SpeechNoFood"));

    // Off screen the failure is silent.
    Worker::SetScreenTestOverride(0);
    EXPECT_EQ(dwarf.GoEat(), nullptr);
    EXPECT_EQ(dwarf.GetMessages().size(), 1u);
    Worker::SetScreenTestOverride(1);

    // Diagonal to the table (squared distance 2) is near enough.
    DynamicEntity* diagonal = Item("cheese", CellPos{7, 7});
    EXPECT_EQ(dwarf.GoEat(), diagonal);
    // Claimed by another dwarf it is left alone.
    Worker& other = Dwarf(CellPos{3, 8});
    ASSERT_TRUE(other.CommandEat(true));
    EXPECT_EQ(other.GetClaimedItem(), diagonal);
    EXPECT_EQ(Worker::FindClaimant(diagonal), &other);
    EXPECT_EQ(dwarf.GoEat(), nullptr);
    // A hidden table counts for nothing.
    other.AbortTask();
    EXPECT_EQ(Worker::FindClaimant(diagonal), nullptr) << "aborting the meal releases the claim";
    world.SetCellFlags(6, 8, CellFlags::kHidden);
    EXPECT_EQ(dwarf.GoEat(), nullptr);
}

TEST_F(WorkerNeedsTest, OnASecondLayerClientOnlyTablesNearItsOwnDwarvesServe)
{
    Worker& dwarf = Dwarf(CellPos{1, 8});
    // A table eleven cells away (squared distance 121) with bread on it.
    Front(CellPos{11, 8}, "desk");
    DynamicEntity* bread = Item("bread", CellPos{11, 8});
    ASSERT_EQ(dwarf.GoEat(), bread) << "alone every visible table serves";

    NetworkHelper::SetHlkClientExists(true);
    DynamicEntity* far = dwarf.GoEat();
    // Another dwarf of the colony near the table (squared distance 4, below 65) brings it near.
    Dwarf(CellPos{9, 8});
    DynamicEntity* near = dwarf.GoEat();
    NetworkHelper::SetHlkClientExists(false);
    EXPECT_EQ(far, nullptr);
    EXPECT_TRUE(Worker::WasSaid("SpeechNoTable"));
    EXPECT_EQ(near, bread);
}

TEST_F(WorkerNeedsTest, TheChoicePrefersFoodNeverOrLongestAgoEaten)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> history;
        std::vector<const char*> candidates;
        size_t chosen;
    };
    const std::vector<Case> cases = {
        {"empty history: the first", {}, {"bread", "fish"}, 0},
        {"never eaten wins", {"bread", "fish", "bread"}, {"fish", "cheese"}, 1},
        {"the one eaten longest ago", {"bread", "fish", "bread"}, {"bread", "fish"}, 1},
        {"equal: the earlier candidate", {"fish", "bread"}, {"fish", "fish"}, 0},
    };
    Front(CellPos{6, 8}, "desk");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const Ref<DynamicEntity>& item : world.GetDroppedEntities())
            item->SetRestState(3);
        std::vector<DynamicEntity*> items;
        for (const char* name : c.candidates)
            items.push_back(Item(name, CellPos{6, 8}));
        Worker& dwarf = Dwarf(CellPos{2, 8});
        std::vector<int32_t> history;
        for (const char* name : c.history)
            history.push_back(Res(name));
        dwarf.SetMealHistory(history);
        EXPECT_EQ(dwarf.GoEat(), items[c.chosen]);
    }
}

TEST_F(WorkerNeedsTest, AMealGainsByVarietyLosesByMonotonyAndStaysInRange)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> before;
        const char* food;
        float satiety;
        float expected;
    };
    const std::vector<Case> cases = {
        {"a first meal: its satiety", {}, "bread", 5.0f, 7.0f},
        {"two distinct: no bonus", {"apple"}, "bread", 5.0f, 7.0f},
        {"four distinct: 1.2 times", {"apple", "pear", "plum"}, "cheese", 5.0f, 7.4f},
        {"bread after two breads: 0.9 times", {"bread", "bread"}, "bread", 5.0f, 6.8f},
        {"after four breads: 0.7 times", {"bread", "bread", "bread", "bread"}, "bread", 5.0f, 6.4f},
        {"one bread before: no penalty", {"fish", "bread"}, "bread", 5.0f, 7.0f},
        {"never above the maximum", {}, "bread", 9.5f, 10.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker& dwarf = Dwarf(CellPos{2, 8}, c.satiety);
        std::vector<int32_t> before;
        for (const char* name : c.before)
            before.push_back(Res(name));
        dwarf.SetMealHistory(before);
        dwarf.EatFood(Res(c.food));
        EXPECT_NEAR(dwarf.GetSatietyReserve(), c.expected, 1e-4f);
        EXPECT_EQ(dwarf.GetMealHistory().back(), Res(c.food));
        EXPECT_EQ(dwarf.GetState(), AI::kStateEating);
    }

    // Twenty meals are remembered; what is no food or refused by the level changes nothing.
    Worker& dwarf = Dwarf(CellPos{3, 8}, 5.0f);
    dwarf.SetMealHistory(std::vector<int32_t>(20, Res("fish")));
    dwarf.EatFood(Res("bread"));
    EXPECT_EQ(dwarf.GetMealHistory().size(), 20u);
    EXPECT_EQ(dwarf.CountRecentMeals(-1), 1);
    EXPECT_EQ(dwarf.CountRecentMeals(Res("fish")), 0);
    const float now = dwarf.GetSatietyReserve();
    dwarf.EatFood(Res("pebble"));
    dwarf.EatFood(-1);
    auto* limits = new LimitationBehaviour();
    limits->noEatingOrDrinking = true;
    dwarf.AddComponent(limits);
    dwarf.EatFood(Res("bread"));
    EXPECT_FLOAT_EQ(dwarf.GetSatietyReserve(), now);
    EXPECT_FALSE(dwarf.CommandEat(true)) << "a dwarf that may not eat refuses the order";
}

TEST_F(WorkerNeedsTest, AFoodWithAnAuraShowsItsEffectOnTheDwarfForFourSeconds)
{
    Worker& dwarf = Dwarf(CellPos{2, 8}, 1.0f);
    dwarf.EatFood(Res("bread"));
    EXPECT_TRUE(dwarf.GetTimedEffects().empty());
    dwarf.EatFood(Res("glowcake"));
    ASSERT_EQ(dwarf.GetTimedEffects().size(), 1u);
    EXPECT_FLOAT_EQ(dwarf.GetTimedEffects()[0].remaining, 4.0f);
    EXPECT_FLOAT_EQ(dwarf.GetTimedEffects()[0].offsetX, 0.0f);
    EXPECT_EQ(dwarf.GetState(), Worker::kStateEating);
}

TEST_F(WorkerNeedsTest, AHungryIdleDwarfWalksToTheTableEatsAndEatsOnUntilFull)
{
    Front(CellPos{6, 8}, "desk");
    DynamicEntity* first = Item("bread", CellPos{6, 8});
    DynamicEntity* second = Item("fish", CellPos{6, 8});
    Worker& dwarf = Dwarf(CellPos{2, 8}, 2.5f);

    // The hunger trigger sends the idle dwarf to eat.
    dwarf.UpdateHunger();
    EXPECT_TRUE(dwarf.IsHungry());
    EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityEatItem);
    EXPECT_EQ(dwarf.GetState(), AI::kStateWaitingForPath);
    EXPECT_EQ(dwarf.GetClaimedItem(), first);
    EXPECT_FALSE(dwarf.CommandEat(false)) << "the eat order's cool-down runs";

    FinishPath(dwarf, true);
    EXPECT_EQ(dwarf.GetState(), AI::kStateWalking);
    dwarf.SetCell(6, 8);
    Arrive(dwarf);
    dwarf.DoEatTask(0.1f);
    EXPECT_EQ(dwarf.GetState(), 26) << "at the goal the meal begins";
    dwarf.DoEatTask(0.1f);
    EXPECT_EQ(dwarf.GetState(), AI::kStateEating);
    EXPECT_EQ(first->GetRestState(), 3);
    EXPECT_FLOAT_EQ(first->GetLifeTime(), 0.2f);
    EXPECT_EQ(dwarf.GetClaimedItem(), nullptr);
    EXPECT_FLOAT_EQ(dwarf.GetSatietyReserve(), 4.5f);

    // The eating animation ends in state 0; not yet full, the dwarf goes for the next item.
    dwarf.SetStateRaw(AI::kStateStanding);
    dwarf.DoEatTask(0.1f);
    EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityEatItem);
    EXPECT_EQ(dwarf.GetClaimedItem(), second);

    // Full enough (maximum less 0.3): the meal ends.
    dwarf.SetSatietyReserve(9.8f);
    dwarf.SetStateRaw(AI::kStateStanding);
    dwarf.DoEatTask(0.1f);
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);

    // While another dwarf is hungry, 8 is full enough.
    Dwarf(CellPos{1, 8}, 2.0f);
    for (const auto& [satiety, eatsOn] : {std::pair{7.9f, true}, std::pair{8.0f, false}})
    {
        SCOPED_TRACE(satiety);
        Item("cheese", CellPos{6, 8});
        ASSERT_TRUE(dwarf.CommandEat(true));
        dwarf.SetSatietyReserve(satiety);
        dwarf.SetStateRaw(AI::kStateStanding);
        dwarf.DoEatTask(0.1f);
        EXPECT_EQ(dwarf.GetActivity(), eatsOn ? Worker::kActivityEatItem : AI::kActivityNone);
    }

    // Satiety above 3 re-arms the hunger trigger.
    dwarf.UpdateHunger();
    EXPECT_FALSE(dwarf.IsHungry());
}

TEST_F(WorkerNeedsTest, ATablePlacedLongAfterTheStartIsFoundByAHungryDwarf)
{
    // A minute of frames of a hungry dwarf without a table: it finds none and stays idle. Tables
    // are looked up afresh on each try, so a table laid later is found on the next one.
    Worker& dwarf = Dwarf(CellPos{2, 8}, 2.5f);
    dwarf.SetSize(30, 50);
    for (int32_t frame = 0; frame < 1200; ++frame)
    {
        PathSearchBudget::Reset();
        dwarf.Update(0.05f);
    }
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
    EXPECT_EQ(dwarf.GetClaimedItem(), nullptr);
    ASSERT_TRUE(dwarf.IsHungry());

    Front(CellPos{6, 8}, "desk");
    DynamicEntity* bread = Item("bread", CellPos{6, 8});
    int32_t frame = 0;
    for (; frame < 200 && dwarf.GetClaimedItem() != bread; ++frame)
    {
        PathSearchBudget::Reset();
        dwarf.Update(0.05f);
    }
    EXPECT_EQ(dwarf.GetClaimedItem(), bread) << "after " << frame << " frames";
    EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityEatItem);
}

TEST_F(WorkerNeedsTest, AMealEndsOnMonotonyOnAVanishedItemAndWithoutFood)
{
    Front(CellPos{6, 8}, "desk");
    DynamicEntity* bread = Item("bread", CellPos{6, 8});
    Worker& dwarf = Dwarf(CellPos{6, 8}, 2.0f);
    dwarf.SetMealHistory(Meals({"bread", "bread", "bread"}));
    Worker::SetScreenTestOverride(0);
    Worker::ResetSpeechTimes();
    ASSERT_TRUE(dwarf.CommandEat(true));
    Arrive(dwarf);
    dwarf.DoEatTask(0.1f);
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone) << "three breads in a row: refused";
    EXPECT_EQ(Worker::FindClaimant(bread), nullptr) << "the refusal frees the item for others";
    EXPECT_FALSE(Worker::WasSaid("SpeechICantEat")) << "no hint off screen";
    bread->SetRestState(3);

    // No food: the order fails, the trigger may test again, the cool-down runs.
    EXPECT_FALSE(dwarf.CommandEat(true));
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
    EXPECT_FALSE(dwarf.IsHungry());
    EXPECT_FLOAT_EQ(dwarf.GetEatCooldown(), 3.0f);
}

TEST_F(WorkerNeedsTest, GoingToSleepKeepsOrFindsABedOrSaysWhyNot)
{
    ASSERT_NE(world.GetHouses(), nullptr);
    Worker& dwarf = Dwarf(CellPos{2, 8});
    dwarf.GoSleep();
    EXPECT_TRUE(Worker::WasSaid("SpeechNoHouse"));

    House* empty = AddHouse({}, false);
    dwarf.GoSleep();
    EXPECT_TRUE(Worker::WasSaid("SpeechNoValidHouse"));
    ASSERT_EQ(dwarf.GetMessages().size(), 2u);
    EXPECT_NE(dwarf.GetMessages()[1].find(": Can`t go sleep: No valid house."), std::string::npos);

    House* house = AddHouse({CellPos{4, 8}, CellPos{5, 8}});
    Worker::ResetSpeechTimes();
    dwarf.GoSleep();
    ASSERT_NE(dwarf.GetBed(), nullptr);
    EXPECT_EQ(dwarf.GetBed(), house->beds[0].Get());
    EXPECT_FALSE(Worker::WasSaid("SpeechNoHouse") || Worker::WasSaid("SpeechNoValidHouse") ||
                 Worker::WasSaid("SpeechNoBed"))
        << "success says nothing";

    // The second bed has a sleeper that no longer holds it: not handed out.
    Worker& sleeper = Dwarf(CellPos{5, 8});
    sleeper.SetStateRaw(AI::kStateSleeping);
    Worker& third = Dwarf(CellPos{1, 8});
    third.GoSleep();
    EXPECT_EQ(third.GetBed(), nullptr);
    EXPECT_TRUE(Worker::WasSaid("SpeechNoBed"));
    // Off screen: silent, wishes kept.
    Worker::SetScreenTestOverride(0);
    Worker::ResetSpeechTimes();
    Wish wish;
    third.AddWish(&wish, 0, true, -1);
    third.GoSleep();
    EXPECT_FALSE(Worker::WasSaid("SpeechNoBed"));
    EXPECT_EQ(third.GetWishes().size(), 1u);

    // A bed whose house was dissolved is dropped and another found in the same call.
    sleeper.SetStateRaw(AI::kStateStanding);
    HouseItem* kept = dwarf.GetBed();
    kept->room = nullptr;
    house->beds.erase(house->beds.begin());
    dwarf.GoSleep();
    EXPECT_EQ(dwarf.GetBed(), house->beds[0].Get());
    (void)empty;

    // A pending bed cell from a save links its dwarf first.
    Worker& loaded = Dwarf(CellPos{3, 8});
    House* later = AddHouse({CellPos{7, 8}});
    loaded.SetPendingBedCell(CellPos{7, 8});
    EXPECT_EQ(manager->FindFreeBed(), nullptr);
    EXPECT_EQ(loaded.GetBed(), later->beds[0].Get());
    EXPECT_EQ(loaded.GetPendingBedCell(), (CellPos{0, 0}));
}

TEST_F(WorkerNeedsTest, ASleepingDwarfHealsByItsBedAndWakesWhenItShould)
{
    Front(CellPos{4, 8}, "bunk");
    Front(CellPos{5, 8}, "goodbunk");
    House* house = AddHouse({CellPos{4, 8}, CellPos{5, 8}});
    struct Case
    {
        const char* what;
        CellPos cell;
        bool inBed;
        float gainPerMinute;
    };
    const std::vector<Case> cases = {
        {"a bed: the house's factor", {4, 8}, true, 1.0f},
        {"a bed of healt 2: twice as fast", {5, 8}, true, 2.0f},
        {"the floor: 0.5 a minute", {2, 8}, false, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker& dwarf = Dwarf(c.cell);
        dwarf.SetHealth(10.0f, 100.0f);
        if (c.inBed)
            dwarf.SetBed(c.cell.x == 4 ? house->beds[0].Get() : house->beds[1].Get());
        dwarf.SetState(AI::kStateSleeping);
        dwarf.UpdateSleepHealth(60.0f);
        EXPECT_NEAR(dwarf.GetHealth(), 10.0f + c.gainPerMinute, 1e-3f);
        EXPECT_EQ(dwarf.GetState(), AI::kStateSleeping);
    }

    // Hunger wakes a wounded dwarf; waking starts the rest countdown.
    Worker& hungry = Dwarf(CellPos{2, 8}, 0.05f);
    hungry.SetHealth(10.0f, 100.0f);
    hungry.SetState(AI::kStateSleeping);
    hungry.UpdateSleepHealth(0.1f);
    EXPECT_EQ(hungry.GetState(), AI::kStateStanding);
    EXPECT_FLOAT_EQ(hungry.GetRestCountdown(), 240.0f);
    EXPECT_EQ(hungry.GetAnimationCode(), 83);

    // Full health still sleeps the first 2 s, its health held at the maximum.
    Worker& rested = Dwarf(CellPos{3, 8});
    rested.SetState(AI::kStateSleeping);
    rested.UpdateSleepHealth(0.5f);
    EXPECT_EQ(rested.GetState(), AI::kStateSleeping);
    EXPECT_FLOAT_EQ(rested.GetHealth(), 100.0f);
    rested.Update(2.0f);
    rested.UpdateSleepHealth(0.1f);
    EXPECT_EQ(rested.GetState(), AI::kStateStanding);

    // Past its first seconds a wounded dwarf sleeps on while its health is below the sleep
    // threshold (0 here) or a front block stands at its cell, bed or none. Its size keeps it
    // standing on the floor rather than falling to it.
    Front(CellPos{7, 8}, "bunk");
    const struct
    {
        const char* what;
        CellPos cell;
        int32_t state;
    } wakes[] = {
        {"the floor: awake above the threshold", {1, 8}, AI::kStateStanding},
        {"a bed block at its cell: asleep", {7, 8}, AI::kStateSleeping},
    };
    for (const auto& c : wakes)
    {
        SCOPED_TRACE(c.what);
        Worker& dwarf = Dwarf(c.cell);
        dwarf.SetSize(30, 50);
        dwarf.SetHealth(10.0f, 100.0f);
        dwarf.SetState(AI::kStateSleeping);
        dwarf.Update(2.5f);
        dwarf.UpdateSleepHealth(0.1f);
        EXPECT_EQ(dwarf.GetState(), c.state);
    }
}

TEST_F(WorkerNeedsTest, ArrivingAtTheBedTheDwarfLiesDownUnlessAnotherSleepsThere)
{
    House* house = AddHouse({CellPos{4, 8}});
    Worker& dwarf = Dwarf(CellPos{2, 8});
    ASSERT_TRUE(dwarf.CommandSleep(true));
    EXPECT_EQ(dwarf.GetBed(), house->beds[0].Get());
    EXPECT_EQ(dwarf.GetState(), AI::kStateWaitingForPath);
    FinishPath(dwarf, true);
    EXPECT_EQ(dwarf.GetState(), AI::kStateWalking);
    dwarf.SetCell(4, 8);
    Arrive(dwarf);
    dwarf.DoGoToBedTask(0.1f);
    EXPECT_EQ(dwarf.GetState(), AI::kStateSleeping);
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);

    // A second dwarf sent to the same cell finds it taken: it gives the bed up and looks again.
    Worker& late = Dwarf(CellPos{4, 8});
    late.SetBed(house->beds[0].Get());
    Arrive(late);
    late.DoGoToBedTask(0.1f);
    EXPECT_NE(late.GetState(), AI::kStateSleeping);
    EXPECT_EQ(late.GetBed(), nullptr);
    EXPECT_EQ(late.GetActivity(), Worker::kActivitySleep) << "ordered to sleep again";

    // With no path the dwarf lies down where it stands.
    AddHouse({CellPos{8, 8}});
    Worker& stuck = Dwarf(CellPos{1, 8});
    ASSERT_TRUE(stuck.CommandSleep(true));
    FinishPath(stuck, false);
    EXPECT_EQ(stuck.GetState(), AI::kStateArrived);
    stuck.DoGoToBedTask(0.1f);
    EXPECT_EQ(stuck.GetState(), AI::kStateSleeping);

    // A weak idle dwarf is sent to sleep by its idle checks.
    Worker& weak = Dwarf(CellPos{3, 8});
    weak.SetHealth(1.0f, 100.0f);
    ASSERT_GT(weak.GetRestHealth(), -1.0f);
    auto* limits = new LimitationBehaviour();
    limits->noSleep = true;
    weak.AddComponent(limits);
    EXPECT_FALSE(weak.CommandSleep(true)) << "a dwarf that may not sleep refuses";
}

TEST_F(WorkerNeedsTest, WithoutABedOrATotemTheDwarfSleepsBesideAnExploredWarehouse)
{
    dir.Write("data/items.xml", R"(<items><item name="warehouse" properties="warehouse"/></items>)");
    world.LoadItems(String("data/items.xml"));
    ASSERT_TRUE(Houses::GetTotemCells().empty());
    world.CreateItemEntity(world.FindItem(HashString("warehouse")), CellPos{8, 8}, nullptr, -1);
    struct Case
    {
        bool hidden;
        float satiety;
        bool walks;
    };
    for (const Case& c : {Case{false, 8.0f, true}, Case{true, 8.0f, false}, Case{false, 0.05f, false}})
    {
        SCOPED_TRACE(testing::Message() << c.hidden << " " << c.satiety);
        if (c.hidden)
            world.SetCellFlags(8, 8, CellFlags::kHidden);
        else
            world.ClearCellFlags(8, 8, CellFlags::kHidden);
        Worker& dwarf = Dwarf(CellPos{2, 8}, c.satiety);
        ASSERT_TRUE(dwarf.CommandSleep(true));
        EXPECT_EQ(dwarf.GetBed(), nullptr);
        EXPECT_EQ(dwarf.GetActivity(), Worker::kActivitySleep);
        ASSERT_EQ(dwarf.GetRequests().size(), c.walks ? 1u : 0u);
        if (c.walks)
        {
            EXPECT_EQ(dwarf.GetRequests()[0]->maker->GetContainer()->goal, vec2i(7, 8)) << "the free cell beside it";
        }
    }
    // Someone sleeps beside it already: the next dwarf lies down on the nearest free cell instead.
    Worker& sleeper = Dwarf(CellPos{7, 8});
    sleeper.SetStateRaw(AI::kStateSleeping);
    Worker& dwarf = Dwarf(CellPos{2, 8});
    ASSERT_TRUE(dwarf.CommandSleep(true));
    ASSERT_EQ(dwarf.GetRequests().size(), 1u);
    EXPECT_EQ(dwarf.GetRequests()[0]->maker->GetContainer()->goal, vec2i(6, 8));
    EXPECT_EQ(dwarf.FindFreeCellNear(CellPos{5, 8}), (CellPos{5, 8})) << "a free cell is its own answer";
    // A cell that cannot be entered gives the nearest one that can.
    EXPECT_EQ(dwarf.FindFreeCellNear(CellPos{5, 9}), (CellPos{5, 8})) << "the nearest enterable cell";
}

TEST_F(WorkerNeedsTest, StartingAnActivityForgetsAttackersGoneDeadOrToBeAttacked)
{
    // Worms are never attacked by a dwarf; a passive creature always is.
    constexpr int32_t kWorm = 35853;
    constexpr int32_t kPassiveKind = 8;
    IEnemyBase kept, unregistered, dead, prey;
    for (IEnemyBase* attacker : {&kept, &unregistered, &dead})
        attacker->SetTypeCode(kWorm);
    prey.SetTypeCode(IEnemyBase::kCategoryCreature | 1);
    prey.SetKind(kPassiveKind);
    dead.MarkDead();
    // Every attackable object joins the registry when it is made; one has left it since.
    EnemyManager* enemies = EnemyManager::Instance();
    enemies->RemoveActive(&unregistered);
    Worker& dwarf = Dwarf(CellPos{2, 8});
    for (IEnemyBase* attacker : {&kept, &unregistered, &dead, &prey})
        dwarf.RememberAttacker(attacker, 30.0f);
    dwarf.RememberAttacker(&unregistered, -1.0f);
    ASSERT_EQ(dwarf.GetIgnoreList().size(), 4u);

    dwarf.CommandEat(true); // the start of the meal's activity, whether or not food is found
    EXPECT_TRUE(dwarf.IsRememberedAttacker(&kept));
    EXPECT_FALSE(dwarf.IsRememberedAttacker(&unregistered));
    EXPECT_FALSE(dwarf.IsRememberedAttacker(&dead));
    EXPECT_FALSE(dwarf.IsRememberedAttacker(&prey));
    EXPECT_EQ(dwarf.GetIgnoreList().size(), 1u);
    for (IEnemyBase* attacker : {&kept, &dead, &prey})
        enemies->RemoveActive(attacker);
    EnemyManager::ReleaseInstance();
}

TEST_F(WorkerNeedsTest, WishesShowForTheirTimesAndAsOftenAsTheirCount)
{
    // Before 2 s, shown 3 s, hidden 5 s, stepped in quarter seconds: each phase ends on the first
    // step past its length.
    struct Case
    {
        const char* what;
        int32_t showCount;
        std::vector<float> visibleAt, hiddenAt;
        // The last step at which the wish is alive; -1: it never ends.
        float lastAlive;
    };
    const std::vector<Case> cases = {
        {"twice", 2, {2.5f, 4.5f, 11.0f, 12.5f}, {1.5f, 6.0f, 9.5f, 14.5f, 18.5f}, 19.0f},
        {"once", 1, {2.5f, 4.5f}, {1.5f, 6.0f, 9.5f}, 10.5f},
        {"without limit", 0, {2.5f, 11.0f, 20.0f}, {6.0f, 14.5f}, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Wish wish;
        wish.before = vec2f(2.0f, 2.0f);
        wish.show = vec2f(3.0f, 3.0f);
        wish.interval = vec2f(5.0f, 5.0f);
        wish.showCounts = c.showCount;
        // Whether the wish is shown (and alive) at the time; alive reports its life.
        auto at = [&wish](float time, bool* alive) {
            WishEntity entity(&wish, 0, false, -1);
            for (float t = 0.25f; t <= time + 1e-3f; t += 0.25f)
                entity.Update(0.25f);
            *alive = entity.IsAlive();
            return entity.IsVisible() && entity.IsAlive();
        };
        bool alive = false;
        for (float time : c.visibleAt)
            EXPECT_TRUE(at(time, &alive)) << time;
        for (float time : c.hiddenAt)
            EXPECT_FALSE(at(time, &alive)) << time;
        if (c.lastAlive > 0.0f)
        {
            at(c.lastAlive, &alive);
            EXPECT_TRUE(alive);
            at(c.lastAlive + 0.25f, &alive);
            EXPECT_FALSE(alive);
        }
        else
        {
            at(60.0f, &alive);
            EXPECT_TRUE(alive);
        }
    }

    // Ranges give whole seconds between the whole parts; no delay skips the first wait.
    Wish ranged;
    ranged.before = vec2f(3.7f, 6.2f);
    ranged.show = vec2f(4.0f, 1.0f);
    for (int i = 0; i < 40; ++i)
    {
        WishEntity entity(&ranged, 0, false, -1);
        EXPECT_TRUE(entity.GetBefore() >= 3.0f && entity.GetBefore() <= 6.0f);
        EXPECT_EQ(entity.GetBefore(), static_cast<float>(static_cast<int>(entity.GetBefore())));
        EXPECT_FLOAT_EQ(entity.GetShow(), 4.0f) << "max not above min: min itself";
    }
    EXPECT_FLOAT_EQ(WishEntity(&ranged, 0, true, -1).GetBefore(), 0.0f);
    EXPECT_FLOAT_EQ(WishEntity::BubbleScale(100), 0.5f);
    EXPECT_FALSE(WishEntity(nullptr, 0, false, -1).IsAlive());
}

TEST_F(WorkerNeedsTest, TheDwarfShowsOneWishAtATimeAndDropsFinishedOnes)
{
    Worker& dwarf = Dwarf(CellPos{2, 8});
    Wish first, second;
    first.before = vec2f(1.0f, 1.0f);
    first.show = vec2f(2.0f, 2.0f);
    first.interval = vec2f(100.0f, 100.0f);
    first.showCounts = 1;
    second = first;
    WishEntity* a = dwarf.AddWish(&first, 1, false, -1);
    WishEntity* b = dwarf.AddWish(&second, 0, false, -1);
    EXPECT_EQ(dwarf.AddWish(&first, 0, false, -1), a) << "a wish already shown is not added twice";
    dwarf.UpdateWishesAndWater(1.5f);
    EXPECT_TRUE(a->IsVisible());
    EXPECT_FALSE(b->IsVisible()) << "the step ends at the first visible wish";
    dwarf.UpdateWishesAndWater(1.0f);
    EXPECT_TRUE(a->IsVisible());
    EXPECT_TRUE(b->IsWaitingFirst()) << "while one is visible only visible ones are stepped";

    // Outside the idle states the wishes with the finished mark go.
    dwarf.SetStateRaw(AI::kStateWalking);
    dwarf.UpdateWishesAndWater(0.1f);
    ASSERT_EQ(dwarf.GetWishes().size(), 1u);
    EXPECT_EQ(dwarf.GetWishes()[0].Get(), b);
    dwarf.RemoveWish(&second);
    EXPECT_TRUE(dwarf.GetWishes().empty());
}

namespace
{
TEST_F(WorkerNeedsTest, TheScreenTestAsksTheSharedViewAndLeavesItInPlace)
{
    Worker& dwarf = Dwarf(CellPos{3, 8});
    Worker::SetScreenTestOverride(-1);
    Frustum* view = Frustum::Instance();
    (void)dwarf.IsCellOnScreen();
    // A view made for the question would replace the shared one and free it when it went.
    EXPECT_EQ(Frustum::InstanceIfExists(), view);
    Frustum::ReleaseInstance();
}
} // namespace

TEST_F(WorkerNeedsTest, TheKeysAndTheHudReachTheDwarfThroughTheInterfacesOfItsObject)
{
    // The callers hold the dwarf as a game object and look for the interface on it.
    Front(CellPos{6, 8}, "desk");
    DynamicEntity* bread = Item("bread", CellPos{6, 8});
    Worker& dwarf = Dwarf(CellPos{2, 8});
    GameObject* object = &dwarf;

    auto* control = dynamic_cast<IDwarfControlable*>(object);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->CommandEat(true));
    EXPECT_TRUE(control->IsEating());
    EXPECT_EQ(dwarf.GetClaimedItem(), bread);
    EXPECT_FALSE(control->CommandEat(false)) << "the eat order's cool-down runs";
    ASSERT_TRUE(control->CommandSleep(true));
    EXPECT_TRUE(control->IsSleeping());
    EXPECT_FALSE(control->IsEating());
    EXPECT_FALSE(control->IsGoingToWarehouse());

    // A sleeping dwarf is woken through its wake interface.
    auto* wakable = dynamic_cast<IWakable*>(object);
    ASSERT_NE(wakable, nullptr);
    dwarf.SetState(AI::kStateSleeping);
    wakable->WakeUp();
    EXPECT_EQ(dwarf.GetState(), AI::kStateStanding);
}
