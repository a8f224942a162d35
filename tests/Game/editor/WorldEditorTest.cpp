// The world editor object: a new editor's members, its start on a world of its own, a new world,
// the area copy (bad indices, rows without blocks, a world that must widen, an overlapping copy),
// the workshop answer, the brush categories, the reload of its item data, undo, and what its
// frame, pointer and key entries keep.
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/tools/BrushCategory.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/World.h"
#include "Tarnex/src/Event/EngineEvent.h"
#include "core/HashString.h"
#include "core/SimpleVariant.h"
#include "framework/engImage.h"
#include "framework/engInput.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Runs in a folder of its own; the editor has a world of its own, the current one.
class WorldEditorTest : public ::testing::Test
{
protected:
    // Everything reset here outlives a single test: the mod list, the open mod and the upload
    // window are static, the Shift state sits in the input singleton, and the current folder
    // belongs to the process. The engine goes in first because a new editor takes its screen size
    // from it.
    void SetUp() override
    {
        engSetEngine(&engine);
        // Read before the folder changes, so TearDown can return to it.
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        ModSystem::ClearModList();
        WorldEditor::SetOpenMod("");
        // The getter returns a reference to the shared window state, so this assignment clears the
        // status and selection an earlier test left there.
        WorldEditor::GetUploadWindow() = WorldEditor::UploadWindowState();
        engInput::Instance()->shift = 0;
    }
    void TearDown() override
    {
        // The editor goes first, while the fake engine, the test folder and the other singletons
        // are still in place for its destructor. Clearing the Ref is what releases it, and the
        // check below relies on that having happened.
        editor = nullptr;
        EXPECT_EQ(CurrentWorld, nullptr) << "the editor lets go of the current world";
        // The outline is a singleton that NewWorld and LevelPrism::Build create. Left alive, it
        // would be found by the next test through InstanceIfExists.
        LevelPrism::ReleaseInstance();
        engInput::Instance()->shift = 0;
        WorldEditor::SetOpenMod("");
        ModSystem::ClearModList();
        // The folder is left here because the dir member is destroyed only after TearDown; until
        // then the process would still be standing in it.
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }
    // An editor whose world is width x height cells, drawn row by row: '#' a front block, 'b' a
    // back block, '.' nothing.
    World& MakeWorld(const std::vector<std::string>& rows)
    {
        // A second call in the same test releases the earlier editor at this assignment, and that
        // editor lets go of the current world as it dies. CurrentWorld is therefore set further
        // down, after the swap. References from an earlier call are dead from here on.
        editor = new WorldEditor();
        // The world is put in directly instead of through Start, so no schema files are read and
        // the grid has the size of the drawing, not 30 x 30.
        editor->world = new World();
        editor->world->SetEditorWorld(true);
        CurrentWorld = editor->world.Get();
        World& world = *editor->world;
        // The first row gives the width. There must be at least one row, and no row may be longer
        // than the first, since the loop uses each returned cell without a check.
        world.Resize(static_cast<int32_t>(rows.front().size()), static_cast<int32_t>(rows.size()));
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
            {
                WorldCell* cell = world.GetCell(static_cast<int32_t>(x), static_cast<int32_t>(y));
                // -1 stands for no block in a layer. Each character fills one layer at most: 'b'
                // leaves the front empty and '#' leaves the back empty.
                cell->front = rows[y][x] == '#' ? 1 : -1;
                cell->back = rows[y][x] == 'b' ? 2 : -1;
            }
        return world;
    }
    // The reverse of MakeWorld's drawing. A front block hides a back block in the same cell, and
    // the block index isn't shown, so two equal pictures mean the same size and the same visible
    // layer, not identical cells.
    static std::vector<std::string> Picture(const World& world)
    {
        std::vector<std::string> rows;
        for (int32_t y = 0; y < world.GetHeight(); ++y)
        {
            rows.emplace_back();
            for (int32_t x = 0; x < world.GetWidth(); ++x)
            {
                const WorldCell* cell = world.GetCell(x, y);
                rows.back().push_back(cell->front != -1 ? '#' : (cell->back != -1 ? 'b' : '.'));
            }
        }
        return rows;
    }
    // A mark with telling values: group and the repeat limits must turn up again in a copy, while
    // selected = 1 and repeatCount = 9 differ from the 0 a copy must have, so copying them by
    // mistake would show.
    static RegionMark Area(int32_t x, int32_t y, int32_t width, int32_t height)
    {
        RegionMark area;
        area.x = x;
        area.y = y;
        area.width = width;
        area.height = height;
        area.group = 4;
        area.repeatMin = 1;
        area.repeatMax = 3;
        area.selected = 1;
        area.repeatCount = 9;
        return area;
    }

    FakeImageEngine engine;
    testsupport::TempDir dir;
    Ref<WorldEditor> editor;

private:
    std::filesystem::path m_previous;
};

