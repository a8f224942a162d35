// Quest tasks: the two reading stages, the display texts with "%" keys and arguments, events to
// active, waiting, held and finished tasks, activation on progress, the completion cell, what a
// completion does, and the task record with its older layouts and damaged requirement records.
#include "Source/Game/items/RecipeServices.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/NotifyManager.h"
#include "Source/Game/quests/QuestRecordVersions.h"
#include "Source/Game/quests/QuestsManager.h"
#include "framework/engLocal.h"
#include "tests/Game/quests/QuestTestSupport.h"
#include "tests/support/LittleEndianBytes.h"

#include <gtest/gtest.h>

using testsupport::Bytes;
using testsupport::MemoryByteStream;

namespace
{
// Sets up a quest manager with a recording host and a small text file. Tasks are made from XML in
// the same two reading stages as the quest file's tasks, then driven by events or completed
// directly.
class QuestInstanceTest : public questtest::QuestWorldTest
{
protected:
    void SetUp() override
    {
        QuestWorldTest::SetUp();
        // The title text has two places for arguments, %1 and %2. The other texts are plain, so a
        // test can tell a filled text from one that was only looked up.
        dir.Write("quest_texts.xml", "<local><QtTitle>Dig %1 of %2</QtTitle><QtArg>coal</QtArg>"
                                     "<QtPlain>Mine</QtPlain><QtDesc>Dig deep.</QtDesc></local>");
        engLocal::Instance()->LoadFile(u"quest_texts.xml");
        quests = new QuestsManager();
    }
    void TearDown() override
    {
        // The quest manager goes first. Releasing the notification queue also drops activations
        // that a completed task has left waiting, so they cannot fire in a later test.
        QuestsManager::ReleaseInstance();
        NotifyManager::ReleaseInstance();
        EventsManager::ReleaseInstance();
        QuestWorldTest::TearDown();
    }

    // A task of the manager read from the element as the quest file's tasks are: core keys first,
    // then (full) the texts.
    Ref<QuestInstance> FromXml(const std::string& xml, bool full = false)
    {
        engXml document;
        EXPECT_TRUE(document.Parse(xml.c_str())) << xml;
        Ref<QuestInstance> task(quests->AddInstance(""));
        // A new task counts its texts as already read, which keeps run-time tasks from taking
        // anything from the file. The mark must be cleared, or the full read below would leave the
        // texts empty.
        task->SetTextsRead(false);
        // With true only the core keys are read: name, technology, requirements and award. The
        // second call with false adds the texts.
        task->Parse(document.GetRoot(), true);
        if (full)
            task->Parse(document.GetRoot(), false);
        return task;
    }
    // Activation goes through the manager, so the task also enters the active list that events are
    // handed to. The answer 1 confirms that it was started.
    Ref<QuestInstance> Active(const std::string& xml)
    {
        Ref<QuestInstance> task = FromXml(xml, true);
        EXPECT_EQ(quests->ActivateTask(task.Get()), 1);
        return task;
    }

    questtest::RecordingQuestsHost host;
    QuestsManager* quests = nullptr;
};

TEST_F(QuestInstanceTest, TheCoreKeysAreReadFirstAndTheTextsOnlyOnTheFullRead)
{
    // Two of the three requirement elements name a known kind. The title and description have
    // spaces around them, to show that the full read trims them.
    const std::string xml = R"(<quest name="dig" tech="masonry" title="  Into rock " desc=" Dig. " file="dig.png"
        important="false" activate_on_process="true"><require><shop count="2"/><no_such_kind/><food_to_table/></require>
        <awards exp="30" resources="coal-2"/></quest>)";
    Ref<QuestInstance> task = FromXml(xml);
    EXPECT_EQ(task->GetName(), "dig");
    EXPECT_EQ(task->GetTechHash(), HashName("masonry"));
    EXPECT_TRUE(task->IsCoreRead());
    EXPECT_TRUE(task->IsAutoCandidate());
    EXPECT_TRUE(task->ActivatesOnProgress());
    ASSERT_EQ(task->GetRequirements().size(), 2u) << "an element that names no kind makes nothing";
    EXPECT_EQ(task->GetRequirements()[0]->GetRequired(), 2);
    EXPECT_EQ(task->GetAward().GetExperience(), 30);
    ASSERT_EQ(task->GetAward().GetResources().size(), 1u);
    EXPECT_FALSE(task->AreTextsRead());
    EXPECT_TRUE(task->GetTitle().empty());
    EXPECT_TRUE(task->IsImportant() == false && task->GetFile().empty()) << "texts wait for the full read";

