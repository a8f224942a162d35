// The rooms editor's area windows driven headless: the save names and the refused ones, an area
// saved and loaded back identical, the load list's selection kept under a filter and lost to a
// shrunk list, the double click, and the placement settings shown, defaulted and stored.
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/tools/ImmediateGui.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldVariables.h"
#include "Source/Game/worldgen/LevelGenerator.h"
#include "core/SimpleVariant.h"
#include "framework/engBaseObject.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/framework/FileLayerEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace
{
// Runs the editor's area windows through real ImGui frames without a screen. A test passes a draw
// function to Frame or Click, which feed in the pointer and the button, and then checks the
// editor, the world's variables or the files written. Click positions are worked out from the
// layout ImGui kept of the last frame, so a window has to be drawn once before it can be clicked.
// The window state and the area list are static and outlive an editor, so SetUp resets both. Files
// go to a temporary folder that is the current directory during a test.
class AreaWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        // Has to be read before the change below, or TearDown could not find its way back.
        m_previous = std::filesystem::current_path();
        // The data and level paths used here are relative, so this change keeps the reads and
        // writes inside the temporary folder.
        std::filesystem::current_path(dir.Path());
        dir.Write("data/voduv_resources.xml", R"(<resources><resource name="stone"/></resources>)");
        // The levels folder of the open mod is made by hand; saving without a mod is tested
        // separately, where the save has to make the folder.
        std::filesystem::create_directories(dir / "mods/lamps/levels");
        WorldEditor::SetOpenMod("lamps");
        WorldEditor::GetAreaWindows() = WorldEditor::AreaWindowState();
        WorldEditor::GetAreaList().clear();
        ASSERT_TRUE(ImmediateGui::Setup());
        editor = new WorldEditor();
        // The same 800 by 600 that Frame passes to the GUI as the screen size.
        editor->screenWidth = 800;
        editor->screenHeight = 600;
        editor->world = new World();
        World& w = *editor->world;
        w.SetEditorWorld(true);
        CurrentWorld = &w;
        w.LoadVoduvResources(String("data/voduv_resources.xml"));
        // A size other than the 20 by 20 used later, so that a loaded area can be told from a new
        // world.
        w.Resize(12, 8);
    }
    void TearDown() override
    {
        // The editor goes first, while the GUI, the engine and the singletons it may use are still
        // there.
        editor = nullptr;
        WorldEditor::GetAreaList().clear();
        WorldEditor::SetOpenMod("");
        ImmediateGui::Shutdown();
        LevelPrism::ReleaseInstance();
        Water::ReleaseInstance();
        // Left before the TempDir member is destroyed after TearDown, because some platforms
        // refuse to remove a folder that is the current directory.
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }

    // One GUI frame of a host window that opens the popup when asked and draws the window.
    void Frame(const std::function<void()>& draw, ImVec2 pointer = ImVec2(1, 1), bool down = false)
    {
        // The button is set before the new frame begins, so that the frame sees it.
        ImmediateGui::SetMouseButton(0, down);
        ImmediateGui::NewFrame(0.016f, vec2i(static_cast<int32_t>(pointer.x), static_cast<int32_t>(pointer.y)), false,
                               false, false, vec2i(800, 600));
        // Pinned to the corner, so that positions worked out in one frame still hold in the next.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoTitleBar);
        draw();
        ImGui::End();
        ImmediateGui::EndFrame();
    }
    // Takes three frames: the pointer arrives, the button goes down, the button comes up. ImGui
    // reports a button as clicked on release over the item that was pressed, so a single frame
    // would not do.
    void Click(const std::function<void()>& draw, ImVec2 at)
    {
        Frame(draw, at, false);
        Frame(draw, at, true);
        Frame(draw, at, false);
    }
    // The middle of the first 120-wide button of the popup's last line.
    static ImVec2 FirstButtonOfLastLine(const char* popup)
    {
        // The popup must have been drawn before; ImGui finds no window under a name it has not yet
        // seen.
        ImGuiWindow* window = ImGui::FindWindowByName(popup);
        // 60 is half of the button's width of 120, and half a frame height below the top of the
        // last line is its middle.
        return ImVec2(window->DC.CursorStartPos.x + 60.0f,
                      window->DC.CursorPosPrevLine.y + ImGui::GetFrameHeight() / 2);
    }
    static Editor::AreaData Area(const char* name)
    {
        Editor::AreaData area;
        area.name = name;
        return area;
    }
    // Fetched anew on each call, since the editor's world can be replaced and a kept reference
    // would then point to the old one.
    WorldVariables& Variables() { return editor->world->GetVariables(); }

    FileLayerEngineOver<FakeImageEngine> engine;
    testsupport::TempDir dir;
    Ref<WorldEditor> editor;

