// The heads-up display on its shipped layout: a fresh HUD, showing and hiding its skeleton-drawn
// buttons, the side columns, reset and the selection, the selected dwarf's hearts and activity,
// the slot buttons with their counts and marks, and the request queue it leaves as it found it.
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/SpineLayoutManager.h"
#include "Source/Game/hud/TaskPriorityPanel.h"
#include "Source/Game/items/VoduvResource.h"
#include "core/GlobalEvents.h"
#include "framework/engFontManager.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutText.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
class FastPanelDialogTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        const std::filesystem::path source = std::filesystem::path(std::getenv("QM_SOURCE_DIR"));
        std::ifstream shipped(source / "content/Layouts/ui_game.xml", std::ios::binary);
        std::stringstream text;
        text << shipped.rdbuf();
        dir.Write("Layouts/ui_game.xml", text.str());
        // The shipped default font, its picture known to the engine: the HUD's texts use it, and
        // the font catalogue outlives the test.
        std::filesystem::copy(source / "content/fonts", "fonts", std::filesystem::copy_options::recursive);
        engXml description;
        ASSERT_TRUE(description.LoadFile(std::string("fonts/font_000.fnt")));
        int32_t width = 0, height = 0;
        description.GetRoot().GetAttributeInt("imgWidth", width);
        description.GetRoot().GetAttributeInt("imgHeight", height);
        engine.AddPicture(u"fonts/font_000", width, height);
        engine.existing.insert(u"fonts/font_000.png");
        engFontManager::Instance()->LoadFonts();
    }
    void TearDown() override
    {
        hud.Reset();
        SpineLayoutManager::ReleaseInstance();
        DialogManager::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    FastPanelDialog& Make()
    {
        hud = Ref<FastPanelDialog>(new FastPanelDialog());
        return *hud;
    }
    bool Visible(const char* name) const
    {
        engLayoutObject* element = hud->FindElement(name);
        EXPECT_NE(element, nullptr) << name;
        return element && element->IsVisible();
    }
    float ScaleOf(const char* name) const
    {
        engLayoutObject* element = hud->FindElement(name);
        return element ? element->GetScale().x : -1.0f;
    }
    // Hearts of one kind as "shown scale" per heart, "-" for a hidden one.
    std::string Hearts(const char* prefix) const
    {
        std::string out;
        for (int i = 1; i <= 3; ++i)
        {
            const std::string name = prefix + std::to_string(i);
            engLayoutObject* heart = hud->FindElement(name);
            if (!heart)
                return "missing " + name;
            char part[16];
            std::snprintf(part, sizeof part, "%.2f", double(heart->GetScale().x));
            out += std::string(i > 1 ? " " : "") + (heart->IsVisible() ? part : "-");
        }
        return out;
    }
    Ref<FastPanelDialog> hud;
};
} // namespace

TEST_F(FastPanelDialogTest, AFreshHudShowsTheFastPanelWithEmptySlots)
{
    FastPanelDialog& panel = Make();
    ASSERT_NE(panel.FindElement("ui"), nullptr) << "the shipped layout loads";
    for (int32_t slot = 0; slot < FastPanelDialog::kSlotCount; ++slot)
    {
        EXPECT_EQ(panel.GetSlot(slot), -1);
        EXPECT_TRUE(panel.GetSlotFlag(slot));
    }
    EXPECT_EQ(panel.GetSelectedCharacter(), nullptr);
    EXPECT_EQ(panel.GetSelectedItem(), -1);
    EXPECT_EQ(panel.GetPage(), 0);
    EXPECT_TRUE(Visible("buttons"));
    EXPECT_FALSE(Visible("char_info"));
    EXPECT_FALSE(panel.IsShown());
    EXPECT_STREQ(panel.GetDragName(), "FastPanelDialog");
    EXPECT_EQ(FastPanelDialog::Current(), &panel);
    // Nine slot buttons under "buttons", each with the marks the panel draws.
    for (int32_t i = 0; i < FastPanelDialog::kPageSlots; ++i)
    {
        engLayoutButton* button = panel.GetSlotButtonElement(i);
        ASSERT_NE(button, nullptr) << i;
        for (const char* part : {"build", "dismount", "infinity", "m", "ico1", "tex1", "master_count"})
            EXPECT_NE(button->FindByVar(part), nullptr) << i << " " << part;
    }
    EXPECT_EQ(panel.GetSlotButtonElement(9), nullptr);
    EXPECT_EQ(panel.GetSlotButtonElement(-1), nullptr);
    // A press on empty ground is not the HUD's: the game gets it.
    panel.Show();
    EXPECT_FALSE(DialogManager::Instance()->OnPointer(engLayoutObject::kLeftDown, 640, 300));
}