    // The same element is read again, now in full. Reading the core keys a second time would
    // double the two requirements to four.
    engXml document;
    ASSERT_TRUE(document.Parse(xml.c_str()));
    task->Parse(document.GetRoot(), false);
    EXPECT_TRUE(task->AreTextsRead());
    EXPECT_EQ(task->GetTitle(), "Into rock");
    EXPECT_EQ(task->GetDesc(), "Dig.");
    EXPECT_EQ(task->GetDisplayTitle(), "Into rock");
    EXPECT_EQ(task->GetFile(), "dig.png");
    EXPECT_FALSE(task->IsImportant());
    EXPECT_EQ(task->GetRequirements().size(), 2u) << "the core keys are read once";

    Ref<QuestInstance> plain = FromXml(R"(<quest name="p"/>)", true);
    EXPECT_TRUE(plain->IsImportant()) << "important by default";
    EXPECT_TRUE(plain->GetRequirements().empty());
    EXPECT_EQ(plain->GetAward().GetExperience(), 0);
    EXPECT_EQ(plain->GetTechHash(), 0u);

    // The mark for read texts is left as the constructor set it. The full read of a complete
    // element must then change nothing, not even the name.
    Ref<QuestInstance> runtime(quests->AddInstance("runtime"));
    runtime->Parse(document.GetRoot(), false);
    EXPECT_EQ(runtime->GetName(), "runtime") << "a run-time task never reads from the file";
    EXPECT_FALSE(runtime->IsAutoCandidate());
}

TEST_F(QuestInstanceTest, DisplayTextsLocaliseKeysAndFillTheirArguments)
{
    host.techTexts = {{"masonry", "Masonry"}};
    struct Case
    {
        const char* title;
        const char* desc;
        const char* displayTitle;
        const char* displayDesc;
    };
    // A title that starts with "%" is split at its commas into a key and its arguments.
    // "%QtTitle,%QtArg,three" looks up "Dig %1 of %2" and fills in coal and three. "#" takes a
    // technology's text, which is empty when unknown. A text without the leading "%" stays as
    // written, commas and inner keys included.
    const Case cases[] = {
        {"%QtTitle,%QtArg,three", "%QtDesc", "Dig coal of three", "Dig deep."},
        {"%QtTitle,#masonry,#unknown", "plain", "Dig Masonry of ", "plain"},
        {"%QtPlain", "", "Mine", ""},
        {"Mine %1,%QtArg", "Dig %QtDesc", "Mine %1,%QtArg", "Dig %QtDesc"},
    };
    for (const Case& c : cases)
    {
        QuestInstance task;
        task.SetTexts(c.title, c.desc);
        task.RebuildTexts();
        EXPECT_EQ(task.GetDisplayTitle(), c.displayTitle) << c.title;
        EXPECT_EQ(task.GetDisplayDesc(), c.displayDesc) << c.desc;
    }
}

TEST_F(QuestInstanceTest, InTheTechnologyTreeModesTheTechnologyTextsComeFirst)
{
    // QtPlain now has a text in both sources, "Mine" in the language file and "Research" among the
    // technology texts, so the result shows which is asked first. QtArg is only in the language
    // file and must be found in each mode.
    host.techTexts = {{"QtPlain", "Research"}};
    for (const int32_t mode : {RecipeServices::kCraftTree, RecipeServices::kTechTree, RecipeServices::kOpenedTechTree})
    {
        services.mode = mode;
        EXPECT_EQ(QuestInstance::LocalizeKey("QtPlain"), mode == RecipeServices::kCraftTree ? "Mine" : "Research");
        EXPECT_EQ(QuestInstance::LocalizeKey("QtArg"), "coal") << "a key the technology texts lack";
    }
}

