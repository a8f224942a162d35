// The world editor's menu commands and overlay: switching between the game's data and a mod
// (the registry's switches, the packages found anew, the trees read again), a new data package
// with its empty resources file, choosing a package, package labels, a mod's file beside the
// program; the menu bar drawn headless in every tool; and the overlay calling a window's draw
// callback (the skin preview's) but never the reset marker.
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/tools/ImmediateGui.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"
#include "framework/engBaseObject.h"
#include "framework/engXml.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/framework/FileLayerEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Drives a WorldEditor over a temporary program folder that holds the game's resources and two
// mods, each with one resource named after it. The data tests call the editor's commands directly
// and compare its state with the files on disk. The menu tests draw headless frames, find an item
// by moving the pointer until Dear ImGui reports its id as hovered, and then press it. The open
// mod, the mod list, the working directory and the engine are shared by the process, so SetUp
// prepares them before the editor is made and TearDown resets them after it is let go.
class EditorMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        dir.Write("data/voduv_resources.xml", R"(<resources name="base"><resource name="stone"/></resources>)");
        for (const char* mod : {"lamps", "bells"})
        {
            dir.Write(std::string("mods/") + mod + "/info.xml", "<mod/>");
            dir.Write(std::string("mods/") + mod + "/data/voduv_resources.xml",
                      std::string("<resources><resource name=\"") + mod + "\"/></resources>");
        }
        // Drops the mods of an earlier test, so the next scan finds the two written here.
        ModSystem::ClearModList();
        WorldEditor::SetOpenMod("");
        editor = new WorldEditor();
    }
    void TearDown() override
    {
        // The editor goes first, while the engine, the GUI and the directory it worked with still
        // exist.
        editor = nullptr;
        // Only the tests that draw set the GUI up. Doing this here also covers a test that an
        // ASSERT ended early.
        if (ImmediateGui::IsReady())
            ImmediateGui::Shutdown();
        LevelPrism::ReleaseInstance();
        WorldEditor::SetOpenMod("");
        ModSystem::ClearModList();
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }
    // A mod that is not in the list counts as switched off; the position is tested before it is
    // used as an index.
    bool Enabled(const char* name)
    {
        const int at = ModSystem::FindMod(String(name));
        return at >= 0 && ModSystem::ScanMods()[static_cast<size_t>(at)].enabled;
    }

    FileLayerEngineOver<FakeImageEngine> engine;
    testsupport::TempDir dir;
    Ref<WorldEditor> editor;

private:
    std::filesystem::path m_previous;
};

TEST_F(EditorMenuTest, SwitchingModsReloadsTheirDataAndTurnsThemOnInTheListOnly)
{
    ASSERT_EQ(ModSystem::ScanMods().size(), 2u);
    // Both mods start switched off, so whatever is on later was turned on by SelectMod.
    for (const char* mod : {"lamps", "bells"})
        ModSystem::ScanMods()[static_cast<size_t>(ModSystem::FindMod(String(mod)))].enabled = false;
    const std::string listBefore = dir.Read("mods/mods.txt");
    editor->techTrees.resize(2);
    editor->techTreeFiles = {"a", "b"};

    editor->SelectMod("lamps");
    EXPECT_EQ(WorldEditor::GetOpenMod(), "lamps");
    EXPECT_TRUE(Enabled("lamps"));
    EXPECT_FALSE(Enabled("bells"));
    EXPECT_EQ(editor->modSources.ModName(), String("lamps"));
    // The resource lamps is written only in that mod's file, so finding it shows that the file was
    // read.
    EXPECT_NE(editor->resourceIndex.Find("lamps").name, "") << "the mod's data is read";
    EXPECT_TRUE(editor->techTrees.empty() && editor->techTreeFiles.empty()) << "the trees are read again when asked";

    editor->SelectMod("bells");
    EXPECT_FALSE(Enabled("lamps")) << "the mod open before is switched off";
    EXPECT_TRUE(Enabled("bells"));
    EXPECT_EQ(editor->modSources.ModName(), String("bells"));

    editor->SelectMod("");
    EXPECT_EQ(WorldEditor::GetOpenMod(), "");
    EXPECT_TRUE(Enabled("bells")) << "choosing the game's data switches no mod";
    EXPECT_EQ(dir.Read("mods/mods.txt"), listBefore) << "the mod list file is not written";
}