TEST_F(FastPanelDialogTest, HideAndShowLeaveOneSkeletonButtonPerKey)
{
    FastPanelDialog& panel = Make();
    panel.Show();
    SpineLayoutManager* registry = SpineLayoutManager::Instance();
    EXPECT_EQ(registry->GetCount(), FastPanelDialog::kSpineButtonCount);
    for (const FastPanelDialog::SpineButtonSpec& spec : FastPanelDialog::SpineButtons())
    {
        SpineButton* button = registry->Find(HashString(spec.key));
        ASSERT_NE(button, nullptr) << spec.key;
        EXPECT_EQ(button->GetCurrentAnimation(), HashString(spec.firstAnimation)) << spec.key;
        EXPECT_EQ(button->GetObject(), panel.FindElement(spec.host)) << spec.key;
        EXPECT_FALSE(Visible(spec.host)) << "only the skeleton is drawn in the host's place";
    }
    SpineButton* training = registry->Find(HashString("training"));
    EXPECT_EQ(panel.Hide(), 0);
    EXPECT_FALSE(panel.IsShown());
    EXPECT_EQ(registry->GetCount(), 1u);
    EXPECT_EQ(registry->Find(HashString("training")), training);
    panel.Show();
    EXPECT_EQ(registry->GetCount(), FastPanelDialog::kSpineButtonCount);
    EXPECT_NE(registry->Find(HashString("training")), training) << "replaced, not duplicated";
    // The HUD takes its buttons with it: none points into its layout afterwards.
    hud.Reset();
    EXPECT_EQ(registry->GetCount(), 0u);
}

TEST_F(FastPanelDialogTest, TheSideColumnsStackTheirVisibleButtons)
{
    dir.Write("Layouts/columns.xml", R"(<root size="400|400">
        <obj class="group" name="right_buttons" var="right_buttons" center="300|0" size="0|0">
            <obj class="image" name="a" var="a" center="0|70" size="40|40"/>
            <obj class="image" name="hidden" var="hidden" center="5|7" size="40|90" visible="0"/>
            <obj class="image" name="b" var="b" center="0|10" size="40|60"/>
            <obj class="image" name="c" var="c" center="0|0" size="40|40"/>
        </obj>
    </root>)");
    FastPanelDialog& panel = Make();
    panel.SetLayout(std::make_shared<engLayout>(std::string("columns")));
    panel.Show();
    EXPECT_EQ(panel.FindElement("a")->GetPosition(), vec2f(0.0f, 0.0f));
    EXPECT_EQ(panel.FindElement("b")->GetPosition(), vec2f(0.0f, 65.0f));
    EXPECT_EQ(panel.FindElement("c")->GetPosition(), vec2f(0.0f, 130.0f));
    EXPECT_EQ(panel.FindElement("hidden")->GetPosition(), vec2f(5.0f, 7.0f)) << "an invisible child keeps its place";
}

