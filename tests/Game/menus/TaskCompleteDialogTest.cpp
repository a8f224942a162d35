// The quest-complete window on the layout "mess_task": the task's texts, the award's experience
// and first two counts, the buttons of its display variant, and the award paid when it is hidden.
#include "Source/Game/menus/TaskCompleteDialog.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/items/VoduvResource.h"
#include "core/HashString.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutHint.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/AllocationProbe.h"
#include "tests/support/AllocationProbeNew.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

namespace
{
// Each test gives a TaskCompleteDialog a task built from a short awards element, shows the window
// and reads the layout, then hides it and reads the stock. Showing fills the texts and up to two
// award slots, and hiding pays the whole award once. The window's layout is kept as a template in
// the DialogManager, which outlives a fixture, so it is dropped before and after each test.
class TaskCompleteDialogTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        // The window's layout template belongs to the folder of each test.
        DialogManager::Instance()->DropLayoutTemplates();
        WorldDataTest::SetUp();
        Resources(R"(<resource name="coal"/><resource name="wood"/><resource name="stone"/>)");
        LoadResourcesAndBlocks();
        // The awards group and both slots start hidden, so a visible one was made visible by the
        // window. Both slots use the same child names on purpose.
        dir.Write("Layouts/mess_task.xml", R"(<root size="1280|720">
            <obj class="text" name="name" size="300|40" var="name"/>
            <obj class="text" name="desc" size="300|100" var="desc"/>
            <obj class="group" name="awards" size="400|60" var="awards" visible="0">
              <obj class="text" name="exp" size="60|30" var="exp"/>
              <obj class="group" name="a1" size="100|60" var="a1" visible="0">
                <obj class="image" name="ico" size="50|50" var="ico"/>
                <obj class="text" name="c" size="60|30" var="c"/></obj>
              <obj class="group" name="a2" size="100|60" var="a2" visible="0">
                <obj class="image" name="ico" size="50|50" var="ico"/>
                <obj class="text" name="c" size="60|30" var="c"/></obj></obj>
            <obj class="button" name="close" size="100|50" var="close"/>
            <obj class="button" name="voduv_tree" size="100|50" var="voduv_tree"/></root>)");
    }
    // Builds a task with fixed texts, so the tests differ only in the award, which is loaded from
    // the given element in the form the game reads.
    Ref<QuestInstance> Task(const char* awards)
    {
        Ref<QuestInstance> task(new QuestInstance());
        task->SetTexts("Into the rock", "Dig out stone.");
        task->RebuildTexts();
        engXml xml;
        EXPECT_TRUE(xml.Parse(awards));
        task->GetAward().Load(xml.GetRoot().Element());
        return task;
    }
    static engLayoutObject* Object(TaskCompleteDialog& dialog, const char* name)
    {
        return dialog.GetLayout()->FindObject(name);
    }
    // Gives "?" when the object is absent or is no text, which keeps a missing element apart from
    // an empty one.
    static std::u16string Text(TaskCompleteDialog& dialog, const char* name)
    {
        auto* text = dynamic_cast<engLayoutText*>(Object(dialog, name));
        return text ? text->GetText() : u"?";
    }
    void TearDown() override
    {
        DialogManager::Instance()->DropLayoutTemplates();
        WorldDataTest::TearDown();
    }
    int32_t Stock(const char* name) const { return VoduvResource::Get(ResourceIndex(name))->GetStockCount(); }
    // Writes the layout out as XML text, so that two layouts can be compared as a whole with one
    // string comparison.
    static std::string TaskWindowFileForm(const engLayout& layout)
    {
        engXml document;
        engXmlNode root = document.AddDeclaration("root");
        layout.SaveXml(root);
        return document.ToString();
    }
};

