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

#include <filesystem>
#include <string>

namespace
{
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
        ModSystem::ClearModList();
        WorldEditor::SetOpenMod("");
        editor = new WorldEditor();
    }
    void TearDown() override
    {
        editor = nullptr;
        if (ImmediateGui::IsReady())
            ImmediateGui::Shutdown();
        LevelPrism::ReleaseInstance();
        WorldEditor::SetOpenMod("");
        ModSystem::ClearModList();
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }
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
    ASSERT_EQ(editor->modSources.Packages().size(), 1u);
    EXPECT_EQ(WorldEditor::PackageLabel(editor->modSources.Current()), "0");
    ASSERT_TRUE(editor->NewPackage());
    ASSERT_EQ(editor->modSources.Packages().size(), 2u);
    EXPECT_EQ(editor->modSources.Current().index, 1);
    const std::string written = dir.Read("mods/lamps/data/voduv_resources_1.xml");
    EXPECT_NE(written.find("<root"), std::string::npos) << written;
    EXPECT_NE(written.find("standalone=\"yes\""), std::string::npos) << written;
    EXPECT_FALSE(std::filesystem::exists("mods/lamps/data/voduv_resources_1.xml.tmp"));
    ASSERT_TRUE(editor->NewPackage());
    EXPECT_EQ(editor->modSources.Current().index, 2);
    editor->SelectPackage(0);
    EXPECT_EQ(editor->modSources.Current().index, 0);
    editor->SelectPackage(9);
    EXPECT_EQ(editor->modSources.Current().index, 0) << "a position outside the list changes nothing";

    ModDataSources::Package named;
    named.index = 3;
    named.name = String("winter");
    EXPECT_EQ(WorldEditor::PackageLabel(named), "winter");
    named.name.clear();
    EXPECT_EQ(WorldEditor::PackageLabel(named), "3");
}

TEST_F(EditorMenuTest, AModsFilesLieBesideTheProgram)
{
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
    BlockType brush;
    brush.LoadFromXml(document.GetRoot(), editor->world.Get(), nullptr);
    editor->brushBlock = &brush;
    for (int32_t screen :
         {WorldEditor::kNoScreen, WorldEditor::kTechTreeScreen, WorldEditor::kItemsScreen, WorldEditor::kRoomsScreen})
    {
        editor->screen = screen;
        ImmediateGui::NewFrame(0.016f, vec2i(5, 5), false, false, false, vec2i(640, 480));
        editor->Frame(0.016f);
        ImmediateGui::EndFrame();
        ImmediateGui::Render();
    }
    EXPECT_FLOAT_EQ(brush.properties.GetFloat(Prop_ani_time_offset, 0.0f, 0.0f), 0.25f);
    editor->brushBlock = nullptr;
}

TEST_F(EditorMenuTest, TheOverlayCallsAWindowsDrawCallbackButNotTheResetMarker)
{
    ASSERT_TRUE(ImmediateGui::Setup());
    static int calls = 0;
    calls = 0;
    ImmediateGui::NewFrame(0.016f, vec2i(0, 0), false, false, false, vec2i(640, 480));
    ImDrawList* list = ImGui::GetForegroundDrawList();
    list->AddCallback(
        [](const ImDrawList*, const ImDrawCmd* command) { calls += command->UserCallbackData == &calls ? 1 : 100; },
        &calls);
    list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    list->AddCallback(&WorldEditor::DrawSkinPreviewCallback, editor.Get());
    ImmediateGui::EndFrame();
    ImmediateGui::Render();
    EXPECT_EQ(calls, 1);
}
} // namespace
