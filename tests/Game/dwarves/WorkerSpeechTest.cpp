// The dwarf's speech and what its name plate shows: the repeat guard of a spoken key shared by all
// dwarves, the tool complaint of a dig job, the display name from the name lists, the action icon
// and the speed of a ranged attack by archery.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/objects/WorldClock.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Fixture with one skill, five male names and a 40 by 12 world. The clock, the speech times and
// the singletons outlive a test, so they are set up before it and put back after it.
class WorkerSpeechTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        dir.Write(Skills::kFile, R"(<skills><skill name="archer" title="Archer" properties="archer=1"/></skills>)");
        // Reads the file written just above, so the order matters; the ranged speed test needs
        // this skill.
        Skills::LoadDefinitions();
        dir.Write(AIManager::kMaleNamesFile, "Adal\nBrom\nCarn\nDurn\nEkk\n");
        // The female list is left empty, so the expected display names come from the five male
        // ones.
        dir.Write(AIManager::kFemaleNamesFile, "");
        Resources(R"(<resource name="stone"/>)");
        Blocks(R"(<block name="rock" resource="stone"/><block name="tree" properties="tree"/>)");
        LoadResourcesAndBlocks();
        world.Create(40, 12);
        // In cells: from a dwarf at x 2, a job at x 6 is 4 away and inside the radius, one at x 30
        // is 28 away and outside.
        Config::Instance()->radiusspeechnotool = 8;
        manager = AIManager::Instance();
        manager->LoadNames();
        // The times are kept per key for the whole class. One left by an earlier test could
        // silence a key here, as the clock starts from 100 again.
        Worker::ResetSpeechTimes();
        // Bubbles of earlier tests in this program are not counted.
        Helper::ReleaseInstance();
        WorldClock = 100.0f;
    }
    void TearDown() override
    {
        // The dwarves go first, while the manager that was given their addresses and the world
        // they were built with still exist.
        dwarves.clear();
        AIManager::ReleaseInstance();
        Helper::ReleaseInstance();
        Config::ReleaseInstance();
        Worker::ResetSpeechTimes();
        WorldClock = 0.0f;
        WorldDataTest::TearDown();
    }
    Worker& Dwarf(int32_t x)
    {
        // The vector holds pointers, so a reference returned earlier stays valid when a later
        // dwarf makes the vector grow.
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        dwarf.SetCell(x, 8);
        manager->AddWorker(&dwarf);
        return dwarf;
    }
    static size_t Bubbles() { return Helper::Instance()->GetHints().size(); }

    AIManager* manager = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

TEST_F(WorkerSpeechTest, AKeyIsSaidOnceIn15SecondsByAllDwarvesTogether)
{
    Worker& a = Dwarf(2);
    Worker& b = Dwarf(5);
    a.Say("SpeechNoBed");
    EXPECT_EQ(Bubbles(), 1u);
    EXPECT_NE(a.GetSpeechBubble(), -1);
    EXPECT_EQ(Helper::Instance()->GetHints().back().prefix, "Speech");
    // The clock is now 114.9, still inside the 15 s that began at 100.
    WorldClock += 14.9f;
    b.Say("SpeechNoBed");
    EXPECT_EQ(Bubbles(), 1u) << "silenced for the other dwarf too";
    EXPECT_EQ(b.GetSpeechBubble(), -1);
    b.Say("SpeechNoHouse");
    EXPECT_EQ(Bubbles(), 2u) << "another key is its own";
    // At 115.1 the key is free, counted from 100. The silenced try at 114.9 did not restart the
    // wait, or only 0.2 s would have passed.
    WorldClock += 0.2f;
    b.Say("SpeechNoBed");
    EXPECT_EQ(Bubbles(), 3u) << "after 15 s the key is said again";
}

TEST_F(WorkerSpeechTest, AForcedOrderToEatOrSleepSaysItsRefusalAgainAtOnce)
{
    Worker::SetScreenTestOverride(1);
    Worker& a = Dwarf(2);
    Worker& b = Dwarf(5);
    // No table in the world, no house: each order is refused with its speech.
    a.Say("SpeechNoTable");
    // Both keys are now on hold for b as well, since the guard is shared.
    a.Say("SpeechNoHouse");
    ASSERT_EQ(Bubbles(), 2u);
    b.CommandEat(false);
    b.CommandSleep(false);
    EXPECT_EQ(Bubbles(), 2u) << "within 15 s the speeches stay silent";
    // The clock has not moved since the silent orders, so only the forced flag can account for the
    // new bubble.
    b.CommandEat(true);
    EXPECT_EQ(Bubbles(), 3u) << "a forced meal order says \"no table\" again";
    // Clears what the meal order left, so that the sleep order meets an idle dwarf.
    b.AbortTask();
    b.SetActivity(AI::kActivityNone);
    b.CommandSleep(true);
    EXPECT_EQ(Bubbles(), 4u) << "a forced sleep order says \"no house\" again";
    // The override is static and TearDown does not touch it, so it is put back here for later
    // tests.
    Worker::SetScreenTestOverride(-1);
}

