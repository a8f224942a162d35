// The rooms editor's brushes and tools windows driven headless: categories built from the blocks
// with the property "editor", a brush chosen on its category's tab and let go by a second press,
// the eraser turned off by a choice, filters that empty a tab or every tab; resizing smaller and
// larger, the preview world on and off, the placed items' alpha; the area files with their
// placement settings.
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Backgrounds.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/tools/BrushCategory.h"
#include "Source/Game/tools/ImmediateGui.h"
#include "Source/Game/tools/TabBar.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldLevelState.h"
#include "Source/Game/world/WorldVariables.h"
#include "core/IXmlDataSource.h"
#include "core/SimpleVariant.h"
#include "core/XmlLoader.h"
#include "framework/engBaseObject.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Each test runs inside its own temporary folder, because the editor reads its data by relative
// paths such as data/blocks.xml. Brush categories, the tools window's state, CurrentWorld and the
// engine pointer are global, so SetUp and TearDown both put them in order and the tests do not
// depend on which one ran before.
class BrushesWindowTest : public ::testing::Test
{
protected:
    // The order counts: the engine comes first, then the working directory, then the data files,
    // and only after those the editor and its world. The blocks are not read here; the first
    // Frame() does that, so a test can still replace data/blocks.xml before it.
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        dir.Write("data/voduv_resources.xml", R"(<resources><resource name="stone"/></resources>)");
        dir.Write("data/items.xml", R"(<items><item name="chest"/></items>)");
        // Four of the five blocks carry "editor", in three categories: ground with dirt and sand,
        // then stone, then items. The lamp has other properties only and shows that such a block
        // is passed over; chest_block names the item from items.xml.
        dir.Write("data/blocks.xml", R"(<blocks>
            <block name="dirt" properties="editor=ground"/>
            <block name="lamp" properties="light=4"/>
            <block name="sand" properties="editor=ground"/>
            <block name="stone" properties="editor=stone"/>
            <block name="chest_block" item="chest" properties="editor=items"/>
        </blocks>)");
        Editor::ClearBrushCategories();
        WorldEditor::GetToolsWindow() = WorldEditor::ToolsWindowState();
        ASSERT_TRUE(ImmediateGui::Setup());
        editor = new WorldEditor();
        // The same size is given to NewFrame in Frame(), so the editor and the GUI agree on where
        // things lie.
        editor->screenWidth = 640;
        editor->screenHeight = 480;
        editor->world = new World();
        World& w = *editor->world;
        w.SetEditorWorld(true);
        // The preview test checks that this pointer moves to the copy and comes back to this very
        // world.
        CurrentWorld = &w;
        w.LoadVoduvResources(String("data/voduv_resources.xml"));
        // 12 by 8 cells; the coordinates used by the tests, such as (9, 6), are chosen to fit this
        // grid.
        w.Resize(12, 8);
        editor->screen = WorldEditor::kRoomsScreen;
    }
    // Undoes SetUp while the engine is still set, since the editor and the GUI are released
    // through here and not by the member destructors.
    void TearDown() override
    {
        // Let go before the editor is released: a test that an ASSERT ends early can leave the
        // brush pointing at a BlockType that lived on its stack.
        editor->brushBlock = nullptr;
        editor = nullptr;
        Editor::ClearBrushCategories();
        removeTabBar(WorldEditor::kBrushCategoriesTabBar);
        WorldEditor::GetToolsWindow() = WorldEditor::ToolsWindowState();
        ImmediateGui::Shutdown();
        LevelPrism::ReleaseInstance();
        Water::ReleaseInstance();
        // Done before dir is destroyed, so the process does not stay in the temporary folder.
        std::filesystem::current_path(m_previous);
        // The engine is a member of the fixture; without this the global pointer would outlive it.
        engSetEngine(nullptr);
    }

    void Frame(ImVec2 pointer = ImVec2(1, 470), bool down = false)
    {
        // The button is set ahead of NewFrame so that the frame about to start already sees it. By
        // default the pointer rests in the lower left corner with no button down.
        ImmediateGui::SetMouseButton(0, down);
        ImmediateGui::NewFrame(0.016f, vec2i(static_cast<int32_t>(pointer.x), static_cast<int32_t>(pointer.y)), false,
                               false, false, vec2i(640, 480));
        editor->Frame(0.016f);
        ImmediateGui::EndFrame();
        ImmediateGui::Render();
    }
    // Takes three frames because ImGui finds the hovered window from the windows of the frame
    // before, and an ordinary button acts on release: the first frame hovers, the second presses,
    // the third lets go over the same item.
    void Click(ImVec2 at)
    {
        Frame(at, false);
        Frame(at, true);
        Frame(at, false);
    }
    // The region that holds the brush buttons.
    static ImGuiWindow* Buttons() { return ImGui::FindWindowByName("Brushes/00000001"); }
    // The middle of the k-th brush button of the first row.
    static ImVec2 Brush(int32_t k)
    {
        const ImGuiStyle& style = ImGui::GetStyle();
        // Read from the region as last drawn, so at least one frame must have shown the brushes
        // window; before that Buttons() is null.
        const ImVec2 start = Buttons()->DC.CursorStartPos;
        // A button is a 32 pixel picture with the frame padding on both sides. With a padding of 4
        // and a spacing of 8 it is 40 wide, and the middle of button 1 lies 48 + 20 = 68 right of
        // the start.
        const float width = 32.0f + 2.0f * style.FramePadding.x;
        return ImVec2(start.x + static_cast<float>(k) * (width + style.ItemSpacing.x) + width / 2.0f,
                      start.y + 16.0f + style.FramePadding.y);
    }
    // The middle of tab i of the n tabs above the buttons.
    static ImVec2 Tab(int32_t i, int32_t n)
    {
        const ImGuiStyle& style = ImGui::GetStyle();
        TabBar* bar = getCurrentTabBar();
        // One line of text with the frame padding above and below it, the height of the tab row.
        const float h = ImGui::GetIO().Fonts->Fonts[0]->FontSize + 2.0f * style.FramePadding.y;
        // The region sits inside the window's padding, directly under the tabs, so stepping back
        // by the padding, and upwards by the row's height too, reaches the left top corner of the
        // bar.
        const float x0 = Buttons()->Pos.x - style.WindowPadding.x;
        const float y0 = Buttons()->Pos.y - style.WindowPadding.y - h;
        // The tabs share the bar's width equally: for tab 1 of 3 on a bar 300 wide the middle is
        // 1.5 * 100 = 150 from its left end.
        return ImVec2(x0 + (static_cast<float>(i) + 0.5f) * bar->Width / static_cast<float>(n), y0 + h / 2.0f);
    }
    // Gives "-" when no brush is chosen, so a test can compare names without first checking for
    // null.
    std::string Brush() const { return editor->brushBlock ? editor->brushBlock->name.Text().c_str() : "-"; }
    void SetFilter(const char* text)
    {
        auto& filter = WorldEditor::GetToolsWindow().filter;
        // Zeroed first, then at most size - 1 characters are copied: strncpy adds no terminator to
        // a text that fills its limit, and the last byte stays zero to end it.
        filter.fill('\0');
        std::strncpy(filter.data(), text, filter.size() - 1);
    }

    // Declared ahead of the editor and so destroyed after it.
    FakeImageEngine engine;
    testsupport::TempDir dir;
    Ref<WorldEditor> editor;

