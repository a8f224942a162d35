// The dwarf's start-up equipment and its errands to a table when idle.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/StartupEquipBehaviour.h"
#include "Source/Game/dwarves/TakeToTableBehaviour.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/world/BlocksManager.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Checks two dwarf behaviours in a 10 by 10 world: one hands out start-up equipment, the other
// sends an idle dwarf to a table with a resource. Each behaviour is made by name through the
// factory, given its parameters as configuration text and woken, after which the tests drive it by
// hand. The equipment cases call Start once and then read the dwarf's slots and the world's stock.
// The errand cases use a derived fixture with two tables and step Update in half-second frames
// until the dwarf holds an assignment.
class DwarfSupportTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="helm" class="helmet"/><resource name="oldhelm" class="helmet"/>
            <resource name="cap" class="helmet"/><resource name="pick" class="pick"/>
            <resource name="ring" class="item"/><resource name="amulet" class="item"/>
            <resource name="beer"/>)");
        Blocks(R"(<block name="table" properties="table" through="true"/><block name="rock"/>)");
        LoadResourcesAndBlocks();
        world.Create(10, 10);
        // A fixed seed makes random choices repeat from run to run.
        Random::Seed(4);
    }
    void TearDown() override
    {
        // The manager is a singleton that outlives the fixture, so the tables reported to it in
        // one test must go before the next test starts.
        BlocksManager::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    int32_t Res(const char* name) { return world.FindResourceIndex(HashString(name)); }
    int32_t Stock(const char* name) { return world.GetStockCount(Res(name)); }
    template <class B>
    B* Attach(GameObject& owner, const char* name, const std::string& params)
    {
        // The cast is unchecked: the name handed to the factory and the template argument have to
        // mean the same class.
        auto* behaviour = static_cast<B*>(GameBehaviourFactory::Instance()->Create(name));
        behaviour->SetConfigText(String("<c>" + params + "</c>"));
        // The owner is set before Awake because the errand's dwarf is expected to be known as soon
        // as Attach returns, with no Update in between.
        owner.AddComponent(behaviour);
        behaviour->LoadConfig();
        behaviour->Awake();
        return behaviour;
    }
    // Start does the whole work in one call and then asks for the behaviour's removal, so every
    // call of Equip attaches a new one.
    void Equip(Worker& dwarf, const char* items)
    {
        auto* equip = Attach<StartupEquipBehaviour>(dwarf, "StartupEquipBehaviour",
                                                    std::string("<equip value=\"") + items + "\"/>");
        equip->Start();
        EXPECT_TRUE(equip->IsDestroyPending());
    }
};

TEST_F(DwarfSupportTest, StartupEquipmentFillsFreeSlotsAndPassesOverTakenOnes)
{
    Worker dwarf;
    // The unknown name sits in the middle of the list on purpose: it must not stop the entries
    // around it, and beer, which has no class, must find no slot.
    Equip(dwarf, "helm,pick,nosuchitem,beer");
    EXPECT_EQ(dwarf.GetSlotItem(0), Res("helm"));
    EXPECT_EQ(dwarf.GetSlotItem(3), Res("pick"));
    EXPECT_EQ(Stock("helm"), 0) << "the unit added to stock went to the dwarf";
    EXPECT_EQ(Stock("beer"), 0) << "an item no slot takes is passed over";

    // A slot holding an item that is not its default keeps it; the stock is not touched.
    Worker veteran;
    veteran.SetSlotItem(0, Res("oldhelm"));
    Equip(veteran, "helm");
    EXPECT_EQ(veteran.GetSlotItem(0), Res("oldhelm"));
    EXPECT_EQ(Stock("helm"), 0);
    EXPECT_EQ(Stock("oldhelm"), 0);

    // The slot's default item is replaced and goes to stock.
    Worker recruit;
    recruit.SetSlotDefault(0, Res("cap"));
    recruit.SetSlotItem(0, Res("cap"));
    Equip(recruit, "helm");
    EXPECT_EQ(recruit.GetSlotItem(0), Res("helm"));
    // The three dwarves share the world's stock and no cap was in it before, so this single cap is
    // the one taken off the recruit.
    EXPECT_EQ(Stock("cap"), 1);
}

