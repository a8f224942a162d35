// The quest dispatcher: tasks from the quest file, the activation rules and modes, activation and
// completion by name and by technology, the clean-up of discarded tasks, the recipe book's tasks,
// and the quest record with its older layouts.
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/NotifyManager.h"
#include "Source/Game/quests/QuestRecordVersions.h"
#include "core/HashNoCaseSdbm.h"
#include "tests/Game/quests/QuestTestSupport.h"
#include "tests/support/LittleEndianBytes.h"

#include <gtest/gtest.h>

using testsupport::Bytes;
using testsupport::MemoryByteStream;

namespace
{
// The cases differ on purpose: one event 9 finishes "first" but leaves "second" at one of its two,
// "second" and "third" share a technology, and the last quest has no name. Many tests rely on this
// order, since they address tasks by position.
const char* const kQuestFile = R"(<quests>
    <quest name="first" title="First"><require><shop count="1"/></require><awards exp="10"/></quest>
    <quest name="second" tech="masonry"><require><shop count="2"/></require></quest>
    <quest name="third" tech="masonry"><require><food_to_table count="1"/></require></quest>
    <quest><require><shop/></require></quest>
</quests>)";

class QuestsManagerTest : public questtest::QuestWorldTest
{
protected:
    // The order matters: the base loads the recipes, resources and blocks, and the quest file must
    // be written before CreateFromFile reads it.
    void SetUp() override
    {
        QuestWorldTest::SetUp();
        dir.Write("data/quests.xml", kQuestFile);
        quests = new QuestsManager();
        quests->CreateFromFile();
    }
    // The fixture never deletes the manager through its own pointer; ReleaseInstance ends it, so
    // "quests" must not be used after this. The three managers go before the base takes down the
    // world they were set up on.
    void TearDown() override
    {
        QuestsManager::ReleaseInstance();
        NotifyManager::ReleaseInstance();
        EventsManager::ReleaseInstance();
        QuestWorldTest::TearDown();
    }
    // The index is a position in the list and not a lasting identity: the clean-up moves the last
    // task into a freed place, so the same index can give another task after Update. There is no
    // bounds check.
    QuestInstance* Task(size_t index) { return quests->GetTasks()[index].Get(); }
    // Names come in the order of the active list, so comparisons with the result also check the
    // order in which tasks were activated.
    std::vector<std::string> ActiveNames() const
    {
        std::vector<std::string> names;
        for (const Ref<QuestInstance>& task : quests->GetActive())
            names.push_back(task->GetName());
        return names;
    }
    // Kind 7 is the entry that an activation posts; entries of other kinds in the list are left
    // out of the count.
    size_t TaskNewEvents() const
    {
        size_t n = 0;
        for (const Ref<InfoEvent>& event : EventsManager::Instance()->GetEvents())
            n += event->GetKind() == 7 ? 1 : 0;
        return n;
    }

    // Its constructor installs it as the quests' host and its destructor removes it. As a member
    // it is there before SetUp creates the manager and lasts until after TearDown has released it.
    questtest::RecordingQuestsHost host;
    QuestsManager* quests = nullptr;
};

TEST_F(QuestsManagerTest, TheQuestFileGivesOneWaitingTaskPerQuestWithItsCoreKeys)
{
    ASSERT_TRUE(quests->IsFileLoaded());
    ASSERT_EQ(quests->GetTasks().size(), 4u);
    EXPECT_EQ(Task(0)->GetName(), "first");
    EXPECT_EQ(Task(3)->GetName(), "") << "a quest without a name has the empty name";
    for (const Ref<QuestInstance>& task : quests->GetTasks())
    {
        EXPECT_TRUE(task->IsCoreRead() && task->IsAutoCandidate());
        EXPECT_FALSE(task->AreTextsRead() || task->IsActive());
    }
    EXPECT_TRUE(Task(0)->GetTitle().empty()) << "the texts wait for the activation";

    // The text breaks off inside an attribute, so parsing fails. The new manager takes over as the
    // instance, which is why the checks below go through "broken" and no longer through "quests".
    dir.Write("data/quests.xml", "<quests><quest name=");
    new QuestsManager();
    QuestsManager* broken = QuestsManager::Instance();
    broken->CreateFromFile();
    EXPECT_FALSE(broken->IsFileLoaded());
    EXPECT_TRUE(broken->GetTasks().empty()) << "a broken file gives no tasks";
    EXPECT_NE(broken->AddInstance("runtime"), nullptr) << "run-time tasks still work";
}