TEST_F(QuestInstanceTest, AnActiveTaskCompletesWhenEveryRequirementIsMet)
{
    Ref<QuestInstance> task =
        Active(R"(<quest name="two"><require><shop count="1"/><food_to_table count="2"/></require></quest>)");
    ASSERT_TRUE(task->IsActive());
    // The single shop event meets the first requirement, yet the task waits for the second, which
    // needs two events. The third FoodToTable event comes after the end and must not complete the
    // task again.
    quests->OnEvent(QuestEventCode::Shop, Values({}));
    EXPECT_TRUE(task->GetRequirements()[0]->IsComplete());
    EXPECT_FALSE(task->IsFinished());
    quests->OnEvent(QuestEventCode::FoodToTable, Values({}));
    EXPECT_FALSE(task->IsFinished()) << "one of two";
    quests->OnEvent(QuestEventCode::FoodToTable, Values({}));
    EXPECT_TRUE(task->IsFinished());
    EXPECT_TRUE(quests->GetActive().empty()) << "a finished task leaves the active list";
    EXPECT_TRUE(quests->Contains(task.Get())) << "and stays among all tasks";
    EXPECT_EQ(task->GetRequirements()[1]->GetProgress(), 2);
    quests->OnEvent(QuestEventCode::FoodToTable, Values({}));
    EXPECT_EQ(host.completed.size(), 1u) << "a finished task takes no more events";
}

TEST_F(QuestInstanceTest, WaitingHeldAndEmptyTasksCountNothing)
{
    // Three reasons for not counting are tried with one event. The first task was never activated
    // and does not start on progress, the second is active but held, and the third names an
    // unknown kind and so has no requirements.
    Ref<QuestInstance> waiting = FromXml(R"(<quest name="w"><require><shop count="2"/></require></quest>)", true);
    Ref<QuestInstance> held = Active(R"(<quest name="h"><require><shop count="1"/></require></quest>)");
    held->SetHeld(true);
    Ref<QuestInstance> empty = Active(R"(<quest name="e"><require><no_kind/></require></quest>)");
    quests->OnEvent(QuestEventCode::Shop, Values({}));
    EXPECT_EQ(waiting->GetRequirements()[0]->GetProgress(), 0) << "a waiting task ignores events";
    EXPECT_FALSE(held->IsFinished());
    EXPECT_EQ(held->GetRequirements()[0]->GetProgress(), 0) << "a held task takes none";
    EXPECT_FALSE(empty->IsFinished()) << "no requirements never complete through events";
}

TEST_F(QuestInstanceTest, AWaitingTaskThatActivatesOnProgressStartsOnItsFirstCount)
{
    Ref<QuestInstance> task = FromXml(
        R"(<quest name="p" activate_on_process="true"><require><shop count="2"/><food_to_table count="1"/></require></quest>)",
        true);
    // The event meets the second requirement while the task still waits, and this starts the task.
    // The count is kept, so only the two shop events are left to finish it.
    quests->OnEvent(QuestEventCode::FoodToTable, Values({}));
    EXPECT_TRUE(task->IsActive()) << "the second requirement moved";
    EXPECT_TRUE(task->GetRequirements()[1]->IsComplete()) << "the count before activation stays";
    EXPECT_FALSE(task->IsFinished());
    ASSERT_EQ(quests->GetActive().size(), 1u);
    quests->OnEvent(QuestEventCode::Shop, Values({}));
    quests->OnEvent(QuestEventCode::Shop, Values({}));
    EXPECT_TRUE(task->IsFinished());
}

TEST_F(QuestInstanceTest, APositionalEventGivesTheCompletionCell)
{
    // The cell is taken from the second value of the events that report a place. A dig event
    // without a cell leaves (0, 0), and so does a Collect event, although it carries one.
    struct Case
    {
        QuestEventCode code;
        std::vector<questtest::P> values;
        vec2i cell;
    };
    const Case cases[] = {
        {QuestEventCode::DigBlock, {Int(1), Cell(4, 5)}, vec2i(4, 5)},
        {QuestEventCode::FindHidden, {Int(1), Cell(6, 7)}, vec2i(6, 7)},
        {QuestEventCode::HouseArea, {Int(1), Cell(8, 9)}, vec2i(8, 9)},
        {QuestEventCode::DigBlock, {Int(1)}, vec2i(0, 0)},
        {QuestEventCode::Collect, {Int(1), Cell(4, 5)}, vec2i(0, 0)},
    };
    for (const Case& c : cases)
    {
        // A requirement met from the start: any event completes the active task.
        Ref<QuestInstance> task = Active(R"(<quest name="c"><require><shop count="0"/></require></quest>)");
        quests->OnEvent(c.code, Values(c.values));
        EXPECT_TRUE(task->IsFinished());
        EXPECT_EQ(task->GetCompletionCell(), c.cell) << static_cast<int>(c.code);
    }
}