TEST_F(EditorMenuTest, ANewPackageGetsTheNextNumberAndAnEmptyResourcesFile)
{
    editor->SelectMod("lamps");
    // The file without a number in its name is package 0.
    ASSERT_EQ(editor->modSources.Packages().size(), 1u);
    EXPECT_EQ(WorldEditor::PackageLabel(editor->modSources.Current()), "0");
    ASSERT_TRUE(editor->NewPackage());
    ASSERT_EQ(editor->modSources.Packages().size(), 2u);
    // The new package also becomes the current one.
    EXPECT_EQ(editor->modSources.Current().index, 1);
    const std::string written = dir.Read("mods/lamps/data/voduv_resources_1.xml");
    EXPECT_NE(written.find("<root"), std::string::npos) << written;
    EXPECT_NE(written.find("standalone=\"yes\""), std::string::npos) << written;
    // No temporary file may be left beside the finished one.
    EXPECT_FALSE(std::filesystem::exists("mods/lamps/data/voduv_resources_1.xml.tmp"));
    ASSERT_TRUE(editor->NewPackage());
    EXPECT_EQ(editor->modSources.Current().index, 2);
    editor->SelectPackage(0);
    EXPECT_EQ(editor->modSources.Current().index, 0);
    // The packages now have the positions 0 to 2.
    editor->SelectPackage(9);
    EXPECT_EQ(editor->modSources.Current().index, 0) << "a position outside the list changes nothing";

    // The label is the package's name when it has one and otherwise its number, as the cleared
    // name shows.
    ModDataSources::Package named;
    named.index = 3;
    named.name = String("winter");
    EXPECT_EQ(WorldEditor::PackageLabel(named), "winter");
    named.name.clear();
    EXPECT_EQ(WorldEditor::PackageLabel(named), "3");
}

TEST_F(EditorMenuTest, AModsFilesLieBesideTheProgram)
{
    // An empty name gives the program's folder with its closing slash, so the paths below can be
    // built by appending to it.
    const std::string program = WorldEditor::ModFilePath("");
    EXPECT_EQ(program.back(), '/');
    WorldEditor::SetOpenMod("lamps");
    EXPECT_EQ(WorldEditor::ModFilePath("info.xml"), program + "mods/lamps/info.xml");
    WorldEditor::SetOpenMod("");
    EXPECT_EQ(WorldEditor::ModFilePath("data/creatures.xml"), program + "data/creatures.xml");
}

TEST_F(EditorMenuTest, TheMenuBarIsDrawnHeadlessInEveryTool)
{
    ASSERT_TRUE(ImmediateGui::Setup());
    editor->world = new World();
    editor->world->SetEditorWorld(true);
    CurrentWorld = editor->world.Get();
    editor->world->Resize(10, 6);
    // A brush with an animation offset gets its two widgets; without input they change nothing.
    engXml document;
    ASSERT_TRUE(document.Parse(R"(<block name="torch" properties="ani_time_offset=0.25"/>)"));
    // The brush lives on this test's stack while the editor, which only points to it, lives until
    // TearDown; so the pointer is cleared before the test ends.
    BlockType brush;
    brush.LoadFromXml(document.GetRoot(), editor->world.Get(), nullptr);
    editor->brushBlock = &brush;
    for (int32_t screen :
         {WorldEditor::kNoScreen, WorldEditor::kTechTreeScreen, WorldEditor::kItemsScreen, WorldEditor::kRoomsScreen})
    {
        editor->screen = screen;
        // The pointer rests at the top left, where the menu bar is, but nothing is pressed.
        ImmediateGui::NewFrame(0.016f, vec2i(5, 5), false, false, false, vec2i(640, 480));
        editor->Frame(0.016f);
        ImmediateGui::EndFrame();
        ImmediateGui::Render();
    }
    // Four drawn frames must not have written a rounded or default value back into the brush.
    EXPECT_FLOAT_EQ(brush.properties.GetFloat(Prop_ani_time_offset, 0.0f, 0.0f), 0.25f);
    editor->brushBlock = nullptr;
}

// One GUI frame of the main menu bar with the pointer where given.
void MenuFrame(WorldEditor& editor, ImVec2 pointer, bool left = false)
{
    // Only the button state given here reaches the frame, so a click takes three calls: pointer
    // moved there, pressed, released.
    ImmediateGui::SetMouseButton(0, left);
    ImmediateGui::NewFrame(0.016f, vec2i(static_cast<int32_t>(pointer.x), static_cast<int32_t>(pointer.y)), false,
                           false, false, vec2i(800, 600));
    editor.DrawMainMenu();
    ImmediateGui::EndFrame();
}

// Dear ImGui also lists windows that are no longer drawn, so a closed menu is found only when it
// is active again. Null when there is no such window.
ImGuiWindow* ActiveWindow(const char* name)
{
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (window->Active && std::strcmp(window->Name, name) == 0)
            return window;
    return nullptr;
}

// The point of a window where the pointer hovers the item of that id, searched in rows 4 pixels
// apart; (-1, -1) when none hovers it.
ImVec2 FindItem(WorldEditor& editor, ImGuiWindow* window, ImGuiID id)
{
    const ImVec2 pos = window->Pos;
    const ImVec2 size = window->Size;
    // Hovering is decided while drawing, so each point costs a frame: a bar 800 pixels wide and 20
    // high takes up to 100 times 5 of them. The search ends with the pointer still on the item.
    for (float y = pos.y + 2.0f; y < pos.y + size.y; y += 4.0f)
        for (float x = pos.x + 4.0f; x < pos.x + size.x; x += 8.0f)
        {
            MenuFrame(editor, ImVec2(x, y));
            if (ImGui::GetCurrentContext()->HoveredId == id)
                return ImVec2(x, y);
        }
    return ImVec2(-1, -1);
}