TEST_F(QuestsManagerTest, ActivatingReadsTheTextsListsTheTaskAndPostsOneTaskNewEntry)
{
    EXPECT_EQ(quests->ActivateTask(Task(0)), 1);
    EXPECT_TRUE(Task(0)->IsActive());
    EXPECT_EQ(Task(0)->GetTitle(), "First");
    EXPECT_EQ(Task(0)->GetAward().GetExperience(), 10);
    EXPECT_EQ(host.tutorials, std::vector<std::string>{"first_task"});
    EXPECT_EQ(host.indicatorRefreshes, 1);
    EXPECT_EQ(TaskNewEvents(), 1u);
    // ActivateTask returns 1 when it starts a task and 0 when it does nothing. A refused call must
    // also leave the active list and the indicator count as they were.
    EXPECT_EQ(quests->ActivateTask(Task(0)), 0) << "an active task";
    EXPECT_EQ(quests->ActivateTask(nullptr), 0);
    EXPECT_EQ(quests->GetActive().size(), 1u);
    EXPECT_EQ(host.indicatorRefreshes, 1);
    quests->ActivateTask(Task(1));
    EXPECT_EQ(TaskNewEvents(), 1u) << "a newer task_new entry replaces the older";
}

TEST_F(QuestsManagerTest, TheAutomaticStepKeepsAtMostTwoFileTasksAndWaitsInTheTechnologyTreeModes)
{
    // One row: the mode for the step under test, how many tasks are started beforehand, and the
    // names active afterwards. In the sandbox row "first" is started beforehand and the step adds
    // "second"; with two already active, the step adds nothing.
    struct Case
    {
        int32_t mode;
        int activeBefore;
        std::vector<std::string> active;
    };
    const Case cases[] = {
        {RecipeServices::kCraftTree, 0, {"first"}},           {RecipeServices::kSandbox, 1, {"first", "second"}},
        {RecipeServices::kCraftTree, 2, {"first", "second"}}, {RecipeServices::kTechTree, 0, {}},
        {RecipeServices::kOpenedTechTree, 1, {"first"}},
    };
    for (const Case& c : cases)
    {
        quests->Clear();
        quests->CreateFromFile();
        // The preparing steps need a mode that lets tasks start. Without this reset the technology
        // tree mode of the fourth row would still hold in the fifth, and its "first" would never
        // become active.
        services.mode = RecipeServices::kCraftTree;
        for (int i = 0; i < c.activeBefore; ++i)
            quests->ActivateNext();
        services.mode = c.mode;
        quests->ActivateNext();
        EXPECT_EQ(ActiveNames(), c.active) << c.mode << " " << c.activeBefore;
    }

    // Finished, held and run-time tasks are passed over.
    quests->Clear();
    quests->CreateFromFile();
    // The last row left a technology tree mode behind, in which the step would start nothing.
    services.mode = RecipeServices::kCraftTree;
    Task(0)->SetFinished(true);
    Task(1)->SetHeld(true);
    quests->ActivateNext();
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"third"});
    quests->Clear();
    // The list now holds a run-time task only, so the active list stays empty although there is
    // room for two.
    quests->AddInstance("runtime");
    quests->ActivateNext();
    EXPECT_TRUE(quests->GetActive().empty());
}

TEST_F(QuestsManagerTest, FiveSecondsAfterACompletionTheNextTaskStarts)
{
    quests->ActivateNext();
    ASSERT_EQ(ActiveNames(), std::vector<std::string>{"first"});
    quests->OnEvent(9, {});
    EXPECT_TRUE(Task(0)->IsFinished());
    EXPECT_TRUE(quests->GetActive().empty());
    // The delay runs on the notify manager's clock, not on the quest manager's Update: 4.9 seconds
    // is still too early, and 4.9 + 0.2 = 5.1 passes the five.
    NotifyManager::Instance()->Update(4.9f);
    EXPECT_TRUE(quests->GetActive().empty());
    NotifyManager::Instance()->Update(0.2f);
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"second"});
    ASSERT_EQ(quests->GetRaisedEvents().size(), 1u);
    EXPECT_EQ(quests->GetRaisedEvents()[0].event, 9);
}

