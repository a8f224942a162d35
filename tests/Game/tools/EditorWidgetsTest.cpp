// The editors' shared widgets and lists: pictures fitted into boxes, the image button without a
// picture, the brush categories sorted from a block table, and the draw settings read, written
// and edited.
#include "Source/Game/tools/BrushCategory.h"
#include "Source/Game/tools/DrawProperties.h"
#include "Source/Game/tools/EditorImageWidgets.h"
#include "Source/Game/world/BlockType.h"
#include "core/Properties.h"
#include "framework/engXml.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

// Checks four editor helpers against results worked out by hand: fitting a picture into a box, an
// image button given no picture, sorting blocks into brush categories, and reading, writing and
// editing draw settings. The two widget tests run real ImGui frames without a renderer: each makes
// its own context, feeds it mouse states frame by frame and destroys it before comparing the
// results it collected. The category test fills the list that Editor::BrushCategories() shares
// with other code, so it clears that list before and after use. Block and BlockTypeNames turn XML
// into blocks and blocks into names that can be compared.
TEST(EditorImageFitTest, APictureKeepsItsProportionsInsideItsBox)
{
    struct Case
    {
        vec2f picture, box, fitted;
    };
    // The smaller of the two side ratios gives the expected size: 64x32 in 50x50 is scaled by
    // 50/64 to 50x25. Small pictures grow as well: 10x5 in 32x32 is scaled by 3.2 to 32x16.
    const Case cases[] = {
        {{64, 32}, {50, 50}, {50, 25}},
        {{32, 64}, {50, 50}, {25, 50}},
        {{32, 32}, {50, 50}, {50, 50}},
        {{100, 100}, {100, 50}, {50, 50}},
        {{200, 50}, {100, 50}, {100, 25}},
        {{50, 200}, {50, 100}, {25, 100}},
        {{10, 5}, {32, 32}, {32, 16}},
        // A picture of no size has nothing to fit.
        {{0, 0}, {32, 32}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        const vec2f fitted = EditorImageFit::Fit(c.picture, c.box);
        EXPECT_FLOAT_EQ(fitted.x, c.fitted.x)
            << c.picture.x << "x" << c.picture.y << " in " << c.box.x << "x" << c.box.y;
        EXPECT_FLOAT_EQ(fitted.y, c.fitted.y)
            << c.picture.x << "x" << c.picture.y << " in " << c.box.x << "x" << c.box.y;
    }
}

TEST(EditorImageButtonTest, WithoutAPictureItIsAPlainButtonOfTheSize)
{
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without a settings file no saved window layout can shift the button, and the test leaves no
    // file behind.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(400.0f, 300.0f);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // ImGui needs a built font atlas before its first frame; asking for the pixels builds it, and
    // the pixels themselves go unused.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    std::vector<bool> clicks;
    ImVec2 size;
    // A first frame for the new window to take its size, then hover, press and release over the
    // button's middle.
    for (bool down : {false, false, true, false})
    {
        // The window stands at (0, 0) with a padding of 8, so the 40x40 button spans 8 to 48 and
        // its middle is 28.
        io.MousePos = ImVec2(8.0f + 20.0f, 8.0f + 20.0f);
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize);
        clicks.push_back(EditorImageButton(nullptr, ImVec2(40.0f, 40.0f), -1, ImVec4(0, 0, 0, 0), ImVec4(1, 1, 1, 1)));
        // This measures the last item submitted, so it has to follow the button directly, before
        // End.
        size = ImGui::GetItemRectSize();
        ImGui::End();
        ImGui::Render();
    }
    ImGui::DestroyContext();
    // A button reports its click on the release that follows a press over it, hence in the fourth
    // frame and not in the third.
    EXPECT_EQ(clicks, (std::vector<bool>{false, false, false, true}));
    EXPECT_FLOAT_EQ(size.x, 40.0f);
    EXPECT_FLOAT_EQ(size.y, 40.0f);
}

namespace
{
std::shared_ptr<BlockType> Block(const char* xml)
{
    engXml document;
    // An ASSERT macro returns without a value and would not compile in a function that returns
    // one, so a parse error is only recorded here.
    EXPECT_TRUE(document.Parse(xml));
    auto block = std::make_shared<BlockType>();
    block->LoadFromXml(document.GetRoot(), nullptr, nullptr);
    return block;
}

std::vector<std::string> BlockTypeNames(const std::vector<BlockType*>& blocks)
{
    std::vector<std::string> names;
    for (const BlockType* block : blocks)
        names.push_back(block->name.Text().c_str());
    return names;
}
} // namespace

