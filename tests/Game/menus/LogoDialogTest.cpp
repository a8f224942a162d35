// The start-up logos: the fade of "Fade", then about five seconds or the left button or the space
// bar, then the screen closes itself; a logo without its layout closes at once.
#include "Source/Game/menus/LogoDialog.h"
#include "Source/Game/ai/BehaviourTree.h"
#include "core/Random.h"
#include "framework/engInput.h"
#include "framework/layout/engLayoutAnimationRegistry.h"
#include "tests/Game/menus/MenuTestSupport.h"

namespace
{
// Wall clock in milliseconds. It is a file-level variable because SetWallClock gets a plain
// function pointer, which cannot capture a fixture member.
int64_t s_now = 0;
int64_t FakeClock() { return s_now; }

constexpr float kFrame = 0.05f;
// The fade of the test's animation library.
constexpr float kFadeSeconds = 1.0f;

class LogoDialogTest : public menutest::MenuTest
{
protected:
    // The clock starts from the same value in each test, because s_now is static and would
    // otherwise carry over what the previous test added.
    void SetUp() override
    {
        MenuTest::SetUp();
        s_now = 1000000;
        Behaviour::SetWallClock(&FakeClock);
        // release() gives up the unique_ptr's ownership, so the fixture keeps no pointer to the
        // animation and does not delete it.
        engLayoutAnimationRegistry::Instance()->RegisterAnimation("Fade", FadeIn().release());
        // The group starts hidden, so the later check that "common" is visible shows that opening
        // the window turned it on.
        Layout("logo", R"(<obj class="group" name="common" var="common" size="400|200" visible="0">
            <obj class="image" name="mark" var="mark" size="300|100"/></obj>)");
        Release();
    }
    void TearDown() override
    {
        Release();
        Behaviour::SetWallClock(nullptr);
        MenuTest::TearDown();
    }
    static std::unique_ptr<engLayoutAnimation> FadeIn()
    {
        auto fade = std::make_unique<engLayoutAnimation>();
        engLayoutAnimation::Value* track = fade->AddTrack(engLayoutAnimation::kFade, "SineIn");
        track->SetBegin(0.0f);
        track->SetEnd(1.0f);
        track->SetDelay(0.0f);
        track->SetTime(kFadeSeconds);
        return fade;
    }
    // The input object is a singleton that outlives each dialog. A key left down would end the
    // logos of the next test early, so this runs before and after each test.
    static void Release()
    {
        engInput* input = engInput::Instance();
        input->keys[LogoDialog::kKeySpace] = 0;
        input->buttons[0] = 0;
    }
    // Frames of kFrame seconds of both clocks until the logo closed; the seconds it took.
    static float RunUntilClosed(LogoDialog& logo, float limit = 20.0f)
    {
        float elapsed = 0.0f;
        // The limit ends the loop for a logo that does not close. The result is then about 20
        // seconds, which fails the upper bounds of the callers.
        while (!logo.IsClosed() && elapsed < limit)
        {
            logo.Update(kFrame);
            // The wall clock moves after the update, by 50 ms a frame, so the first update still
            // sees the time at which the logo was shown.
            s_now += static_cast<int64_t>(kFrame * 1000.0f);
            elapsed += kFrame;
        }
        return elapsed;
    }
};

TEST_F(LogoDialogTest, TheLogosShowAboutFiveSecondsAfterTheFade)
{
    // Several seeds, so that the bounds hold for more than one random sequence.
    for (uint32_t seed : {1u, 2u, 3u, 4u})
    {
        Random::Seed(seed);
        Ref<LogoDialog> logo(new LogoDialog());
        ASSERT_TRUE(logo->CanBeShown());
        logo->Show();
        EXPECT_TRUE(logo->FindElement("common")->IsVisible());
        const float seconds = RunUntilClosed(*logo);
        // With a fade of 1 s and a wait of 5 s give or take 0.125 s, the accepted range is 5.825
        // to 6.225 s. The slack of one frame below and two above covers the 0.05 s steps.
        EXPECT_GE(seconds, kFadeSeconds + 4.875f - kFrame) << seed;
        EXPECT_LE(seconds, kFadeSeconds + 5.125f + 2 * kFrame) << seed;
        EXPECT_EQ(logo->Update(kFrame), HashString("cancel").Hash()) << "closed: the loading goes on";
        logo->SetShown(false);
    }
}

TEST_F(LogoDialogTest, InputHeldFromTheStartEndsTheLogosRightAfterTheFade)
{
    const struct
    {
        const char* what;
        bool space, button;
    } cases[] = {{"space bar", true, false}, {"left button", false, true}, {"both", true, true}};
    for (const auto& c : cases)
    {
        Ref<LogoDialog> logo(new LogoDialog());
        logo->Show();
        // The input is set once and stays down through the whole run, so it is already held while
        // the fade plays.
        engInput::Instance()->keys[LogoDialog::kKeySpace] = c.space ? 1 : 0;
        engInput::Instance()->buttons[0] = c.button ? 1 : 0;
        const float seconds = RunUntilClosed(*logo);
        EXPECT_GE(seconds, kFadeSeconds - kFrame) << c.what << ": the fade is not shortened";
        // At most three frames after the fade, 1.15 s here, far below the five seconds of a logo
        // without input.
        EXPECT_LE(seconds, kFadeSeconds + 3 * kFrame) << c.what;
        Release();
        logo->SetShown(false);
    }
}

TEST_F(LogoDialogTest, ALogoWithoutItsLayoutClosesAtItsFirstUpdate)
{
    // SetUp has already written this layout, so the file has to go before the dialog is shown.
    std::filesystem::remove(dir / "Layouts/logo.xml");
    Ref<LogoDialog> logo(new LogoDialog());
    logo->Show();
    logo->Update(kFrame);
    EXPECT_TRUE(logo->IsClosed());
}
} // namespace