TEST_F(QuestsManagerTest, TasksStartAndCompleteByNameAndByTechnology)
{
    // This adds a run-time task at index 4 with the same name as the file task at index 1, so the
    // activation below has two candidates.
    quests->AddInstance("second");
    quests->ActivateByName("Second");
    EXPECT_TRUE(quests->GetActive().empty()) << "names compare exactly";
    quests->ActivateByName("second");
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"second"});
    EXPECT_EQ(quests->GetActive()[0].Get(), Task(1)) << "the first of the name in list order";
    EXPECT_FALSE(quests->CompleteByName("third")) << "not active";
    EXPECT_TRUE(quests->CompleteByName("second"));
    EXPECT_TRUE(Task(1)->IsFinished());
    EXPECT_FALSE(quests->CompleteByName("second")) << "already finished";

    // By technology: file tasks of the hash that are neither finished, active nor held.
    Task(2)->SetHeld(false);
    QuestInstance* runtime = quests->GetTasks().back().Get();
    ASSERT_EQ(runtime->GetName(), "second");
    // Of the two file tasks with this technology, "second" is already finished, so "third" alone
    // starts. The run-time "second" shares only the name and stays waiting.
    quests->ActivateTechTasks(String("Masonry"));
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"third"}) << "the key's hash ignores case";
    quests->Clear();
    quests->CreateFromFile();
    Task(2)->SetHeld(true);
    quests->ActivateByTech(HashName("masonry"));
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"second"});
}

TEST_F(QuestsManagerTest, TheCleanUpDropsOnlyLoadedFinishedTasksWithTheDiscardMark)
{
    Task(0)->SetFinished(true);
    Task(0)->SetDiscardMark(true);
    Task(1)->SetDiscardMark(true);
    Task(2)->SetFinished(true);
    // Tasks 0 to 2 cover the combinations: finished and marked, marked only, finished only. Just
    // the first is dropped, which leaves three of four.
    quests->Update(0.5f);
    ASSERT_EQ(quests->GetTasks().size(), 3u);
    EXPECT_EQ(Task(0)->GetName(), "") << "the last task moves into the freed place";
    // "second" still sits at index 1 with its mark, so finishing it now makes it due. The next
    // half second is too soon after the last clean-up; the one after that completes the second and
    // drops it.
    Task(1)->SetFinished(true);
    quests->Update(0.5f);
    EXPECT_EQ(quests->GetTasks().size(), 3u) << "once a second";
    quests->Update(0.5f);
    EXPECT_EQ(quests->GetTasks().size(), 2u);
    // Completing clears the mark.
    QuestInstance* task = Task(0);
    // The mark is set before the task runs. If it outlived Complete, the task would be both
    // finished and marked, and the Update below would drop it.
    task->SetDiscardMark(true);
    quests->ActivateTask(task);
    task->Complete();
    quests->Update(1.0f);
    EXPECT_TRUE(quests->Contains(task));
}

TEST_F(QuestsManagerTest, TheRecipeBooksTasksCountCraftsAndOpenTheirRecipe)
{
    RecipeQuest quest;
    quest.id = String("coal_1");
    quest.title = String("%VoduvItemTitle");
    quest.linkedRecipe = Named("rc").index;
    quest.setting = 20;
    // Two crafts of coal are asked for, so below the stone event counts for nothing, the first
    // coal gives one of two, and the second coal finishes the task.
    quest.requirements = {{RecipeQuest::Require::Craft, {Res("coal")}, 2}};
    // An opened recipe that a file task's award could draw from.
    Recipe& opened = Named("rc");
    opened.SetEnabled(true);
    opened.treeOpened = opened.allowed = true;
    QuestInstance* task = quests->StartGeneratedTask(quest);
    ASSERT_TRUE(task->IsActive());
    EXPECT_FALSE(task->IsAutoCandidate());
    EXPECT_EQ(task->GetAward().GetExperience(), 20);
    EXPECT_TRUE(task->GetAward().GetResources().empty()) << "the book's tasks pay their fixed experience only";
    EXPECT_TRUE(quests->IsRecipeTaskActive(Named("rc").index));
    quests->OnEvent(2, {Res("stone")});
    quests->OnEvent(2, {Res("coal")});
    EXPECT_FALSE(task->IsFinished());
    quests->OnEvent(2, {Res("coal")});
    EXPECT_TRUE(task->IsFinished());
    EXPECT_FALSE(quests->IsRecipeTaskActive(Named("rc").index));
    EXPECT_EQ(task->GetOwnRecipes(), std::vector<int32_t>{Named("rc").index});

    RecipeQuest tech;
    tech.id = String("masonry_2");
    // The two values belong to a single requirement, as the size check below shows; they do not
    // become one requirement each.
    tech.requirements = {{RecipeQuest::Require::TechnologyOpened, {1, 2}, 1}};
    QuestInstance* research = quests->StartGeneratedTask(tech);
    ASSERT_EQ(research->GetRequirements().size(), 1u);
    EXPECT_FALSE(research->GetRequirements()[0]->IsComplete()) << "met on its technology's event only";
}