// A window for the editor's poll in Frame: its first Draw returns false, its second returns true,
// which tells the editor that it has finished.
class FinishingWindow : public CollectionEditor
{
public:
    explicit FinishingWindow(int32_t& polls) : CollectionEditor(nullptr), m_polls(polls) {}
    bool Draw() override { return ++m_polls >= 2; }

private:
    // The count is kept outside the window, so a test can still read it after the editor has
    // deleted the window. The integer must outlive the window.
    int32_t& m_polls;
};
} // namespace

TEST_F(WorldEditorTest, ANewEditorHasItsFirstValues)
{
    // Start is not called, so the values below come from construction alone; that is why both
    // worlds are still empty.
    editor = new WorldEditor();
    const WorldEditor& e = *editor;
    EXPECT_EQ(e.brushBlock, nullptr);
    EXPECT_EQ(e.brushLayer, 2);
    EXPECT_EQ(e.hoveredArea, -1);
    EXPECT_EQ(e.levelName, "unknown");
    EXPECT_EQ(e.screen, 0);
    EXPECT_TRUE(e.showMale);
    EXPECT_TRUE(e.showCloth);
    for (bool flag : {e.shiftHeld, e.eraseMode, e.panLeft, e.panRight, e.panUp, e.panDown, e.leftDown, e.rightDown,
                      e.dragged, e.ctrlHeld, e.autoBuildWalls, e.resourcesChanged, e.resourcesDirty, e.levelLoaded})
        EXPECT_FALSE(flag);
    EXPECT_EQ(e.pointerCell, (CellPos{0, 0}));
    EXPECT_EQ(e.lastPaintCell, (CellPos{0, 0}));
    EXPECT_EQ(e.dragStartCell, (CellPos{0, 0}));
    EXPECT_EQ(e.eventCell, (CellPos{0, 0}));
    EXPECT_EQ(e.lastPointer, vec2i(0, 0));
    EXPECT_EQ(e.previewOrigin, vec2f(0.0f, 0.0f));
    // The screen size is the engine's video mode.
    EXPECT_EQ(e.screenWidth, 640);
    EXPECT_EQ(e.screenHeight, 480);
    EXPECT_FALSE(e.world);
    EXPECT_FALSE(e.previewWorld);
    EXPECT_EQ(e.segmentLayout, nullptr);
    EXPECT_EQ(e.selectedResource, nullptr);
    EXPECT_EQ(e.collectionEditor, nullptr);
    EXPECT_GE(e.resourceIndex.entries.capacity(), 10u);
    EXPECT_TRUE(e.resources.empty());
    EXPECT_TRUE(e.entityTemplates.empty());
    EXPECT_EQ(e.resourceIndex.Find("stone").name, "") << "a name the index lacks: the empty entry";
}

TEST_F(WorldEditorTest, StartMakesAWorldOfItsOwnAndReadsTheSchemas)
{
    // The files must exist before Start, which finds them relative to the current folder. The skip
    // row goes to itemSkipKeys and the other row becomes the single schema entry. No block table
    // is written, which the empty blockSchema below depends on.
    dir.Write("data/editor/item_properties.csv", "skip;weight\nall;k;K;int;0;5\n");
    dir.Write("data/editor/entity_behaviours.xml", R"(<b><template name="door"/></b>)");
    editor = new WorldEditor();
    editor->Start();
    ASSERT_TRUE(editor->world);
    EXPECT_EQ(CurrentWorld, editor->world.Get());
    EXPECT_TRUE(editor->world->IsEditorWorld());
    EXPECT_EQ(editor->world->GetWidth(), 30);
    EXPECT_EQ(editor->world->GetHeight(), 30);
    EXPECT_EQ(editor->itemSchema.size(), 1u);
    EXPECT_EQ(editor->itemSkipKeys, (std::vector<std::string>{"weight"}));
    EXPECT_TRUE(editor->blockSchema.empty()) << "a missing table stays empty";
    // The file holds one template, yet two are expected: entry 0 doesn't come from the file, so
    // those read from it begin at index 1.
    ASSERT_EQ(editor->entityTemplates.size(), 2u);
    EXPECT_EQ(editor->entityTemplates[1].name, "door");
}