private:
    std::filesystem::path m_previous;
};
} // namespace

TEST_F(BrushesWindowTest, ABrushIsChosenOnItsCategorysTabAndLetGoByASecondPress)
{
    // A block that belongs to no category. Loading the blocks must clear it, or the editor would
    // keep a pointer to this local.
    BlockType old;
    editor->brushBlock = &old;
    editor->eraseMode = true;
    Frame();
    // Built from the blocks marked for the editor, the old brush let go.
    const std::vector<Editor::BrushCategory*>& categories = Editor::BrushCategories();
    // The categories stand in the order in which the file first names them: ground, stone, items.
    // Tab(1, 3) below relies on that.
    ASSERT_EQ(categories.size(), 3u);
    EXPECT_EQ(categories[0]->name, "ground");
    EXPECT_EQ(categories[0]->blocks.size(), 2u);
    EXPECT_EQ(editor->world->FindBlockTypeByName(HashString("lamp")), nullptr) << "only the editor's blocks load";
    EXPECT_EQ(editor->brushBlock, nullptr);
    // The first frame built the categories; two more give the button region a settled layout
    // before Brush() reads positions from it.
    Frame();
    Frame();
    ASSERT_NE(Buttons(), nullptr);

    // Ground holds dirt and sand in file order, so button 1 is sand.
    Click(Brush(1));
    EXPECT_EQ(Brush(), "sand");
    EXPECT_FALSE(editor->eraseMode) << "a choice turns the eraser off";
    Click(Brush(1));
    EXPECT_EQ(Brush(), "-") << "the chosen brush pressed again is let go";
    Click(Brush(0));
    EXPECT_EQ(Brush(), "dirt");

    // The eraser keeps the brush.
    ImGuiWindow* window = ImGui::FindWindowByName("Brushes");
    // The eraser is the first item of the window, so a point 10 right and 8 down from the start of
    // the contents falls on it.
    Click(ImVec2(window->DC.CursorStartPos.x + 10.0f, window->DC.CursorStartPos.y + 8.0f));
    EXPECT_TRUE(editor->eraseMode);
    EXPECT_EQ(Brush(), "dirt");

    Click(Tab(1, 3));
    // One more frame draws the buttons of the newly chosen tab, so that the next click meets stone
    // and not dirt at the same place.
    Frame();
    Click(Brush(0));
    EXPECT_EQ(Brush(), "stone");
    EXPECT_FALSE(editor->eraseMode);
}