TEST_F(FastPanelDialogTest, ResetEmptiesTheSlotsAndDropsTheShownDwarf)
{
    FastPanelDialog& panel = Make();
    Worker dwarf;
    for (int32_t slot = 0; slot < FastPanelDialog::kSlotCount; ++slot)
    {
        panel.SetSlot(slot, slot + 3);
        panel.SetSlotFlag(slot, false);
    }
    panel.SetChosenSlot(4);
    panel.SelectCharacter(&dwarf);
    ASSERT_EQ(panel.GetSubPanel(), &dwarf);
    panel.Reset();
    for (int32_t slot = 0; slot < FastPanelDialog::kSlotCount; ++slot)
    {
        EXPECT_EQ(panel.GetSlot(slot), -1);
        EXPECT_TRUE(panel.GetSlotFlag(slot));
    }
    EXPECT_EQ(panel.GetSelectedCharacter(), nullptr);
    EXPECT_EQ(panel.GetSelectedItem(), -1);
}

TEST_F(FastPanelDialogTest, RememberedAndReselectedDwarves)
{
    FastPanelDialog& panel = Make();
    Worker first;
    Worker second;
    EXPECT_FALSE(panel.RestoreRememberedWorker()) << "nothing remembered";
    panel.SetSelectedWorker(&first);
    EXPECT_EQ(panel.GetSelectedWorker(), &first);
    EXPECT_TRUE(Visible("char_info"));
    EXPECT_FALSE(Visible("panel"));

    const int refreshes = panel.GetRefreshCount("UpdateCharacterPanel");
    panel.SetSelectedWorker(&first);
    EXPECT_EQ(panel.GetRefreshCount("UpdateCharacterPanel"), refreshes) << "the same dwarf changes nothing";

    panel.RememberSelectedWorker();
    panel.SetSelectedWorker(&second);
    EXPECT_TRUE(panel.RestoreRememberedWorker());
    EXPECT_EQ(panel.GetSelectedWorker(), &first);
    EXPECT_FALSE(panel.RestoreRememberedWorker()) << "restored once";

    panel.SetSelectedWorker(nullptr);
    EXPECT_EQ(panel.GetSelectedCharacter(), nullptr);
    EXPECT_FALSE(Visible("char_info"));
    EXPECT_TRUE(Visible("panel"));
}

TEST_F(FastPanelDialogTest, HeartsFollowTheShareOfTheMaximum)
{
    FastPanelDialog& panel = Make();
    panel.Show();
    const float full = panel.GetHealthHeartScale();
    ASSERT_GT(full, 0.0f);
    Worker dwarf;
    const struct
    {
        float health;
        const char* hearts;
    } cases[] = {
        {50.0f, "1.00 0.67 -"},
        {60.0f, "1.00 1.00 -"},
        {92.0f, "1.00 1.00 1.00"},
        {3.0f, "- - -"},
    };
    for (const auto& c : cases)
    {
        dwarf.SetHealth(c.health, 90.0f);
        panel.SelectCharacter(nullptr);
        panel.SelectCharacter(&dwarf); // a panel refresh always redraws
        panel.UpdateHealthHearts();
        EXPECT_EQ(Hearts("char_h"), c.hearts) << c.health;
    }
    // A change of 0.1 or less redraws nothing; more does.
    dwarf.SetHealth(50.0f, 90.0f);
    panel.SelectCharacter(nullptr);
    panel.SelectCharacter(&dwarf);
    panel.UpdateHealthHearts();
    dwarf.SetHealth(50.1f, 90.0f);
    panel.UpdateCharHIcons();
    EXPECT_EQ(Hearts("char_h"), "1.00 0.67 -");
    dwarf.SetHealth(60.0f, 90.0f);
    panel.UpdateCharHIcons();
    EXPECT_EQ(Hearts("char_h"), "1.00 1.00 -");
    // A dwarf without a maximum satiety shows no food heart.
    dwarf.SetSatiety(0);
    dwarf.SetSatietyReserve(5.0f);
    panel.UpdateFoodHearts();
    EXPECT_EQ(Hearts("char_f"), "- - -");
    dwarf.SetSatiety(30);
    dwarf.SetSatietyReserve(15.0f);
    panel.UpdateCharFIcons();
    EXPECT_EQ(Hearts("char_f"), "1.00 0.50 -");
}

