// The shipped layouts and animations: every file of content/Layouts loads without complaint
// (classes still to come excepted) and gives its texts by string id, the wait screen of "ui_fade" reacts to "watch" and to its
// fade's events, and the animation files give their animations.
#include "framework/engXml.h"
#include "framework/engXmlNode.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutAnimationRegistry.h"
#include "framework/layout/engLayoutFactoryManager.h"
#include "tests/framework/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace
{
// Runs in the source tree's content folder, where the game reads its data by relative path.
class ContentLayoutsTest : public LayoutFixture
{
protected:
    void SetUp() override
    {
        LayoutFixture::SetUp();
        const char* source = std::getenv("QM_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        std::filesystem::current_path(std::filesystem::path(source) / "content");
    }

    // Warnings other than a standard type name whose class is not built yet.
    int UnexpectedWarnings() const
    {
        int n = 0;
        for (const auto& [level, line] : heard.lines)
        {
            if (level < engLogWarning)
                continue;
            bool expected = false;
            for (const char* type : engLayoutFactoryManager::kStandardTypes)
                expected =
                    expected || (!engLayoutFactoryManager::Instance()->Find(type) &&
                                 line.find(u"Unknown class '" + Utf8ToWideString(type) + u"'") != std::u16string::npos);
            n += expected ? 0 : 1;
        }
        return n;
    }
    // The warnings UnexpectedWarnings counts, one a line, for the failure message.
    std::string UnexpectedWarningTexts() const
    {
        std::string text;
        for (const auto& [level, line] : heard.lines)
            if (level >= engLogWarning)
                text += WideToUtf8String(line) + "\n";
        return text;
    }
};
} // namespace

TEST_F(ContentLayoutsTest, EveryShippedLayoutLoads)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator("Layouts"))
    {
        const std::string name = entry.path().stem().string();
        engLayout layout(name);
        EXPECT_TRUE(layout.IsLoaded()) << name;
        EXPECT_NE(layout.GetRoot(), nullptr) << name;
        EXPECT_EQ(UnexpectedWarnings(), 0) << name << "\n" << UnexpectedWarningTexts();
        ++files;
    }
    EXPECT_GE(files, 2);

    engLayout question("mess_load_with_mods");
    for (const char* var : {"yes", "no", "message"})
        if (engLayoutFactoryManager::Instance()->Find(var == std::string("message") ? "text" : "button"))
        {
            EXPECT_NE(question.FindObject(var), nullptr) << var;
        }
}

// A text widget takes its text from the string table by its "string" id; a "text" attribute is
// not read, so a caption or placeholder given that way never shows.
TEST_F(ContentLayoutsTest, TextWidgetsGiveTheirTextsByStringId)
{
    for (const auto& entry : std::filesystem::directory_iterator("Layouts"))
    {
        engXml document;
        ASSERT_TRUE(document.LoadFile(entry.path().string())) << entry.path();
        std::function<void(const engXmlNode&)> visit = [&](const engXmlNode& node) {
            for (engXmlNode child = node.GetFirstChild(); child.IsValid(); child = child.GetNext())
            {
                const char* kind = child.GetAttributeText("class");
                if (kind && std::string(kind) == "text")
                {
                    const char* name = child.GetAttributeText("name");
                    EXPECT_EQ(child.GetAttributeText("text"), nullptr)
                        << entry.path().filename() << ": " << (name ? name : "?");
                }
                visit(child);
            }
        };
        visit(document.GetRoot());
    }
}

TEST_F(ContentLayoutsTest, TheWaitScreenReactsToWatchAndToItsFade)
{
    engLayout fade("ui_fade");
    engLayoutObject* screen = fade.FindObject("fade_wait_screen");
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->IsVisible()) << "hidden until the game shows it";
    engLayoutObject* watch = screen->FindByVar("watch");
    ASSERT_NE(watch, nullptr);
    ASSERT_NE(watch, screen);

    // The game shows it, with or without the watch.
    screen->ThrowRequest(engLayoutObject::kRequestVisible, "watch", engRequestParam(false));
    EXPECT_FALSE(watch->IsVisible());
    screen->ThrowRequest(engLayoutObject::kRequestVisible, "watch", engRequestParam(true));
    EXPECT_TRUE(watch->IsVisible());
    screen->SetVisible(true);
    screen->SetAlpha(1.0f);

    // The game's fade-out: the alpha falls from 1 to 0, and the event at its end reaches the game
    // through the queue.
    engRequest request;
    while (fade.PopRequest(request))
    {
    }
    engLayoutAnimation fadeOut;
    engLayoutAnimation::Value* alpha = fadeOut.AddTrack(engLayoutAnimation::kFade, "SineOut");
    alpha->SetBegin(1.0f);
    alpha->SetEnd(0.0f);
    alpha->SetTime(0.5f);
    fadeOut.AddTrack(engLayoutAnimation::kEvent)->SetDelay(0.5f);
    ASSERT_TRUE(fade.AddAnimation(fadeOut, false, "fade_wait_screen"));
    fade.Update(0.25f);
    EXPECT_NEAR(screen->GetAlpha(), 1.0f - std::sin(0.5f * 1.5707964f), 1e-3);
    EXPECT_FLOAT_EQ(watch->GetAlpha(), screen->GetAlpha()) << "the watch fades with its screen";
    for (int frame = 0; frame < 40 && fade.HasAnimations(); ++frame)
        fade.Update(0.016f);
    EXPECT_FALSE(fade.HasAnimations());
    EXPECT_FLOAT_EQ(screen->GetAlpha(), 0.0f);
    std::vector<std::string> events;
    while (fade.PopRequest(request))
    {
        std::string text;
        request.value.ToString(text);
        EXPECT_EQ(request.name.Hash(), HashName("fade_wait_screen")) << text;
        events.push_back(text);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"animstart", "animevent", "animend"}));
}

TEST_F(ContentLayoutsTest, TheShippedAnimationsLoadWithoutComplaint)
{
    engLayoutAnimationRegistry* registry = engLayoutAnimationRegistry::Instance();
    registry->LoadAnimations();
    for (const char* name : {"show", "hide", "pulse", "fade_in", "fade_out", "wait_screen"})
        EXPECT_NE(registry->GetRegisteredAnimation(registry->FindAnimation(name)), nullptr) << name;
    EXPECT_EQ(UnexpectedWarnings(), 0);

    engLayout fade("ui_fade");
    engLayoutObject* screen = fade.FindObject("fade_wait_screen");
    screen->SetVisible(true);
    ASSERT_TRUE(fade.AddAnimation("wait_screen", false, screen));
    for (int frame = 0; frame < 80 && fade.HasAnimations(); ++frame)
        fade.Update(0.016f);
    EXPECT_FLOAT_EQ(screen->GetAlpha(), 1.0f);
}