TEST_F(BrushesWindowTest, AFilterHidesTheTabsItEmptiesAndOneMatchingNothingLeavesNoTab)
{
    for (int i = 0; i < 3; ++i)
        Frame();
    // Of the editor's blocks only "sand" contains "an"; stone and items are left with nothing to
    // show and lose their tabs, which leaves one.
    SetFilter("an");
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(getCurrentTabBar()->TabCount, 1);
    EXPECT_EQ(Editor::BrushCategories()[0]->shown.size(), 1u);
    EXPECT_TRUE(Editor::BrushCategories()[1]->shown.empty());
    // The buttons follow the filtered list, so sand has moved up to the first place.
    Click(Brush(0));
    EXPECT_EQ(Brush(), "sand");
    // Case-sensitive: "Sand" matches nothing.
    SetFilter("Sand");
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(getCurrentTabBar()->TabCount, 0);
    // Sand is still chosen from the click above. Cleared here, the brush can only become non-null
    // if the next click finds a button that should be gone.
    editor->brushBlock = nullptr;
    Click(Brush(0));
    EXPECT_EQ(Brush(), "-");
    SetFilter("");
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(getCurrentTabBar()->TabCount, 3);
}

TEST_F(BrushesWindowTest, BlocksWithoutAnEditorCategoryAreLoadedOnceUntilTheCategoriesAreReset)
{
    // Written before the first frame, which is the one that reads it. No block names a category,
    // so the list stays empty after loading, and emptiness alone must not count as "not loaded
    // yet".
    dir.Write("data/blocks.xml", R"(<blocks><block name="dirt"/><block name="lamp" properties="light=4"/></blocks>)");
    Frame();
    EXPECT_TRUE(Editor::BrushCategories().empty());
    EXPECT_TRUE(editor->world->GetBlockTypes().empty()) << "only the editor's blocks are loaded";
    // A loading of the blocks lets the brush go: a brush kept shows that no frame loaded them again.
    BlockType marker;
    BlockType* kept = &marker;
    editor->brushBlock = kept;
    Frame();
    Frame();
    EXPECT_EQ(editor->brushBlock, kept);
    // Only the reset makes the next frame load again, and that loading clears the brush.
    editor->ResetBrushCategories();
    Frame();
    EXPECT_EQ(editor->brushBlock, nullptr) << "a reset loads them again";
}