class QuestsRecordTest : public QuestsManagerTest
{
protected:
    std::vector<uint8_t> Save() const
    {
        MemoryByteStream out;
        EXPECT_TRUE(quests->SaveState(out));
        return out.Bytes();
    }
    // This hides the inherited Load for recipes and resources within this fixture. The list is
    // cleared first so that nothing from an earlier load can pass for a loaded task, and the
    // version scope lasts until LoadState has returned.
    bool Load(const std::vector<uint8_t>& bytes, int version = SaveVersion::kCurrent)
    {
        quests->Clear();
        FileUtils::LoadVersionScope scope(version);
        MemoryByteStream in(bytes);
        return quests->LoadState(in);
    }
};

TEST_F(QuestsRecordTest, TheQuestsSaveAndLoadWithTheirActiveListAndFinishedTasks)
{
    quests->ActivateNext();
    quests->ActivateNext();
    quests->OnEvent(9, {});
    quests->AddInstance("tech_task");
    quests->ActivateByName("tech_task");
    // At this point "first" is finished, "second" is active at one of two, and "tech_task" is an
    // active run-time task: four file tasks and one more make five.
    const std::vector<uint8_t> bytes = Save();
    ASSERT_TRUE(Load(bytes));
    ASSERT_EQ(quests->GetTasks().size(), 5u);
    EXPECT_TRUE(Task(0)->IsFinished()) << "a finished task is saved and read back";
    EXPECT_EQ(ActiveNames(), (std::vector<std::string>{"second", "tech_task"}));
    EXPECT_EQ(Task(1)->GetRequirements()[0]->GetProgress(), 1);
    EXPECT_EQ(Save(), bytes);

    // With a changed quest file, saved file tasks it no longer names are dropped; run-time tasks stay.
    dir.Write("data/quests.xml", R"(<quests><quest name="SECOND"/></quests>)");
    new QuestsManager();
    // Save and Load work through this pointer, so it must follow the new instance.
    quests = QuestsManager::Instance();
    ASSERT_TRUE(Load(bytes));
    std::vector<std::string> names;
    for (const Ref<QuestInstance>& task : quests->GetTasks())
        names.push_back(task->GetName());
    // Of the five saved tasks, "first", "third" and the unnamed one are gone, the finished state
    // of "first" notwithstanding. "second" matches "SECOND" and keeps its saved spelling.
    EXPECT_EQ(names, (std::vector<std::string>{"second", "tech_task"})) << "file names compare without case";
}

TEST_F(QuestsRecordTest, OldLayoutsAndDamagedListsLoadAsFarAsTheyGo)
{
    // The record before any task existed: three zero counts.
    ASSERT_TRUE(Load(Bytes().I32(0).I32(0).I32(0).v));
    EXPECT_TRUE(quests->GetTasks().empty());

    quests->CreateFromFile();
    // A record is the tasks, then the active list, then the reserved list. With nothing active or
    // reserved, each list is just a four-byte zero count, so cutting eight bytes leaves the tasks
    // alone for the cases below to add their own lists.
    const std::vector<uint8_t> tasks = [&] {
        MemoryByteStream out;
        quests->SaveState(out);
        std::vector<uint8_t> all = out.Bytes();
        all.resize(all.size() - 8); // without the two empty name lists
        return all;
    }();
    // Before names, the lists hold 64-bit keys; an entry naming two tasks, or twice, adds each match.
    Bytes keyed;
    // Three active keys and an empty reserved list: "second" twice gives two entries, and 77
    // matches no task and is skipped without failing the load.
    keyed.Append(tasks).I32(3).U64(HashNoCaseSdbm("second")).U64(HashNoCaseSdbm("second")).U64(77).I32(0);
    ASSERT_TRUE(Load(keyed.v, SaveVersion::kQuestListNames - 1));
    EXPECT_EQ(ActiveNames(), (std::vector<std::string>{"second", "second"}));
    Bytes named;
    named.Append(tasks).I32(1).Str("third").I32(1).Str("first");
    ASSERT_TRUE(Load(named.v, SaveVersion::kQuestListNames));
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"third"});
    ASSERT_EQ(quests->GetReserved().size(), 1u);

    struct Bad
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Each row breaks one thing. The negative count is followed by two valid empty lists, so only
    // the count itself can make that load fail; the last row ends where the reserved count should
    // begin.
    const Bad bad[] = {
        {"task count beyond the stream", Bytes().I32(100000).v},
        {"negative task count", Bytes().I32(-2).I32(0).I32(0).v},
        {"active count beyond the stream", Bytes().Append(tasks).I32(50).Str("first").v},
        {"cut inside a task", std::vector<uint8_t>(tasks.begin(), tasks.begin() + 30)},
        {"missing reserved list", Bytes().Append(tasks).I32(0).v},
    };
    for (const Bad& b : bad)
        EXPECT_FALSE(Load(b.bytes)) << b.what;
}
} // namespace
