// The portal passage: the sky stretched over the screen and fading in over 6 s, the 17-second time
// limit, a press that ends the passage at the next update, and a layout without a sky.
#include "Source/Game/menus/PortalPassingDialog.h"
#include "Source/Game/menus/RestartDialog.h"
#include "framework/engDraw.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "tests/Game/menus/MenuTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Windows answer an update with the hash of a result name, and 0 means that they are still open.
// The tests compare against these two hashes.
const uint32_t kCancelResult = HashString("cancel").Hash();
const uint32_t kOkResult = HashString("ok").Hash();

class PortalPassingDialogTest : public menutest::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        // The sky has the layout's own size of 800x600 here, so a test with another screen size
        // can see that it was stretched.
        dir.Write("Layouts/extra_portal_passing.xml",
                  R"(<root size="800|600"><obj class="object" name="sky" var="sky" center="400|300" size="800|600"/>
                     <obj class="object" name="eff" var="eff" center="400|300" size="100|100"/></root>)");
    }
    // Updates in steps of the frame for the seconds; the first non-zero answer, or 0.
    static uint32_t Run(PortalPassingDialog& window, float seconds, float frame = 0.25f)
    {
        // The small margin keeps rounding in the summed time from adding a step. With frames of
        // 0.25, 16.75 seconds are 67 updates.
        for (float t = 0.0f; t < seconds - 1e-4f; t += frame)
            if (const uint32_t result = window.Update(frame))
                return result;
        return 0;
    }
};
} // namespace

TEST_F(PortalPassingDialogTest, TheSkyCoversTheScreenAndFadesInFromTransparentOverSixSeconds)
{
    engine.screenWidth = 1280;
    engine.screenHeight = 720;
    // The screen size is set first and the application made after it, so the window is built for
    // 1280x720.
    MakeApp();
    Ref<PortalPassingDialog> window(new PortalPassingDialog());
    window->Show();
    engLayoutObject* sky = window->FindElement("sky");
    ASSERT_NE(sky, nullptr);
    // The layout file says 800x600; showing the window has resized the sky to the whole screen.
    EXPECT_EQ(sky->GetSize(), vec2f(1280.0f, 720.0f));
    EXPECT_FLOAT_EQ(sky->GetAlpha(), 0.0f);
    EXPECT_EQ(window->GetEffect(), window->FindElement("eff"));
    // Centred by its own size: (640 - 400, 360 - 300).
    EXPECT_EQ(window->GetLayout()->GetPosition(), vec2f(240.0f, 60.0f));
    EXPECT_FALSE(window->IsShown()) << "the base's show does not run";

    // Halfway through the fade only the open range between 0 and 1 is checked, which leaves the
    // shape of the curve free.
    EXPECT_EQ(Run(*window, 3.0f), 0u);
    EXPECT_TRUE(window->IsShown()) << "an update shows the window";
    EXPECT_GT(sky->GetAlpha(), 0.0f);
    EXPECT_LT(sky->GetAlpha(), 1.0f);
    EXPECT_EQ(Run(*window, 3.0f), 0u);
    EXPECT_NEAR(sky->GetAlpha(), 1.0f, 1e-3f);
    // This update passes the six seconds, and the opacity must stop at 1 instead of growing
    // further.
    window->Update(0.25f);
    EXPECT_FLOAT_EQ(sky->GetAlpha(), 1.0f) << "and stays opaque";
}

TEST_F(PortalPassingDialogTest, ThePassageEndsAtSeventeenSecondsOrAtTheUpdateAfterAPress)
{
    Ref<PortalPassingDialog> alone(new PortalPassingDialog());
    alone->Show();
    // These 67 updates all answer 0, and the next one brings the time to 17. Quarters of a second
    // add up exactly in floating point, so the limit is met at that very update.
    EXPECT_EQ(Run(*alone, 16.75f), 0u);
    EXPECT_EQ(alone->Update(0.25f), kCancelResult);
    EXPECT_FLOAT_EQ(alone->GetElapsed(), 17.0f);

    Ref<PortalPassingDialog> pressed(new PortalPassingDialog());
    pressed->Show();
    EXPECT_EQ(Run(*pressed, 2.0f), 0u);
    // Moves and releases do not end it; a press does.
    pressed->OnPointer(engLayoutObject::kMove, 10, 10);
    pressed->OnPointer(engLayoutObject::kLeftUp, 10, 10);
    EXPECT_EQ(pressed->Update(0.1f), 0u);
    // The press itself returns nothing; it is remembered, and the following update gives the
    // answer. Only about 2.2 seconds have passed by then, so the time limit cannot be the cause.
    pressed->OnPointer(engLayoutObject::kLeftDown, 10, 10);
    EXPECT_EQ(pressed->Update(0.1f), kCancelResult);
}

TEST_F(PortalPassingDialogTest, WithoutASkyTheRestOfTheLayoutStillPlays)
{
    // Replaces the fixture's layout before the window is built, as the constructor or the show may
    // read it.
    dir.Write("Layouts/extra_portal_passing.xml",
              R"(<root size="800|600"><obj class="object" name="eff" var="eff" size="100|100"/></root>)");
    Ref<PortalPassingDialog> window(new PortalPassingDialog());
    window->Show();
    EXPECT_NE(window->GetEffect(), nullptr);
    // The time limit has to work without a sky to fade: the run returns at its 68th update, when
    // 17 seconds are reached.
    EXPECT_EQ(Run(*window, 17.0f), kCancelResult);
}

TEST_F(PortalPassingDialogTest, TheRestartQuestionAnswersWithTheBaseButtons)
{
    Layout("mess_restart", R"(<obj class="button" name="yes" var="yes" center="300|300" size="100|50"/>
        <obj class="button" name="no" var="no" center="700|300" size="100|50"/>)");
    struct Case
    {
        const char* button;
        uint32_t result;
    };
    for (const Case& c : {Case{"yes", kOkResult}, Case{"no", kCancelResult}})
    {
        // Each answer is tried on a new window, so the result of "yes" cannot carry over to "no".
        Ref<RestartDialog> question(new RestartDialog());
        EXPECT_EQ(question->GetLayoutName(), String("mess_restart"));
        EXPECT_TRUE(question->CanBeShown());
        question->Show();
        engLayoutObject* button = question->FindElement(c.button);
        const vec2f at = button->GetWorldPosition();
        // The pointer is put over the button before its release is reported, in the order real
        // input would arrive.
        question->GetLayout()->HandleInput(engLayoutObject::kMove,
                                           vec2i(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)));
        question->GetLayout()->PushRequest(button, engLayoutObject::kRequestEvent, c.button,
                                           engRequestParam::FromText("unclick"));
        // The request is queued, not handled at once. The answer may come from this update or from
        // the next, and the test accepts either.
        uint32_t result = question->Update(0.0f);
        if (result == 0)
            result = question->Update(0.0f);
        EXPECT_EQ(result, c.result) << c.button;
    }
}