// Slot 6 gives up an item that is not its default, unlike slot 0 in the test above, but only while
// slot 7 is empty. The ring first pushes the amulet into stock; once slot 7 is filled, the same
// kind of swap is refused and the ring stays.
TEST_F(DwarfSupportTest, TheItemSlotTakesAnotherItemWhileSlotSevenIsEmpty)
{
    Worker dwarf;
    dwarf.SetSlotItem(6, Res("amulet"));
    Equip(dwarf, "ring");
    EXPECT_EQ(dwarf.GetSlotItem(6), Res("ring"));
    EXPECT_EQ(Stock("amulet"), 1);
    dwarf.SetSlotItem(7, Res("amulet"));
    Equip(dwarf, "amulet");
    EXPECT_EQ(dwarf.GetSlotItem(6), Res("ring")) << "with slot 7 taken the item slot is taken too";
}

TEST_F(DwarfSupportTest, StartupEquipmentOnAnObjectThatIsNoDwarfOnlyRemovesItself)
{
    // A plain GameObject is no Worker, so there is nobody to equip. The helm count of 0 at the end
    // shows that no unit was put into stock for it and left there.
    GameObject box(true, false);
    Worker plain;
    Equip(plain, ""); // an empty list is no error
    auto* equip = Attach<StartupEquipBehaviour>(box, "StartupEquipBehaviour", "<equip value=\"helm\"/>");
    equip->Start();
    EXPECT_TRUE(equip->IsDestroyPending());
    EXPECT_EQ(Stock("helm"), 0);
}

class TakeToTableTest : public DwarfSupportTest
{
protected:
    void SetUp() override
    {
        DwarfSupportTest::SetUp();
        const int32_t table = world.FindBlockTypeIndex(HashString("table"));
        for (CellPos c : {CellPos{2, 5}, CellPos{6, 5}})
        {
            // The cell is written directly instead of through the world's placing call, so the
            // blocks manager is told by hand that a table stands here.
            world.GetCell(c)->front = static_cast<int16_t>(table);
            BlocksManager::Instance()->OnBlockPlaced(c, table, false);
        }
        world.GetCell(CellPos{2, 5})->flags = 0; // (6, 5) stays hidden
        dwarf = std::make_unique<Worker>();
        dwarf->SetWorld(&world);
    }
    void TearDown() override
    {
        // The dwarf holds a pointer to the world and may have an assignment, so it goes before the
        // AI manager and the world do.
        dwarf.reset();
        AIManager::ReleaseInstance();
        DwarfSupportTest::TearDown();
    }
    // Frames of 0.5 s with the dwarf idle (or busy); the seconds until it gets a job.
    float UntilJob(TakeToTableBehaviour* errand, float limit)
    {
        float t = 0.0f;
        while (!Job() && t < limit)
        {
            errand->Update(0.5f);
            t += 0.5f;
        }
        return t;
    }
    // The delivery job the dwarf took, or null.
    const CharTask* Job() const
    {
        const ExPair* pair = dwarf->GetAssignment();
        return pair ? pair->task.Get() : nullptr;
    }
    std::unique_ptr<Worker> dwarf;
};

TEST_F(TakeToTableTest, TheCooldownIsReadWithSixtySecondsForNothing)
{
    // An empty, zero or non-numeric text falls back to 60, while 5 and 2.5 are taken as written.
    // The timer starts at the full cooldown, not at 0, which is what delays the first job.
    for (auto [text, cooldown] : {std::pair{"", 60.0f}, {"0", 60.0f}, {"later", 60.0f}, {"5", 5.0f}, {"2.5", 2.5f}})
    {
        SCOPED_TRACE(text);
        auto* errand = Attach<TakeToTableBehaviour>(*dwarf, "TakeToTableBehaviour",
                                                    std::string("<cooldown value=\"") + text + "\"/>");
        EXPECT_EQ(errand->GetCooldown(), cooldown);
        EXPECT_EQ(errand->GetTimer(), cooldown);
        EXPECT_EQ(errand->GetDwarf(), dwarf.get());
    }
    GameObject box(true, false);
    EXPECT_EQ(Attach<TakeToTableBehaviour>(box, "TakeToTableBehaviour", "")->GetDwarf(), nullptr);
}

