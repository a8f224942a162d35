// The job-priority equaliser on a small HUD layout: opening and closing, the presets and the
// question before unsaved changes are lost, slider weights and their bar pictures, the save and
// restore buttons, the dwarf icons per category, presses outside the panel, and quiet refreshes.
#include "Source/Game/hud/TaskPriorityPanel.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/TaskPresets.h"
#include "framework/engTimerManager.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutSlider.h"
#include "framework/layout/engRequest.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace
{
// All nine sliders bear the same name, so the tests reach them by child index, which is also the
// index of the weight in the preset. They stand 20 apart in y, and image0 is the bar whose change
// the tests watch.
std::string Sliders()
{
    std::string text;
    for (int i = 0; i < 9; ++i)
        text += R"(<obj class="slider" name="eq_slider" var="eq_slider" center="0|)" + std::to_string(i * 20) +
                R"(" size="100|16" image0="gfx/ui/eq/bar.png" image1="gfx/ui/eq/knob.png"/>)";
    return text;
}

// One row per category, again found by child index. Each row starts with a single hidden image,
// the template from which the icons are made, so a row without dwarves has a child count of 1 and
// not 0.
std::string DwarfGroups()
{
    std::string text;
    for (int i = 0; i < 9; ++i)
        text +=
            R"(<obj class="group" name="eq_dwarf_row" var="eq_dwarf_row" center="120|)" + std::to_string(i * 20) +
            R"(" size="140|16"><obj class="image" name="eq_dwarf" var="eq_dwarf" center="0|0" size="14|14" visible="0"/></obj>)";
    return text;
}

std::string Layout()
{
    // There is one eq_open button for each of the two presets written in SetUp, and the panel
    // shows the one of the working preset. The two preset buttons share the value eq_preset, the
    // name under which the tests send their choice. The hitbox, 400 wide and high about (300,
    // 300), decides what counts as outside.
    return R"(<root size="1280|720">
    <obj class="group" name="eq_main_button" var="eq_main_button" center="100|100" size="100|30">
      <obj class="button" name="eq_open" var="eq_open" center="0|0" size="100|30" checkable="1"/>
      <obj class="button" name="eq_open" var="eq_open" center="0|0" size="100|30" checkable="1"/>
    </obj>
    <obj class="group" name="eq_hitbox" var="eq_hitbox" center="300|300" size="400|400" visible="0">
      <obj class="group" name="eq_presets_panel" var="eq_presets_panel" center="0|0" size="400|100" visible="0">
        <obj class="group" name="eq_presets" var="eq_presets" center="0|0" size="200|30">
          <obj class="button" name="eq_preset_a" var="eq_preset_a" value="eq_preset" center="-50|0" size="100|30" checkable="1"/>
          <obj class="button" name="eq_preset_b" var="eq_preset_b" value="eq_preset" center="50|0" size="100|30" checkable="1"/>
        </obj>
        <obj class="checkbox" name="eq_show_equalizer" var="eq_show_equalizer" center="150|0" size="30|30" checkable="1"/>
        <obj class="button" name="eq_close" var="eq_close" center="180|0" size="30|30"/>
      </obj>
      <obj class="group" name="eq_equalizer" var="eq_equalizer" center="0|100" size="400|200" visible="0">
        <obj class="group" name="eq_sliders" var="eq_sliders" center="0|0" size="100|180">)" +
           Sliders() + R"(</obj>
        <obj class="group" name="eq_dwarfs" var="eq_dwarfs" center="0|0" size="140|180">)" +
           DwarfGroups() + R"(</obj>
        <obj class="button" name="eq_save" var="eq_save" center="0|190" size="60|20"/>
        <obj class="button" name="eq_restore" var="eq_restore" center="80|190" size="60|20"/>
      </obj>
    </obj>
</root>)";
}

class TaskPriorityPanelTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        dir.Write("Layouts/eq.xml", Layout());
        // The weight of dig belongs to slider 0: 0.5 in the first preset and 0 in the second,
        // which gives the tests one ordinary and one empty bar. Both files are written before the
        // objects that depend on them are made.
        dir.Write(TaskPresets::kDefaultsFile, "name;enabled;category;weight\n"
                                              "balanced;true;dig;0.5\n"
                                              "builders;true;build;1\n;;dig;0\n");
        jobs = AIManager::Instance();
        layout = std::make_unique<engLayout>("eq");
        panel = std::make_unique<TaskPriorityPanel>(layout.get());
        // The bool tells whether the equaliser is shown, not whether the panel is open: opening
        // the panel alone reports false.
        panel->SetOpenCallback([this](bool shown) { heard.push_back(shown); });
        // The answer is given inside the call, so a test can check the outcome right after the
        // request. Counting the calls shows whether the player was asked at all.
        panel->SetQuestion([this](TaskPriorityPanel::Answer answer) {
            ++questions;
            answer(answerYes);
        });
        // The count is read from the array at each call, so a test can change it between two
        // refreshes.
        panel->SetDwarfCounter([this](int32_t category) { return busy[static_cast<size_t>(category)]; });
        panel->Init();
        // Drops whatever Init has queued in the layout, so that the request counts checked later
        // speak only of what the panel does after this point.
        layout->ClearRequests();
    }
    void TearDown() override
    {
        // The panel works on a bare pointer to the layout and has to go first. The manager is
        // released after both, so that the next test starts with fresh presets.
        panel.reset();
        layout.reset();
        AIManager::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    engLayoutObject* Find(const char* name) const { return layout->FindObject(name); }
    engLayoutObject* Child(const char* group, int index) const { return Find(group)->GetChild(index); }
    // The cast gives null if the child is of another class. The tests use the result unchecked, so
    // the layout text must keep nothing but sliders in this group.
    engLayoutSlider* Slider(int index) const { return dynamic_cast<engLayoutSlider*>(Child("eq_sliders", index)); }
    engLayoutButton* Button(const char* group, int index) const
    {
        return dynamic_cast<engLayoutButton*>(Child(group, index));
    }
    // This is a reference to the live working preset and not a copy, so each use sees what the
    // last request changed.
    TaskPreset& Working() const { return jobs->GetPresets().GetCurrent(); }
    // The player's release of a button (hovered when over) and a value raised by an element.
    void Release(engLayoutObject* sender, bool over = true)
    {
        // The pointer has to be placed first, because the panel acts on a release only while the
        // button is hovered.
        hover(sender, over);
        // The request goes straight to the panel and not through the layout's queue, so a disabled
        // button does not hold it back either.
        panel->OnRequest(engRequest(sender, engLayoutObject::kRequestEvent, sender->GetVar(),
                                    engRequestParam::FromTextC("unclick")));
    }
    void Release(const char* name, bool over = true) { Release(Find(name), over); }
    // The request bears the sender's var unless a name is given. The preset buttons need the name,
    // since both must arrive as eq_preset.
    void Value(engLayoutObject* sender, const engRequestParam& value, const char* name = nullptr)
    {
        panel->OnRequest(
            engRequest(sender, engLayoutObject::kRequestCustom, name ? name : sender->GetVar().c_str(), value));
    }
    // The order matters: the presets panel has to be open before its checkbox can bring up the
    // equaliser. The callback hears false and then true.
    void OpenEqualizer()
    {
        Release("eq_open");
        Value(Find("eq_show_equalizer"), engRequestParam(true));
    }
    static void hover(engLayoutObject* object, bool over);

    AIManager* jobs = nullptr;
    std::unique_ptr<engLayout> layout;
    std::unique_ptr<TaskPriorityPanel> panel;
    std::vector<bool> heard;
    int questions = 0;
    bool answerYes = true;
    std::array<int32_t, 9> busy{};
};

// The layout marks an object hovered when the pointer moves over it.
void TaskPriorityPanelTest::hover(engLayoutObject* object, bool over)
{
    engLayout* owner = object->GetLayout();
    const vec2f centre = object->GetWorldPosition();
    // The centre of the object is sure to lie inside it, while (-500, -500) is outside the whole
    // 1280 by 720 layout and leaves nothing hovered.
    owner->HandleInput(engLayoutObject::kMove,
                       over ? vec2i(static_cast<int32_t>(centre.x), static_cast<int32_t>(centre.y))
                            : vec2i(-500, -500));
}
} // namespace