TEST_F(FastPanelDialogTest, TheActivityTextFollowsActivityStateAndRide)
{
    const struct
    {
        int32_t activity, state, ride;
        bool training;
        const char* key;
    } cases[] = {
        {2, 0, 0, false, "Digs"},
        {3, 0, 0, false, "DoBuild"},
        {14, 0, 0, false, "GoHome"},
        {15, 0, 0, false, "GoStore"},
        {16, 0, 0, false, "GoSleep"},
        {17, 0, 0, false, "GoResources"},
        {21, 0, 0, false, "DoEscape"},
        {23, 0, 0, false, "CollectResources"},
        {25, 0, 0, true, "Training"},
        {25, 0, 0, false, "AttackEnemy"},
        {31, 0, 0, false, "CalculatePath"},
        {34, 0, 0, false, "Fishing"},
        {43, 0, 0, false, "DoWorking"},
        {7, 5, 0, false, "Sleep"},
        {7, 29, 3, false, "WaitingElevator"},
        {7, 29, 5, false, "Lifting"},
        {7, 29, 0, false, "Waiting"},
        {0, 4, 5, false, "DoNothing"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(FastPanelDialog::ActivityKey(c.activity, c.state, c.ride, c.training), c.key)
            << c.activity << " " << c.state << " " << c.ride;
}

TEST_F(FastPanelDialogTest, TheShownDwarfsActivityIsWrittenAtMostOnceASecond)
{
    FastPanelDialog& panel = Make();
    panel.Show();
    Worker dwarf;
    panel.SelectCharacter(&dwarf);
    EXPECT_TRUE(panel.IsStateChangePending());
    panel.Update(1.0f);
    EXPECT_FALSE(panel.IsStateChangePending()) << "written by the update";
    EXPECT_TRUE(Visible("dwarf_info"));
    auto* work = dynamic_cast<engLayoutText*>(panel.FindElement("char_work"));
    ASSERT_NE(work, nullptr);
    EXPECT_FALSE(work->GetText().empty());
    Worker other;
    panel.OnWorkerStateChanged(&other);
    EXPECT_FALSE(panel.IsStateChangePending()) << "another dwarf's change is not shown";
    panel.OnWorkerStateChanged(&dwarf);
    EXPECT_TRUE(panel.IsStateChangePending());
    panel.Update(0.5f);
    EXPECT_TRUE(panel.IsStateChangePending()) << "not yet a second since the last text";
    panel.Update(0.5f);
    EXPECT_FALSE(panel.IsStateChangePending());
}

TEST_F(FastPanelDialogTest, SlotButtonsShowIconsCountsAndSpellMarks)
{
    Resources(R"(<resource name="stone" image="gfx/resources/stone.png"/>)"
              R"(<resource name="fire" image="gfx/resources/fire.png" properties="magic,use_mana=7"/>)"
              R"(<resource name="endless" properties="infinity_count"/>)");
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    const int32_t stone = world.FindResourceIndex(HashString("stone"));
    const int32_t fire = world.FindResourceIndex(HashString("fire"));
    ASSERT_GE(stone, 0);
    ASSERT_GE(fire, 0);
    world.GetResource(stone)->SetStockCount(1234);
    FastPanelDialog& panel = Make();
    panel.SetSlot(0, stone);
    panel.SetSlot(1, fire);
    panel.SetSlot(2, 9999); // no such item
    panel.SetChosenSlot(0);
    panel.UpdateCharacterPanel();

    engLayoutButton* counted = panel.GetSlotButtonElement(0);
    engLayoutButton* spell = panel.GetSlotButtonElement(1);
    engLayoutButton* empty = panel.GetSlotButtonElement(2);
    const auto text = [](engLayoutObject* button, const char* name) {
        auto* element = dynamic_cast<engLayoutText*>(button->FindByVar(name));
        return element ? std::string(element->GetText().begin(), element->GetText().end()) : std::string("?");
    };
    EXPECT_EQ(text(counted, "tex1"), "1.2k");
    EXPECT_FALSE(counted->FindByVar("m")->IsVisible());
    EXPECT_TRUE(counted->IsChecked()) << "the chosen slot's button is checked";
    EXPECT_TRUE(counted->IsEnabled());

    EXPECT_TRUE(spell->FindByVar("m")->IsVisible());
    EXPECT_EQ(text(spell->FindByVar("m"), "c"), "7");
    EXPECT_EQ(text(spell, "tex1"), "") << "a spell has no count";
    EXPECT_FALSE(spell->IsChecked());

    EXPECT_FALSE(empty->IsEnabled()) << "an unknown item shows an empty, disabled button";
    EXPECT_EQ(text(empty, "tex1"), "");

    // A game window disables every button.
    panel.OnGameDialogOpened();
    EXPECT_FALSE(counted->IsEnabled());
    EXPECT_EQ(panel.GetSelectedItem(), -1);
    panel.OnGameDialogClosed();
    EXPECT_TRUE(counted->IsEnabled());

    // "RefreshResourceCount" redraws the first slot of the resource.
    world.GetResource(stone)->newMark = 0;
    world.GetResource(stone)->SetStockCount(25000);
    SendGlobalEvent(HashString("RefreshResourceCount"), stone);
    EXPECT_EQ(text(counted, "tex1"), "25k");
}

TEST_F(FastPanelDialogTest, ThePanelLeavesTheRequestQueueAsItWas)
{
    FastPanelDialog& panel = Make();
    engLayout* layout = panel.GetLayout();
    layout->ClearRequests();
    layout->PushRequest(nullptr, engLayoutObject::kRequestEvent, "player", engRequestParam::FromTextC("click"));
    Worker dwarf;
    panel.SetSlot(0, 0);
    panel.SetChosenSlot(0);
    for (int round = 0; round < 2; ++round)
    {
        panel.SelectCharacter(round == 0 ? &dwarf : nullptr);
        std::string queued;
        for (int i = 0; i < layout->GetRequestCount(); ++i)
            queued += std::string(" ") + layout->GetRequest(i)->name.Text().c_str() + "/" +
                      std::to_string(layout->GetRequest(i)->id);
        EXPECT_EQ(layout->GetRequestCount(), 1) << round << queued;
        ASSERT_NE(layout->GetRequest(0), nullptr);
        EXPECT_EQ(layout->GetRequest(0)->name, HashString("player"));
    }
}

TEST_F(FastPanelDialogTest, CloseAllDialogsLeavesTheHudRunning)
{
    FastPanelDialog& panel = Make();
    panel.Show();
    SendGlobalEvent(HashString("CloseAllDialogs"));
    EXPECT_NE(panel.Update(0.1f), HashString("cancel").Hash());
    EXPECT_FALSE(panel.IsClosed());
}

TEST_F(FastPanelDialogTest, WithoutItsLayoutTheHudRunsEmpty)
{
    std::filesystem::remove(dir / "Layouts/ui_game.xml");
    FastPanelDialog& panel = Make();
    EXPECT_EQ(panel.FindElement("buttons"), nullptr);
    Worker dwarf;
    dwarf.SetHealth(10.0f, 30.0f);
    panel.Show();
    panel.SetSlot(0, 3);
    panel.SelectCharacter(&dwarf);
    panel.UpdateDwarfActivity();
    panel.UpdateCharHIcons();
    panel.SelectCharacter(nullptr);
    panel.UpdateSlotButton(0);
    EXPECT_EQ(panel.Update(0.1f), 0u);
    panel.Draw();
    EXPECT_EQ(panel.GetLayout()->GetRequestCount(), 0);
}
