// The equal-width tab bar over a headless GUI: the frames a new bar takes to show a page, a press
// becoming the selection at the frame's end, shrinking below the selection, names shared before
// "###", the label line, removal and re-creation, and the error line without a bar.
#include "Source/Game/tools/TabBar.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

namespace
{
constexpr float kWindowWidth = 400.0f;

class TabBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TabBarStack::Get() = TabBarStack();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(800.0f, 600.0f);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        io.IniFilename = nullptr;
    }
    void TearDown() override
    {
        ImGui::DestroyContext();
        TabBarStack::Get() = TabBarStack();
    }

    // One frame of a window at the screen's corner with a bar of those tabs; the answers of the
    // tabs in order.
    std::vector<bool> Frame(const char* name, const std::vector<const char*>& titles, ImVec2 mouse = ImVec2(-1, -1),
                            bool down = false)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(kWindowWidth, 200.0f));
        ImGui::Begin("host", nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove);
        beginTabBar(name, ImVec2(0.0f, 0.0f));
        std::vector<bool> answers;
        for (const char* title : titles)
            answers.push_back(addTab(title));
        endTabBar();
        ImGui::End();
        ImGui::Render();
        return answers;
    }
    // The middle of tab i of n along the bar's row (the window's padding is 8 on each side).
    static ImVec2 TabCentre(int32_t i, int32_t n)
    {
        const float w = (kWindowWidth - 16.0f) / static_cast<float>(n);
        return ImVec2(8.0f + (static_cast<float>(i) + 0.5f) * w, 8.0f + 8.0f);
    }
    // Presses and releases the pointer over tab i; the answers of the frame of the press.
    std::vector<bool> Press(const char* name, const std::vector<const char*>& titles, int32_t i)
    {
        const ImVec2 at = TabCentre(i, static_cast<int32_t>(titles.size()));
        Frame(name, titles, at, false);
        const std::vector<bool> answers = Frame(name, titles, at, true);
        Frame(name, titles, at, false);
        return answers;
    }
};

const std::vector<const char*> kThree{"alpha", "beta", "gamma"};
} // namespace

TEST_F(TabBarTest, ANewBarShowsNoPageInItsFirstFrameAndTheFirstFromTheSecond)
{
    EXPECT_EQ(Frame("#tabs", kThree), (std::vector<bool>{false, false, false}));
    TabBar* bar = getCurrentTabBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->Ready);
    EXPECT_EQ(bar->TabCount, 3);
    EXPECT_EQ(bar->HeaderSpacing, 0.0f) << "not drawn yet";
    EXPECT_EQ(Frame("#tabs", kThree), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(bar->HeaderSpacing, 6.0f);
    EXPECT_FLOAT_EQ(bar->Width, kWindowWidth - 16.0f);
    EXPECT_EQ(TabBarStack::Get().TabBarCount, 1u);
}

TEST_F(TabBarTest, APressSelectsAtTheFramesEndAndPressingTheSelectedTabChangesNothing)
{
    Frame("#tabs", kThree);
    Frame("#tabs", kThree);
    // The frame of the press still answers for the old selection.
    EXPECT_EQ(Press("#tabs", kThree, 2), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(getCurrentTabBar()->SelectedTab, 2);
    EXPECT_EQ(Frame("#tabs", kThree), (std::vector<bool>{false, false, true}));
    Press("#tabs", kThree, 2);
    EXPECT_EQ(getCurrentTabBar()->SelectedTab, 2);
    EXPECT_EQ(getCurrentTabBar()->PressedTab, -1) << "the selected tab has no button";

    // One tab spans the bar and is always the selected one.
    Frame("#one", {"only"});
    EXPECT_EQ(Press("#one", {"only"}, 0), (std::vector<bool>{true}));
    EXPECT_EQ(getCurrentTabBar()->SelectedTab, 0);
}

TEST_F(TabBarTest, FewerTabsRebuildTheListAndTheSelectionFallsToTheLastTab)
{
    const std::vector<const char*> four{"a", "b", "c", "d"};
    Frame("#tabs", four);
    Frame("#tabs", four);
    Press("#tabs", four, 3);
    ASSERT_EQ(getCurrentTabBar()->SelectedTab, 3);
    // The frame that declares fewer tabs empties the list; the next builds it without a page.
    Frame("#tabs", {"a", "b"});
    EXPECT_FALSE(getCurrentTabBar()->Ready);
    EXPECT_TRUE(getCurrentTabBar()->Titles.empty());
    EXPECT_EQ(Frame("#tabs", {"a", "b"}), (std::vector<bool>{false, false}));
    EXPECT_EQ(Frame("#tabs", {"a", "b"}), (std::vector<bool>{false, true}));
    EXPECT_EQ(getCurrentTabBar()->SelectedTab, 1);

    // A tab more than last frame: the tabs before it still answer, the list grows.
    EXPECT_EQ(Frame("#tabs", {"a", "b", "c"}), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(getCurrentTabBar()->Titles.size(), 3u);
    EXPECT_EQ(getCurrentTabBar()->TabIds[2], ImHashStr("c3", 0, 0));
}

TEST_F(TabBarTest, NamesSharingTheirPartAfterTripleHashShareOneBarAndOnlyTheTextBeforeAHashIsALabel)
{
    Frame("first###shared", kThree);
    Frame("second###shared", kThree);
    EXPECT_EQ(TabBarStack::Get().TabBarCount, 1u);
    EXPECT_EQ(getCurrentTabBar()->Label, "second");
    Frame("#plain", kThree);
    Frame("#plain", kThree);
    EXPECT_EQ(TabBarStack::Get().TabBarCount, 2u);
    EXPECT_EQ(getCurrentTabBar()->Label, "");
    Frame("Pages", kThree);
    Frame("Pages", kThree);
    EXPECT_EQ(getCurrentTabBar()->Label, "Pages");
}

TEST_F(TabBarTest, RemovalForgetsTheSelectionAndAMissingBarIsReportedOnTheErrorStream)
{
    Frame("#tabs", kThree);
    Frame("#tabs", kThree);
    Press("#tabs", kThree, 1);
    Frame("#other", kThree);
    removeTabBar("#nothing");
    EXPECT_EQ(TabBarStack::Get().TabBarCount, 2u);
    removeTabBar("#tabs");
    EXPECT_EQ(TabBarStack::Get().TabBarCount, 1u);
    Frame("#tabs", kThree);
    EXPECT_EQ(Frame("#tabs", kThree), (std::vector<bool>{true, false, false}));

    removeTabBar("#tabs");
    removeTabBar("#other");
    testing::internal::CaptureStderr();
    EXPECT_EQ(getCurrentTabBar(), nullptr);
    EXPECT_FALSE(addTab("x"));
    endTabBar();
    endTabBarHeader();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.substr(0, errors.find('\n') + 1),
              "TabBar (Error @getCurrentTabBar()) -- CurrentTabBar > TabBarCount\n");
}