TEST_F(EditorMenuTest, TheItemsEditorsFileMenuSavesOnlyAfterAChangeAndLoadsTheRecordsAgain)
{
    ASSERT_TRUE(ImmediateGui::Setup());
    editor->screen = WorldEditor::kItemsScreen;
    // The game's own file holds one resource, stone.
    editor->LoadItemRecords();
    ASSERT_EQ(editor->resources.size(), 1u);
    // The bar's window exists only after a first frame; the pointer is kept away from it.
    MenuFrame(*editor, ImVec2(1, 300));
    ImGuiWindow* bar = ActiveWindow("##MainMenuBar");
    ASSERT_NE(bar, nullptr);
    // Dear ImGui chains ids: the window's id is the seed for "##menubar", and that is the seed for
    // the menu's name.
    const ImVec2 file = FindItem(*editor, bar, ImHashStr("File", 0, ImHashStr("##menubar", 0, bar->ID)));
    ASSERT_GE(file.x, 0.0f) << "the items editor has a File menu";
    // Opens the menu and answers the point of its item, or (-1, -1).
    const auto open = [&](const char* item) {
        // A press outside closes a menu left open.
        MenuFrame(*editor, ImVec2(400, 400));
        MenuFrame(*editor, ImVec2(400, 400), true);
        MenuFrame(*editor, ImVec2(400, 400));
        MenuFrame(*editor, file);
        MenuFrame(*editor, file, true);
        MenuFrame(*editor, file);
        // The name Dear ImGui gives the window of a first-level menu.
        ImGuiWindow* menu = ActiveWindow("##Menu_00");
        EXPECT_NE(menu, nullptr);
        return menu ? FindItem(*editor, menu, menu->GetID(item)) : ImVec2(-1, -1);
    };
    const auto click = [&](ImVec2 at) {
        MenuFrame(*editor, at);
        MenuFrame(*editor, at, true);
        MenuFrame(*editor, at);
    };

    // After a change "Save" writes the package's resources.
    editor->resourcesChanged = true;
    // Removed beforehand, so the file can only be there again if the click wrote it.
    fs::remove("data/voduv_resources.xml");
    const ImVec2 save = open("Save");
    ASSERT_GE(save.x, 0.0f);
    click(save);
    EXPECT_TRUE(fs::exists("data/voduv_resources.xml"));
    EXPECT_FALSE(editor->resourcesChanged);
    // Without one it is shown but takes no press.
    fs::remove("data/voduv_resources.xml");
    // The same height as before means that the item has kept its place in the menu.
    EXPECT_EQ(open("Save").y, save.y);
    // The search has left the pointer on the item, so this flag speaks of "Save".
    EXPECT_TRUE(ImGui::GetCurrentContext()->HoveredIdDisabled);
    click(save);
    EXPECT_FALSE(fs::exists("data/voduv_resources.xml"));

    // "Load" reads the records again, dropping unsaved changes.
    dir.Write("data/voduv_resources.xml",
              R"(<resources name="base"><resource name="stone"/><resource name="clay"/></resources>)");
    editor->resourcesChanged = true;
    const ImVec2 load = open("Load");
    ASSERT_GE(load.x, 0.0f);
    click(load);
    MenuFrame(*editor, ImVec2(1, 300));
    // MenuFrame draws the menu bar alone, so the records are asked for here. Two of them, against
    // one at the start, show that the file was read anew.
    editor->LoadItemRecords();
    EXPECT_EQ(editor->resources.size(), 2u);
    EXPECT_FALSE(editor->resourcesChanged);

    // The rooms editor's File menu is another.
    editor->screen = WorldEditor::kRoomsScreen;
    // A negative x means that the whole menu was searched without finding the item.
    EXPECT_LT(open("Save").x, 0.0f);
    EXPECT_GE(open("Open...").x, 0.0f);
}

TEST_F(EditorMenuTest, TheOverlayCallsAWindowsDrawCallbackButNotTheResetMarker)
{
    ASSERT_TRUE(ImmediateGui::Setup());
    // A lambda passed as a plain function pointer can capture nothing, so the counter is static,
    // and it is set to zero again for a repeated run in the same process.
    static int calls = 0;
    calls = 0;
    ImmediateGui::NewFrame(0.016f, vec2i(0, 0), false, false, false, vec2i(640, 480));
    ImDrawList* list = ImGui::GetForegroundDrawList();
    // The right data adds 1 and any other adds 100, so a total of 1 means exactly one call with
    // the pointer given here.
    list->AddCallback(
        [](const ImDrawList*, const ImDrawCmd* command) { calls += command->UserCallbackData == &calls ? 1 : 100; },
        &calls);
    // A marker value and not the address of a function; the renderer has to recognise it, since
    // calling it would crash.
    list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    list->AddCallback(&WorldEditor::DrawSkinPreviewCallback, editor.Get());
    ImmediateGui::EndFrame();
    // The callbacks run here and not when they are added, so the count is read only afterwards.
    ImmediateGui::Render();
    EXPECT_EQ(calls, 1);
}
} // namespace
