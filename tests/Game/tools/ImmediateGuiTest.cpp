// The immediate-mode GUI over the engine: its font atlas becomes an engine image, its frame is
// drawn as indexed triangle batches within clip rectangles.
#include "Source/Game/tools/ImmediateGui.h"
#include "framework/engBaseObject.h"
#include "tests/framework/NullEngine.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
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
        Batch b{image, kind, vertexCount, indexCount, {}, indexCount ? indices[0] : -1};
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
        // The first index the batch starts at.
        int firstIndex;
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

// A draw list made by hand: commands of the given element counts (0 marks a callback command),
// each index numbering its own place, over 24 vertices.
struct HandList
{
    explicit HandList(std::initializer_list<unsigned> counts) : list(ImGui::GetDrawListSharedData())
    {
        list.VtxBuffer.resize(24);
        unsigned total = 0;
        for (unsigned count : counts)
        {
            ImDrawCmd cmd;
            cmd.ClipRect = ImVec4(1.5f, 2.7f, 101.2f, 52.9f);
            cmd.TextureId = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(9));
            cmd.IdxOffset = total;
            cmd.ElemCount = count ? count : 3;
            if (!count)
                cmd.UserCallback = [](const ImDrawList*, const ImDrawCmd* c) {
                    ++*static_cast<int*>(c->UserCallbackData);
                };
            cmd.UserCallbackData = &callbacks;
            list.CmdBuffer.push_back(cmd);
            total += cmd.ElemCount;
        }
        list.IdxBuffer.resize(static_cast<int>(total));
        for (unsigned i = 0; i < total; ++i)
            list.IdxBuffer[static_cast<int>(i)] = static_cast<ImDrawIdx>(i % 24);
        lists[0] = &list;
        data.Valid = true;
        data.CmdLists = lists;
        data.CmdListsCount = 1;
    }
    ImDrawList list;
    ImDrawList* lists[1] = {nullptr};
    ImDrawData data;
    int callbacks = 0;
};

TEST_F(ImmediateGuiTest, EachCommandIsOneBatchFromItsFirstIndexAndCallbacksDrawNothing)
{
    ASSERT_TRUE(ImmediateGui::Setup());
    ImGui::GetIO().DisplaySize = ImVec2(800.0f, 600.0f);
    HandList hand({6, 0, 12});
    ImGuiBinding::RenderDrawLists(&hand.data);
    ASSERT_EQ(engine.batches.size(), 2u);
    EXPECT_EQ(engine.batches[0].triangles, 2);
    EXPECT_EQ(engine.batches[0].firstIndex, 0);
    EXPECT_EQ(engine.batches[0].kind, 3);
    EXPECT_EQ(engine.batches[0].image, 9);
    EXPECT_EQ(engine.batches[1].triangles, 4);
    EXPECT_EQ(engine.batches[1].firstIndex, 9) << "after the callback command's three indices";
    EXPECT_EQ(hand.callbacks, 1);
    // The clip of every command, cut towards zero (the size from the float difference), then cleared.
    const std::array<int, 4> clip{1, 2, 99, 50};
    EXPECT_EQ(engine.clips, (std::vector<std::array<int, 4>>{clip, clip, clip, {0, 0, 0, 0}}));
}

TEST_F(ImmediateGuiTest, ACommandMovedAheadOfItsIndicesDrawsItsOwnTriangles)
{
    ASSERT_TRUE(ImmediateGui::Setup());
    ImGui::GetIO().DisplaySize = ImVec2(800.0f, 600.0f);
    // As the GUI does with a modal window's dimmed backdrop: the last command goes to the front.
    HandList hand({6, 12, 6});
    const ImDrawCmd backdrop = hand.list.CmdBuffer.back();
    hand.list.CmdBuffer.pop_back();
    hand.list.CmdBuffer.push_front(backdrop);
    // A command whose indices lie past the list's draws nothing (and reads nothing there).
    ImDrawCmd past = backdrop;
    past.IdxOffset = 20;
    hand.list.CmdBuffer.push_back(past);
    ImGuiBinding::RenderDrawLists(&hand.data);
    ASSERT_EQ(engine.batches.size(), 3u);
    EXPECT_EQ(engine.batches[0].firstIndex, 18);
    EXPECT_EQ(engine.batches[0].triangles, 2);
    EXPECT_EQ(engine.batches[1].firstIndex, 0);
    EXPECT_EQ(engine.batches[1].triangles, 2);
    EXPECT_EQ(engine.batches[2].firstIndex, 6) << "from its own first index, not after the backdrop's";
    EXPECT_EQ(engine.batches[2].triangles, 4);
}