TEST_F(WorldEditorTest, NewWorldGivesAnEmptyWorldReadyForEveryPlanet)
{
    World& world = MakeWorld({"##..", "...."});
    // The mark, the level name and the outline built below are leftovers that NewWorld has to
    // clear; without them the checks would also pass if it cleared nothing.
    world.GetRegionMarks().push_back(Area(0, 0, 1, 1));
    editor->levelName = "cave";
    LevelPrism::Build(4, 2, CellPos{0, 0}, CellPos{3, 1});
    // NewWorld refills the world object the editor already has, so the reference taken above stays
    // good for the checks.
    editor->NewWorld(30, 30);
    EXPECT_EQ(world.GetWidth(), 30);
    EXPECT_EQ(world.GetHeight(), 30);
    // This cell held a front block in the drawing, so -1 shows that the old content is gone and
    // not merely surrounded by new cells.
    EXPECT_EQ(world.GetFrontBlockIndex(0, 0), -1);
    EXPECT_TRUE(world.GetRegionMarks().empty());
    EXPECT_EQ(editor->levelName, "unknown");
    EXPECT_EQ(world.GetVariables().Get(HashString("planet_all")), SimpleVariant(true));
    EXPECT_EQ(world.GetVariables().Get(HashString("ready")), SimpleVariant(true));
    ASSERT_NE(LevelPrism::InstanceIfExists(), nullptr);
    EXPECT_EQ(LevelPrism::InstanceIfExists()->GetRows(), 0) << "a new empty land outline";
    // Unequal sides would expose a swap of width and height, which 30 x 30 can't.
    editor->NewWorld(12, 7);
    EXPECT_EQ(world.GetWidth(), 12);
    EXPECT_EQ(world.GetHeight(), 7);
}

// The rows searched run from the area's top to one row below it, and the copy starts two columns
// after the last block found there. In the first case that block is in column 6 of row 3, so the
// copy starts at column 8, and the world grows to 6 + 2 + 12 = 20 columns, the 2 being the area's
// width.
TEST_F(WorldEditorTest, DuplicateAreaCopiesTheAreaBesideTheLastUsedColumnOfItsRows)
{
    const struct
    {
        const char* what;
        std::vector<std::string> before;
        RegionMark area;
        std::vector<std::string> after;
    } cases[] = {
        {"the block in the row below the area counts; the copy goes two columns after it",
         {"..........", ".##.......", ".#b.......", "......#..."},
         Area(1, 1, 2, 2),
         {"....................", ".##.....##..........", ".#b.....#b..........", "......#............."}},
        {"room to the right: the world keeps its width",
         {"................", ".##.............", ".#b.............", "................"},
         Area(1, 1, 2, 2),
         {"................", ".##.##..........", ".#b.#b..........", "................"}},
        {"an area wider than its blocks: the copy overlaps it and is still a copy",
         {"..................", "###...............", "#.#...............", ".................."},
         Area(0, 1, 6, 2),
         {"..................", "###.###...........", "#.#.#.#...........", ".................."}},
    };
    for (const auto& c : cases)
    {
        World& world = MakeWorld(c.before);
        // The area to copy is put at index 1, behind one that lies further right, so the marks
        // begin out of order and the result shows that they get sorted.
        world.GetRegionMarks() = {Area(14, 0, 1, 1), c.area};
        editor->DuplicateArea(1);
        EXPECT_EQ(Picture(world), c.after) << c.what;
        const std::vector<RegionMark>& areas = world.GetRegionMarks();
        // A hard stop, because the lines below index up to areas[2].
        ASSERT_EQ(areas.size(), 3u) << c.what;
        // Sorted by left column: the copy lies left of the area at column 14.
        const RegionMark& copy = areas[1];
        EXPECT_EQ(areas[0].x, c.area.x) << c.what;
        EXPECT_EQ(areas[2].x, 14) << c.what;
        EXPECT_EQ(copy.y, c.area.y);
        EXPECT_EQ(copy.width, c.area.width);
        EXPECT_EQ(copy.height, c.area.height);
        EXPECT_EQ(copy.group, 4);
        EXPECT_EQ(copy.repeatMin, 1);
        EXPECT_EQ(copy.repeatMax, 3);
        EXPECT_EQ(copy.selected, 0);
        EXPECT_EQ(copy.repeatCount, 0);
        for (int32_t component : {copy.colour.r, copy.colour.g, copy.colour.b})
        {
            EXPECT_GE(component, 10);
            EXPECT_LE(component, 255);
        }
    }
}

TEST_F(WorldEditorTest, DuplicateAreaWidensTheWorldWhenTheCopyComesNearItsEdge)
{
    // Row 1 alone decides the place: its block in column 7 lies outside the area but in a searched
    // row, so the copy starts at 7 + 2 = 9. In the sums below, the middle 2 is the area's width,
    // while the gap before the copy happens to be 2 as well.
    World& world = MakeWorld({"..........", ".##....#..", ".##.......", ".........."});
    world.GetRegionMarks() = {Area(1, 1, 2, 1)};
    editor->DuplicateArea(0);
    // The last block of rows 1 to 2 is in column 7; 7 + 2 + 3 reaches the edge: 7 + 2 + 12 columns.
    EXPECT_EQ(world.GetWidth(), 21);
    EXPECT_EQ(world.GetHeight(), 4);
    EXPECT_EQ(Picture(world), (std::vector<std::string>{".....................", ".##....#.##..........",
                                                        ".##..................", "....................."}));
    // Marks are sorted by left column and 9 is greater than 1, so the copy is the last one.
    EXPECT_EQ(world.GetRegionMarks().back().x, 9);
}