TEST_F(BrushesWindowTest, ResizingKeepsTheCellsThatStillFit)
{
    // Loads the blocks; until then the world knows no "stone" to look up.
    Frame();
    World& w = *editor->world;
    const int32_t stone = w.FindBlockTypeByName(HashString("stone"))->id;
    w.GetCell(2, 2)->front = static_cast<int16_t>(stone);
    // (2, 2) lies inside the 6 by 4 grid that follows, (9, 6) outside it.
    w.GetCell(9, 6)->front = static_cast<int16_t>(stone);
    // Smaller: the far cell lies outside the grid and is gone; larger again: it comes back empty,
    // and so do the new cells.
    editor->ResizeWorldKeep(6, 4);
    EXPECT_EQ(editor->WorldSize(), vec2i(6, 4));
    EXPECT_EQ(w.GetCell(2, 2)->front, stone);
    EXPECT_EQ(w.GetCell(9, 6), nullptr);
    editor->ResizeWorldKeep(14, 10);
    EXPECT_EQ(editor->WorldSize(), vec2i(14, 10));
    EXPECT_EQ(w.GetCell(2, 2)->front, stone);
    // This cell held stone before the shrinking; -1 is the value of an empty cell, so nothing of
    // the old contents came back.
    EXPECT_EQ(w.GetCell(9, 6)->front, -1);
    EXPECT_EQ(w.GetCell(13, 9)->front, -1);
}

TEST_F(BrushesWindowTest, ThePreviewWorldIsCurrentWhileOnAndTheBrushesWindowIsOff)
{
    Frame();
    Frame();
    World& w = *editor->world;
    w.SetCameraOffset(-40.0f, -20.0f);
    // Creates the frustum, so that finding none after the switch shows it was released rather than
    // never made.
    Frustum::Instance();
    editor->SetPreviewMode(true);
    ASSERT_TRUE(editor->previewWorld);
    World& preview = *editor->previewWorld;
    EXPECT_EQ(CurrentWorld, &preview);
    EXPECT_EQ(preview.GetWidth(), w.GetWidth());
    EXPECT_FALSE(preview.IsShowGrid());
    EXPECT_EQ(preview.GetCameraOffset(), w.GetCameraOffset());
    EXPECT_EQ(Frustum::InstanceIfExists(), nullptr) << "rebuilt for the current world at its next use";
    Frame();
    // ImGui keeps a window it has once drawn, so the lookup succeeds either way; Active tells
    // whether the last frame drew it.
    EXPECT_FALSE(ImGui::FindWindowByName("Brushes")->Active);
    EXPECT_TRUE(ImGui::FindWindowByName("Tools")->Active);

    // Moved only in the preview. Leaving it must carry the camera over to the edited world, so the
    // view does not jump back to (-40, -20).
    preview.SetCameraOffset(-10.0f, -5.0f);
    editor->SetPreviewMode(false);
    EXPECT_FALSE(editor->previewWorld);
    EXPECT_EQ(CurrentWorld, &w);
    EXPECT_EQ(w.GetCameraOffset(), vec2f(-10.0f, -5.0f));
    Frame();
    EXPECT_TRUE(ImGui::FindWindowByName("Brushes")->Active);
}