TEST_F(QuestInstanceTest, ACompletionQueuesTheNextTaskAndItsWindowAndOpensItsRecipe)
{
    Ref<QuestInstance> task = Active(R"(<quest name="done" title="Done"><require><shop/></require></quest>)");
    task->SetRecipe(Named("r1").index);
    // Activating the task may already have refreshed the indicators, so the count starts from zero
    // and measures the completion alone.
    host.indicatorRefreshes = 0;
    task->Complete();
    EXPECT_TRUE(task->IsFinished());
    ASSERT_EQ(host.completed.size(), 1u);
    EXPECT_EQ(host.completed[0].Get(), task.Get());
    EXPECT_FLOAT_EQ(host.completeDelay, 1.5f);
    EXPECT_EQ(host.indicatorRefreshes, 1);
    EXPECT_EQ(host.completedTutorials, std::vector<std::string>{"done"});
    EXPECT_EQ(task->GetOwnRecipes(), std::vector<int32_t>{Named("r1").index});
    // The next automatic activation is queued once, 5 s on, and queued again from the start.
    ASSERT_EQ(NotifyManager::Instance()->GetQueue().size(), 1u);
    // The first activation has 1 s left when the second task completes. One entry with the full 5
    // s shows that the new one replaced it instead of queuing beside it.
    NotifyManager::Instance()->Update(4.0f);
    Ref<QuestInstance> other = Active(R"(<quest name="o"><require><shop/></require></quest>)");
    other->Complete();
    ASSERT_EQ(NotifyManager::Instance()->GetQueue().size(), 1u);
    EXPECT_FLOAT_EQ(NotifyManager::Instance()->GetQueue()[0]->GetDelay(), 5.0f);

    // The task has a recipe here as well, so an empty list can only come from the mode.
    services.mode = RecipeServices::kTechTree;
    Ref<QuestInstance> tech = Active(R"(<quest name="t"><require><shop/></require></quest>)");
    tech->SetRecipe(Named("r2").index);
    tech->Complete();
    EXPECT_TRUE(tech->GetOwnRecipes().empty()) << "recipes open through tasks in the craft-tree mode only";
}

// Builds task records byte by byte, so that older layouts and damaged data can be read without a
// save file. Head, the requirements and Tail must be put together in this order, as the record has
// no field names to go by.
class QuestRecordTest : public QuestInstanceTest
{
protected:
    // The record of a task up to its requirements, at the layout of the version.
    static Bytes Head(int version, uint8_t held = 0)
    {
        Bytes b;
        b.U8(held).I32(3).I32(4).U8(1).U8(0).U8(0);
        if (version >= SaveVersion::kQuestTaskFlags)
        {
            // These five flags and the recipe exist only from this version on. No recipe is
            // written as index -1 in the older form and as key 0 in the newer, and the two differ
            // in size: 4 and 8 bytes.
            b.U8(1).U8(1).U8(1).U8(0).U8(0);
            if (version < SaveVersion::kQuestRecipeKeys)
                b.I32(-1);
            else
                b.U64(0);
        }
        return b.I32(25).I32(0); // award: experience, no resources
    }
    // Adds what follows the requirements: name, description, file and title, then the technology
    // hash where the version has it. The bytes are taken by value, so the caller's own copy stays
    // as it was.
    static Bytes Tail(Bytes b, int version)
    {
        b.Str("named").Str("desc").Str("pic.png").Str("title");
        if (version >= SaveVersion::kQuestTechHash)
            b.I32(static_cast<int32_t>(HashName("masonry")));
        return b;
    }
    // The version holds while the scope lives, so the scope must stand before the load and outlast
    // it. A failed load gives an empty reference, and a test that expects one can take the answer
    // through ok.
    static Ref<QuestInstance> ReadTask(const std::vector<uint8_t>& bytes, int version, bool* ok = nullptr)
    {
        FileUtils::LoadVersionScope scope(version);
        MemoryByteStream in(bytes);
        Ref<QuestInstance> task(new QuestInstance());
        const bool read = task->LoadState(in);
        if (ok)
            *ok = read;
        return read ? task : Ref<QuestInstance>();
    }
    static std::vector<uint8_t> Save(const QuestInstance& task)
    {
        MemoryByteStream out;
        EXPECT_TRUE(task.SaveState(out));
        return out.Bytes();
    }
};