TEST_F(WorldEditorTest, DuplicateAreaIgnoresBadIndicesAndRowsWithoutBlocks)
{
    World& world = MakeWorld({"#.....", "......", "......", "..b..."});
    const std::vector<std::string> before = Picture(world);
    // Area 0 searches rows 1 and 2, which are empty; the blocks in rows 0 and 3 are just out of
    // its reach. Area 1 lies wholly above the grid. Area 2 starts in row 2 and its end,
    // 2000000002, still fits in 32 bits.
    world.GetRegionMarks() = {Area(1, 1, 2, 1), Area(0, -5, 3, 2), Area(0, 2, 3, 2000000000)};
    // -1 and 3 lie just outside the three marks. Index 2 is left for afterwards, since it succeeds
    // and would change both the mark count and the picture compared here.
    for (int32_t index : {-1, 3, 0, 1})
    {
        editor->DuplicateArea(index);
        EXPECT_EQ(world.GetRegionMarks().size(), 3u) << index;
        EXPECT_EQ(Picture(world), before) << index;
    }
    // A tall area from a file reaches the block in row 3 without walking rows past the grid.
    editor->DuplicateArea(2);
    EXPECT_EQ(world.GetRegionMarks().size(), 4u);
    // Its last block is in column 2: the world widens to 2 + 3 + 12 columns.
    EXPECT_EQ(world.GetWidth(), 17);
    // A world without one.
    editor->world = nullptr;
    // Cleared by hand because MakeWorld set it by hand; the call below and the check in TearDown
    // must not meet a pointer to the released world. The local reference is dead from here on as
    // well.
    CurrentWorld = nullptr;
    editor->DuplicateArea(0);
}

TEST_F(WorldEditorTest, TheWorkshopAnswerSelectsTheOpenModsItem)
{
    editor = new WorldEditor();
    WorldEditor::SetOpenMod("lamps");
    DRM_Workshop::Items items(3);
    // Only an item whose whole title equals the open mod's name counts, and the first such item
    // wins: item 0 has a title that is merely a beginning of the name, and items 1 and 2 both
    // match, so 1 is selected.
    items[0].title = "lamp";
    items[1].title = "lamps";
    items[2].title = "lamps";
    // A matching name_dir must not select the item. This one also stays in the shortened list
    // further down, where it is again no match.
    items[0].name_dir = "lamps";
    editor->OnWorkshopModsReceived(items);
    EXPECT_EQ(editor->workshopMods.size(), 3u);
    EXPECT_EQ(WorldEditor::GetUploadWindow().status, "Success. Received 3 mods");
    EXPECT_EQ(WorldEditor::GetUploadWindow().selected, 1);
    // Without a match the selection stays.
    items.pop_back();
    items.pop_back();
    editor->OnWorkshopModsReceived(items);
    EXPECT_EQ(editor->workshopMods.size(), 1u);
    EXPECT_EQ(WorldEditor::GetUploadWindow().status, "Success. Received 1 mods");
    EXPECT_EQ(WorldEditor::GetUploadWindow().selected, 1);
    editor->OnWorkshopModsReceived({});
    EXPECT_TRUE(editor->workshopMods.empty());
    EXPECT_EQ(WorldEditor::GetUploadWindow().status, "Success. Received 0 mods");
}

TEST_F(WorldEditorTest, ResettingTheBrushCategoriesCleansAndDeletesThemAll)
{
    editor = new WorldEditor();
    int32_t cleaned = 0;
    for (int i = 0; i < 2; ++i)
    {
        // Allocated with new because the global list holds plain pointers and ResetBrushCategories
        // deletes them. The test therefore frees nothing itself.
        auto* category = new Editor::BrushCategory();
        // The counter is captured by reference, so it can be read after the categories are gone; 2
        // means the callback ran once for each.
        category->cleanup = [&cleaned](Editor::BrushCategory&) { ++cleaned; };
        Editor::BrushCategories().push_back(category);
    }
    editor->ResetBrushCategories();
    EXPECT_EQ(cleaned, 2);
    EXPECT_TRUE(Editor::BrushCategories().empty());
}