TEST_F(ImmediateGuiTest, AScreenOfNoSizeDrawsNothingAndKeepsTheClip)
{
    ASSERT_TRUE(ImmediateGui::Setup());
    for (const ImVec2 size : {ImVec2(0.0f, 600.0f), ImVec2(800.0f, 0.0f), ImVec2(0.4f, 600.0f)})
    {
        ImGui::GetIO().DisplaySize = size;
        HandList hand({6});
        engine.clips.clear();
        ImGuiBinding::RenderDrawLists(&hand.data);
        EXPECT_TRUE(engine.batches.empty());
        EXPECT_TRUE(engine.clips.empty()) << "the clip stays as it was";
    }
}

TEST_F(ImmediateGuiTest, TheKeyMapGivesTheEngineCodes)
{
    ASSERT_TRUE(ImmediateGui::Setup());
    const ImGuiIO& io = ImGui::GetIO();
    const struct
    {
        ImGuiKey key;
        int code;
    } keys[] = {
        {ImGuiKey_Tab, 9},        {ImGuiKey_LeftArrow, 37}, {ImGuiKey_RightArrow, 39}, {ImGuiKey_UpArrow, 38},
        {ImGuiKey_DownArrow, 40}, {ImGuiKey_PageUp, 34},    {ImGuiKey_PageDown, 33},   {ImGuiKey_Home, 36},
        {ImGuiKey_End, 35},       {ImGuiKey_Delete, 46},    {ImGuiKey_Backspace, 8},   {ImGuiKey_Enter, 13},
        {ImGuiKey_Escape, 27},    {ImGuiKey_A, 65},         {ImGuiKey_C, 67},          {ImGuiKey_V, 86},
        {ImGuiKey_X, 88},         {ImGuiKey_Y, 89},         {ImGuiKey_Z, 90},          {ImGuiKey_Insert, -1},
        {ImGuiKey_Space, -1},
    };
    for (const auto& k : keys)
        EXPECT_EQ(io.KeyMap[k.key], k.code) << k.key;
    // The dark colour set.
    ImGuiStyle dark;
    ImGui::StyleColorsDark(&dark);
    EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].x, dark.Colors[ImGuiCol_WindowBg].x);
}

TEST_F(ImmediateGuiTest, AModalContextRunsWholeFramesInsideAnOpenFrameAndHandsBackTheButtons)
{
    ASSERT_TRUE(ImmediateGui::Setup());
    ImmediateGui::SetMouseButton(0, true);
    ImmediateGui::NewFrame(0.016f, vec2i(10, 10), false, false, false, vec2i(320, 200));
    // Placed and sized, so that its first frame is drawn.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(200, 100));
    ImGui::Begin("outer");
    ImGuiContext* outer = ImGui::GetCurrentContext();

    // Two whole frames of the modal context while the outer window is open; the button is let
    // go in the second.
    ImmediateGui::BeginModalContext();
    EXPECT_TRUE(ImmediateGui::InModalContext());
    EXPECT_NE(ImGui::GetCurrentContext(), outer);
    for (bool down : {true, false})
    {
        ImmediateGui::SetMouseButton(0, down);
        ImmediateGui::NewFrame(0.016f, vec2i(20, 20), false, false, false, vec2i(320, 200));
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(200, 100));
        ImGui::Begin("dialog");
        ImGui::TextUnformatted("inside");
        ImGui::End();
        ImmediateGui::Render();
    }
    EXPECT_GT(engine.batches.size(), 0u) << "the modal frames are drawn";
    ImmediateGui::EndModalContext();
    EXPECT_FALSE(ImmediateGui::InModalContext());
    EXPECT_EQ(ImGui::GetCurrentContext(), outer);
    EXPECT_FALSE(ImGui::GetIO().MouseDown[0]) << "the release seen by the loop";

    // The outer frame goes on and ends as it would have.
    ImGui::TextUnformatted("after");
    ImGui::End();
    engine.batches.clear();
    ImmediateGui::Render();
    EXPECT_GT(engine.batches.size(), 0u);
    ImmediateGui::Shutdown();
}
