// The editors' pickers: the order the grouped boxes list their groups in, the check list's column
// groups, the named integer of a request's values, and the keyed box's empty entry.
#include "Source/Game/tools/EditorPickers.h"
#include "core/HashString.h"
#include "framework/layout/engRequestParam.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

// The input names the group of each entry; the result pairs each group with the positions of its
// entries. In the first case "c" stands at positions 1 and 3, hence {"c", {1, 3}}.
TEST(EditorPickersTest, GroupsAreListedDescendingWithTheEmptyGroupLastAndKeepTheirEntriesOrder)
{
    using Groups = std::vector<std::pair<std::string, std::vector<size_t>>>;
    struct Case
    {
        const char* what;
        std::vector<std::string> groups;
        Groups shown;
    };
    // Descending byte order puts "b" (0x62) before "B" (0x42).
    const Case cases[] = {
        {"a, c, b", {"a", "c", "b", "c", "a"}, {{"c", {1, 3}}, {"b", {2}}, {"a", {0, 4}}}},
        {"the base game's empty group last", {"", "m1", "m2", "", "m1"}, {{"m2", {2}}, {"m1", {1, 4}}, {"", {0, 3}}}},
        {"byte-wise: upper case before lower", {"b", "B"}, {{"b", {0}}, {"B", {1}}}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Editor::GroupsInShownOrder(c.groups), c.shown) << c.what;
}

// The starts fit a group size of options / columns, rounded down but at least 1. Five options in 2
// columns give size 2 and three groups, one more than the columns; three in 4 give size 1. No
// options give no groups.
TEST(EditorPickersTest, CheckListColumnGroups)
{
    struct Case
    {
        size_t options;
        int32_t columns;
        std::vector<size_t> starts;
    };
    const Case cases[] = {
        {5, 2, {0, 2, 4}}, // groups of 2, 2 and 1
        {1, 2, {0}},       {3, 4, {0, 1, 2}}, {6, 3, {0, 2, 4}}, {4, 1, {0}}, {0, 2, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Editor::CheckListGroupStarts(c.options, c.columns), c.starts) << c.options << " in " << c.columns;
}

TEST(EditorPickersTest, ANamedIntegerIsReadFromIntegersFloatsAndTexts)
{
    // The values are keyed by the hash of their name, so the lookup by plain name must hash it the
    // same way.
    std::map<uint32_t, engRequestParam> values;
    values[HashString("idx").Hash()] = engRequestParam(int32_t{7});
    // A float is rounded, not cut off: 2.6 reads as 3.
    values[HashString("half").Hash()] = engRequestParam(2.6f);
    values[HashString("text").Hash()] = engRequestParam(std::u16string(u"42"));
    values[HashString("word").Hash()] = engRequestParam(std::u16string(u"four"));
    struct Case
    {
        const char* name;
        bool found;
        int32_t value;
    };
    for (const Case& c : {Case{"idx", true, 7}, Case{"half", true, 3}, Case{"text", true, 42}, Case{"word", false, 0},
                          Case{"missing", false, 0}})
    {
        int32_t out = 0;
        EXPECT_EQ(GetNamedInt(values, c.name, out), c.found) << c.name;
        // The number is checked only when one was found; a text that isn't a number counts as not
        // found, like a missing name.
        if (c.found)
        {
            EXPECT_EQ(out, c.value) << c.name;
        }
    }
}

namespace
{
// A headless GUI of one window at the screen's corner that draws the widget every frame.
class PickerGui
{
public:
    PickerGui()
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // No settings file, so no window layout is read from or left on disk.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(600.0f, 400.0f);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Asking for the pixels builds the font atlas, which ImGui needs before its first frame
        // when no renderer does it. The pixels themselves go unused.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~PickerGui() { ImGui::DestroyContext(); }
    // Mouse input is set before NewFrame, which reads it. The window's fixed place and size let
    // the tests aim at known coordinates.
    template <class Draw>
    bool Frame(const Draw& draw, ImVec2 mouse, bool down)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(500, 300));
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize);
        const bool changed = draw();
        ImGui::End();
        ImGui::Render();
        return changed;
    }
    // Collects the result over all three frames, since the widget may report its change in any one
    // of them.
    template <class Draw>
    bool Click(const Draw& draw, ImVec2 at)
    {
        bool changed = Frame(draw, at, false);
        changed |= Frame(draw, at, true);
        changed |= Frame(draw, at, false);
        return changed;
    }
};
} // namespace

TEST(EditorPickersTest, TheEmptyEntryOfTheKeyedBoxClearsKeyAndTextButKeepsTheMod)
{
    PickerGui gui;
    const std::vector<Editor::KeyValModString> list{{"t1", "Stone", ""}, {"t2", "Lamp", "m1"}};
    Editor::KeyValModString current{"t2", "Lamp", "m1"};
    const auto draw = [&]() { return Editor::KeyValModCombo(list, "tech", 200, current); };
    // Draws the window once before the click, with the pointer outside its 500 by 300 area.
    gui.Frame(draw, ImVec2(590, 390), false);
    // Open the box, then press the first entry of its list.
    EXPECT_FALSE(gui.Click(draw, ImVec2(8.0f + 20.0f, 8.0f + 9.0f)));
    // The new popup takes its place and size over the next frames.
    gui.Frame(draw, ImVec2(590, 390), false);
    gui.Frame(draw, ImVec2(590, 390), false);
    // ImGui's internal name for a combo popup at the outermost level.
    ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->Active);
    // Just inside the first row of the popup's content, where the empty entry is.
    const ImVec2 first(popup->DC.CursorStartPos.x + 20.0f, popup->DC.CursorStartPos.y + 6.0f);
    EXPECT_TRUE(gui.Click(draw, first));
    EXPECT_EQ(current.key, "");
    EXPECT_EQ(current.value, "");
    EXPECT_EQ(current.mod, "m1");
}
