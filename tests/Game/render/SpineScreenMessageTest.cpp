// The skeleton banners on the shipped "ui_fade" layout: where the banner goes, its skeleton's start
// and end animations, the text's fade, the queue of forced banners, and a banner without its
// layout that still keeps its time.
#include "Source/Game/render/SpineScreenMessage.h"
#include "framework/engDraw.h"
#include "framework/engTimerManager.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutSpine.h"
#include "framework/layout/engLayoutText.h"
#include "tests/framework/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace
{
// Kept outside the fixture so that the layout source, a lambda without captures, can return it.
engLayout* s_layout = nullptr;

class SpineScreenMessageTest : public LayoutFixture
{
protected:
    void SetUp() override
    {
        LayoutFixture::SetUp();
        const char* source = std::getenv("QM_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        // The layout is found by name from the working folder, so this must come before it is
        // made.
        std::filesystem::current_path(std::filesystem::path(source) / "content");
        fade = std::make_unique<engLayout>("ui_fade");
        s_layout = fade.get();
        previous = SpineScreenMessage::GetLayoutSource();
        // The lambda reads the pointer at each call, so a test can take the layout away later by
        // setting it to null.
        SpineScreenMessage::SetLayoutSource([]() { return s_layout; });
        banner = fade->FindObject(SpineScreenMessage::kObjectName);
        ASSERT_NE(banner, nullptr);
        // These point into objects of the layout and are valid only while it lives. Either is null
        // if the object is missing or of another type, so a test checks them before use.
        spine = dynamic_cast<engLayoutSpine*>(banner->FindByName("spine"));
        text = dynamic_cast<engLayoutText*>(banner->FindByName("text"));
    }
    void TearDown() override
    {
        // The banners are released while the layout still exists; the source is put back and the
        // pointer cleared before the layout is destroyed.
        SpineScreenMessage::ReleaseInstance();
        engTimerManager::Instance()->Update(0.0f);
        SpineScreenMessage::SetLayoutSource(previous);
        s_layout = nullptr;
        fade.reset();
        LayoutFixture::TearDown();
    }
    // Time passes for the layout's animations and the timers, in steps of a frame.
    void Pass(float seconds)
    {
        // The time is rounded up to whole steps, and float rounding can add one more, so the tests
        // keep a few hundredths away from each limit. The banners' own Update is not called here:
        // a waiting banner starts only when the test calls it.
        for (; seconds > 0.0f; seconds -= 0.01f)
        {
            fade->UpdateAnimations(0.01f);
            engTimerManager::Instance()->Update(0.01f);
        }
    }
    void ShowHello(bool force)
    {
        SpineScreenMessage::Instance()->Show("message_skin", "message", u"Hello", 5.0f, force);
    }

    std::unique_ptr<engLayout> fade;
    engLayoutObject* banner = nullptr;
    engLayoutSpine* spine = nullptr;
    engLayoutText* text = nullptr;
    SpineScreenMessage::LayoutSource previous = nullptr;
};

TEST_F(SpineScreenMessageTest, ABannerShowsInTheMiddleWithItsSkeletonAndFadingText)
{
    ASSERT_NE(spine, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(banner->IsVisible());
    ShowHello(false);
    SpineScreenMessage* messages = SpineScreenMessage::Instance();
    EXPECT_TRUE(messages->IsShowing());
    EXPECT_TRUE(banner->IsVisible());
    // The middle is a whole pixel, as the screen width is halved as an integer.
    EXPECT_FLOAT_EQ(banner->GetPosition().x, static_cast<float>(engGetScreenSize().x / 2));
    EXPECT_EQ(spine->GetSkin(), "message_skin");
    // The name passed to Show is a stem: "_start" is added for the beginning and "_end" for the
    // end.
    EXPECT_EQ(spine->GetAnimation(), "message_start");
    EXPECT_TRUE(text->IsVisible());
    EXPECT_EQ(text->GetArgument(1), u"Hello");
    // The text is visible from the start but fully transparent, so the fade begins from nothing.
    EXPECT_FLOAT_EQ(text->GetAlpha(), 0.0f);

    // Fully shown from 1.1 s to 4.7 s, gone at 5 s.
    Pass(0.55f);
    EXPECT_FLOAT_EQ(text->GetAlpha(), 0.0f);
    Pass(0.6f);
    // 0.55 + 0.6 = 1.15 s, just after the text is fully shown.
    EXPECT_NEAR(text->GetAlpha(), 1.0f, 1e-3);
    Pass(3.5f);
    // 4.65 s, just before it begins to fade.
    EXPECT_NEAR(text->GetAlpha(), 1.0f, 1e-3);
    Pass(0.4f);
    // 5.05 s: the text is gone, but the banner itself lasts until 5.5 s.
    EXPECT_NEAR(text->GetAlpha(), 0.0f, 1e-3);
    EXPECT_TRUE(messages->IsShowing());
    // The banner ends half a second after its duration, with its end animation.
    Pass(0.55f);
    // 5.6 s, past the end at 5 + 0.5.
    EXPECT_FALSE(messages->IsShowing());
    EXPECT_EQ(spine->GetAnimation(), "message_end");
}

TEST_F(SpineScreenMessageTest, ForcedBannersWaitOnceAndFollowInTurn)
{
    SpineScreenMessage* messages = SpineScreenMessage::Instance();
    ShowHello(false);
    // Not forced while one shows: lost. Forced: waits, once; the one showing is not queued again.
    messages->Show("message_skin", "message", u"Lost", 5.0f, false);
    messages->Show("message_skin", "message", u"Next", 5.0f, true);
    messages->Show("message_skin", "message", u"Next", 5.0f, true);
    ShowHello(true);
    // The text is the same, but the skin and duration differ, so this counts as another banner and
    // is queued.
    messages->Show("other_skin", "message", u"Next", 2.0f, true);
    ASSERT_EQ(messages->GetQueue().size(), 2u);
    EXPECT_EQ(messages->GetQueue()[0].text, u"Next");
    EXPECT_EQ(messages->GetQueue()[1].skin, "other_skin");

    // While a banner shows, an update must leave the queue alone.
    messages->Update(0.016f);
    EXPECT_EQ(messages->GetText(), u"Hello");
    Pass(5.6f);
    // Time ends the banner, but the next one waits for an update, so for a moment none shows.
    ASSERT_FALSE(messages->IsShowing());
    messages->Update(0.016f);
    EXPECT_TRUE(messages->IsShowing());
    EXPECT_EQ(messages->GetText(), u"Next");
    EXPECT_EQ(text->GetArgument(1), u"Next");
    // A banner leaves the queue when it starts, not when it ends.
    ASSERT_EQ(messages->GetQueue().size(), 1u);
    Pass(5.6f);
    messages->Update(0.016f);
    EXPECT_EQ(messages->GetSkin(), "other_skin");
    EXPECT_TRUE(messages->GetQueue().empty());
}

TEST_F(SpineScreenMessageTest, WithoutItsLayoutABannerStillKeepsItsTime)
{
    // Cleared before the first Show, so the banner never has a layout and its time cannot depend
    // on one.
    s_layout = nullptr;
    ShowHello(false);
    SpineScreenMessage* messages = SpineScreenMessage::Instance();
    EXPECT_EQ(messages->GetLayout(), nullptr);
    EXPECT_TRUE(messages->IsShowing());
    messages->Show("message_skin", "message", u"Next", 1.0f, true);
    // 5.4 s is short of the end at 5.5 s, so the forced banner must still wait.
    Pass(5.4f);
    messages->Update(0.016f);
    EXPECT_EQ(messages->GetText(), u"Hello");
    // Now 5.6 s have passed, and the next update starts the waiting banner.
    Pass(0.2f);
    messages->Update(0.016f);
    EXPECT_EQ(messages->GetText(), u"Next");
}
} // namespace
