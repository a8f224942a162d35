// The heads-up display on its shipped layout: a fresh HUD, showing and hiding its skeleton-drawn
// buttons, the side columns, reset and the selection, the selected dwarf's hearts and activity,
// the slot buttons with their counts and marks, and the request queue it leaves as it found it.
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/hud/SpineLayoutManager.h"
#include "Source/Game/hud/TaskPriorityPanel.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/GlobalEvents.h"
#include "framework/engFontManager.h"
#include "framework/engInput.h"
#include "framework/engMatrix.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// The running game as the HUD reaches it: what its buttons asked for is recorded.
class RecordingHost final : public IHudHost
{
public:
    // The methods with an empty body or a fixed answer are those no test here looks at. The others
    // read or write the public fields below, which a test presets or checks.
    FastPanelDialog* GetHud() const override { return nullptr; }
    void ShowShop() override {}
    void ShowReturnHome() override {}
    // The list is given by reference, so changes made through it land in the field itself.
    std::vector<SelectedCell>& SelectedCells() override { return cells; }
    void SendWorkerToTraining(uint64_t) override {}
    // The running speed and the chosen speed share one field here, so a test sees the last value
    // set by either call.
    void SetGameSpeed(float value) override { speed = value; }
    float GetChosenSpeed() const override { return speed; }
    void SetChosenSpeed(float value) override { speed = value; }
    int32_t GetSiegeMode() const override { return siege; }
    void SetSiegeMode(int32_t mode) override { siege = mode; }
    // Tests set this by hand to pretend that a window is open: 10 for the character window and 11
    // for the inventory.
    int32_t GetDialogMode() const override { return mode; }
    void OpenInventory() override { opened.push_back("inventory"); }
    void ToggleCharacterWindow() override { opened.push_back("characters"); }
    void OpenTechTree() override { opened.push_back("tech_tree"); }
    void OpenDiary() override { opened.push_back("diary"); }
    void OpenGameMenu() override { opened.push_back("menu"); }
    void CenterCameraOnCell(const CellPos& cell) override { centred.push_back(cell); }
    CellPos GetViewCentreCell() const override { return viewCentre; }

    std::vector<SelectedCell> cells;
    float speed = 1.0f;
    int32_t siege = 0;
    int32_t mode = 0;
    // One word for each window asked for, in order, so a test sees both which window was opened
    // and how often.
    std::vector<std::string> opened;
    std::vector<CellPos> centred;
    // The cell from which "population" looks for the nearest dwarf.
    CellPos viewCentre{0, 0};
};

class FastPanelDialogTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // QM_SOURCE_DIR must name the source folder. The shipped content is read from there and
        // copied into the test's own folder, so a test can change or remove a file without
        // touching the original.
        const std::filesystem::path source = std::filesystem::path(std::getenv("QM_SOURCE_DIR"));
        std::ifstream shipped(source / "content/Layouts/ui_game.xml", std::ios::binary);
        std::stringstream text;
        text << shipped.rdbuf();
        dir.Write("Layouts/ui_game.xml", text.str());
        // The shipped default font, its picture known to the engine: the HUD's texts use it, and
        // the font catalogue outlives the test.
        std::filesystem::copy(source / "content/fonts", "fonts", std::filesystem::copy_options::recursive);
        // The picture's size is read from the font's own description, so the size told to the test
        // engine agrees with the shipped font.
        engXml description;
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the font.
        ASSERT_TRUE(description.LoadFile(std::string("fonts/font_000.fnt")));
        int32_t width = 0, height = 0;
        description.GetRoot().GetAttributeInt("imgWidth", width);
        description.GetRoot().GetAttributeInt("imgHeight", height);
        engine.AddPicture(u"fonts/font_000", width, height);
        engine.existing.insert(u"fonts/font_000.png");
        // The fonts are loaded last, once their files are copied and the picture is known to the
        // engine.
        engFontManager::Instance()->LoadFonts();
    }
    void TearDown() override
    {
        // The host is a member of this fixture but is reached through a static pointer, which
        // would otherwise point at a destroyed object in the next test.
        IHudHost::Set(nullptr);
        // The network role, the mode, the sent messages and the Ctrl state are global, so they are
        // put back to those of a lone game with no key held.
        NetworkHelper::SetRole(NetworkHelper::Role::Alone);
        NetworkHelper::SetHlkClientExists(false);
        NetworkHelper::SetGameNetworkMode(0);
        NetworkHelper::GetSentMessages().clear();
        engInput::Instance()->ctrl = 0;
        // The HUD goes before the managers because its destruction takes its buttons out of the
        // SpineLayoutManager registry.
        hud.Reset();
        AIManager::ReleaseInstance();
        SpineLayoutManager::ReleaseInstance();
        // The HUD's buttons made the animation catalogue of this test's folder: it goes with it.
        SpineAnimator::ReleaseInstance();
        DialogManager::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    FastPanelDialog& Make()
    {
        // The HUD is made on demand and not in SetUp, because the constructor already loads the
        // layout and some tests must first remove that file or add dwarves or resources. The
        // fixture keeps the reference, so the HUD lives until TearDown.
        hud = Ref<FastPanelDialog>(new FastPanelDialog());
        return *hud;
    }
    bool Visible(const char* name) const
    {
        engLayoutObject* element = hud->FindElement(name);
        // A missing element is reported as a failure and then counts as hidden, so a misspelt name
        // cannot pass a check for invisibility unnoticed.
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
        // The hearts are numbered from 1, as in "char_h1" to "char_h3".
        for (int i = 1; i <= 3; ++i)
        {
            const std::string name = prefix + std::to_string(i);
            engLayoutObject* heart = hud->FindElement(name);
            if (!heart)
                return "missing " + name;
            char part[16];
            // Two decimals make the scales comparable as text: a full heart, one of two thirds and
            // a hidden one read "1.00 0.67 -".
            std::snprintf(part, sizeof part, "%.2f", double(heart->GetScale().x));
            out += std::string(i > 1 ? " " : "") + (heart->IsVisible() ? part : "-");
        }
        return out;
    }
    // A layout event of the element ("click", "unclick") as the layout queues it.
    uint32_t Event(const char* name, const char* event, bool hovered = true)
    {
        engLayoutObject* element = hud->FindElement(name);
        EXPECT_NE(element, nullptr) << name;
        if (!element)
            return 0;
        const vec2f at = ScreenPoint(element);
        const vec2i point(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
        // The pointer is placed first because the buttons act on a release only while it is over
        // them. The point (-500, -500) stands for a release away from the button.
        hud->GetLayout()->HandleInput(engLayoutObject::kMove, hovered ? point : vec2i(-500, -500));
        // The request goes straight to OnRequest and not through the layout's queue, so its effect
        // is there on return and its result can be checked.
        return hud->OnRequest(
            engRequest(element, engLayoutObject::kRequestEvent, name, engRequestParam::FromText(event)));
    }
    static vec2f ScreenPoint(const engLayoutObject* element)
    {
        const engLayoutObject* parent = element->GetParent();
        // An element's position is given in the space of its parent, so the parent's world matrix
        // carries it to the screen. Without a parent the position is returned as it stands.
        return parent ? parent->GetWorldMatrix().TransformPoint(element->GetPosition()) : element->GetPosition();
    }
    // The centre of slot button i on screen.
    vec2i SlotPoint(int32_t i) const
    {
        // The index counts the buttons of the visible page, so with the second page showing, index
        // 0 is the place of slot 9.
        const vec2f at = ScreenPoint(hud->GetSlotButtonElement(i));
        return vec2i(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
    }
    // Three items: stone, wood and coal.
    void Items()
    {
        // The order gives the item numbers the tests use: stone is 0, wood 1 and coal 2.
        Resources(R"(<resource name="stone"/><resource name="wood"/><resource name="coal"/>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
    }
    // Used only by the tests that pass it to IHudHost::Set.
    RecordingHost host;
    Ref<FastPanelDialog> hud;
};
} // namespace

TEST_F(FastPanelDialogTest, AFreshHudShowsTheFastPanelWithEmptySlots)
{
    FastPanelDialog& panel = Make();
    // Fatal, because the checks below would say nothing about a HUD whose layout did not load.
    ASSERT_NE(panel.FindElement("ui"), nullptr) << "the shipped layout loads";
    for (int32_t slot = 0; slot < FastPanelDialog::kSlotCount; ++slot)
    {
        // -1 marks an empty slot, since 0 is already a valid item number.
        EXPECT_EQ(panel.GetSlot(slot), -1);
        EXPECT_TRUE(panel.GetSlotFlag(slot));
    }
    EXPECT_EQ(panel.GetSelectedCharacter(), nullptr);
    EXPECT_EQ(panel.GetSelectedItem(), -1);
    EXPECT_EQ(panel.GetPage(), 0);
    EXPECT_TRUE(Visible("buttons"));
    EXPECT_FALSE(Visible("char_info"));
    // Making the HUD does not show it. That takes a call to Show.
    EXPECT_FALSE(panel.IsShown());
    EXPECT_STREQ(panel.GetDragName(), "FastPanelDialog");
    // The HUD can be found through Current as soon as it is made, before it is shown.
    EXPECT_EQ(FastPanelDialog::Current(), &panel);
    // Nine slot buttons under "buttons", each with the marks the panel draws.
    for (int32_t i = 0; i < FastPanelDialog::kPageSlots; ++i)
    {
        engLayoutButton* button = panel.GetSlotButtonElement(i);
        ASSERT_NE(button, nullptr) << i;
        for (const char* part : {"build", "dismount", "infinity", "m", "ico1", "tex1", "master_count"})
            EXPECT_NE(button->FindByVar(part), nullptr) << i << " " << part;
    }
    // The index runs from 0 to 8 within a page. Anything outside gives null, even 9, which is a
    // valid slot number.
    EXPECT_EQ(panel.GetSlotButtonElement(9), nullptr);
    EXPECT_EQ(panel.GetSlotButtonElement(-1), nullptr);
    // A press on empty ground is not the HUD's: the game gets it.
    panel.Show();
    // The press goes through the DialogManager, as it would in the game, and false means that no
    // dialog took it.
    EXPECT_FALSE(DialogManager::Instance()->OnPointer(engLayoutObject::kLeftDown, 640, 300));
}

TEST_F(FastPanelDialogTest, HideAndShowLeaveOneSkeletonButtonPerKey)
{
    FastPanelDialog& panel = Make();
    panel.Show();
    SpineLayoutManager* registry = SpineLayoutManager::Instance();
    // Show fills the registry with one skeleton button for each entry of SpineButtons().
    EXPECT_EQ(registry->GetCount(), FastPanelDialog::kSpineButtonCount);
    for (const FastPanelDialog::SpineButtonSpec& spec : FastPanelDialog::SpineButtons())
    {
        SpineButton* button = registry->Find(HashString(spec.key));
        ASSERT_NE(button, nullptr) << spec.key;
        // The table gives the key, the element in whose place the skeleton is drawn and the
        // animation it starts with, and the three must agree with what was registered.
        EXPECT_EQ(button->GetCurrentAnimation(), HashString(spec.firstAnimation)) << spec.key;
        EXPECT_EQ(button->GetObject(), panel.FindElement(spec.host)) << spec.key;
        EXPECT_FALSE(Visible(spec.host)) << "only the skeleton is drawn in the host's place";
    }
    SpineButton* training = registry->Find(HashString("training"));
    // Hide takes out every skeleton button but "training", which stays as the very same object.
    // The next Show puts a new button under that key, so the count returns to the full number and
    // does not go one above it.
    EXPECT_EQ(panel.Hide(), 0);
    EXPECT_FALSE(panel.IsShown());
    EXPECT_EQ(registry->GetCount(), 1u);
    EXPECT_EQ(registry->Find(HashString("training")), training);
    panel.Show();
    EXPECT_EQ(registry->GetCount(), FastPanelDialog::kSpineButtonCount);
    EXPECT_NE(registry->Find(HashString("training")), training) << "replaced, not duplicated";
    // The HUD takes its buttons with it: none points into its layout afterwards.
    hud.Reset();
    // The registry outlives the HUD, so an entry left in it would refer to elements of a destroyed
    // layout.
    EXPECT_EQ(registry->GetCount(), 0u);
}

TEST_F(FastPanelDialogTest, TheSideColumnsStackTheirVisibleButtons)
{
    // The children start in an order that differs from their heights on screen: the first stands
    // lowest at 70 and the last at 0. The expected places follow the order in the file, which
    // shows that the starting places of visible children do not count.
    dir.Write("Layouts/columns.xml", R"(<root size="400|400">
        <obj class="group" name="right_buttons" var="right_buttons" center="300|0" size="0|0">
            <obj class="image" name="a" var="a" center="0|70" size="40|40"/>
            <obj class="image" name="hidden" var="hidden" center="5|7" size="40|90" visible="0"/>
            <obj class="image" name="b" var="b" center="0|10" size="40|60"/>
            <obj class="image" name="c" var="c" center="0|0" size="40|40"/>
        </obj>
    </root>)");
    FastPanelDialog& panel = Make();
    // The layout is replaced before Show because Show is what stacks the columns.
    panel.SetLayout(std::make_shared<engLayout>(std::string("columns")));
    panel.Show();
    EXPECT_EQ(panel.FindElement("a")->GetPosition(), vec2f(0.0f, 0.0f));
    // Neighbours stand 15 apart. Half of the first (20), the gap (15) and half of the second (30)
    // make 65. From there 30, 15 and 20 more lead to 130 for the third. The hidden child's height
    // of 90 adds nothing.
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
        // The values run from 3 to 20, so every slot is filled with a different number before the
        // reset.
        panel.SetSlot(slot, slot + 3);
        panel.SetSlotFlag(slot, false);
    }
    panel.SetChosenSlot(4);
    panel.SelectCharacter(&dwarf);
    // With a dwarf selected, the sub-panel is that dwarf, so the reset has something to drop.
    ASSERT_EQ(panel.GetSubPanel(), &dwarf);
    // The dwarf is a local of this test while the HUD lives until TearDown, so the HUD has to let
    // go of him here.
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
    // "panel" and "char_info" take turns: selecting a dwarf swaps the first for the second, and
    // selecting none swaps them back.
    EXPECT_FALSE(Visible("panel"));

    // The refresh counter shows whether work was done even when the visible outcome would be the
    // same.
    const int refreshes = panel.GetRefreshCount("UpdateCharacterPanel");
    panel.SetSelectedWorker(&first);
    EXPECT_EQ(panel.GetRefreshCount("UpdateCharacterPanel"), refreshes) << "the same dwarf changes nothing";

    // One dwarf is remembered while another is selected. Restoring selects the remembered one and
    // forgets him, so a second restore returns false.
    panel.RememberSelectedWorker();
    panel.SetSelectedWorker(&second);
    EXPECT_TRUE(panel.RestoreRememberedWorker());
    EXPECT_EQ(panel.GetSelectedWorker(), &first);
    EXPECT_FALSE(panel.RestoreRememberedWorker()) << "restored once";

    // Null is a valid argument and means that no dwarf is selected. It also makes the HUD drop its
    // pointer before the local dwarves are gone.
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
    // The scale of a full heart must be positive, or the shares below would have nothing to be
    // measured against.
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
        // With a maximum of 90, a heart stands for 30. Health 50 fills the first and leaves 20 of
        // 30 for the second, which is 0.67. Health 92 is above the maximum and still shows three
        // full hearts. Health 3 is a tenth of a heart and is hidden instead of drawn tiny.
        dwarf.SetHealth(c.health, 90.0f);
        // Choosing the same dwarf again would change nothing, so the selection is cleared first to
        // force the refresh.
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
    // The change is now far above 0.1, so the second heart has to grow to its full size.
    dwarf.SetHealth(60.0f, 90.0f);
    panel.UpdateCharHIcons();
    EXPECT_EQ(Hearts("char_h"), "1.00 1.00 -");
    // A dwarf without a maximum satiety shows no food heart.
    dwarf.SetSatiety(0);
    // There is a reserve but no maximum, so there is no share to work out and the hearts stay
    // hidden.
    dwarf.SetSatietyReserve(5.0f);
    panel.UpdateFoodHearts();
    EXPECT_EQ(Hearts("char_f"), "- - -");
    dwarf.SetSatiety(30);
    // With a maximum of 30, a heart stands for 10, so a reserve of 15 shows one full heart and one
    // half.
    dwarf.SetSatietyReserve(15.0f);
    panel.UpdateCharFIcons();
    EXPECT_EQ(Hearts("char_f"), "1.00 0.50 -");
}

TEST_F(FastPanelDialogTest, TheActivityTextFollowsActivityStateAndRide)
{
    const struct
    {
        // The activity is looked at first. For 25 the training flag chooses between two texts.
        // Activity 7 leaves the choice to the state, where 5 means sleep and 29 is split further
        // by the ride. In the last row the state is 4, so a ride of 5 makes no difference.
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
    // The keys are C strings, so they are compared by content and not by address.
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
    // Selecting a dwarf only marks his activity as changed. The text itself is written by a later
    // update.
    EXPECT_TRUE(panel.IsStateChangePending());
    panel.Update(1.0f);
    EXPECT_FALSE(panel.IsStateChangePending()) << "written by the update";
    EXPECT_TRUE(Visible("dwarf_info"));
    auto* work = dynamic_cast<engLayoutText*>(panel.FindElement("char_work"));
    ASSERT_NE(work, nullptr);
    // The wording depends on the loaded texts, so the test asks only that something was written.
    EXPECT_FALSE(work->GetText().empty());
    Worker other;
    panel.OnWorkerStateChanged(&other);
    EXPECT_FALSE(panel.IsStateChangePending()) << "another dwarf's change is not shown";
    panel.OnWorkerStateChanged(&dwarf);
    EXPECT_TRUE(panel.IsStateChangePending());
    // Two halves make exactly one second, since 0.5 has no rounding error in a float. The pending
    // mark must survive the first half and be gone after the second.
    panel.Update(0.5f);
    EXPECT_TRUE(panel.IsStateChangePending()) << "not yet a second since the last text";
    panel.Update(0.5f);
    EXPECT_FALSE(panel.IsStateChangePending());
}

TEST_F(FastPanelDialogTest, SlotButtonsShowIconsCountsAndSpellMarks)
{
    // The three resources differ in what their button shows: a plain count, the mana cost of a
    // spell, and no count limit.
    Resources(R"(<resource name="stone" image="gfx/resources/stone.png"/>)"
              R"(<resource name="fire" image="gfx/resources/fire.png" properties="magic,use_mana=7"/>)"
              R"(<resource name="endless" properties="infinity_count"/>)");
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    // The slots hold resource indexes, so the names are looked up once the table is loaded.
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
    // One refresh of the panel brings the slot buttons up to date with the slots set above.
    panel.UpdateCharacterPanel();

    engLayoutButton* counted = panel.GetSlotButtonElement(0);
    engLayoutButton* spell = panel.GetSlotButtonElement(1);
    engLayoutButton* empty = panel.GetSlotButtonElement(2);
    const auto text = [](engLayoutObject* button, const char* name) {
        auto* element = dynamic_cast<engLayoutText*>(button->FindByVar(name));
        // "?" stands for a missing or non-text element, so it cannot be taken for a text that is
        // present but empty.
        return element ? std::string(element->GetText().begin(), element->GetText().end()) : std::string("?");
    };
    // From a thousand on, the count is shortened: 1234 becomes 1.2 thousand. The 25000 further
    // down is a whole number of thousands and is written without a decimal.
    EXPECT_EQ(text(counted, "tex1"), "1.2k");
    EXPECT_FALSE(counted->FindByVar("m")->IsVisible());
    EXPECT_TRUE(counted->IsChecked()) << "the chosen slot's button is checked";
    EXPECT_TRUE(counted->IsEnabled());

    EXPECT_TRUE(spell->FindByVar("m")->IsVisible());
    // The 7 comes from use_mana=7 in the resource's properties.
    EXPECT_EQ(text(spell->FindByVar("m"), "c"), "7");
    EXPECT_EQ(text(spell, "tex1"), "") << "a spell has no count";
    EXPECT_FALSE(spell->IsChecked());

    EXPECT_FALSE(empty->IsEnabled()) << "an unknown item shows an empty, disabled button";
    EXPECT_EQ(text(empty, "tex1"), "");

    // A game window disables every button.
    panel.OnGameDialogOpened();
    EXPECT_FALSE(counted->IsEnabled());
    // Opening a game window also drops the selected item, which was the stone of slot 0.
    EXPECT_EQ(panel.GetSelectedItem(), -1);
    panel.OnGameDialogClosed();
    EXPECT_TRUE(counted->IsEnabled());

    // "RefreshResourceCount" redraws the first slot of the resource.
    world.GetResource(stone)->newMark = 0;
    world.GetResource(stone)->SetStockCount(25000);
    // The event carries the resource index, by which the HUD finds the slot to redraw.
    SendGlobalEvent(HashString("RefreshResourceCount"), stone);
    EXPECT_EQ(text(counted, "tex1"), "25k");
}

TEST_F(FastPanelDialogTest, ThePanelLeavesTheRequestQueueAsItWas)
{
    FastPanelDialog& panel = Make();
    engLayout* layout = panel.GetLayout();
    // Clears what making the HUD may have queued, so that the player's request below is the single
    // entry.
    layout->ClearRequests();
    // This stands for a click that waits to be handled. The panel changes its own elements while
    // it refreshes, and neither their requests may stay in the queue nor this one be lost.
    layout->PushRequest(nullptr, engLayoutObject::kRequestEvent, "player", engRequestParam::FromTextC("click"));
    Worker dwarf;
    panel.SetSlot(0, 0);
    panel.SetChosenSlot(0);
    // The first round selects a dwarf and the second deselects him, so both kinds of panel refresh
    // are covered.
    for (int round = 0; round < 2; ++round)
    {
        panel.SelectCharacter(round == 0 ? &dwarf : nullptr);
        // This list serves the failure message: it names the requests that were left over, with
        // their ids.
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
    // For a plain dialog this event means being closed and returning a cancel. The HUD has to stay
    // open through it, since it is needed for as long as the game runs.
    SendGlobalEvent(HashString("CloseAllDialogs"));
    EXPECT_NE(panel.Update(0.1f), HashString("cancel").Hash());
    EXPECT_FALSE(panel.IsClosed());
}

TEST_F(FastPanelDialogTest, WithoutItsLayoutTheHudRunsEmpty)
{
    // The file must go before Make, because the constructor loads the layout.
    std::filesystem::remove(dir / "Layouts/ui_game.xml");
    FastPanelDialog& panel = Make();
    EXPECT_EQ(panel.FindElement("buttons"), nullptr);
    Worker dwarf;
    dwarf.SetHealth(10.0f, 30.0f);
    // From here on, each call meets elements that do not exist and has to pass over them. The
    // dwarf, the filled slot and the refreshes lead through the code that normally writes to the
    // layout.
    panel.Show();
    panel.SetSlot(0, 3);
    panel.SelectCharacter(&dwarf);
    panel.UpdateDwarfActivity();
    panel.UpdateCharHIcons();
    panel.SelectCharacter(nullptr);
    panel.UpdateSlotButton(0);
    EXPECT_EQ(panel.Update(0.1f), 0u);
    panel.Draw();
    // The request queue stays empty as well when there is nothing to draw.
    EXPECT_EQ(panel.GetLayout()->GetRequestCount(), 0);
}

TEST_F(FastPanelDialogTest, TheSpeedButtonCyclesByTheGamesRole)
{
    struct Case
    {
        const char* role;
        NetworkHelper::Role machine;
        bool hlkGame;
        // Alone, the speeds go 1, 1.5, 2 and back to 1. A host has only 1 and 1.5. A speed outside
        // the cycle, such as 3 alone or 2 for a host, stays as it is, and a joined client cannot
        // change the speed at all.
        float from;
        float to;
    } cases[] = {
        {"alone", NetworkHelper::Role::Alone, false, 1.0f, 1.5f},
        {"alone", NetworkHelper::Role::Alone, false, 1.5f, 2.0f},
        {"alone", NetworkHelper::Role::Alone, false, 2.0f, 1.0f},
        {"alone, another speed", NetworkHelper::Role::Alone, false, 3.0f, 3.0f},
        {"host", NetworkHelper::Role::Host, true, 1.0f, 1.5f},
        {"host", NetworkHelper::Role::Host, true, 1.5f, 1.0f},
        {"host", NetworkHelper::Role::Host, true, 2.0f, 2.0f},
        {"joined client", NetworkHelper::Role::JoinedClient, true, 1.0f, 1.0f},
        {"joined client", NetworkHelper::Role::JoinedClient, true, 1.5f, 1.5f},
    };
    // One HUD serves all rows, so the role must be read at the click and not kept from when the
    // HUD was made.
    FastPanelDialog& panel = Make();
    IHudHost::Set(&host);
    for (const Case& c : cases)
    {
        NetworkHelper::SetRole(c.machine);
        NetworkHelper::SetHlkClientExists(c.hlkGame);
        NetworkHelper::SetGameNetworkMode(c.hlkGame ? 2 : 0);
        host.speed = c.from;
        const int refreshes = panel.GetRefreshCount("UpdateSpeedIndicator");
        // The 0 shows that the click is handled inside the HUD and does not become a dialog
        // result.
        EXPECT_EQ(Event("change_sp", "click"), 0u);
        EXPECT_FLOAT_EQ(host.speed, c.to) << c.role << " from " << c.from;
        // The indicator is refreshed even when the speed stays the same, so the count rises by one
        // in the rows without a change too.
        EXPECT_EQ(panel.GetRefreshCount("UpdateSpeedIndicator"), refreshes + 1) << c.role;
    }
}

TEST_F(FastPanelDialogTest, ButtonsActOnReleaseOverThemOnly)
{
    // The characters button shows while there is a dwarf to show.
    Worker dwarf;
    // The dwarf is added before the HUD is made and shown, so the characters button is there to be
    // released on.
    AIManager::Instance()->AddWorker(&dwarf);
    FastPanelDialog& panel = Make();
    panel.Show();
    IHudHost::Set(&host);
    struct Case
    {
        // The name of the button and the word the host records can differ: "voduv_tree" opens
        // "tech_tree".
        const char* button;
        const char* opens;
    } cases[] = {
        {"inventory", "inventory"}, {"characters", "characters"}, {"voduv_tree", "tech_tree"}, {"diary", "diary"}};
    for (const Case& c : cases)
    {
        // Cleared for every row, so that the comparison below sees this button's request alone.
        host.opened.clear();
        Event(c.button, "unclick", false);
        EXPECT_TRUE(host.opened.empty()) << c.button << " released away from it";
        Event(c.button, "unclick");
        EXPECT_EQ(host.opened, std::vector<std::string>{c.opens}) << c.button;
    }
    // The siege button switches the mode both ways.
    Event("siege_mode", "unclick");
    // The host keeps the mode, so the second release starts from the 1 that the first one set.
    EXPECT_EQ(host.siege, 1);
    Event("siege_mode", "unclick");
    EXPECT_EQ(host.siege, 0);
    // A click plays the button's push; the window opens on the release only.
    host.opened.clear();
    Event("inventory", "click");
    EXPECT_TRUE(host.opened.empty());
    // The skeleton is registered under its own key "inv", while the layout element it belongs to
    // is called "inventory".
    EXPECT_EQ(SpineLayoutManager::Instance()->Find(HashString("inv"))->GetCurrentAnimation(), HashString("push"));
}

TEST_F(FastPanelDialogTest, MarksPagesStopAtTheirEnds)
{
    FastPanelDialog& panel = Make();
    panel.Show();
    // The page count does not fall below 1, so page 0 exists even with an empty list.
    EXPECT_EQ(panel.GetMarksPageCount(), 1) << "no marks still make one page";
    Event("nextm", "unclick");
    // With a single page both arrows meet their end at once: the page number goes neither up to 1
    // nor down to -1.
    EXPECT_EQ(panel.GetMarksPage(), 0) << "the last page";
    Event("prevm", "unclick");
    EXPECT_EQ(panel.GetMarksPage(), 0) << "the first page";
    EXPECT_FALSE(panel.IsMarksListOpen());
    Event("marks", "unclick");
    EXPECT_TRUE(panel.IsMarksListOpen());
    // A mark button with no mark behind it changes nothing.
    Event("3", "unclick");
    // The list stays open, because there is no mark to go to.
    EXPECT_TRUE(panel.IsMarksListOpen());
}

TEST_F(FastPanelDialogTest, NextAndPreviousWrapAndPopulationTakesTheNearest)
{
    FastPanelDialog& panel = Make();
    panel.Show();
    IHudHost::Set(&host);
    Worker a, b, c;
    // Seen from cell 7, the first dwarf at 10 and the second at 4 are both 3 away, and the third
    // at 16 is 9 away. The first was added earlier and so wins the tie.
    a.SetCell(10, 0);
    b.SetCell(4, 0);
    c.SetCell(16, 0);
    for (Worker* worker : {&a, &b, &c})
        AIManager::Instance()->AddWorker(worker);
    // With two dwarves as near, the first of the manager's list wins.
    host.viewCentre = CellPos{7, 0};
    Event("population", "unclick");
    EXPECT_EQ(panel.GetSelectedWorker(), &a);
    ASSERT_FALSE(host.centred.empty());
    // Selecting the nearest dwarf also moves the camera to his cell.
    EXPECT_EQ(host.centred.back(), (CellPos{10, 0}));
    Event("prev", "unclick");
    // The arrows follow the order in which the dwarves were added to the manager, not their places
    // on the map.
    EXPECT_EQ(panel.GetSelectedWorker(), &c) << "before the first comes the last";
    Event("next", "unclick");
    EXPECT_EQ(panel.GetSelectedWorker(), &a) << "after the last comes the first";
    Event("next", "unclick");
    EXPECT_EQ(panel.GetSelectedWorker(), &b);
    Event("close", "unclick");
    EXPECT_EQ(panel.GetSelectedWorker(), nullptr);
    // "free" walks the idle dwarves and starts again when the list has shrunk under its place.
    panel.UpdateIdleDwarfs();
    // Three new dwarves count as idle, so the three clicks below go through the whole list and end
    // at its last entry.
    ASSERT_EQ(panel.GetFreeWorkers().size(), 3u);
    Event("free", "unclick");
    Event("free", "unclick");
    Event("free", "unclick");
    EXPECT_EQ(panel.GetSelectedWorker(), &c);
    // In state 5 a dwarf is no longer idle. The list shrinks from three to one, the place kept
    // from the clicks before now lies past its end, and the next click has to begin again at the
    // first.
    b.SetStateRaw(5);
    c.SetStateRaw(5);
    panel.UpdateIdleDwarfs();
    Event("free", "unclick");
    EXPECT_EQ(panel.GetSelectedWorker(), &a);
    // The manager is released while the local dwarves still exist, because they are destroyed at
    // the end of this body, before TearDown.
    AIManager::ReleaseInstance();
}

TEST_F(FastPanelDialogTest, SlotDropsFollowTheirRules)
{
    Items();
    const int32_t stone = 0, wood = 1, coal = 2;
    struct Case
    {
        const char* what;
        std::array<int32_t, 3> before; // slots 2, 3 and 5
        // The kind tells where the item was dragged from, and it decides which rule applies:
        // "inv", "voduv_product" and "fastpanel" can be taken, and others are refused.
        const char* kind;
        int32_t item;
        // -1 when the item does not come from a slot of the panel.
        int32_t fromSlot;
        int32_t onButton;
        bool accepted;
        // Compared for refused drops too, where it must equal the state before.
        std::array<int32_t, 3> after;
    } cases[] = {
        {"an inventory item already in slot 2 dropped on slot 5 leaves only slot 5",
         {stone, -1, -1},
         "inv",
         stone,
         -1,
         5,
         true,
         {-1, -1, stone}},
        {"a crafted item fills the slot", {-1, -1, -1}, "voduv_product", coal, -1, 3, true, {-1, coal, -1}},
        {"an unknown item is refused", {-1, -1, -1}, "inv", 77, -1, 3, false, {-1, -1, -1}},
        {"a slot dropped on itself is refused", {-1, wood, -1}, "fastpanel", wood, 3, 3, false, {-1, wood, -1}},
        {"two filled slots swap", {-1, wood, coal}, "fastpanel", wood, 3, 5, true, {-1, coal, wood}},
        {"a move into an empty slot empties the old one",
         {-1, wood, -1},
         "fastpanel",
         wood,
         3,
         5,
         true,
         {-1, -1, wood}},
        {"another kind is refused", {-1, -1, -1}, "equip", stone, -1, 3, false, {-1, -1, -1}},
    };
    FastPanelDialog& panel = Make();
    panel.Show();
    for (const Case& c : cases)
    {
        // The reset keeps one row's slots from reaching the next.
        panel.Reset();
        panel.SetSlot(2, c.before[0]);
        panel.SetSlot(3, c.before[1]);
        panel.SetSlot(5, c.before[2]);
        DragData data;
        data.valid = true;
        data.kind = c.kind;
        data.itemId = c.item;
        data.slotIndex = c.fromSlot;
        // The drop is made at the centre of a button, so finding the slot under the pointer is
        // tested together with the rule.
        EXPECT_EQ(panel.OnDrop(data, SlotPoint(c.onButton)), c.accepted) << c.what;
        EXPECT_EQ((std::array<int32_t, 3>{panel.GetSlot(2), panel.GetSlot(3), panel.GetSlot(5)}), c.after) << c.what;
    }
    // Off the panel nothing is taken.
    DragData data;
    data.valid = true;
    data.kind = "inv";
    data.itemId = stone;
    // The item is valid and would be taken on a button, so the place alone is the reason for the
    // refusal.
    EXPECT_FALSE(panel.OnDrop(data, vec2i(5, 5)));
    // With Ctrl held the second page shows: button 0 is slot 9.
    panel.Reset();
    engInput::Instance()->ctrl = 1;
    // The page follows Ctrl during Update, so setting the key alone would not switch it.
    panel.Update(0.0f);
    EXPECT_EQ(panel.GetPage(), 1);
    EXPECT_TRUE(panel.OnDrop(data, SlotPoint(0)));
    // A page holds 9 slots, so button 0 of page 1 is slot 9 * 1 + 0. Slot 0 of the first page has
    // to stay empty.
    EXPECT_EQ(panel.GetSlot(9), stone);
    EXPECT_EQ(panel.GetSlot(0), -1);
}

TEST_F(FastPanelDialogTest, DraggingASlotOutAndAway)
{
    Items();
    FastPanelDialog& panel = Make();
    panel.Show();
    panel.SetSlot(3, 1);
    // The drag carries the item and its slot, so the slot can be emptied later when the item lands
    // somewhere else.
    DragData drag = panel.GetDragData(SlotPoint(3));
    ASSERT_TRUE(drag.valid);
    EXPECT_EQ(drag.kind, "fastpanel");
    EXPECT_EQ(drag.itemId, 1);
    EXPECT_EQ(drag.slotIndex, 3);
    EXPECT_FALSE(panel.GetDragData(SlotPoint(4)).valid) << "an empty slot has nothing to drag";
    // Dropped on another window the slot stays; dropped into the inventory it empties.
    struct Other : DialogDrag
    {
        const char* name;
        explicit Other(const char* n) : name(n) {}
        const char* GetDragName() const override { return name; }
    } elsewhere("CharInvDialog"), inventory("InventoryDialog");
    // Only the inventory takes the item back. For another window the slot keeps its content, or
    // the player would lose the shortcut by a stray drop.
    panel.OnDropped(drag, &elsewhere, vec2i(0, 0));
    EXPECT_EQ(panel.GetSlot(3), 1);
    panel.OnDropped(drag, &inventory, vec2i(0, 0));
    EXPECT_EQ(panel.GetSlot(3), -1);
    // Upward beyond one panel height above the panel the drag is given up, unless the inventory
    // is open.
    IHudHost::Set(&host);
    const vec2i slot = SlotPoint(3);
    EXPECT_TRUE(panel.OnDragMove(drag, vec2i(slot.x, slot.y - 30)));
    // 30 units up is still within reach of the panel and 400 is beyond it. False means that the
    // drag ends.
    EXPECT_FALSE(panel.OnDragMove(drag, vec2i(slot.x, slot.y - 400)));
    // With the inventory open the player may be on the way to it, so the same distance no longer
    // ends the drag.
    host.mode = 11;
    EXPECT_TRUE(panel.OnDragMove(drag, vec2i(slot.x, slot.y - 400)));
    // No drag starts from the panel while a dwarf is selected.
    panel.SetSlot(3, 1);
    Worker dwarf;
    panel.SetSelectedWorker(&dwarf);
    EXPECT_FALSE(panel.GetDragData(SlotPoint(3)).valid);
    // Deselected before the local dwarf is destroyed, because the HUD lives on until TearDown.
    panel.SetSelectedWorker(nullptr);
}

TEST_F(FastPanelDialogTest, AClientSendsItsSlotsWithEachChange)
{
    std::array<int32_t, FastPanelDialog::kSlotCount> slots;
    slots.fill(-1);
    // Four different bytes make the byte order visible, and slot 17 is the last one, so its value
    // must fill the end of the message.
    slots[0] = 0x01020304;
    slots[17] = 5;
    const auto bytes = FastPanelDialog::EncodeSlots(slots);
    // One byte for the message type and four for each of the 18 slots make 1 + 18 * 4 = 73.
    ASSERT_EQ(bytes.size(), 73u);
    EXPECT_EQ(bytes[0], 84);
    // The lowest byte comes first, so 0x01020304 is sent as 04 03 02 01. An empty slot holds -1,
    // which gives four bytes of FF.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 1, bytes.begin() + 9)),
              (std::vector<uint8_t>{0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ((std::vector<uint8_t>(bytes.end() - 4, bytes.end())), (std::vector<uint8_t>{5, 0, 0, 0}));

    Items();
    FastPanelDialog& panel = Make();
    panel.Show();
    auto& sent = NetworkHelper::GetSentMessages();
    sent.clear();
    panel.SetSlot(1, 2);
    EXPECT_TRUE(sent.empty()) << "alone nothing is sent";
    // From here on there is a client, so the slot changes are sent as well as stored.
    NetworkHelper::SetHlkClientExists(true);
    // The slots run from 0 to 17, so 18 and -1 lie just outside both ends.
    panel.SetSlot(18, 2);
    panel.SetSlot(-1, 2);
    EXPECT_TRUE(sent.empty()) << "a slot outside the panel changes and sends nothing";
    panel.SetSlot(2, 2);
    ASSERT_EQ(sent.size(), 1u);
    // Each message holds the whole panel and not just the change, so a lost one is made good by
    // the next, and it need not be sent reliably.
    EXPECT_FALSE(sent[0].reliable);
    EXPECT_EQ(sent[0].bytes.size(), 73u);
    // An inventory drop that also empties the item's earlier slot sends one message; a move within
    // the panel two.
    sent.clear();
    DragData data;
    data.valid = true;
    data.kind = "inv";
    data.itemId = 2;
    ASSERT_TRUE(panel.OnDrop(data, SlotPoint(5)));
    EXPECT_EQ(sent.size(), 1u);
    // Slot n begins at byte 1 + 4 * n, so slot 2 is at byte 9 and slot 5 at byte 21. The single
    // message already holds both changes.
    EXPECT_EQ(sent[0].bytes[1 + 4 * 2], 0xFF) << "the earlier slot goes empty";
    EXPECT_EQ(sent[0].bytes[1 + 4 * 5], 2);
    sent.clear();
    data.kind = "fastpanel";
    data.slotIndex = 5;
    ASSERT_TRUE(panel.OnDrop(data, SlotPoint(6)));
    // A move inside the panel sets its two slots one after the other, and each change sends its
    // own message.
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(FastPanelDialogTest, NumberKeysToggleFilledSlotsOnly)
{
    Items();
    FastPanelDialog& panel = Make();
    panel.Show();
    panel.SetSlot(4, 1);
    panel.ToggleSlotButton(3);
    // -1 means that no slot is chosen. An empty slot has no item to select, so its key leaves
    // everything as it was.
    EXPECT_EQ(panel.GetChosenSlot(), -1) << "an empty slot is not checked";
    EXPECT_FALSE(panel.GetSlotButtonElement(3)->IsChecked());
    panel.ToggleSlotButton(4);
    EXPECT_EQ(panel.GetSelectedItem(), 1);
    EXPECT_TRUE(panel.GetSlotButtonElement(4)->IsChecked());
    // The same key a second time takes the choice back, along with the selected item and the check
    // mark.
    panel.ToggleSlotButton(4);
    EXPECT_EQ(panel.GetSelectedItem(), -1);
    EXPECT_FALSE(panel.GetSlotButtonElement(4)->IsChecked());
    // Here too the number is that of a button on the page, 0 to 8, and not that of a slot.
    panel.ToggleSlotButton(9);
    panel.ToggleSlotButton(18);
    EXPECT_EQ(panel.GetChosenSlot(), -1) << "no button past the ninth";
    // A slot button the player checks on the second page chooses the slot of that page.
    panel.SetSlot(13, 2);
    panel.SetPage(1);
    engLayoutButton* button = panel.GetSlotButtonElement(4);
    panel.OnRequest(engRequest(button, engLayoutObject::kRequestCustom, "slot5", engRequestParam(true)));
    // Button names count from 1 and indexes from 0, so "slot5" is button 4. On page 1 it stands
    // for slot 9 + 4 = 13.
    EXPECT_EQ(panel.GetChosenSlot(), 13);
    EXPECT_EQ(panel.GetSelectedItem(), 2);
    // The request carries the button's new check state, so false clears the choice.
    panel.OnRequest(engRequest(button, engLayoutObject::kRequestCustom, "slot5", engRequestParam(false)));
    EXPECT_EQ(panel.GetSelectedItem(), -1);
}

TEST_F(FastPanelDialogTest, ExperienceGainsShowOnceASecondBySize)
{
    struct Case
    {
        int32_t gain;
        // The rows stand on both sides of the limits: below 10 the size is 1, from 10 to 299 it is
        // 2, and from 300 on it is 3.
        int32_t size;
    } cases[] = {{9, 1}, {10, 2}, {299, 2}, {300, 3}};
    FastPanelDialog& panel = Make();
    panel.Show();
    panel.Update(0.0f);
    for (const Case& c : cases)
    {
        const int shown = panel.GetRefreshCount("ShowExperienceGain");
        // The gain comes in two parts half a second apart, such as 8 and 1 for the row of 9. The
        // size must follow the sum, as 299 and 1 are shown once as 300 in size 3.
        panel.AddExperienceGain(c.gain - 1);
        panel.Update(0.5f);
        panel.AddExperienceGain(1);
        EXPECT_EQ(panel.GetRefreshCount("ShowExperienceGain"), shown) << "within the second";
        // This completes the second, so what has gathered is shown in one go.
        panel.Update(0.5f);
        EXPECT_EQ(panel.GetRefreshCount("ShowExperienceGain"), shown + 1) << c.gain;
        EXPECT_EQ(panel.GetShownExperienceGain(), (std::array<int32_t, 2>{c.gain, c.size}));
        // Once shown, the sum starts again at 0, or the next row would include this one.
        EXPECT_EQ(panel.GetExperienceGain(), 0);
    }
}

TEST_F(FastPanelDialogTest, TheDaytimeDialTurnsThroughThePhases)
{
    // Day 100 s, night 60 s, rise and fall 20 s: a quarter turn is 60 s of day or 40 s of night.
    struct Case
    {
        int32_t phase;
        float t;
        float angle;
    } cases[] = {{0, 50.0f, 0.0f},   {0, 0.0f, 285.0f}, {1, 0.0f, 75.0f},    {2, 0.0f, 90.0f}, {2, 40.0f, 180.0f},
                 {3, 30.0f, 180.0f}, {4, 0.0f, 247.5f}, {5, 59.9f, 359.85f}, {7, 5.0f, 0.0f}};
    // By day the dial turns 90 / 60 = 1.5 degrees a second, by night 90 / 40 = 2.25. Phase 0 has
    // its middle at 50 s, so its start is 50 * 1.5 = 75 degrees earlier, at 285. Phase 3 starts at
    // 112.5 and reaches 112.5 + 30 * 2.25 = 180 halfway. Phase 4 begins at 112.5 + 60 * 2.25 =
    // 247.5. An unknown phase such as 7 gives 0.
    for (const Case& c : cases)
        EXPECT_NEAR(FastPanelDialog::DaytimeDialAngle(c.phase, c.t, 100.0f, 60.0f, 20.0f), c.angle, 0.01f)
            << c.phase << " " << c.t;
}

TEST_F(FastPanelDialogTest, CtrlShowsTheSecondPageOutsideTheCharacterWindow)
{
    FastPanelDialog& panel = Make();
    panel.Show();
    IHudHost::Set(&host);
    engInput::Instance()->ctrl = 1;
    // Ctrl is already held, so the mode is the one thing that keeps the first page here.
    host.mode = 10;
    panel.Update(0.0f);
    EXPECT_EQ(panel.GetPage(), 0) << "the character window keeps the page";
    host.mode = 11;
    panel.Update(0.0f);
    EXPECT_EQ(panel.GetPage(), 1);
    // The page in use and the page drawn must agree after the update, or the buttons would show
    // the items of other slots.
    EXPECT_EQ(panel.GetPageShown(), 1);
    engInput::Instance()->ctrl = 0;
    host.mode = 0;
    panel.Update(0.0f);
    // Letting go of Ctrl brings the first page back at the next update, with no further key.
    EXPECT_EQ(panel.GetPage(), 0);
}

TEST_F(FastPanelDialogTest, SidePanelsAndBadges)
{
    Resources(R"(<resource name="helmet" application="equip" class="helmet"/>)"
              R"(<resource name="potion" application="equip" properties="elixir"/>)"
              R"(<resource name="trinket" application="equip"/>)"
              R"(<resource name="plank" application="halfstuff"/>)");
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    for (int32_t i = 0; i < 4; ++i)
        world.GetResource(i)->SetStockCount(1);
    FastPanelDialog& panel = Make();
    panel.Show();
    panel.UpdateNewItemBadges();
    // The trinket of class 8 is no character item; every kind but 0 is an inventory item.
    EXPECT_EQ(panel.GetBadgeCounts(), (std::array<int32_t, 2>{2, 4}));
    EXPECT_TRUE(Visible("badge"));
    for (int32_t i = 0; i < 4; ++i)
        world.GetResource(i)->newMark = 0;
    panel.UpdateNewItemBadges();
    EXPECT_EQ(panel.GetBadgeCounts(), (std::array<int32_t, 2>{0, 0}));
    EXPECT_FALSE(Visible("badge")) << "both badges hide at 0";

    // With a dwarf selected the inventory button hides but the wish is kept.
    Worker dwarf;
    AIManager::Instance()->AddWorker(&dwarf);
    panel.SetSelectedWorker(&dwarf);
    // The first flag is for the inventory button and the second for the characters button.
    panel.SetPanelsVisible(true, true);
    EXPECT_FALSE(Visible("inventory"));
    EXPECT_TRUE(Visible("characters"));
    // The wish is stored apart from what is visible, so the button can come back when the dwarf is
    // deselected.
    EXPECT_EQ(panel.GetPanelsVisible(), (std::array<bool, 2>{true, true}));
    panel.SetSelectedWorker(nullptr);
    panel.SetPanelsVisible(true, false);
    EXPECT_TRUE(Visible("inventory"));
    EXPECT_FALSE(Visible("characters"));
    // Released here while the dwarf still exists, because he is destroyed before TearDown runs.
    AIManager::ReleaseInstance();
}

TEST_F(FastPanelDialogTest, TheShippedEqualizerOpensMovesASliderAndAsksBeforeDroppingChanges)
{
    const std::filesystem::path source = std::filesystem::path(std::getenv("QM_SOURCE_DIR"));
    std::filesystem::create_directories("data");
    // The shipped presets are put in place before the AIManager is first asked for in this test,
    // so that they can be read when it needs them.
    std::filesystem::copy_file(source / "content/data/task_presets.csv", "data/task_presets.csv");
    std::ifstream question(source / "content/Layouts/mess_preset_modified.xml", std::ios::binary);
    std::stringstream text;
    text << question.rdbuf();
    // The question window has its own layout, which the fixture does not copy.
    dir.Write("Layouts/mess_preset_modified.xml", text.str());
    AIManager* jobs = AIManager::Instance();
    FastPanelDialog& panel = Make();
    panel.Show();
    TaskPriorityPanel* equalizer = panel.GetTaskPriorityPanel();
    ASSERT_NE(equalizer, nullptr);
    EXPECT_TRUE(Visible("eq_main_button"));
    // The panel starts closed, with just its main button to be seen.
    EXPECT_FALSE(Visible("eq_hitbox"));

    Event("eq_open", "unclick");
    EXPECT_TRUE(equalizer->IsOpen());
    EXPECT_TRUE(Visible("eq_presets_panel"));
    engLayoutObject* show = panel.FindElement("eq_show_equalizer");
    ASSERT_NE(show, nullptr);
    // The check box sends its new state with the request, and true opens the sliders.
    panel.OnRequest(engRequest(show, engLayoutObject::kRequestCustom, "eq_show_equalizer", engRequestParam(true)));
    EXPECT_TRUE(equalizer->IsEqualizerOpen());
    EXPECT_TRUE(Visible("eq_equalizer"));

    // The first slider, as the player drags it.
    engLayoutObject* sliders = panel.FindElement("eq_sliders");
    ASSERT_NE(sliders, nullptr);
    // There must be one slider for each weight, because a slider's place among the children is the
    // index of the weight it changes.
    ASSERT_EQ(sliders->GetChildCount(), TaskPriorityPanel::kSliderCount);
    panel.OnRequest(
        engRequest(sliders->GetChild(0), engLayoutObject::kRequestCustom, "eq_slider", engRequestParam(0.25f)));
    // The slider writes straight into the current preset, so the change counts before it is saved.
    EXPECT_FLOAT_EQ(jobs->GetPresets().GetCurrent().weights[0], 0.25f);
    // Saving becomes possible once the current values differ from the stored preset.
    EXPECT_TRUE(panel.FindElement("eq_save")->IsEnabled());

    // Choosing the other preset now asks through the question window over the HUD.
    engLayoutObject* presets = panel.FindElement("eq_presets");
    ASSERT_NE(presets, nullptr);
    // At least two presets are needed, since child 1 is chosen below while the first is current.
    ASSERT_GE(presets->GetChildCount(), 2);
    const size_t children = panel.GetChildCount();
    panel.OnRequest(
        engRequest(presets->GetChild(1), engLayoutObject::kRequestCustom, "eq_preset", engRequestParam(true)));
    // The question is added to the HUD as a child panel, so one more child shows that it was
    // asked.
    EXPECT_EQ(panel.GetChildCount(), children + 1);
    // Until the player answers, the first user preset stays the current one and the moved slider
    // is not lost.
    EXPECT_EQ(jobs->GetPresets().GetCurrent().name, jobs->GetPresets().GetUser()[0].name) << "not yet taken";
}
