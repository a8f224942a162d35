// The immediate-mode GUI over the engine: its font atlas becomes an engine image, its frame is
// drawn as indexed triangle batches within clip rectangles.
#include "Source/Game/tools/ImmediateGui.h"
#include "framework/engBaseObject.h"
#include "tests/framework/NullEngine.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

namespace
{
class GuiEngine : public NullEngine
{
public:
    int CreateImageData(int width, int height) override
    {
        pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        return 5;
    }
    uint32_t* GetImageDataPixels(int id) override { return id == 5 ? pixels.data() : nullptr; }
    int CreateImage(int imageDataId, int flags) override { return imageDataId == 5 && flags == 0 ? 9 : -1; }
    bool ReleaseImage(int id) override
    {
        released.push_back(id);
        return true;
    }
    void SetClipRect(int x, int y, int w, int h) override { clips.push_back({x, y, w, h}); }
    void DrawBatchIndexed(int image, int kind, const BatchVertex* vertices, int vertexCount, const uint16_t* indices,
                          uint16_t indexCount) override
    {
        Batch b{image, kind, vertexCount, indexCount, {}};
        for (int i = 0; i < 3 * indexCount; ++i)
        {
            ASSERT_LT(indices[i], vertexCount);
            b.colours.push_back(vertices[indices[i]].color);
        }
        batches.push_back(b);
    }
    struct Batch
    {
        int image, kind, vertexCount, triangles;
        std::vector<uint32_t> colours;
    };
    std::vector<uint32_t> pixels;
    std::vector<int> released;
    std::vector<std::array<int, 4>> clips;
    std::vector<Batch> batches;
};

class ImmediateGuiTest : public ::testing::Test
{
protected:
    void SetUp() override { engSetEngine(&engine); }
    void TearDown() override
    {
        ImmediateGui::Shutdown();
        engSetEngine(nullptr);
    }
    GuiEngine engine;
};
} // namespace

TEST_F(ImmediateGuiTest, TheFontAtlasBecomesAnEngineImage)
{
    ASSERT_TRUE(ImmediateGui::Setup());
    EXPECT_TRUE(ImmediateGui::IsReady());
    EXPECT_EQ(ImmediateGui::GetFontImage(), 9);
    // The atlas's white pixel reads as opaque white with alpha in the top byte.
    EXPECT_NE(std::find(engine.pixels.begin(), engine.pixels.end(), 0xFFFFFFFFu), engine.pixels.end());
    EXPECT_TRUE(ImmediateGui::Setup()); // once only
    ImmediateGui::Shutdown();
    EXPECT_EQ(engine.released, (std::vector<int>{9}));
    EXPECT_FALSE(ImmediateGui::IsReady());
}

TEST_F(ImmediateGuiTest, AFrameIsDrawnAsTriangleBatchesWithinItsClip)
{
    ImmediateGui::Setup();
    ImmediateGui::NewFrame(1.0f / 60.0f, vec2i(10, 10), false, false, false, vec2i(800, 600));
    ImGui::SetNextWindowPos(ImVec2(20, 30));
    ImGui::SetNextWindowSize(ImVec2(200, 100));
    ImGui::Begin("Debug");
    ImGui::TextColored(ImVec4(1.0f, 0.0f, 0.0f, 1.0f), "red");
    ImGui::End();
    ImmediateGui::EndFrame();
    ImmediateGui::Render();
    ASSERT_FALSE(engine.batches.empty());
    bool red = false;
    for (const GuiEngine::Batch& b : engine.batches)
    {
        EXPECT_EQ(b.kind, 3);
        EXPECT_EQ(b.image, 9);
        // Red in the engine's 0xAARRGGBB.
        red = red || std::find(b.colours.begin(), b.colours.end(), 0xFFFF0000u) != b.colours.end();
    }
    EXPECT_TRUE(red);
    ASSERT_GE(engine.clips.size(), 2u);
    EXPECT_EQ(engine.clips.back(), (std::array<int, 4>{0, 0, 0, 0})) << "the clip is lifted after the GUI";
    // A second draw of the same frame draws nothing more.
    const size_t drawn = engine.batches.size();
    ImmediateGui::Render();
    EXPECT_EQ(engine.batches.size(), drawn);
}

TEST_F(ImmediateGuiTest, NothingHappensBeforeSetup)
{
    ImmediateGui::NewFrame(0.0f, vec2i(0, 0), false, false, false, vec2i(0, 0));
    ImmediateGui::Render();
    ImmediateGui::SetKey(13, true);
    ImmediateGui::AddCharacter('a');
    EXPECT_FALSE(ImmediateGui::WantsMouse());
    EXPECT_FALSE(ImmediateGui::WantsKeyboard());
    EXPECT_TRUE(engine.batches.empty());
}

TEST_F(ImmediateGuiTest, AForgottenTabBarStartsAgainFromItsFirstTab)
{
    ImmediateGui::Setup();
    // One frame of a window with a tab bar of two tabs; the open tab's name.
    const auto frame = [](bool chooseSecond, bool forgetInside) {
        ImmediateGui::NewFrame(1.0f / 60.0f, vec2i(0, 0), false, false, false, vec2i(800, 600));
        std::string open;
        ImGui::Begin("Items");
        if (ImGui::BeginTabBar("#resource_groups"))
        {
            if (ImGui::BeginTabItem("first"))
            {
                open = "first";
                ImGui::EndTabItem();
            }
            // Forgetting while inside the tab bar waits for the next frame.
            if (forgetInside)
                ImmediateGui::ForgetTabBar("#resource_groups");
            if (ImGui::BeginTabItem("second", nullptr, chooseSecond ? ImGuiTabItemFlags_SetSelected : 0))
            {
                open = "second";
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
        ImGui::End();
        ImmediateGui::EndFrame();
        return open;
    };
    frame(true, false);
    EXPECT_EQ(frame(false, false), "second");
    EXPECT_EQ(frame(false, false), "second") << "the bar keeps its choice";
    EXPECT_EQ(frame(false, true), "second");
    EXPECT_EQ(frame(false, false), "first");
    // A bar that never existed, and the GUI without a context, are no trouble.
    ImmediateGui::ForgetTabBar("#none");
    EXPECT_EQ(frame(false, false), "first");
    ImmediateGui::Shutdown();
    ImmediateGui::ForgetTabBar("#resource_groups");
}