private:
    std::filesystem::path m_previous;
};
} // namespace

TEST_F(AreaWindowsTest, SaveNamesGetTheirExtensionAndNamesOutsideTheFolderAreRefused)
{
    struct Case
    {
        const char* typed;
        bool accepted;
        const char* name;
    };
    // ".map" is added unless the name already contains it, even in the middle, as in "a.map.old".
    // Separators of both kinds, control characters and the bare ".." are refused, while two dots
    // inside a name such as "x..y" are fine.
    const Case cases[] = {
        {"room", true, "room.map"},
        {"room.map", true, "room.map"},
        {"a.map.old", true, "a.map.old"},
        {"", true, ".map"},
        {"x..y", true, "x..y.map"},
        {"a/b", false, ""},
        {"..", false, ""},
        {"a\\b", false, ""},
        {"tab\there", false, ""},
        {"/etc/room", false, ""},
    };
    for (const Case& c : cases)
    {
        std::string name;
        EXPECT_EQ(WorldEditor::AreaSaveName(c.typed, name), c.accepted) << c.typed;
        // The output is compared only for accepted names; for a refused one its content is left
        // open.
        if (c.accepted)
        {
            EXPECT_EQ(name, c.name) << c.typed;
        }
    }
}

TEST_F(AreaWindowsTest, TheSavePopupWritesTheAreaAndKeepsARefusedNameOpen)
{
    editor->levelName = "den.map";
    bool open = false;
    const auto draw = [&]() {
        editor->SaveAreaWindow();
        // Asked inside the host window, because ImGui derives a popup's id from the window that is
        // current at the call.
        open = ImGui::IsPopupOpen("Save Area");
    };
    Frame(draw);
    // "Save" sits right after the start of the line; its name proposal is the last area's name.
    ImGuiWindow* host = ImGui::FindWindowByName("host");
    // The previous line's cursor is at the right end of its last item, so 10 to the left and 8
    // down lies inside the button.
    Click(draw, ImVec2(host->DC.CursorPosPrevLine.x - 10.0f, host->DC.CursorPosPrevLine.y + 8.0f));
    // The release in the click's last frame opens the popup; one more frame lets ImGui lay it out
    // before its buttons are located.
    Frame(draw);
    ASSERT_TRUE(open);
    EXPECT_STREQ(WorldEditor::GetAreaWindows().saveName.data(), "den.map");

    const ImVec2 ok = FirstButtonOfLastLine("Save Area");
    // Cancel follows OK on the same line, so its middle is one button width and one item gap to
    // the right.
    const ImVec2 cancel(ok.x + 120.0f + ImGui::GetStyle().ItemSpacing.x, ok.y);
    Click(draw, cancel);
    EXPECT_FALSE(open);

    const ImVec2 save(host->DC.CursorPosPrevLine.x - 10.0f, host->DC.CursorPosPrevLine.y + 8.0f);
    // Changed while the popup is closed, as the name is proposed when it opens. The area is saved
    // as "hall.map" although the extension was not typed.
    editor->levelName = "hall";
    Click(draw, save);
    Frame(draw);
    Click(draw, ok);
    EXPECT_FALSE(open);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "mods/lamps/levels/hall.map"));
    EXPECT_EQ(editor->levelName, "hall.map");

    editor->levelName = "../escape";
    Click(draw, save);
    Frame(draw);
    Click(draw, ok);
    EXPECT_TRUE(open) << "a refused name keeps the popup with its text";
    EXPECT_STREQ(WorldEditor::GetAreaWindows().saveName.data(), "../escape");
    // This is where "../escape" would end up, seen from mods/lamps/levels.
    EXPECT_FALSE(std::filesystem::exists(dir / "mods/lamps/escape.map"));
    EXPECT_EQ(editor->levelName, "../escape") << "nothing was saved under it";
}