TEST_F(WorldEditorTest, ReloadingTheItemDataReleasesWhatTheResourcesOwn)
{
    editor = new WorldEditor();
    // Both documents are given a root first, so that the invalid roots checked after the reload
    // show they were emptied.
    ASSERT_TRUE(editor->resourcesXml.Parse("<resources><resource name=\"x\"/></resources>"));
    ASSERT_TRUE(editor->itemsXml.Parse("<items/>"));
    // Every object a resource owns; the sanitizer's leak check fails the test for any left.
    for (int i = 0; i < 2; ++i)
    {
        WorldEditor::ResourceData resource;
        resource.icon = new engImage();
        resource.fileImage = new engImage();
        resource.skinImage = new engImage();
        resource.blockPart.images = {new engImage(), new engImage()};
        resource.blockPart.ownedImage = new engImage();
        resource.blockPart.effectImages = {new engImage()};
        // The second entry has no image, so the release has to cope with a null pointer in the
        // list.
        resource.blockPart.entity.images = {{"a", new engImage(), ""}, {"b", nullptr, ""}};
        // The list gets a copy of the record that shares its image pointers. The local record goes
        // out of scope without freeing them, which leaves the list's entry as their one owner.
        editor->resources.push_back(resource);
    }
    // Set only after the last push_back, since growing the vector may move its elements. The
    // reload empties the vector, so this pointer has to be cleared along with it.
    editor->selectedResource = &editor->resources[1];
    editor->resourcesChanged = true;
    editor->ReloadItemData();
    EXPECT_TRUE(editor->resources.empty());
    EXPECT_EQ(editor->selectedResource, nullptr);
    EXPECT_FALSE(editor->resourcesChanged);
    EXPECT_FALSE(editor->resourcesXml.GetRoot().IsValid());
    EXPECT_FALSE(editor->itemsXml.GetRoot().IsValid());
    // What a record points to is not freed with a copy of it: the editor's destruction releases it.
    WorldEditor::ResourceData kept;
    kept.icon = new engImage();
    editor->resources.push_back(kept);
    // A record without images beside one with an icon: the editor's destruction in TearDown has to
    // handle both.
    editor->resources.push_back(WorldEditor::ResourceData());
}

TEST_F(WorldEditorTest, UndoWritesBackTheLastStep)
{
    World& world = MakeWorld({"....", "...."});
    // With no step recorded yet, Undo must do nothing.
    editor->Undo();
    // RecordCell keeps the cell as it is at the time of the call, so it must come before the
    // write; Commit then closes the step. Two commits make two steps, and the first Undo below
    // takes back only the block at (2, 1).
    editor->undo.RecordCell(world, CellPos{1, 1});
    world.GetCell(1, 1)->front = 1;
    editor->undo.Commit();
    editor->undo.RecordCell(world, CellPos{2, 1});
    world.GetCell(2, 1)->back = 2;
    editor->undo.Commit();
    editor->Undo();
    EXPECT_EQ(Picture(world), (std::vector<std::string>{"....", ".#.."}));
    editor->Undo();
    EXPECT_EQ(Picture(world), (std::vector<std::string>{"....", "...."}));
    editor->Undo();
    EXPECT_EQ(Picture(world), (std::vector<std::string>{"....", "...."}));
    // A step whose cells no longer lie in a grid that shrank restores the rest.
    editor->undo.RecordCell(world, CellPos{3, 1});
    // One step with two cells: after the shrink to 2 x 2, (3, 1) is outside the grid while (0, 1)
    // is still inside. The outside cell is recorded first, so an Undo that stopped at it would
    // leave the block at (0, 1).
    editor->undo.RecordCell(world, CellPos{0, 1});
    editor->undo.Commit();
    world.GetCell(0, 1)->front = 1;
    world.ResizeKeep(2, 2);
    editor->Undo();
    EXPECT_EQ(Picture(world), (std::vector<std::string>{"..", ".."}));
}