TEST(BrushCategoryTest, BlocksGoIntoTheCategoryOfTheirEditorValueInTableOrder)
{
    // The table owns the blocks while the categories hold plain pointers to them, so it must
    // outlive the categories. The lamp has no editor property and goes into no category, which
    // leaves four: ground, Stone, stone and the empty name.
    const std::vector<std::shared_ptr<BlockType>> table{
        Block(R"(<block name="dirt" properties="editor=ground"/>)"),
        Block(R"(<block name="rock" properties="editor=Stone"/>)"),
        Block(R"(<block name="lamp" properties="light=4"/>)"),
        Block(R"(<block name="sand" properties="editor=ground"/>)"),
        Block(R"(<block name="slate" properties="editor=stone"/>)"),
        Block(R"(<block name="odd" properties="editor"/>)"),
    };
    int32_t loads = 0;
    // The return type is spelled out because a lambda would otherwise return a copy of the table,
    // and the loader's reference would then point to a destroyed temporary.
    const Editor::BrushBlockLoader load = [&]() -> const std::vector<std::shared_ptr<BlockType>>& {
        ++loads;
        return table;
    };
    std::vector<Editor::BrushCategory*>& categories = Editor::BrushCategories();
    // Categories left by an earlier test would keep the build from loading anything, as it fills
    // only an empty list.
    Editor::ClearBrushCategories();
    Editor::BuildBrushCategories(categories, load);
    ASSERT_EQ(categories.size(), 4u);
    EXPECT_EQ(categories[0]->name, "ground");
    EXPECT_EQ(BlockTypeNames(categories[0]->blocks), (std::vector<std::string>{"dirt", "sand"}));
    // Names differing in letter case are two categories; a property without a value names the
    // empty category.
    EXPECT_EQ(categories[1]->name, "Stone");
    EXPECT_EQ(categories[2]->name, "stone");
    EXPECT_EQ(categories[3]->name, "");
    EXPECT_EQ(BlockTypeNames(categories[3]->blocks), (std::vector<std::string>{"odd"}));
    EXPECT_TRUE(categories[0]->shown.empty());

    // A list that holds categories is left as it is, and nothing is loaded.
    Editor::BuildBrushCategories(categories, load);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(categories.size(), 4u);
    Editor::ClearBrushCategories();
}

TEST(DrawPropertiesTest, ReadAndWrittenItemsInTheirOrder)
{
    struct Case
    {
        const char* what;
        DrawProperties draw;
        // Write gets a list holding before and must leave it equal to after, so the rows also show
        // that items already there stay.
        std::vector<std::string> before, after;
    };
    DrawProperties full;
    full.align = DrawProperties::kLeft | DrawProperties::kUp;
    full.scale = 2.0f;
    full.axis = 1;
    full.mirror = true;
    full.offset = {3.0f, -4.0f};
    DrawProperties mirrored;
    mirrored.mirror = true;
    DrawProperties yAxis;
    yAxis.axis = 2;
    yAxis.align = DrawProperties::kCenter | DrawProperties::kDown | DrawProperties::kRight;
    // Scale is written with two decimals and offsets with one, both offsets sharing a single item.
    // The align words have a fixed order, since or-ed flags keep no trace of the order they were
    // given in.
    const Case cases[] = {
        {"every field",
         full,
         {},
         {"draw_align=left|up", "scale=2.00", "scale_xaxis", "mirrorx", "draw_offset_x=3.0,draw_offset_y=-4.0"}},
        {"no second mirrorx", mirrored, {"mirrorx"}, {"mirrorx"}},
        {"defaults write nothing", DrawProperties(), {"a=1"}, {"a=1"}},
        {"the y axis and the word order", yAxis, {}, {"draw_align=right|down|center", "scale_yaxis"}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> items = c.before;
        c.draw.Write(items);
        EXPECT_EQ(items, c.after) << c.what;
    }

    Properties p;
    p.ParseText(String("draw_align=left|up|center,scale=2,scale_yaxis,mirrorx,draw_offset_x=3,draw_offset_y=-4"));
    DrawProperties read;
    read.Read(p);
    EXPECT_EQ(read.align, DrawProperties::kLeft | DrawProperties::kUp | DrawProperties::kCenter);
    EXPECT_FLOAT_EQ(read.scale, 2.0f);
    EXPECT_EQ(read.axis, 2);
    EXPECT_TRUE(read.mirror);
    EXPECT_EQ(read.offset, vec2f(3.0f, -4.0f));
    // Mirror is set beforehand to show that Read resets a field the properties don't mention,
    // instead of leaving its old value.
    DrawProperties empty;
    empty.mirror = true;
    empty.Read(Properties());
    EXPECT_EQ(empty.align, 0);
    EXPECT_FLOAT_EQ(empty.scale, 1.0f);
    EXPECT_FALSE(empty.mirror);
    EXPECT_EQ(empty.axis, 0);
}

TEST(DrawPropertiesTest, TheCentreFlagStaysUntilAnAlignButtonIsPressed)
{
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(800.0f, 400.0f);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    DrawProperties draw;
    draw.align = DrawProperties::kCenter | DrawProperties::kUp;
    std::vector<bool> changes;
    // The window's padding is 8 and the text line above the grid 13 + 4 high: the top-left
    // button's middle, pressed after a frame for the new window to take its size.
    const ImVec2 topLeft(8.0f + 16.0f, 8.0f + 17.0f + 16.0f);
    // The point (600, 390) lies below the 300 high window, so nothing is hovered in the first two
    // frames; then come hover, press and release.
    for (const auto& [at, down] : std::vector<std::pair<ImVec2, bool>>{
             {ImVec2(600, 390), false}, {ImVec2(600, 390), false}, {topLeft, false}, {topLeft, true}, {topLeft, false}})
    {
        io.MousePos = at;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(780, 300));
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize);
        changes.push_back(draw.Edit());
        ImGui::End();
        ImGui::Render();
        // The third frame is the hover just before the press; its result has already been added,
        // so the size is 3.
        if (!down && changes.size() == 3)
        {
            EXPECT_EQ(draw.align, DrawProperties::kCenter | DrawProperties::kUp) << "kept while no button is pressed";
        }
    }
    ImGui::DestroyContext();
    EXPECT_EQ(changes, (std::vector<bool>{false, false, false, false, true}));
    // The pressed button replaces the whole value: centre and up become left and up, with the
    // centre flag gone.
    EXPECT_EQ(draw.align, DrawProperties::kLeft | DrawProperties::kUp);
}
