// The machine info panel: counters sent once per change and red at zero, alerts that pulse and
// stop, the fade in, hold and fade out, the view zoom's fade, drawing only while shown, and its
// creation by class name.
#include "Source/Game/items/ItemEntityInfoPanel.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/render/Scale.h"
#include "core/Color4i.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutText.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The panel finds its objects by name: a counter "rail" writes to the text "rail", and an alert
// shows the surrounding "rail_box". "mana_box" starts hidden so that a test can see an alert
// reveal it. The frame's centre, 40|30, is the offset that DrawAt() takes off.
constexpr const char* kPanelLayout = R"(<root size="200|100">
    <obj class="group" name="frame" var="frame" center="40|30" size="100|60">
      <obj class="group" name="rail_box" var="rail_box" center="0|0" size="40|20">
        <obj class="text" name="rail" var="rail" center="0|0" size="40|20" font="system" width="40" text="%1"/>
      </obj>
      <obj class="group" name="mana_box" var="mana_box" center="0|20" size="40|20" visible="0">
        <obj class="text" name="mana" var="mana" center="0|0" size="40|20" font="system" width="40" text="%1"/>
      </obj>
    </obj>
</root>)";

class ItemEntityInfoPanelTest : public worldtest::WorldDataTest
{
protected:
    // The layout file must be there before Awake(), and the zoom is set to 1 so that the zoom's
    // own fade leaves the panel fully visible unless a test changes it.
    void SetUp() override
    {
        WorldDataTest::SetUp();
        dir.Write("Layouts/machine_panel.xml", kPanelLayout);
        SetZoom(1.0f);
        panel = std::make_unique<ItemEntityInfoPanel>("machine_panel");
        panel->Awake();
        panel->Start();
    }
    void TearDown() override
    {
        // The panel goes before the Scale singleton, whose zoom it reads.
        panel.reset();
        Scale::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    // Both calls are needed: the first changes the stored zoom of the live entry, the second makes
    // that entry the current one.
    static void SetZoom(float zoom)
    {
        Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, zoom);
        Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
    }
    engLayoutText* Text(const char* name) const
    {
        return dynamic_cast<engLayoutText*>(panel->GetLayout()->FindObject(name));
    }
    // Needs a name that exists in the layout, because the result of Text() is used without a null
    // check.
    Color4i ColourOf(const char* name) const { return *Text(name)->GetColor(); }

    std::unique_ptr<ItemEntityInfoPanel> panel;
};
} // namespace

TEST_F(ItemEntityInfoPanelTest, AValueIsSentOncePerChangeAndTurnsRedAtZeroOnlyWithAMaximum)
{
    ASSERT_NE(Text("rail"), nullptr);
    panel->SetEntry("rail", 10);
    // A maximum of 0 means that the counter has none, which keeps it from turning red at zero.
    panel->SetEntry("mana", 0);
    panel->SetValue("rail", 4);
    EXPECT_EQ(Text("rail")->GetArgument(1), u"4");
    EXPECT_EQ(panel->GetValue("rail"), 4);
    // The same value again sends nothing: a text changed behind the panel's back stays.
    Text("rail")->SetArgument(1, u"x");
    panel->SetValue("rail", 4);
    EXPECT_EQ(Text("rail")->GetArgument(1), u"x");

    const struct
    {
        const char* name;
        int32_t value;
        Color4i colour;
    } cases[] = {
        {"rail", 0, Color4i(255, 0, 0, 255)},     // maximum 10: red at zero
        {"rail", 3, Color4i(255, 255, 255, 255)}, // white again
        {"mana", 0, Color4i(255, 255, 255, 255)}, // no maximum: stays white
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        panel->SetValue(c.name, c.value);
        EXPECT_EQ(ColourOf(c.name), c.colour);
        // Builds the expected text from a single digit, so the values in the table must stay
        // between 0 and 9.
        EXPECT_EQ(Text(c.name)->GetArgument(1), std::u16string(u"") + static_cast<char16_t>(u'0' + c.value));
    }
    // An unknown name and a counter set again change nothing until a new value comes.
    panel->SetValue("bridge", 1);
    EXPECT_EQ(panel->GetValue("bridge"), -1);
    panel->SetEntry("rail", 10);
    // Setting the entry again resets its value to -1, so the next value counts as a change and is
    // sent. The line keeps its place and is not added twice.
    EXPECT_EQ(panel->GetValue("rail"), -1);
    EXPECT_EQ(panel->GetLineNames(), (std::vector<std::string>{"rail", "mana"}));
}