TEST_F(WorkerSpeechTest, WithoutAToolADigJobIsRefusedWithAComplaintOnlyNearIt)
{
    Worker& dwarf = Dwarf(2);
    Ref<CharTask> near(new CharTask(6, 8, CharTask::kDig));
    Ref<CharTask> far(new CharTask(30, 8, CharTask::kDig));
    EXPECT_TRUE(dwarf.HasToolFor(nullptr));
    // The temporary Ref lives to the end of the full expression, so the raw pointer is valid
    // during the call.
    EXPECT_TRUE(dwarf.HasToolFor(Ref<CharTask>(new CharTask(6, 8, CharTask::kBuild)).Get()) == false)
        << "only a dig job has a tool";
    EXPECT_FALSE(dwarf.HasToolFor(far.Get()));
    EXPECT_FALSE(dwarf.HasToolFor(near.Get()));
    EXPECT_FALSE(Worker::WasSaid("SpeechNoTool")) << "the complaint has no repeat guard of its own";
}

TEST_F(WorkerSpeechTest, TheDisplayNameComesFromTheNameTextOrTheNameList)
{
    struct Case
    {
        const char* what;
        const char* text;
        // Wraps around the list: 7 % 5 = 2, the third name. A value of -1 stands for no index.
        int32_t index;
        std::u16string expected;
    } cases[] = {
        {"index 7 of five names: the third", "", 7, u"Carn"},
        {"index 0", "", 0, u"Adal"},
        {"a name text wins over the list", "Hrolf", 2, u"Hrolf"},
        {"no index and no text: empty", "", -1, u""},
    };
    Worker& dwarf = Dwarf(2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Text and index are both set in each round because one dwarf serves all cases; otherwise
        // "Hrolf" would still win in the last one.
        dwarf.SetNameText(c.text);
        dwarf.SetNameIndex(c.index);
        EXPECT_EQ(dwarf.GetDisplayName(), c.expected);
    }
}

TEST_F(WorkerSpeechTest, TheActionIconAndTheRangedAnimationSpeed)
{
    Worker& dwarf = Dwarf(2);
    EXPECT_EQ(dwarf.GetActionIcon(), 0);
    dwarf.SetActivity(Worker::kActivityBuild);
    EXPECT_EQ(dwarf.GetActionIcon(), 2);
    dwarf.SetActivity(Worker::kActivitySleep);
    EXPECT_EQ(dwarf.GetActionIcon(), 8);
    dwarf.SetActivity(Worker::kActivityUnload);
    EXPECT_EQ(dwarf.GetActionIcon(), 10);
    // The activity stays unload; the flag alone turns icon 10 into 9.
    dwarf.SetSharedStockLoad(true);
    EXPECT_EQ(dwarf.GetActionIcon(), 9) << "a load for the shared stock";
    dwarf.SetSharedStockLoad(false);
    // The unload activity is still set, so icon 3 shows that the target outranks it.
    dwarf.SetClickTarget(CellPos{9, 8});
    EXPECT_EQ(dwarf.GetActionIcon(), 3) << "a click target shows first";

    EXPECT_FLOAT_EQ(dwarf.GetRangedAnimationSpeed(), 1.0f) << "no archery";
    ASSERT_TRUE(dwarf.GetSkills().AddOrImproveByName("archer", 100.0f));
    // Archery of 100 raises the base speed of 1.0 by 0.8.
    EXPECT_NEAR(dwarf.GetRangedAnimationSpeed(), 1.8f, 1e-5f);
}

TEST_F(WorkerSpeechTest, EachBubbleHoldsExactlyItsOwnTextAfterALongerOne)
{
    // A key without a text is shown as the key itself: a long speech, then a short one.
    Worker& a = Dwarf(2);
    Worker& b = Dwarf(5);
    // The order matters: if text storage were reused without being cut to length, the tail of the
    // long key would show after the short one. Two different keys keep the repeat guard out of it.
    a.Say("SpeechOfAKeyLongerThanAnyShortText");
    b.Say("SpeechShort");
    const std::vector<HelpItem>& hints = Helper::Instance()->GetHints();
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_EQ(hints[0].text, "SpeechOfAKeyLongerThanAnyShortText");
    EXPECT_EQ(hints[1].text, "SpeechShort");
}
