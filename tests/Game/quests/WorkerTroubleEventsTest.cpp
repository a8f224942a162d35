// The event log's entries about a dwarf in trouble: valid while the trouble lasts, one entry per
// kind and dwarf, dropped by the log once invalid or too old.
#include "Source/Game/quests/WorkerTroubleEvents.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/quests/EventsManager.h"
#include "core/Config.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class WorkerTroubleEventsTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone"/>)");
        Blocks(R"(<block name="rock" resource="stone"/>)");
        LoadResourcesAndBlocks();
        world.Create(16, 8);
        Config::Instance()->eventvalidtimehunger = 90.0f;
        events = EventsManager::Instance();
    }
    void TearDown() override
    {
        EventsManager::ReleaseInstance();
        dwarves.clear();
        Config::ReleaseInstance();
        Worker::ResetSharedTables();
        WorldDataTest::TearDown();
    }
    Worker& Dwarf()
    {
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        dwarf.SetGravity(false);
        dwarf.SetCell(3, 4);
        dwarf.SetSatiety(10);
        dwarf.SetSatietyReserve(2.0f);
        dwarf.SetHealth(2.0f, 100.0f);
        return dwarf;
    }

    EventsManager* events = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

TEST_F(WorkerTroubleEventsTest, EachKindIsValidWhileItsTroubleLasts)
{
    Worker& dwarf = Dwarf();
    Ref<InfoEvent> hungry(new WorkerHungryEvent(dwarf));
    Ref<InfoEvent> hurt(new WorkerLowHealtEvent(dwarf));
    Ref<InfoEvent> water(new WorkerInWaterEvent(dwarf));
    EXPECT_EQ(hungry->GetKind(), 3);
    EXPECT_EQ(water->GetKind(), 4);
    EXPECT_EQ(hurt->GetKind(), 5);
    EXPECT_EQ(hungry->GetCell(), vec2i(3, 4));
    EXPECT_FLOAT_EQ(hungry->GetLifetime(), 90.0f);
    EXPECT_EQ(hungry->GetSubject(), &dwarf);

    EXPECT_TRUE(hungry->IsValid());
    EXPECT_TRUE(hurt->IsValid());
    EXPECT_FALSE(water->IsValid()) << "not swimming";
    // Exactly 3 still counts; above it the trouble is over.
    dwarf.SetSatietyReserve(3.0f);
    dwarf.SetHealth(3.0f, 100.0f);
    EXPECT_TRUE(hungry->IsValid());
    EXPECT_TRUE(hurt->IsValid());
    dwarf.SetSatietyReserve(3.5f);
    dwarf.SetHealth(3.5f, 100.0f);
    EXPECT_FALSE(hungry->IsValid());
    EXPECT_FALSE(hurt->IsValid());

    // The dwarf gone: invalid, and its cell the one it was raised at.
    dwarf.SetSatietyReserve(1.0f);
    dwarf.SetCell(5, 4);
    EXPECT_EQ(hungry->GetCell(), vec2i(5, 4));
    dwarves.clear();
    EXPECT_FALSE(hungry->IsValid());
    EXPECT_EQ(hungry->GetCell(), vec2i(3, 4));
    hungry->OnClick();
    hurt->OnClick();
    water->OnClick();
}

TEST_F(WorkerTroubleEventsTest, TheLogKeepsOneEntryPerKindAndDwarfAndDropsStaleOnes)
{
    Worker& first = Dwarf();
    Worker& second = Dwarf();
    WorkerTroubleEvent::Raise(first, 3);
    WorkerTroubleEvent::Raise(first, 3);
    WorkerTroubleEvent::Raise(second, 3);
    WorkerTroubleEvent::Raise(first, 5);
    WorkerTroubleEvent::Raise(first, 7);
    ASSERT_EQ(events->GetEvents().size(), 3u) << "the same kind about the same dwarf replaces";

    // The second dwarf eats: its entry goes once its grace time (3 s) ran out; the rest go once
    // too old.
    second.SetSatietyReserve(9.0f);
    events->UpdateList(1.0f);
    EXPECT_EQ(events->GetEvents().size(), 3u);
    events->UpdateList(2.0f);
    EXPECT_EQ(events->GetEvents().size(), 2u);
    events->UpdateList(86.0f);
    events->UpdateList(1.0f);
    EXPECT_EQ(events->GetEvents().size(), 2u);
    events->UpdateList(0.0f);
    EXPECT_TRUE(events->GetEvents().empty());

    // A plain event of a kind without a lifetime stays; a switched-off log takes nothing.
    events->AddEvent(new InfoEvent(27, vec2i(1, 1)));
    events->UpdateList(1000.0f);
    EXPECT_EQ(events->GetEvents().size(), 1u);
    events->SetEnabled(false);
    WorkerTroubleEvent::Raise(first, 5);
    EXPECT_EQ(events->GetEvents().size(), 1u);
}

TEST_F(WorkerTroubleEventsTest, ABattleNoticeLastsWhileTheDwarfIsUnderAttackAndOnScreenOnlyOnce)
{
    Worker& first = Dwarf();
    Worker& second = Dwarf();
    Worker& foe = Dwarf();
    Ref<InfoEvent> battle(new WorkerBattleEvent(first));
    EXPECT_EQ(battle->GetKind(), 0);
    EXPECT_FALSE(battle->IsValid()) << "not attacked";
    first.ApplyDamage(&foe, 1.0f, 0);
    EXPECT_TRUE(battle->IsValid());

    // On screen a second notice is not added while one is in the log; off screen it is.
    Worker::SetScreenTestOverride(1);
    WorkerTroubleEvent::Raise(first, 0);
    WorkerTroubleEvent::Raise(second, 0);
    EXPECT_EQ(events->GetEvents().size(), 1u);
    // Off screen a notice about a dwarf within seven cells tells of the same fight and replaces
    // the listed one; one further away is a notice of its own.
    Worker::SetScreenTestOverride(0);
    second.SetCell(9, 1);
    WorkerTroubleEvent::Raise(second, 0);
    EXPECT_EQ(events->GetEvents().size(), 1u) << "6 columns, 3 rows apart: 45";
    Worker& far = Dwarf();
    far.SetCell(16 - 1, 8 - 1);
    second.SetCell(8, 7);
    WorkerTroubleEvent::Raise(far, 0);
    EXPECT_EQ(events->GetEvents().size(), 2u) << "7 columns apart: 49";
    Worker::SetScreenTestOverride(-1);
}