TEST_F(QuestRecordTest, ATaskSavesAndLoadsToTheSameBytes)
{
    Ref<QuestInstance> task = FromXml(R"(<quest name="saved" tech="masonry" title="%QtPlain" desc="d"><require>
        <shop count="3"/><dig_res count="2" resources="coal"/><technology count="1"/></require>
        <awards exp="12" resources="coal-2"/></quest>)",
                                      true);
    task->SetRecipe(Named("r1").index);
    task->SetActive(true);
    // The event goes straight to the requirement and not through the manager, so exactly one of
    // the three is counted. The saved record then holds progress that is neither zero nor
    // complete.
    task->GetRequirements()[0]->OnEvent(QuestEventCode::Shop, Values({}));
    const std::vector<uint8_t> bytes = Save(*task);
    Ref<QuestInstance> read = ReadTask(bytes, SaveVersion::kCurrent);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetName(), "saved");
    EXPECT_EQ(read->GetRecipe(), Named("r1").index);
    EXPECT_EQ(read->GetTechHash(), HashName("masonry"));
    EXPECT_TRUE(read->IsActive() && read->IsCoreRead() && read->IsAutoCandidate() && read->AreTextsRead());
    EXPECT_EQ(read->GetDisplayTitle(), "Mine") << "the display texts are rebuilt";
    ASSERT_EQ(read->GetRequirements().size(), 3u);
    EXPECT_EQ(read->GetRequirements()[0]->GetProgress(), 1);
    EXPECT_EQ(read->GetAward().GetExperience(), 12);
    // Saving the loaded task again and comparing the bytes also covers the stored values that have
    // no check of their own.
    EXPECT_EQ(Save(*read), bytes);
}

TEST_F(QuestRecordTest, OlderLayoutsLoadWithTheirDefaults)
{
    // Each change of the layout is tried with the version just before it and the version that
    // brought it. A gate that is off by one would read too many or too few bytes and spoil the
    // name and file at the end.
    struct Case
    {
        int version;
        bool flagsRead;
        uint32_t techHash;
    };
    const Case cases[] = {
        {SaveVersion::kQuestTaskFlags - 1, false, 0}, {SaveVersion::kQuestTaskFlags, true, 0},
        {SaveVersion::kQuestRecipeKeys - 1, true, 0}, {SaveVersion::kQuestRecipeKeys, true, 0},
        {SaveVersion::kQuestTechHash - 1, true, 0},   {SaveVersion::kQuestTechHash, true, HashName("masonry")},
    };
    for (const Case& c : cases)
    {
        Bytes b = Head(c.version);
        b.I32(0); // no requirements
        Ref<QuestInstance> read = ReadTask(Tail(b, c.version).v, c.version);
        ASSERT_TRUE(read) << c.version;
        EXPECT_EQ(read->GetCompletionCell(), vec2i(3, 4));
        EXPECT_TRUE(read->IsActive());
        EXPECT_EQ(read->GetRecipe(), -1);
        EXPECT_TRUE(read->AreTextsRead()) << "texts read is true from construction and from the record";
        // Without flags in the record this one keeps its default, true. The record's flags set it
        // to false. IsAutoCandidate goes the other way, so together they show whether the flags
        // were read.
        EXPECT_TRUE(read->PreparesAwards() != c.flagsRead) << c.version;
        EXPECT_EQ(read->IsAutoCandidate(), c.flagsRead);
        EXPECT_EQ(read->GetTechHash(), c.techHash);
        EXPECT_EQ(read->GetName(), "named");
        EXPECT_EQ(read->GetFile(), "pic.png");
        EXPECT_EQ(read->GetAward().GetExperience(), 25);
    }

    // The recipe: an int32 index before names, the name's hash from then on.
    Bytes indexed;
    // The same head as above is written out in full, because Head can only write a task without a
    // recipe. After the five flags come the recipe's index and an empty award, and the next line
    // adds a requirement count of zero.
    indexed.U8(0).I32(0).I32(0).U8(0).U8(0).U8(0).U8(1).U8(1).U8(1).U8(0).U8(1).I32(Named("r2").index).I32(0).I32(0);
    indexed.I32(0);
    Ref<QuestInstance> old =
        ReadTask(Tail(indexed, SaveVersion::kQuestRecipeKeys - 1).v, SaveVersion::kQuestRecipeKeys - 1);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->GetRecipe(), Named("r2").index);
    Bytes keyed;
    // The recipe is now 8 bytes wide and holds the hash of its name, so it still finds r2 if the
    // index has changed. The last of the three zeros is the requirement count.
    keyed.U8(0).I32(0).I32(0).U8(0).U8(0).U8(0).U8(1).U8(1).U8(1).U8(0).U8(1).U64(HashName("r2")).I32(0).I32(0).I32(0);
    Ref<QuestInstance> named = ReadTask(Tail(keyed, SaveVersion::kQuestRecipeKeys).v, SaveVersion::kQuestRecipeKeys);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->GetRecipe(), Named("r2").index);
}

