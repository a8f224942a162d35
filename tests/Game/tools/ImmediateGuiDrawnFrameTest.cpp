// What the GUI's windows look like on the screen: frames drawn through the binding and the headless
// engine's software renderer and read back (QM_FRAME_DIR keeps them as PNG files).
#include "Source/Game/tools/ImmediateGui.h"
#include "tests/Tarnex/Render/PixelCheck.h"
#include "tests/framework/HeadlessFrameSupport.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>

namespace
{
using pixeltest::PixelAt;

class ImmediateGuiDrawnFrameTest : public HeadlessFrameFixture
{
protected:
    void SetUp() override
    {
        HeadlessFrameFixture::SetUp();
        ASSERT_TRUE(ImmediateGui::Setup());
    }
    void TearDown() override
    {
        ImmediateGui::Shutdown();
        HeadlessFrameFixture::TearDown();
    }
    vec2i ScreenSize() const override { return {kSide, kSide}; }

    // A few GUI frames (the GUI settles window sizes and opens popups over the first ones); the
    // last is drawn and read back.
    std::shared_ptr<Tarnex::ITextureData> GuiFrame(const std::function<void()>& contents)
    {
        for (int i = 0; i < 3; ++i)
        {
            ImmediateGui::NewFrame(1.0f / 60.0f, {-100, -100}, false, false, false, {kSide, kSide});
            contents();
            if (i < 2)
                ImmediateGui::EndFrame();
        }
        return Frame([] { ImmediateGui::Render(); });
    }

    // The text's pixels: those much brighter than any window background.
    static int BrightPixels(const Tarnex::ITextureData& frame, int x0, int y0, int x1, int y1)
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                count += PixelAt(frame, x, y).g > 160 ? 1 : 0;
        return count;
    }

    static constexpr int kSide = 200;
    static constexpr ImGuiWindowFlags kFlags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings;
};
} // namespace

// The editors' windows are mostly modal: the GUI draws a modal window's dimmed backdrop first and
// moves its command to the front of the window's list, so that the commands no longer follow their
// indices in order. Every letter and picture after it shows as in an ordinary window.
TEST_F(ImmediateGuiDrawnFrameTest, AModalWindowShowsEveryLetterOfItsTexts)
{
    // Column headers and texts that begin their own draw commands.
    const auto contents = [] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(float(kSide), float(kSide)));
    };
    const auto body = [] {
        ImGui::SetCursorPos(ImVec2(10.0f, 10.0f));
        ImGui::TextUnformatted("Wavy");
        ImGui::SetCursorPos(ImVec2(10.0f, 40.0f));
        ImGui::Columns(3, nullptr, true);
        for (const char* title : {"", "slot", "count"})
        {
            ImGui::TextUnformatted(title);
            ImGui::NextColumn();
        }
        ImGui::Columns(1);
    };
    auto ordinary = GuiFrame([&] {
        contents();
        ImGui::Begin("plain", nullptr, kFlags);
        body();
        ImGui::End();
    });
    auto modal = GuiFrame([&] {
        ImGui::OpenPopup("modal");
        contents();
        if (ImGui::BeginPopupModal("modal", nullptr, kFlags))
        {
            body();
            ImGui::EndPopup();
        }
    });
    ASSERT_NE(ordinary, nullptr);
    ASSERT_NE(modal, nullptr);
    ASSERT_GT(BrightPixels(*ordinary, 0, 0, kSide, kSide), 40);
    // Each glyph cell of the first letters ("W", "s", "c") and the whole window, row by row.
    for (int y = 0; y < kSide; y += 4)
        for (int x = 0; x < kSide; x += 8)
            EXPECT_EQ(BrightPixels(*modal, x, y, x + 8, y + 4), BrightPixels(*ordinary, x, y, x + 8, y + 4))
                << "at " << x << ", " << y;
}