TEST_F(BrushesWindowTest, ThePreviewIsAMarkedCopyLaidOutFromTheSegmentsAndTheEditedWorldKeepsItsOwn)
{
    Frame();
    World& w = *editor->world;
    const int32_t stone = w.FindBlockTypeByName(HashString("stone"))->id;
    const int32_t dirt = w.FindBlockTypeByName(HashString("dirt"))->id;
    // Fills column 2 from top to bottom, the part the mark below repeats; the single dirt cell to
    // the right of it shows how far the rest is shifted.
    for (int32_t y = 0; y < 8; ++y)
        w.GetCell(2, y)->front = static_cast<int16_t>(stone);
    w.GetCell(5, 1)->front = static_cast<int16_t>(dirt);
    RegionMark column;
    column.x = 2;
    column.width = 1;
    column.height = 8;
    column.group = 0;
    // Equal bounds leave no choice in the number of repeats, so the expected width is fixed.
    column.repeatMin = column.repeatMax = 3;
    w.GetRegionMarks().push_back(column);

    editor->SetPreviewMode(true);
    ASSERT_TRUE(editor->previewWorld);
    World& preview = *editor->previewWorld;
    EXPECT_TRUE(preview.IsPreviewWorld());
    EXPECT_FALSE(preview.IsEditorWorld()) << "it takes the backgrounds a game world takes";
    EXPECT_FALSE(preview.IsFogOfWar()) << "its camera is free and every cell shows";
    // The column stands three times and what lay right of it moved along.
    ASSERT_EQ(preview.GetWidth(), 15);
    for (int32_t x = 2; x <= 4; ++x)
        EXPECT_EQ(preview.GetCell(x, 7)->front, stone) << "column " << x;
    EXPECT_EQ(preview.GetCell(7, 1)->front, dirt);
    EXPECT_EQ(preview.GetCell(5, 1)->front, -1);
    ASSERT_EQ(preview.GetStretchMarks().size(), 1u);
    EXPECT_EQ(preview.GetStretchMarks()[0].repeatCount, 3) << "the strips drawn over the preview";
    EXPECT_EQ(w.GetWidth(), 12) << "the edited world is not stretched";
    EXPECT_EQ(w.GetCell(5, 1)->front, dirt);
    EXPECT_FALSE(w.IsPreviewWorld());

    // Switched on again it is made anew from the edited world, not stretched twice.
    editor->SetPreviewMode(true);
    EXPECT_EQ(editor->previewWorld->GetWidth(), 15);
    editor->SetPreviewMode(false);
    EXPECT_EQ(CurrentWorld, &w);
}

TEST_F(BrushesWindowTest, ThePreviewShowsTheBackgroundsOfTheFirstBoundPlanet)
{
    dir.Write("data/templates.xml", R"(<templates><planets><planet id="1" name="greenvale"/>
        <planet id="2" name="frostvale"/><planet id="3" name="ashland"/></planets>
        <backgrounds><frostvale><layers><layer type="static"/></layers></frostvale></backgrounds></templates>)");
    // The loader and the planet list are kept between uses, so both are dropped after the data
    // source is installed and read this test's templates.xml at their next use.
    GameXmlDataSource::Install();
    XmlLoader::ReleaseInstance();
    PlanetTypes::ReleaseInstance();
    ASSERT_EQ(PlanetTypes::Instance()->GetTypes().size(), 3u);
    struct Case
    {
        std::vector<const char*> set;
        const char* planet;
    };
    // "planet_all" alone gives the first planet of the file. A planet bound by its own name wins
    // over it, and among several the file's order decides: frostvale comes before ashland although
    // it is set last. An unknown planet gives an empty name.
    const Case cases[] = {
        {{}, ""},
        {{"planet_all"}, "greenvale"},
        {{"planet_ashland"}, "ashland"},
        {{"planet_all", "planet_ashland", "planet_frostvale"}, "frostvale"},
        {{"planet_nowhere"}, ""},
    };
    for (const Case& c : cases)
    {
        WorldVariables variables;
        for (const char* name : c.set)
            variables.Set(HashString(name), SimpleVariant(true));
        // Present but false, so it must not bind greenvale; in the "planet_all" case greenvale is
        // still chosen, through the other variable.
        variables.Set(HashString("planet_greenvale"), SimpleVariant(false));
        EXPECT_EQ(std::string(WorldEditor::PreviewPlanet(variables).Text().c_str()), c.planet)
            << (c.set.empty() ? "none" : c.set.back());
    }
    // Of the three planets only frostvale has background layers, exactly one, which the count
    // below checks.
    editor->world->GetVariables().Set(HashString("planet_frostvale"), SimpleVariant(true));
    editor->SetPreviewMode(true);
    ASSERT_TRUE(editor->previewWorld);
    EXPECT_EQ(std::string(editor->previewWorld->GetPlanetTypeName().c_str()), "frostvale");
    EXPECT_EQ(Backgrounds::Instance()->GetLayers().size(), 1u) << "the planet's sky layers";
    editor->SetPreviewMode(false);
    EXPECT_TRUE(Backgrounds::Instance()->GetLayers().empty()) << "the edited world shows no sky layers";
    // Drops everything read from this test's files, then takes the data source out again, so the
    // next test starts without them.
    Backgrounds::ReleaseInstance();
    XmlLoader::ReleaseInstance();
    PlanetTypes::ReleaseInstance();
    IXmlDataSource::Install(nullptr);
}