TEST_F(WorldEditorTest, ThePointerActsOnlyInTheRoomsEditor)
{
    World& world = MakeWorld({"..........", "..........", "..........", ".........."});
    world.GetRegionMarks() = {Area(2, 1, 3, 2)};
    const int32_t size = world.GetCellSize();
    const float zoom = Scale::GetZoom();
    // Gives the pointer position of a cell's centre: the world position times the zoom. Aiming at
    // the centre keeps the cut to whole pixels from slipping into a neighbouring cell. The camera
    // offset isn't included, so the result fits a cell only until the test moves the camera.
    const auto at = [&](int32_t x, int32_t y) {
        return vec2i(static_cast<int32_t>((x * size + size / 2) * zoom),
                     static_cast<int32_t>((y * size + size / 2) * zoom));
    };
    vec2i p = at(3, 1);
    editor->OnPointer(Tarnex::kPointerLeftDown, p.x, p.y);
    EXPECT_FALSE(editor->leftDown) << "no editor open";
    EXPECT_EQ(editor->pointerCell, (CellPos{0, 0}));

    editor->screen = WorldEditor::kRoomsScreen;
    editor->OnPointer(Tarnex::kPointerLeftDown, p.x, p.y);
    EXPECT_TRUE(editor->leftDown);
    EXPECT_EQ(editor->pointerCell, (CellPos{3, 1}));
    EXPECT_EQ(editor->eventCell, (CellPos{3, 1}));
    EXPECT_EQ(editor->dragStartCell, (CellPos{3, 1}));
    EXPECT_EQ(editor->hoveredArea, -1) << "areas are hovered only with Shift";
    // Kept apart because p is reused for the drag; the check after the release needs the point of
    // the press, not the last one.
    const vec2i pressed = p;
    p = at(4, 2);
    editor->OnPointer(Tarnex::kPointerDrag, p.x, p.y);
    EXPECT_TRUE(editor->dragged);
    EXPECT_EQ(editor->pointerCell, (CellPos{4, 2}));
    editor->OnPointer(Tarnex::kPointerLeftUp, p.x, p.y);
    EXPECT_FALSE(editor->leftDown);
    EXPECT_FALSE(editor->dragged);
    EXPECT_EQ(editor->lastPaintCell, InvalidCellPosition);
    EXPECT_EQ(editor->lastPointer, pressed) << "a press keeps its point";

    // With Shift the area under the pointer is hovered, and a stroke starting on it is no paint
    // stroke.
    editor->shiftHeld = true;
    editor->OnPointer(Tarnex::kPointerLeftDown, p.x, p.y);
    EXPECT_EQ(editor->hoveredArea, 0);
    EXPECT_EQ(editor->dragStartCell, InvalidCellPosition);
    editor->OnPointer(Tarnex::kPointerLeftUp, p.x, p.y);
    p = at(8, 3);
    editor->OnPointer(Tarnex::kPointerMove, p.x, p.y);
    EXPECT_EQ(editor->hoveredArea, -1);

    // A right-button drag pans: the camera follows the pointer.
    world.SetCameraOffset(-300.0f, -100.0f);
    const vec2f before = world.GetCameraOffset();
    editor->OnPointer(Tarnex::kPointerRightDown, p.x, p.y);
    EXPECT_TRUE(editor->rightDown);
    // Pointer movement is in zoomed pixels, so the camera is expected to move by the distance
    // divided by the zoom, with the same sign on both axes.
    editor->OnPointer(Tarnex::kPointerDrag, p.x - 20, p.y + 10);
    EXPECT_TRUE(editor->dragged);
    // The drag's scroll is held as pending; the offset is read only after it has been applied.
    world.ApplyPendingScroll();
    EXPECT_FLOAT_EQ(world.GetCameraOffset().x, before.x - 20.0f / zoom);
    EXPECT_FLOAT_EQ(world.GetCameraOffset().y, before.y + 10.0f / zoom);
    editor->OnPointer(Tarnex::kPointerRightUp, p.x - 20, p.y + 10);
    EXPECT_FALSE(editor->rightDown);
    // Far right of the grid the cell stops at the last column.
    editor->OnPointer(Tarnex::kPointerMove, 100000, 5);
    EXPECT_EQ(editor->pointerCell.x, 9);
}

TEST_F(WorldEditorTest, TheFrameSamplesShiftPansWithTheHeldKeysAndPollsTheCollectionEditor)
{
    World& world = MakeWorld(std::vector<std::string>(40, std::string(60, '.')));
    world.SetCameraOffset(-1000.0f, -1000.0f);
    // Frame copies Shift from the input singleton each time. Clearing the input below therefore
    // doesn't change shiftHeld until the next Frame.
    engInput::Instance()->shift = 1;
    editor->Frame(0.1f);
    EXPECT_TRUE(editor->shiftHeld);
    engInput::Instance()->shift = 0;

    // Keys count only in the rooms editor.
    editor->OnKey(WorldEditor::kKeyA, 1);
    EXPECT_FALSE(editor->panLeft);
    editor->screen = WorldEditor::kRoomsScreen;
    const vec2f start = world.GetCameraOffset();
    editor->OnKey(WorldEditor::kKeyA, 1);
    editor->OnKey(WorldEditor::kKeyS, 1);
    // Ctrl comes after A and S on purpose: A pressed while Ctrl is held centres the world instead
    // of panning. A pan that is already running goes on with Ctrl down.
    editor->OnKey(WorldEditor::kKeyLeftCtrl, 1);
    EXPECT_TRUE(editor->ctrlHeld);
    editor->Frame(0.5f);
    EXPECT_FALSE(editor->shiftHeld);
    // The pan speed is 800 per second, so 0.5 s gives 400. Left raises the x offset and down
    // lowers the y offset.
    EXPECT_FLOAT_EQ(world.GetCameraOffset().x, start.x + 400.0f);
    EXPECT_FLOAT_EQ(world.GetCameraOffset().y, start.y - 400.0f);
    editor->OnKey(WorldEditor::kKeyA, 0);
    editor->OnKey(WorldEditor::kKeyS, 0);
    editor->OnKey(WorldEditor::kKeyD, 1);
    editor->OnKey(WorldEditor::kKeyW, 1);
    // D and W run the other way for 0.25 s, 200 on each axis, so 400 - 200 leaves +200 in x and
    // -400 + 200 leaves -200 in y. A and S were released first so that they don't pull against
    // them.
    editor->Frame(0.25f);
    EXPECT_FLOAT_EQ(world.GetCameraOffset().x, start.x + 200.0f);
    EXPECT_FLOAT_EQ(world.GetCameraOffset().y, start.y - 200.0f);
    // Both Ctrl keys share one flag: releasing the right one ends what the left one began.
    editor->OnKey(WorldEditor::kKeyRightCtrl, 0);
    EXPECT_FALSE(editor->ctrlHeld);

    int32_t polls = 0;
    // The editor owns the window, so the expected life is: the first Frame polls it and keeps it,
    // the second polls it and deletes it, and the third has nothing to poll, which leaves the
    // count at 2.
    editor->collectionEditor = std::make_unique<FinishingWindow>(polls);
    editor->Frame(0.01f);
    EXPECT_NE(editor->collectionEditor, nullptr);
    editor->Frame(0.01f);
    EXPECT_EQ(editor->collectionEditor, nullptr) << "deleted once finished";
    editor->Frame(0.01f);
    EXPECT_EQ(polls, 2);
}