TEST_F(TaskPriorityPanelTest, OpeningShowsThePresetsAndTheEqualizerOnlyWhenAskedFor)
{
    EXPECT_TRUE(Find("eq_main_button")->IsVisible());
    EXPECT_TRUE(Button("eq_main_button", 0)->IsVisible()) << "the working preset's button";
    EXPECT_FALSE(Button("eq_main_button", 1)->IsVisible());
    EXPECT_FALSE(Find("eq_hitbox")->IsVisible());

    Release("eq_open");
    EXPECT_TRUE(panel->IsOpen());
    EXPECT_FALSE(Find("eq_main_button")->IsVisible());
    EXPECT_TRUE(Find("eq_hitbox")->IsVisible());
    EXPECT_TRUE(Find("eq_presets_panel")->IsVisible());
    EXPECT_TRUE(Button("eq_presets", 0)->IsChecked());
    EXPECT_FALSE(Button("eq_presets", 1)->IsChecked());
    EXPECT_FALSE(Find("eq_equalizer")->IsVisible());
    // The presets panel opens with the equaliser still hidden, hence one call with false.
    EXPECT_EQ(heard, (std::vector<bool>{false}));
    EXPECT_EQ(layout->GetRequestCount(), 0) << "its own changes are dropped";

    Value(Find("eq_show_equalizer"), engRequestParam(true));
    EXPECT_TRUE(panel->IsEqualizerOpen());
    EXPECT_TRUE(Find("eq_equalizer")->IsVisible());
    EXPECT_FLOAT_EQ(Slider(0)->GetValue(), 0.5f);
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
    EXPECT_EQ(layout->GetRequestCount(), 0);

    // Closing with the equaliser up hides both at once, and the callback hears one more false.
    Release("eq_close");
    EXPECT_FALSE(panel->IsOpen());
    EXPECT_FALSE(Find("eq_equalizer")->IsVisible());
    EXPECT_EQ(heard, (std::vector<bool>{false, true, false}));
    // A release away from the button it was pressed on does nothing.
    Release("eq_open", false);
    EXPECT_FALSE(panel->IsOpen());
}

TEST_F(TaskPriorityPanelTest, SlidersMarkThePresetChangedAndShowTheBarOfTheirWeight)
{
    OpenEqualizer();
    EXPECT_FALSE(Find("eq_save")->IsEnabled());
    EXPECT_FALSE(Find("eq_restore")->IsEnabled());
    // The rows run in order on one panel, each starting from the weight the row before left.
    // Slider 8 differs from the others: above zero it shows red_bar.png where slider 0 shows the
    // plain bar.
    const struct
    {
        int slider;
        float value;
        const char* track;
    } cases[] = {
        {0, 0.6f, "gfx/ui/eq/bar.png"},          // a change, the bar stays
        {0, 0.0f, "gfx/ui/eq/red_full_bar.png"}, // empty
        {0, 0.1f, "gfx/ui/eq/bar.png"},          // back from empty
        {8, 0.0f, "gfx/ui/eq/red_full_bar.png"}, // the reach slider
        {8, 0.1f, "gfx/ui/eq/red_bar.png"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.slider) + " " + std::to_string(c.value));
        Value(Slider(c.slider), engRequestParam(c.value));
        EXPECT_FLOAT_EQ(Working().weights[static_cast<size_t>(c.slider)], c.value);
        EXPECT_EQ(Slider(c.slider)->GetTrackImage(), c.track);
        EXPECT_TRUE(Working().unsaved);
        EXPECT_TRUE(Find("eq_save")->IsEnabled());
        EXPECT_TRUE(Find("eq_restore")->IsEnabled());
    }
    // Saving stores the preset and leaves only the restore button.
    Release("eq_save");
    EXPECT_FALSE(Working().unsaved);
    // The last value sent to slider 0 was 0.1, in the third row, and that is what the stored
    // preset must hold.
    EXPECT_FLOAT_EQ(jobs->GetPresets().GetUser()[0].weights[0], 0.1f);
    EXPECT_FALSE(Find("eq_save")->IsEnabled());
    // The saved weights still differ from the default of 0.5, so there is something left to
    // restore.
    EXPECT_TRUE(Find("eq_restore")->IsEnabled());
}

TEST_F(TaskPriorityPanelTest, ChoosingAPresetWithUnsavedChangesAsksFirst)
{
    OpenEqualizer();
    // Without changes the preset is taken at once, its empty weight shown red.
    Value(Button("eq_presets", 1), engRequestParam(true), "eq_preset");
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(Working().name, "builders");
    EXPECT_EQ(Slider(0)->GetTrackImage(), "gfx/ui/eq/red_full_bar.png");
    // The group round these buttons is hidden while the panel is open, yet the button counts as
    // visible: IsVisible tells of the object's own flag and not of its parents'.
    EXPECT_TRUE(Button("eq_main_button", 1)->IsVisible());
    EXPECT_FALSE(Button("eq_main_button", 0)->IsVisible());

    // With changes: no keeps the working preset and selects its button again.
    Value(Slider(2), engRequestParam(0.9f));
    answerYes = false;
    Value(Button("eq_presets", 0), engRequestParam(true), "eq_preset");
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(Working().name, "builders");
    // The click has already moved the check mark in the real panel, so after a no the panel has to
    // set both buttons back to match the working preset.
    EXPECT_TRUE(Button("eq_presets", 1)->IsChecked());
    EXPECT_FALSE(Button("eq_presets", 0)->IsChecked());
    // A false from a button being unchecked chooses nothing.
    Value(Button("eq_presets", 0), engRequestParam(false), "eq_preset");
    EXPECT_EQ(questions, 1);
    // Yes takes the other preset.
    answerYes = true;
    Value(Button("eq_presets", 0), engRequestParam(true), "eq_preset");
    // The refusal left the preset unsaved, so the second attempt asks again. The yes then gives up
    // the 0.9 and loads the first preset.
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(Working().name, "balanced");
    EXPECT_FLOAT_EQ(Slider(0)->GetValue(), 0.5f);
}