TEST_F(BrushesWindowTest, ItemsAlphaTintsEveryPlacedItem)
{
    Frame();
    World& w = *editor->world;
    editor->brushBlock = w.FindBlockTypeByName(HashString("chest_block"));
    ASSERT_NE(editor->brushBlock, nullptr);
    Item* chest = editor->brushBlock->item.Get();
    ASSERT_NE(chest, nullptr);
    w.CreateItemEntity(chest, CellPos{3, 3}, nullptr, editor->brushBlock->id);
    ASSERT_EQ(w.GetItemEntities().size(), 1u);
    editor->SetItemsAlpha(0.25f);
    // Only the fourth component changes; the item keeps its white tint.
    EXPECT_EQ(w.GetItemEntities()[0]->GetColour(), (std::array<float, 4>{1.0f, 1.0f, 1.0f, 0.25f}));
    editor->SetGridShown(false);
    EXPECT_FALSE(w.IsShowGrid());
}

TEST_F(BrushesWindowTest, AreaFilesAreListedWithTheirPlacementSettingsAndUnreadableOnesWithNone)
{
    World& w = *editor->world;
    WorldVariables& v = w.GetVariables();
    // One value of the expected type, one of a wrong type and two with fractions, to show what
    // becomes of each when the settings are read back.
    v.Set(HashString("ready"), SimpleVariant(true));
    v.Set(HashString("required"), SimpleVariant(int32_t{1}));
    v.Set(HashString("min_radius_from_start"), SimpleVariant(-7.9f));
    v.Set(HashString("height_range"), SimpleVariant(vec2f(3.7f, -2.2f)));
    std::filesystem::create_directories(dir / "levels");
    ASSERT_TRUE(w.SaveToFile(dir / "levels/cave.map"));
    // Has the right extension but unreadable contents: it is still listed, with default settings.
    // The text file next to it is left out.
    dir.Write("levels/broken.map", "not an area");
    dir.Write("levels/notes.txt", "x");
    // Starts with a stale entry; two results after the scan mean the list is replaced and not
    // added to.
    std::vector<Editor::AreaData> areas{Editor::AreaData{"old"}};
    WorldEditor::ScanAreas(areas);
    ASSERT_EQ(areas.size(), 2u);
    // Sorted here so the checks do not depend on the order in which the files are found.
    std::sort(areas.begin(), areas.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    EXPECT_EQ(areas[0].name, "broken.map");
    EXPECT_FALSE(areas[0].ready);
    EXPECT_EQ(areas[0].heightRange, vec2i(0, 0));
    EXPECT_EQ(areas[1].name, "cave.map");
    EXPECT_TRUE(areas[1].ready);
    EXPECT_FALSE(areas[1].required) << "an int is not a bool";
    // Fractions are cut towards zero, not rounded down: -7.9 gives -7, and (3.7, -2.2) gives (3,
    // -2).
    EXPECT_EQ(areas[1].minRadiusFromStart, -7);
    EXPECT_EQ(areas[1].heightRange, vec2i(3, -2));

    // One number gives both components.
    WorldVariables one;
    one.Set(HashString("height_range"), SimpleVariant(int32_t{5}));
    one.Set(HashString("min_radius_from_start"), SimpleVariant("12"));
    const Editor::AreaData settings = Editor::ReadAreaSettings("a.map", one);
    EXPECT_EQ(settings.heightRange, vec2i(5, 5));
    EXPECT_EQ(settings.minRadiusFromStart, 0) << "a text is no number";
}