TEST_F(WorldEditorTest, TheRoomsEditorsKeysOnPressAndRelease)
{
    World& world = MakeWorld({"......", ".##...", "......"});
    // Outside the rooms editor no key changes anything, Ctrl included.
    for (uint32_t key : {49u, 65u, 69u, 162u, 107u})
        editor->OnKey(key, 1);
    EXPECT_EQ(editor->brushLayer, 2);
    EXPECT_FALSE(editor->panLeft);
    EXPECT_FALSE(editor->eraseMode);
    EXPECT_FALSE(editor->ctrlHeld);
    // The unchanged row shows that key 107, which inserts a column in the rooms editor, did
    // nothing here.
    EXPECT_EQ(Picture(world)[1], ".##...");

    editor->screen = WorldEditor::kRoomsScreen;
    // The steps build on each other: each state is what remains after all rows before it. Pan
    // flags follow press and release, the layer keys act on press and keep their choice, and key
    // 69 flips erase on each press and ignores the release. With Ctrl held, key 65 must not start
    // a pan, and key 88 changes nothing.
    const struct
    {
        uint32_t key;
        int32_t down;
        const char* state;
    } steps[] = {
        {51, 1, "layer=0"},         {51, 0, "layer=0"},          {50, 1, "layer=1"},
        {49, 1, "layer=2"},         {65, 1, "layer=2 left"},     {65, 0, "layer=2"},
        {68, 1, "layer=2 right"},   {87, 1, "layer=2 right up"}, {83, 1, "layer=2 right up down"},
        {68, 0, "layer=2 up down"}, {87, 0, "layer=2 down"},     {83, 0, "layer=2"},
        {69, 1, "layer=2 erase"},   {69, 0, "layer=2 erase"},    {69, 1, "layer=2"},
        {163, 1, "layer=2 ctrl"},   {65, 1, "layer=2 ctrl"},     {65, 0, "layer=2 ctrl"},
        {162, 0, "layer=2"},        {88, 1, "layer=2"},
    };
    for (const auto& step : steps)
    {
        editor->OnKey(step.key, step.down);
        // The flags are appended in a fixed order, which the expected texts have to follow: left,
        // right, up, down, erase, ctrl.
        std::string state = "layer=" + std::to_string(editor->brushLayer);
        for (const auto& [on, name] : {std::pair{editor->panLeft, " left"}, std::pair{editor->panRight, " right"},
                                       std::pair{editor->panUp, " up"}, std::pair{editor->panDown, " down"},
                                       std::pair{editor->eraseMode, " erase"}, std::pair{editor->ctrlHeld, " ctrl"}})
            if (on)
                state += name;
        EXPECT_EQ(state, step.state) << "key " << step.key << (step.down ? " pressed" : " released");
    }
}