TEST_F(AreaWindowsTest, AnAreaSavedIsLoadedBackIdentical)
{
    Variables().Set(HashString("ready"), SimpleVariant(true));
    Variables().Set(HashString("height_range"), SimpleVariant(vec2f(10.0f, 40.0f)));
    Variables().Set(HashString("planet_greenvale"), SimpleVariant(true));
    ASSERT_TRUE(editor->SaveArea("room.map"));
    const std::string saved = dir.Read("mods/lamps/levels/room.map");

    // The new world has another size, so the 12 by 8 checked below can only come from the file.
    editor->NewWorld(20, 20);
    ASSERT_TRUE(editor->LoadArea("room.map"));
    EXPECT_EQ(editor->WorldSize(), vec2i(12, 8));
    EXPECT_TRUE(Variables().Get(HashString("ready")).AsBool(false));
    EXPECT_EQ(Variables().Get(HashString("height_range")).AsVec2f(), vec2f(10.0f, 40.0f));
    EXPECT_TRUE(Variables().Get(HashString("planet_greenvale")).AsBool(false));
    ASSERT_TRUE(editor->SaveArea("again.map"));
    // Saving what was loaded and comparing the whole text also catches losses that the single
    // checks above do not look at.
    EXPECT_EQ(dir.Read("mods/lamps/levels/again.map"), saved);
    EXPECT_FALSE(editor->SaveArea("../out.map"));
    // The game's own data: the levels folder is made for the first area saved.
    WorldEditor::SetOpenMod("");
    ASSERT_TRUE(editor->SaveArea("own.map"));
    EXPECT_EQ(dir.Read("levels/own.map"), saved);
}

TEST_F(AreaWindowsTest, TheLoadListKeepsItsSelectionUnderAFilterAndLoadsOnADoubleClick)
{
    ASSERT_TRUE(editor->SaveArea("cellar.map"));
    ASSERT_TRUE(editor->SaveArea("vault.map"));
    // A mark that is no area's name: as long as it stays, nothing has been loaded.
    editor->levelName = "-";
    std::vector<Editor::AreaData>& areas = WorldEditor::GetAreaList();
    WorldEditor::AreaWindowState& state = WorldEditor::GetAreaWindows();
    bool openNow = false;
    bool open = false;
    const auto draw = [&]() {
        if (openNow)
            ImGui::OpenPopup("Load Area");
        openNow = false;
        editor->LoadAreaWindow();
        open = ImGui::IsPopupOpen("Load Area");
    };
    // 30 frames of 0.016 s make 0.48 s, longer than ImGui's default double-click time of 0.3 s, so
    // an earlier click cannot pair with the first one here. The pointer stays at (5, 5) and aims
    // at no row: the double click loads the stored selection.
    const auto doubleClick = [&]() {
        // Apart from any click before.
        for (int i = 0; i < 30; ++i)
            Frame(draw);
        for (int i = 0; i < 2; ++i)
        {
            Frame(draw, ImVec2(5, 5), true);
            Frame(draw, ImVec2(5, 5), false);
        }
    };

    // A stored selection beyond a shrunk list: no OK, and a double click loads nothing.
    areas = {Area("cellar.map"), Area("vault.map")};
    // The list has two entries, so the valid selections are 0 and 1.
    state.selected = 5;
    openNow = true;
    Frame(draw);
    doubleClick();
    EXPECT_TRUE(open);
    EXPECT_EQ(editor->levelName, "-");

    // The filter hides the selected row: a double click still loads it.
    state.selected = 1;
    // Matches only cellar.map, so the selected vault.map has no visible row. The popup is still
    // open from the step before.
    std::strcpy(state.filter.data(), "cell");
    Frame(draw);
    doubleClick();
    EXPECT_FALSE(open);
    EXPECT_EQ(editor->levelName, "vault.map");
    EXPECT_TRUE(editor->levelLoaded);

    // Clicking the first shown row selects its entry in the whole list; OK loads it.
    state.filter.fill('\0');
    std::strcpy(state.filter.data(), "vau");
    openNow = true;
    // The first frame opens the popup, the second gives its list a settled layout to aim at.
    Frame(draw);
    Frame(draw);
    ImGuiWindow* rows = nullptr;
    // ImGui names a child window after its parent, a slash and a generated rest, so the list is
    // found by the start of its name.
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (std::string(window->Name).find("Load Area/") == 0)
            rows = window;
    ASSERT_NE(rows, nullptr);
    // Cleared, so that the selection checked below must come from the click.
    state.selected = -1;
    Click(draw, ImVec2(rows->Pos.x + 20.0f, rows->DC.CursorStartPos.y + ImGui::GetFontSize() / 2.0f));
    // vault.map is the first row shown but the second entry of the list: 1 is its place in the
    // list, where a row number would be 0.
    EXPECT_EQ(state.selected, 1);
    editor->levelName = "-";
    Click(draw, FirstButtonOfLastLine("Load Area"));
    EXPECT_FALSE(open);
    EXPECT_EQ(editor->levelName, "vault.map");
}