TEST_F(QuestRecordTest, DamagedRequirementRecordsAreSkippedByTheirEndAndBadEndsRefused)
{
    const int v = SaveVersion::kCurrent;
    // Records: a shop requirement whose data is cut short (its read fails inside its record), one of
    // a kind no factory makes, and a good shop requirement.
    const auto withRequirements = [&](const std::vector<std::vector<uint8_t>>& records) {
        Bytes b = Head(v);
        b.I32(static_cast<int32_t>(records.size()));
        for (const std::vector<uint8_t>& record : records)
        {
            const int32_t start = static_cast<int32_t>(b.v.size());
            b.I32(start + 4 + static_cast<int32_t>(record.size())).Append(record);
        }
        return Tail(b, v).v;
    };
    // A shop requirement stores its progress and the number required after the kind. This record
    // has only the first, so the read meets the record's end. The next two records must still be
    // found, by the stored end positions.
    const std::vector<uint8_t> cut = Bytes().I32(static_cast<int32_t>(HashName("shop"))).I32(1).v;
    const std::vector<uint8_t> unknown = Bytes().I32(static_cast<int32_t>(HashName("no_kind"))).I32(7).I32(8).v;
    const std::vector<uint8_t> good = Bytes().I32(static_cast<int32_t>(HashName("shop"))).I32(2).I32(5).v;
    Ref<QuestInstance> read = ReadTask(withRequirements({cut, unknown, good}), v);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->GetRequirements().size(), 2u) << "the failed one stays, the unknown kind is skipped";
    // The good record was last. Its values 2 and 5 can only come out right if the reader moved to
    // the proper end of both records before it.
    EXPECT_EQ(read->GetRequirements()[1]->GetProgress(), 2);
    EXPECT_EQ(read->GetRequirements()[1]->GetRequired(), 5);
    EXPECT_EQ(read->GetName(), "named") << "the strings after the records read correctly";

    struct Bad
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> endBehind = withRequirements({good});
    // The end position of the first record stands right after the head and the count, at 37, and
    // its kind hash at 41. Setting the low byte to 39 makes the record end before its own kind.
    const size_t endAt = Head(v).v.size() + 4;
    endBehind[endAt] = static_cast<uint8_t>(endAt + 2); // before the kind hash
    std::vector<uint8_t> endOutside = withRequirements({good});
    // This is the second byte of a little-endian number, so the end position becomes more than
    // 28000, far past these few bytes.
    endOutside[endAt + 1] = 0x70;
    const std::vector<uint8_t> head = Head(v).v;
    // A wrong end position is refused, unlike the damaged contents above, because without it the
    // reader cannot tell where the next record starts. Counts that are negative or too large for
    // the stream must fail as well.
    const Bad bad[] = {
        {"end position before the record's kind", endBehind},
        {"end position outside the stream", endOutside},
        {"requirement count beyond the stream", Tail(Head(v).I32(1000000), v).v},
        {"negative requirement count", Tail(Head(v).I32(-1), v).v},
        {"cut short", std::vector<uint8_t>(head.begin(), head.begin() + 10)},
    };
    for (const Bad& b : bad)
    {
        // It starts as true, so the check can only pass when ReadTask has written a failed load
        // into it.
        bool ok = true;
        ReadTask(b.bytes, v, &ok);
        EXPECT_FALSE(ok) << b.what;
    }
}
} // namespace