TEST_F(TaskPriorityPanelTest, RestoreAsksOnlyWhenThePresetChangedOrDiffers)
{
    OpenEqualizer();
    Release("eq_restore");
    EXPECT_EQ(questions, 0) << "nothing to lose: reset at once";
    Value(Slider(0), engRequestParam(0.2f));
    answerYes = false;
    Release("eq_restore");
    EXPECT_EQ(questions, 1);
    // After a no the changed weight must stand as it was. Only the yes below brings back the 0.5
    // of the defaults file.
    EXPECT_FLOAT_EQ(Working().weights[0], 0.2f);
    answerYes = true;
    Release("eq_restore");
    EXPECT_EQ(questions, 2);
    EXPECT_FLOAT_EQ(Working().weights[0], 0.5f);
    EXPECT_FLOAT_EQ(Slider(0)->GetValue(), 0.5f);
    EXPECT_FALSE(Working().unsaved);
    EXPECT_FALSE(Find("eq_restore")->IsEnabled());
}

TEST_F(TaskPriorityPanelTest, EachCategoryShowsAtMostEightDwarfIcons)
{
    busy[0] = 12;
    busy[1] = 3;
    panel->UpdateDwarfList();
    // The one child is the row's template: the update is skipped while nobody could see the icons,
    // although 12 dwarves are busy.
    EXPECT_EQ(Child("eq_dwarfs", 0)->GetChildCount(), 1) << "nothing while the equaliser is hidden";
    OpenEqualizer();
    panel->UpdateDwarfList();
    const struct
    {
        int category;
        int icons;
    } cases[] = {{0, 8}, {1, 3}, {2, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.category);
        engLayoutObject* row = Child("eq_dwarfs", c.category);
        // The template stays in the row as child 0, so the icons start at child 1 and the count is
        // one more: 12 dwarves are capped at 8 icons, which makes 9 children.
        ASSERT_EQ(row->GetChildCount(), c.icons + 1);
        EXPECT_FALSE(row->GetChild(0)->IsVisible()) << "the template stays hidden";
        for (int k = 1; k <= c.icons; ++k)
        {
            EXPECT_TRUE(row->GetChild(k)->IsVisible());
            // Icons 14 wide stand 16 apart, which leaves gaps of 2. The eighth starts at 112, so
            // eight of them fit the row's width of 140.
            EXPECT_EQ(row->GetChild(k)->GetPosition(), vec2f(static_cast<float>(k - 1) * 16.0f, 0.0f));
        }
    }
    // The timer refreshes them every second; dwarves gone, their icons go.
    busy[0] = 0;
    // Half a second is too early and the row keeps its 9 children. The next 0.51 brings the sum to
    // 1.01 and sets off the refresh.
    engTimerManager::Instance()->Update(0.5f);
    EXPECT_EQ(Child("eq_dwarfs", 0)->GetChildCount(), 9);
    engTimerManager::Instance()->Update(0.51f);
    EXPECT_EQ(Child("eq_dwarfs", 0)->GetChildCount(), 1);
    EXPECT_EQ(Child("eq_dwarfs", 1)->GetChildCount(), 4);
}

TEST_F(TaskPriorityPanelTest, APressOutsideThePanelClosesItOnlyWhileTheEqualizerIsHidden)
{
    Release("eq_open");
    // Lets the layout take in the newly shown panel before a press is tested against its hitbox.
    layout->Update(0.0f);
    panel->OnPointer(engLayoutObject::kLeftDown, 300, 300);
    EXPECT_TRUE(panel->IsOpen()) << "inside";
    Value(Find("eq_show_equalizer"), engRequestParam(true));
    // The hitbox spans 100 to 500 on both axes, so (5, 5) lies outside. The false means that the
    // panel does not take the press for itself.
    EXPECT_FALSE(panel->OnPointer(engLayoutObject::kLeftDown, 5, 5));
    EXPECT_TRUE(panel->IsOpen()) << "the equaliser is shown";
    Value(Find("eq_show_equalizer"), engRequestParam(false));
    panel->OnPointer(engLayoutObject::kMove, 5, 5);
    EXPECT_TRUE(panel->IsOpen()) << "a move is no press";
    panel->OnPointer(engLayoutObject::kLeftDown, 5, 5);
    EXPECT_FALSE(panel->IsOpen());
}