TEST_F(AreaWindowsTest, ThePropertiesShowEachKindAndStoreWhatIsEdited)
{
    WorldVariables& v = Variables();
    v.Clear();
    v.Set(HashString("ready"), SimpleVariant(int32_t{1}));
    const auto draw = [&]() { editor->AreaPropertiesWindow(); };
    Frame(draw);
    // Merely shown: the radius and the depth range get their defaults.
    EXPECT_EQ(v.Get(HashString("min_radius_from_start")).type, SimpleVariant::Int);
    // The fallback of -1 differs from the expected 0, so the default must really have been stored.
    EXPECT_EQ(v.Get(HashString("min_radius_from_start")).AsInt(-1), 0);
    EXPECT_EQ(v.Get(HashString("height_range")).type, SimpleVariant::Vec2);
    EXPECT_EQ(v.Get(HashString("height_range")).AsVec2f(), vec2f(5.0f, 80.0f));
    // Values of other kinds are shown, not rewritten.
    v.Set(HashString("min_radius_from_start"), SimpleVariant(7.8f));
    v.Set(HashString("height_range"), SimpleVariant(int32_t{40}));
    Frame(draw);
    EXPECT_EQ(v.Get(HashString("min_radius_from_start")).type, SimpleVariant::Float);
    EXPECT_EQ(v.Get(HashString("height_range")).type, SimpleVariant::Int);
    EXPECT_EQ(v.Get(HashString("ready")).type, SimpleVariant::Int) << "an int is shown unticked and kept";

    // "Enabled", the first box: a click stores a bool in place of the int.
    ImGuiWindow* child = nullptr;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (std::string(window->Name).find("Properties/") == 0)
            child = window;
    ASSERT_NE(child, nullptr);
    // 8 to the right of the start and half a frame height down lies within the first tick box.
    const ImVec2 box(child->DC.CursorStartPos.x + 8.0f, child->DC.CursorStartPos.y + ImGui::GetFrameHeight() / 2);
    Click(draw, box);
    EXPECT_EQ(v.Get(HashString("ready")).type, SimpleVariant::Bool);
    EXPECT_TRUE(v.Get(HashString("ready")).AsBool(false));
    Click(draw, box);
    // The fallback is now true, so only a stored false passes; a variable that had been removed
    // would fail.
    EXPECT_FALSE(v.Get(HashString("ready")).AsBool(true));
    // The second box is "Required".
    const float line = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y;
    // A line is one frame height plus the gap between items, so box n lies n - 1 lines below the
    // first: the sixth at 5 lines, the seventh at 6.
    Click(draw, ImVec2(box.x, box.y + line));
    EXPECT_TRUE(v.Get(HashString("required")).AsBool(false));
    // The sixth and seventh mark a grotto and a rats area, the markers the level generator reads.
    Click(draw, ImVec2(box.x, box.y + 5.0f * line));
    EXPECT_TRUE(v.Get(HashString(LevelGenerator::kGrottoVariable)).AsBool(false));
    // Still unset after the click before, which shows that the click hit the sixth box and not its
    // neighbour.
    EXPECT_EQ(v.Get(HashString(LevelGenerator::kRatsVariable)).type, SimpleVariant::None);
    Click(draw, ImVec2(box.x, box.y + 6.0f * line));
    EXPECT_TRUE(v.Get(HashString(LevelGenerator::kRatsVariable)).AsBool(false));

    // Nothing in preview mode.
    v.Clear();
    editor->previewWorld = new World();
    Frame(draw);
    // Not even the radius and depth defaults are stored, which an ordinary frame would add to the
    // cleared variables.
    EXPECT_EQ(v.Size(), 0u);
    editor->previewWorld = nullptr;
}