TEST_F(ItemEntityInfoPanelTest, AnAlertStartsOncePulsesEveryTwoSecondsAndStops)
{
    // The result is the alert's index in order of adding; asking again for a running alert gives
    // its old index and no second pulse.
    EXPECT_EQ(panel->AddAlert("mana"), 0);
    EXPECT_EQ(panel->AddAlert("rail"), 1);
    EXPECT_EQ(panel->AddAlert("mana"), 0) << "already running";
    EXPECT_EQ(panel->GetEventCount(), 2u) << "one pulse per alert";
    EXPECT_TRUE(panel->HasAlert("mana"));
    EXPECT_TRUE(panel->HasAlerts());
    EXPECT_FALSE(panel->IsActive());

    // The pulse after 2 s shows the panel and the hidden marker's box.
    EXPECT_FALSE(panel->GetLayout()->FindObject("mana_box")->IsVisible());
    // 1.9 s stay short of the 2 s pulse, and 0.2 s more bring the total to 2.1 s, just past it.
    panel->Update(1.9f);
    EXPECT_FALSE(panel->IsActive());
    panel->Update(0.2f);
    EXPECT_TRUE(panel->IsActive());
    EXPECT_TRUE(panel->GetLayout()->FindObject("mana_box")->IsVisible());
    EXPECT_TRUE(panel->GetLayout()->IsAnimated(panel->GetLayout()->FindObject("mana_box")));

    // Removing with hide hides the box; stopping keeps it; clearing stops everything.
    panel->RemoveAlert("mana", true);
    EXPECT_FALSE(panel->HasAlert("mana"));
    EXPECT_FALSE(panel->GetLayout()->FindObject("mana_box")->IsVisible());
    EXPECT_EQ(panel->GetEventCount(), 1u);
    panel->StopAlert("rail");
    EXPECT_TRUE(panel->GetLayout()->FindObject("rail_box")->IsVisible());
    EXPECT_FALSE(panel->HasAlerts());
    EXPECT_EQ(panel->GetEventCount(), 0u);
    panel->AddAlert("rail");
    panel->AddAlert("mana");
    panel->ClearAlerts();
    EXPECT_FALSE(panel->HasAlerts());
    EXPECT_EQ(panel->GetEventCount(), 0u);
    // Clearing must also leave the counter's text white, not caught in a colour of the pulse.
    EXPECT_EQ(ColourOf("rail"), Color4i(255, 255, 255, 255));
}

TEST_F(ItemEntityInfoPanelTest, ThePanelFadesInHoldsTenSecondsAndFadesOut)
{
    // Frames of a quarter second, which add up exactly.
    panel->Show();
    panel->Update(0.25f);
    EXPECT_FLOAT_EQ(panel->GetAlpha(), 0.75f) << "three times the frame: in within a third of a second";
    panel->Update(0.25f);
    panel->Update(0.25f);
    EXPECT_FLOAT_EQ(panel->GetAlpha(), 1.0f);
    // The hold runs from Show() and includes the fade-in: 3 frames before and 37 here make 40 *
    // 0.25 = 10 s.
    for (int i = 0; i < 37; ++i)
        panel->Update(0.25f);
    EXPECT_FLOAT_EQ(panel->GetShowTime(), 0.0f) << "ten seconds held";
    EXPECT_FLOAT_EQ(panel->GetAlpha(), 1.0f);
    panel->Update(0.5f);
    EXPECT_FLOAT_EQ(panel->GetAlpha(), 0.5f) << "out over one second";
    EXPECT_TRUE(panel->IsActive());
    // A pulse during the fade-out holds it again for ten seconds.
    panel->Show();
    EXPECT_FLOAT_EQ(panel->GetShowTime(), 10.0f);
    // The alpha climbs again from where the fade-out left it: 0.5 + 3 * 0.25 = 1.25, capped at 1.
    panel->Update(0.25f);
    EXPECT_FLOAT_EQ(panel->GetAlpha(), 1.0f);
    for (int i = 0; i < 39; ++i)
        panel->Update(0.25f);
    EXPECT_FLOAT_EQ(panel->GetAlpha(), 1.0f);
    panel->Update(0.5f);
    // The first half second takes the alpha to 0.5, the second to 0, and only then does the panel
    // become inactive.
    panel->Update(0.5f);
    EXPECT_FALSE(panel->IsActive());
    EXPECT_FLOAT_EQ(panel->GetAlpha(), 0.0f);
}