TEST_F(TaskCompleteDialogTest, ShowingFillsTheTextsAndTheFirstTwoAwardsAndHidingPaysThemAll)
{
    // The Ref that Task returns ends with this statement, so from here on the dialog itself has to
    // keep the task alive. Three resources are one more than the window has slots.
    TaskCompleteDialog dialog(Task(R"(<awards exp="30" resources="coal-3, wood-5, stone-2"/>)").Get());
    ASSERT_TRUE(dialog.CanBeShown());
    dialog.SetShown(true);
    EXPECT_TRUE(dialog.GetTask()->IsShown());
    EXPECT_EQ(Text(dialog, "name"), u"Into the rock");
    EXPECT_EQ(Text(dialog, "desc"), u"Dig out stone.");
    EXPECT_TRUE(Object(dialog, "awards")->IsVisible());
    EXPECT_EQ(Text(dialog, "exp"), u"30");
    EXPECT_TRUE(Object(dialog, "a1")->IsVisible());
    // The layout numbers a repeated name: the second slot's count is "c1".
    EXPECT_EQ(dynamic_cast<engLayoutText*>(Object(dialog, "a1")->FindByName("c"))->GetText(), u"3");
    EXPECT_EQ(dynamic_cast<engLayoutText*>(Object(dialog, "a2")->FindByName("c1"))->GetText(), u"5");
    // Showing must not pay: the award is still open until the window is hidden.
    EXPECT_FALSE(dialog.IsAwardPaid());

    dialog.SetShown(false);
    EXPECT_TRUE(dialog.IsAwardPaid());
    EXPECT_EQ(Stock("coal"), 3);
    EXPECT_EQ(Stock("wood"), 5);
    EXPECT_EQ(Stock("stone"), 2) << "a third resource is paid though not shown";
    // A second round of showing and hiding must leave the stock alone, because the award remembers
    // that it was paid.
    dialog.SetShown(true);
    dialog.SetShown(false);
    EXPECT_EQ(Stock("coal"), 3) << "paid once";

    // The game closes the window after its result with Hide.
    TaskCompleteDialog closed(Task(R"(<awards exp="5" resources="wood-2"/>)").Get());
    closed.SetShown(true);
    closed.Hide();
    EXPECT_TRUE(closed.IsAwardPaid());
    // The 5 from the first window and 2 from this one make 7.
    EXPECT_EQ(Stock("wood"), 7);
    closed.Hide();
    EXPECT_EQ(Stock("wood"), 7) << "paid once";

    TaskCompleteDialog single(Task(R"(<awards exp="5" resources="coal-1"/>)").Get());
    single.SetShown(true);
    EXPECT_TRUE(Object(single, "a1")->IsVisible());
    // With a single resource the second slot stays hidden, as the layout has it.
    EXPECT_FALSE(Object(single, "a2")->IsVisible());
}

TEST_F(TaskCompleteDialogTest, ShowGivesTheShownAwardSlotsTheirResourcesTitlesAsHints)
{
    // The fixture's resources have no titles, so each gets its own name as title, which makes the
    // expected hint easy to tell.
    for (const char* name : {"coal", "wood", "stone"})
        VoduvResource::Get(ResourceIndex(name))->title = String(name);
    TaskCompleteDialog dialog(Task(R"(<awards exp="30" resources="coal-3, wood-5, stone-2"/>)").Get());
    dialog.Show();
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_TRUE(dialog.GetTask()->IsShown());
    EXPECT_EQ(Text(dialog, "name"), u"Into the rock");
    // The registry is keyed by layout object. Stone is paid too, but it has no slot and so no
    // hint, which leaves two entries.
    const auto& hints = dialog.GetHint()->GetRegistry();
    EXPECT_EQ(hints.size(), 2u) << "the two shown slots";
    EXPECT_EQ(hints.count(Object(dialog, "a1")), 1u);
    EXPECT_EQ(hints.count(Object(dialog, "a2")), 1u);
    EXPECT_EQ(hints.at(Object(dialog, "a2")).text, u"wood");

    // Without a task the window stays hidden.
    TaskCompleteDialog empty(nullptr);
    empty.Show();
    EXPECT_FALSE(empty.IsShown());
}