TEST_F(TakeToTableTest, AnIdleDwarfCarriesTheResourceToAVisibleTableOncePerCooldown)
{
    auto* errand = Attach<TakeToTableBehaviour>(*dwarf, "TakeToTableBehaviour",
                                                R"(<cooldown value="10"/><resource value="beer"/>)");
    // Five seconds is well over the standing time the errand asks for, so only the cooldown can
    // hold the job back: 20 frames of 0.5 s make the expected 10.
    dwarf->SetStandingTime(5.0f);
    EXPECT_FLOAT_EQ(UntilJob(errand, 100.0f), 10.0f) << "the first job no earlier than one cooldown";
    const CharTask* job = Job();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->GetType(), CharTask::kTakeToTable);
    EXPECT_EQ(job->GetPlaceResource(), Res("beer"));
    EXPECT_EQ(job->GetCell(), (CellPos{2, 5})) << "the hidden table is never chosen";
    EXPECT_EQ(dwarf->GetActivity(), Worker::kActivityWalkToJob);
    EXPECT_EQ(dwarf->GetPathPlanner()->Count(), 1u) << "one goal, its path search started";
}

TEST_F(TakeToTableTest, ABusyDwarfGetsTheJobOnceItHasStoodStillForASecond)
{
    auto* errand = Attach<TakeToTableBehaviour>(*dwarf, "TakeToTableBehaviour",
                                                R"(<cooldown value="10"/><resource value="beer"/>)");
    dwarf->SetState(4);
    dwarf->SetStandingTime(0.0f);
    EXPECT_FLOAT_EQ(UntilJob(errand, 30.0f), 30.0f) << "walking: no job";
    // 30 seconds of frames take the timer from 10 down to about -20. Being overdue, it adds no
    // further wait once the dwarf stands, so only the standing time decides below.
    EXPECT_LT(errand->GetTimer(), -15.0f) << "the timer runs on below zero";
    dwarf->SetState(AI::kStateStanding);
    dwarf->SetStandingTime(1.0f);
    errand->Update(0.5f);
    EXPECT_EQ(Job(), nullptr) << "standing for exactly a second is not enough";
    dwarf->SetStandingTime(1.01f);
    errand->Update(0.5f);
    ASSERT_NE(Job(), nullptr);
    EXPECT_FLOAT_EQ(errand->GetTimer(), 10.0f) << "the next job comes one full cooldown later";
}

// The two conditions are broken one at a time: first a visible table with an unknown resource,
// then a known resource with the last visible table hidden. With a cooldown of 1, five seconds
// leave ample time for a job to appear if either were ignored.
TEST_F(TakeToTableTest, AnUnknownResourceOrNoVisibleTableGivesNoJob)
{
    auto* errand = Attach<TakeToTableBehaviour>(*dwarf, "TakeToTableBehaviour",
                                                R"(<cooldown value="1"/><resource value="nosuch"/>)");
    dwarf->SetStandingTime(5.0f);
    EXPECT_FLOAT_EQ(UntilJob(errand, 5.0f), 5.0f);
    world.GetCell(CellPos{2, 5})->flags = CellFlags::kHidden;
    auto* beer = Attach<TakeToTableBehaviour>(*dwarf, "TakeToTableBehaviour",
                                              R"(<cooldown value="1"/><resource value="beer"/>)");
    EXPECT_FLOAT_EQ(UntilJob(beer, 5.0f), 5.0f);
}
} // namespace