TEST_F(WorldEditorTest, KeysWithCtrlCentreCropAndUndoAndThePadInsertsAColumn)
{
    World& world = MakeWorld({"..........", "##........", ".........."});
    editor->screen = WorldEditor::kRoomsScreen;
    // No pointer event is sent, so the cell where the column goes in is set by hand.
    editor->pointerCell = CellPos{1, 1};
    editor->OnKey(WorldEditor::kKeyNumpadAdd, 1);
    // The block in column 1 moves to column 2 and the row is still ten cells wide: the width stays
    // and the last column drops out.
    EXPECT_EQ(Picture(world)[1], "#.#.......") << "an empty column at the pointer's";
    editor->OnKey(WorldEditor::kKeyNumpadAdd, 0);
    EXPECT_EQ(Picture(world)[1], "#.#.......");

    // Ctrl+A moves the used cells to the middle; A alone would only pan.
    editor->OnKey(WorldEditor::kKeyLeftCtrl, 1);
    editor->OnKey(WorldEditor::kKeyA, 1);
    EXPECT_FALSE(editor->panLeft);
    // The used span is three columns, the inserted gap included. In ten columns that leaves four
    // free on the left and three on the right.
    EXPECT_EQ(Picture(world)[1], "....#.#...");

    // Ctrl+Z undoes the last step.
    editor->undo.RecordCell(world, CellPos{0, 0});
    world.GetCell(0, 0)->front = 1;
    editor->undo.Commit();
    editor->OnKey(WorldEditor::kKeyZ, 1);
    EXPECT_EQ(world.GetCell(0, 0)->front, -1);

    // Ctrl+C crops to the used cells with empty ones around them (the world's crop); C alone does
    // nothing.
    editor->OnKey(WorldEditor::kKeyLeftCtrl, 0);
    editor->OnKey(WorldEditor::kKeyC, 1);
    EXPECT_EQ(world.GetWidth(), 10);
    editor->OnKey(WorldEditor::kKeyRightCtrl, 1);
    editor->OnKey(WorldEditor::kKeyC, 1);
    EXPECT_LT(world.GetWidth(), 10);
    // The crop leaves three empty cells to the left and above: the used row moves from row 1 to
    // row 3, and its first block from column 4 to column 3.
    EXPECT_EQ(Picture(world)[3].substr(0, 6), "...#.#");
}

TEST_F(WorldEditorTest, DropListsAreReadAndWrittenInTheirTextForm)
{
    // Prints each drop as name, lowest count, highest count and chance. The chance is cut to a
    // whole number so that the expected texts need no decimals.
    const auto text = [](const std::vector<WorldEditor::BlockResource>& drops) {
        std::string out;
        for (const WorldEditor::BlockResource& d : drops)
            out += "(" + d.name + " " + std::to_string(d.minCount) + " " + std::to_string(d.maxCount) + " " +
                   std::to_string(static_cast<int>(d.chance)) + ")";
        return out;
    };
    // The form is name-count-chance, with min|max allowed as the count and commas between drops. A
    // single count sets both limits, and missing parts give 1, 1 and 100. Empty pieces are
    // skipped, so "stone--3" has count 3. A drop without a name is left out, text that is no
    // number reads as 0, and surplus pieces are ignored: "a-1|2|3-40-7" keeps 1, 2 and 40.
    const struct
    {
        const char* text;
        const char* drops;
    } cases[] = {
        {"stone", "(stone 1 1 100)"},       {"stone-3", "(stone 3 3 100)"},
        {"stone-2|5-50", "(stone 2 5 50)"}, {"coal-1-25,stone", "(coal 1 1 25)(stone 1 1 100)"},
        {"stone-", "(stone 1 1 100)"},      {"stone-|", "(stone 1 1 100)"},
        {"stone--3", "(stone 3 3 100)"},    {"-,,stone-x|y-z", "(stone 0 0 0)"},
        {"a-1|2|3-40-7", "(a 1 2 40)"},
    };
    for (const auto& c : cases)
    {
        WorldEditor::ResourceBlock block;
        WorldEditor::ParseDropList(block, c.text, true);
        EXPECT_EQ(text(block.drops), c.drops) << c.text;
        // What is written reads back the same.
        WorldEditor::ResourceBlock again;
        WorldEditor::ParseDropList(again, WorldEditor::FormatDropList(block), true);
        EXPECT_EQ(text(again.drops), c.drops) << c.text;
    }
    WorldEditor::ResourceBlock block;
    // The writer leaves out what the reader fills in: count 1 with chance 100 gives just "coal".
    // With chance 25 the count 1 has to be written after all, or the 25 would be read as the
    // count.
    block.drops = {{"coal", 1, 1, 25.0f}, {"coal", 1, 1, 100.0f}, {"coal", 2, 2, 100.0f}, {"ore", 2, 5, 50.0f}};
    EXPECT_EQ(WorldEditor::FormatDropList(block), "coal-1-25,coal,coal-2,ore-2|5-50");
    // Paste appends; reading a block replaces; an empty text changes nothing, even replacing.
    WorldEditor::ParseDropList(block, "gold-2", false);
    EXPECT_EQ(block.drops.size(), 5u);
    // The empty text is handled before the list is cleared, so the four first drops and the pasted
    // one are still there.
    WorldEditor::ParseDropList(block, "", true);
    EXPECT_EQ(block.drops.size(), 5u);
    WorldEditor::ParseDropList(block, "gold-2", true);
    EXPECT_EQ(text(block.drops), "(gold 2 2 100)");
    EXPECT_EQ(WorldEditor::FormatDropList(WorldEditor::ResourceBlock()), "");
}