TEST_F(TaskCompleteDialogTest, TheDisplayVariantChoosesTheButtonsAndTheTreeButtonAnswersOnRelease)
{
    struct Case
    {
        int32_t variant;
        bool close;
        bool tree;
    };
    // In these cases the variant acts like two flags: 1 gives the close button, 2 the tree button,
    // and 3 both.
    for (const Case& c : {Case{1, true, false}, Case{2, false, true}, Case{3, true, true}})
    {
        TaskCompleteDialog dialog(Task(R"(<awards exp="1"/>)").Get());
        dialog.SetDisplayVariant(c.variant);
        dialog.SetShown(true);
        EXPECT_EQ(Object(dialog, "close")->IsVisible(), c.close) << c.variant;
        EXPECT_EQ(Object(dialog, "voduv_tree")->IsVisible(), c.tree) << c.variant;
    }

    TaskCompleteDialog dialog(Task(R"(<awards exp="1"/>)").Get());
    // The request is built by hand and passed straight to OnRequest, so sender and event can be
    // varied one at a time.
    engRequest request;
    request.id = engLayoutObject::kRequestEvent;
    request.sender = Object(dialog, "voduv_tree");
    request.value = engRequestParam(std::u16string(u"unclick"));
    EXPECT_EQ(dialog.OnRequest(request), HashString("voduv_tree").Hash());
    request.value = engRequestParam(std::u16string(u"click"));
    EXPECT_EQ(dialog.OnRequest(request), 0u) << "pressing alone gives nothing";
    request.value = engRequestParam(std::u16string(u"unclick"));
    request.sender = Object(dialog, "close");
    EXPECT_EQ(dialog.OnRequest(request), 0u) << "the close button goes by the base rules";
}
TEST_F(TaskCompleteDialogTest, ALaterWindowCopiesTheLayoutTheFirstReadAndReadsNoFile)
{
    // Both tasks are made before the probe is armed, so their allocations do not count towards
    // either measurement.
    Ref<QuestInstance> firstTask = Task(R"(<awards exp="30" resources="coal-3, wood-5"/>)");
    Ref<QuestInstance> laterTask = Task(R"(<awards exp="7" resources="stone-2"/>)");
    testsupport::allocprobe::Arm();
    auto read = std::make_unique<engLayout>("mess_task");
    const int reading = testsupport::allocprobe::Disarm();
    // Taken before any window has filled the layout, this is the state that a later copy has to
    // match.
    const std::string asRead = TaskWindowFileForm(*read);
    read.reset();
    {
        TaskCompleteDialog first(firstTask.Get());
        // Filling the first window changes its texts and slots. If it worked on the template
        // itself, "30" and its visible slots would turn up in the later window.
        first.SetShown(true);
        ASSERT_EQ(Text(first, "exp"), u"30");
        first.SetShown(false);
    }

    // The file is gone: the later window has the layout all the same, as the file read before
    // the first window filled its own.
    std::filesystem::remove(dir / "Layouts/mess_task.xml");
    testsupport::allocprobe::Arm();
    TaskCompleteDialog later(laterTask.Get());
    const int copying = testsupport::allocprobe::Disarm();
    EXPECT_EQ(TaskWindowFileForm(*later.GetLayout()), asRead);
    // The two counts are compared with each other and not with a fixed number, so the check
    // survives changes to the layout's own cost.
    EXPECT_LT(copying, reading) << "the window with its copy costs less than a reading alone";
    later.SetShown(true);
    EXPECT_EQ(Text(later, "name"), u"Into the rock");
    EXPECT_EQ(Text(later, "exp"), u"7");
    EXPECT_TRUE(Object(later, "a1")->IsVisible());
    EXPECT_FALSE(Object(later, "a2")->IsVisible());
    EXPECT_EQ(dynamic_cast<engLayoutText*>(Object(later, "a1")->FindByName("c"))->GetText(), u"2");

    // Texts loaded again (a change of language): the next window reads the file, which is gone.
    DialogManager::Instance()->RefreshAll();
    TaskCompleteDialog afterLanguage(laterTask.Get());
    // A template that was still kept would have supplied the group. Its absence shows that
    // RefreshAll dropped the template and the window tried the file.
    EXPECT_EQ(Object(afterLanguage, "awards"), nullptr);
}
} // namespace

TEST(TaskCompleteIcons, AnIconLargerThanTheSideIsScaledDownToIt)
{
    struct Case
    {
        int32_t width, height;
        float scale;
    };
    // The side is 50 and the longer edge decides: 40 by 200 gives 50 / 200 = 0.25. Icons of 48 or
    // exactly 50 keep a scale of 1 and are not enlarged, and a size of zero also gives 1 rather
    // than a division by zero.
    for (const Case& c :
         {Case{100, 40, 0.5f}, Case{48, 48, 1.0f}, Case{50, 20, 1.0f}, Case{40, 200, 0.25f}, Case{0, 0, 1.0f}})
        EXPECT_FLOAT_EQ(TaskCompleteDialog::IconScale(c.width, c.height), c.scale) << c.width << "x" << c.height;
}