TEST_F(ItemEntityInfoPanelTest, TheViewZoomFadesThePanel)
{
    const struct
    {
        float zoom;
        float alpha;
    } cases[] = {{1.0f, 1.0f}, {0.7f, 1.0f}, {0.65f, 0.5f}, {0.6f, 0.0f}, {0.5f, 0.0f}};
    panel->Show();
    // One second completes the fade-in, so the alphas below come from the zoom alone.
    panel->Update(1.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.zoom);
        SetZoom(c.zoom);
        // A step of zero time applies the new zoom without moving the fade or the hold. The fade
        // runs from 0.7 down to 0.6, so 0.65 gives (0.65 - 0.6) / 0.1 = 0.5.
        panel->Update(0.0f);
        EXPECT_NEAR(panel->GetLayout()->GetAlpha(), c.alpha, 1e-4f);
        EXPECT_NEAR(Text("rail")->GetAlpha(), c.alpha, 1e-4f) << "every object of the layout";
    }
}

TEST_F(ItemEntityInfoPanelTest, DrawAtPlacesTheFirstChildOnThePointOnlyWhileShown)
{
    const vec2f before = panel->GetLayout()->GetPosition();
    panel->DrawAt(vec2f(300.0f, 200.0f));
    EXPECT_EQ(panel->GetLayout()->GetPosition(), before) << "not active: nothing";
    SetZoom(0.8f);
    panel->Show();
    panel->DrawAt(vec2f(300.0f, 200.0f));
    // The point is scaled by the zoom first, then the centre of the layout's first child is taken
    // off unscaled: 240 - 40 = 200 and 160 - 30 = 130.
    EXPECT_EQ(panel->GetLayout()->GetPosition(), vec2f(300.0f * 0.8f - 40.0f, 200.0f * 0.8f - 30.0f));
}

TEST(ItemEntityInfoPanelFactory, TheFactoryMakesAnEmptyPanelThatTakesItsLayoutFromTheConfiguration)
{
    std::unique_ptr<GameBehaviour> made(GameBehaviourFactory::Instance()->Create("ItemEntityInfoPanel"));
    auto* panel = dynamic_cast<ItemEntityInfoPanel*>(made.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->GetLayoutName().empty());
    EXPECT_FALSE(panel->IsActive());
    EXPECT_EQ(panel->GetLayout(), nullptr);
    EXPECT_FALSE(panel->HasAlerts());
    panel->SetConfigText(String("<c><layout value=\"dig_machine_panel\"/></c>"));
    // The configuration supplies the layout name that the factory could not pass, so it is loaded
    // before Awake().
    panel->LoadConfig();
    panel->Awake();
    EXPECT_EQ(panel->GetLayoutName(), "dig_machine_panel");
    // Without a layout a value changes nothing and the panel never draws.
    panel->SetEntry("rail", 5);
    panel->SetValue("rail", 2);
    // The value stays at -1 although it was set: without a layout it is not even stored.
    EXPECT_EQ(panel->GetValue("rail"), -1);
}
