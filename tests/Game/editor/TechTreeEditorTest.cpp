// The technology-tree editor: trees written through the editor and reloaded back (rows and fields,
// links, levels, empty cells and slots), new trees with and without a copy source, renames and
// deletions on and off disk with the names refused, items added (the duplicate's message), the
// properties popup's remove, swap and cancel, the item menu's moves, column widths and arrows,
// and the window drawn headless.
#include "Source/Game/editor/EditorTechTrees.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/tools/ImmediateGui.h"
#include "framework/engBaseObject.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/framework/FileLayerEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using TechCell = WorldEditor::TechTreeCell;
using TechFile = WorldEditor::TechTreeFile;

// The tests run in a temporary folder with one tree of the game and one of the open mod "lamps",
// and with a catalogue filled by hand. They call the editor's tree operations directly, and the
// last two go through headless GUI frames. The open mod and the window state are static and
// outlive an editor, so both are reset around each test.
class TechTreeEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = fs::current_path();
        fs::current_path(dir.Path());
        // A line is a tier and a semicolon parts its slots. After the bar come the technology's
        // name and its items, separated by commas. This tree has two tiers with three
        // technologies, which the copy test counts.
        dir.Write("data/default_techtree.csv", "|t1,coal;|t2,iron\r\n|t3\r\n");
        dir.Write("mods/lamps/data/main_techtree.csv", "<|lamp,coal\r\n");
        WorldEditor::SetOpenMod("lamps");
        // A selection or a pending command left by another test would act on this test's trees.
        WorldEditor::GetTechTreeWindow() = WorldEditor::TechTreeWindowState();
        editor = new WorldEditor();
        for (const char* name : {"coal", "iron", "lamp_oil"})
        {
            Editor::SimpleResourceData entry;
            entry.name = name;
            entry.title = std::string("Title of ") + name;
            // The position is read before the push, so it is the index that the new entry is about
            // to get.
            editor->resourceIndex.positions[name] = editor->resourceIndex.entries.size();
            editor->resourceIndex.entries.push_back(entry);
        }
    }
    void TearDown() override
    {
        editor = nullptr;
        WorldEditor::GetTechTreeWindow() = WorldEditor::TechTreeWindowState();
        WorldEditor::SetOpenMod("");
        fs::current_path(m_previous);
        engSetEngine(nullptr);
    }

    // Builds a filled cell with its tier as column and its slot as row, both from 0. The links
    // keep their defaults, and forward is on by default: the arrow test gets three arrows after
    // setting only up and down.
    static TechCell MakeCell(int32_t tier, int32_t slot, const char* name, std::vector<const char*> items = {})
    {
        TechCell cell;
        cell.column = tier;
        cell.row = slot;
        cell.name = cell.title = name;
        cell.placeholder = 0;
        for (const char* item : items)
            cell.resources.push_back(WorldEditor::TechTree_Item{nullptr, item, item});
        return cell;
    }
    static std::string Items(const TechCell& cell)
    {
        // Joins the item names with commas and no spaces, so an empty cell gives an empty string.
        std::string text;
        for (const auto& item : cell.resources)
            text += (text.empty() ? "" : ",") + item.name;
        return text;
    }

    FileLayerEngineOver<FakeImageEngine> engine;
    testsupport::TempDir dir;
    Ref<WorldEditor> editor;

private:
    fs::path m_previous;
};
} // namespace

// Saves a tree with each kind of cell, compares the exact text and loads it again. The round trip
// is not exact: a technology without items comes back as a placeholder, and the last tier loses
// its forward link.
TEST_F(TechTreeEditorTest, ChangedTreesAreWrittenAsRowsOfFieldsAndReadBack)
{
    TechFile tree;
    tree.file_name = "saved_techtree.csv";
    tree.changed = 1;
    tree.columns = 3;
    tree.rows = 4;
    TechCell linked = MakeCell(0, 0, "a", {"coal"});
    linked.up = linked.down = 1;
    linked.forward = 0;
    linked.level = 3;
    tree.cells = {linked, MakeCell(0, 1, "b", {"iron"}), MakeCell(0, 2, "c"), MakeCell(0, 3, "d", {"coal", "iron"})};
    tree.cells.push_back(MakeCell(1, 0, "e", {"lamp_oil"}));
    // Placeholder names count tier and slot from 1, so column 1, row 1 is empty_2_2.
    TechCell empty = MakeCell(1, 1, "empty_2_2");
    empty.placeholder = 1;
    tree.cells.push_back(empty);
    tree.cells.push_back(MakeCell(2, 3, "f", {"coal"}));
    // The same cells under another name and without the mark, so the mark alone can explain why no
    // file appears.
    TechFile unchanged = tree;
    unchanged.file_name = "untouched_techtree.csv";
    unchanged.changed = 0;
    editor->techTrees = {tree, unchanged};
    ASSERT_TRUE(editor->SaveTechTrees());
    // The links and level of "a" stand before its bar, while "b", "c" and "d" with default links
    // have nothing there. The placeholder in the second tier leaves nothing but its semicolon, and
    // the last tier needs three of them to put "f" in the fourth slot.
    EXPECT_FALSE(fs::exists(dir / "mods/lamps/data/untouched_techtree.csv")) << "only changed trees are written";
    // A row a tier, a field a slot; the empty cell and the slots without a cell are empty fields.
    EXPECT_EQ(dir.Read("mods/lamps/data/saved_techtree.csv"), "<>!level:3|a,coal;|b,iron;|c;|d,coal,iron\r\n"
                                                              "|e,lamp_oil;;;\r\n"
                                                              ";;;|f,coal\r\n");
    EXPECT_FALSE(editor->techTrees[0].changed);

    // Read back: the technology without items comes back as an empty cell, the last tier stops.
    editor->techTrees.clear();
    editor->LoadTechTrees();
    // The mod's own main_techtree.csv is loaded as well, so the saved tree is looked up by name
    // and not by index.
    const TechFile* reloaded = nullptr;
    for (const TechFile& t : editor->techTrees)
        if (t.file_name == "saved_techtree.csv")
            reloaded = &t;
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->columns, 3);
    EXPECT_EQ(reloaded->rows, 4);
    struct Expected
    {
        int32_t tier, slot;
        const char* name;
        const char* items;
        bool placeholder, forward;
    };
    // "c" was saved without items and returns as empty_1_3. Slots that had no cell at all, such as
    // column 2, row 0, are filled with placeholders too. "f" was saved with forward on and comes
    // back with it off.
    for (const Expected& e :
         {Expected{0, 0, "a", "coal", false, false}, Expected{0, 2, "empty_1_3", "", true, true},
          Expected{0, 3, "d", "coal,iron", false, true}, Expected{1, 1, "empty_2_2", "", true, true},
          Expected{2, 0, "empty_3_1", "", true, false}, Expected{2, 3, "f", "coal", false, false}})
    {
        // Cells are looked up by place, because the expectations say nothing of their order in the
        // list.
        const auto found = std::find_if(reloaded->cells.begin(), reloaded->cells.end(),
                                        [&](const TechCell& c) { return c.column == e.tier && c.row == e.slot; });
        ASSERT_NE(found, reloaded->cells.end()) << e.name;
        EXPECT_EQ(found->name, e.name);
        EXPECT_EQ(Items(*found), e.items) << e.name;
        EXPECT_EQ(found->placeholder != 0, e.placeholder) << e.name;
        EXPECT_EQ(found->forward != 0, e.forward) << e.name;
    }
    EXPECT_EQ(reloaded->cells[0].level, 3);
    EXPECT_TRUE(reloaded->cells[0].up && reloaded->cells[0].down);

    // The game's own data: the data folder is made for the first tree saved beside the pack.
    WorldEditor::SetOpenMod("");
    // Removing the folder shows that saving creates it when it is missing.
    fs::remove_all(dir / "data");
    editor->techTrees = {tree};
    ASSERT_TRUE(editor->SaveTechTrees());
    EXPECT_TRUE(fs::is_regular_file(dir / "data/saved_techtree.csv"));
    WorldEditor::SetOpenMod("lamps");

    // A tree whose file cannot be written keeps its mark.
    editor->techTrees = {tree};
    // A directory under the temporary file's name cannot be opened for writing, so the save fails
    // on every platform without changing permissions.
    fs::create_directories(dir / "mods/lamps/data/saved_techtree.csv.tmp");
    EXPECT_FALSE(editor->SaveTechTrees());
    EXPECT_TRUE(editor->techTrees[0].changed);
}

// An empty tree exists only in memory and starts as changed. A copy is written to the mod's folder
// at once and then loaded, so it starts unchanged.
TEST_F(TechTreeEditorTest, NewTreesAreEmptyOrCopiesOfTheGamesTree)
{
    editor->NewTechTree("fresh_techtree.csv", "");
    ASSERT_EQ(editor->techTrees.size(), 1u);
    // Used only until the next NewTechTree, which may move the list's elements.
    const TechFile& fresh = editor->techTrees[0];
    EXPECT_TRUE(fresh.changed && fresh.on_disk);
    EXPECT_EQ(fresh.columns, 2);
    EXPECT_EQ(fresh.rows, 4);
    ASSERT_EQ(fresh.cells.size(), 8u);
    // The cells go tier by tier with four slots each. Index 5, for example, is column 5 / 4 = 1
    // and row 5 % 4 = 1, named empty_2_2. Only the first tier links forward, as the second has no
    // tier after it.
    for (size_t i = 0; i < 8; ++i)
    {
        const TechCell& cell = fresh.cells[i];
        EXPECT_EQ(cell.column, static_cast<int32_t>(i / 4));
        EXPECT_EQ(cell.row, static_cast<int32_t>(i % 4));
        EXPECT_EQ(cell.name, EditorTechTrees::PlaceholderName(cell.column, cell.row));
        EXPECT_TRUE(cell.placeholder);
        EXPECT_EQ(cell.forward != 0, cell.column == 0);
    }
    EXPECT_EQ(WorldEditor::GetTechTreeWindow().selected, 0);
    EXPECT_FALSE(fs::exists(dir / "mods/lamps/data/fresh_techtree.csv")) << "only in memory until saved";

    editor->NewTechTree("copy_techtree.csv", "default_techtree.csv");
    ASSERT_EQ(editor->techTrees.size(), 2u);
    EXPECT_EQ(dir.Read("mods/lamps/data/copy_techtree.csv"), dir.Read("data/default_techtree.csv"));
    const TechFile& copy = editor->techTrees[1];
    EXPECT_EQ(copy.columns, 2);
    // The second line of the file has one field, so it gives one cell: 2 + 1 = 3, with no
    // placeholder for the slot it leaves out.
    EXPECT_EQ(copy.cells.size(), 3u);
    EXPECT_FALSE(copy.changed);
    EXPECT_EQ(WorldEditor::GetTechTreeWindow().selected, 1);

    // A copy that cannot be reloaded gives a tree without cells.
    editor->NewTechTree("none_techtree.csv", "missing_techtree.csv");
    // The tree is still added to the list, so the caller finds an entry and not a missing one.
    EXPECT_EQ(editor->techTrees.back().columns, 0);
    EXPECT_TRUE(editor->techTrees.back().cells.empty());
}

// The on_disk flag decides whether a rename touches a file, so the test sets it by hand: on for
// the mod's tree, off for the new one.
TEST_F(TechTreeEditorTest, RenamesAndDeletionsMoveFilesOnDiskOnlyAndRefuseOtherFolders)
{
    editor->LoadTechTrees();
    ASSERT_EQ(editor->techTrees.size(), 1u);
    // The test engine tells of no loose files; the file is one.
    editor->techTrees[0].on_disk = 1;
    editor->NewTechTree("fresh_techtree.csv", "");
    editor->techTrees[1].on_disk = 0;

    // Refused are an empty name, both kinds of slash, the parent folder, a control character and a
    // name that another tree already has. After each refusal the tree keeps its name.
    for (const char* refused : {"", "a/b.csv", "..", "x\\y", "tab\tname", "fresh_techtree.csv"})
    {
        EXPECT_FALSE(editor->RenameTechTree(0, refused)) << refused;
        EXPECT_EQ(editor->techTrees[0].file_name, "main_techtree.csv");
    }
    EXPECT_TRUE(fs::exists(dir / "mods/lamps/data/main_techtree.csv"));

    ASSERT_TRUE(editor->RenameTechTree(0, "lamps"));
    EXPECT_EQ(editor->techTrees[0].file_name, "lamps") << "no ending is added";
    EXPECT_TRUE(editor->techTrees[0].changed);
    // The file moves at once and does not wait for the next save.
    EXPECT_FALSE(fs::exists(dir / "mods/lamps/data/main_techtree.csv"));
    EXPECT_TRUE(fs::exists(dir / "mods/lamps/data/lamps"));
    // Not on disk: nothing moves.
    ASSERT_TRUE(editor->RenameTechTree(1, "other_techtree.csv"));
    EXPECT_FALSE(fs::exists(dir / "mods/lamps/data/other_techtree.csv"));

    editor->DeleteTechTree(0);
    EXPECT_FALSE(fs::exists(dir / "mods/lamps/data/lamps"));
    // The remaining tree has moved up to index 0, so the selection stays valid and the next call
    // deletes that one.
    EXPECT_EQ(WorldEditor::GetTechTreeWindow().selected, 0);
    editor->DeleteTechTree(0);
    EXPECT_TRUE(editor->techTrees.empty());
    EXPECT_EQ(WorldEditor::GetTechTreeWindow().selected, -1) << "no selection, no grid";
}

// An item may occur once in a whole tree, so the check looks through all cells and not just the
// target. A refusal must leave the target cell and the marks as they were.
TEST_F(TechTreeEditorTest, ItemsAreAddedFromTheCatalogueOnceATree)
{
    TechFile tree;
    tree.columns = 2;
    tree.rows = 1;
    tree.cells = {MakeCell(0, 0, "a", {"coal"}), MakeCell(1, 0, "b")};
    tree.cells[0].title = "Mining";
    std::string duplicate;
    EXPECT_FALSE(editor->AddTechItem(tree, tree.cells[1], "coal", duplicate));
    // The message names the cell by its title, which is why the title was made to differ from the
    // name "a".
    EXPECT_EQ(duplicate, "Mining");
    EXPECT_EQ("item already exist in '" + duplicate + "'", "item already exist in 'Mining'");
    EXPECT_FALSE(editor->AddTechItem(tree, tree.cells[1], "unknown", duplicate));
    // An item missing from the catalogue clears the string, so the caller can tell this failure
    // from a duplicate, even after an earlier duplicate filled it.
    EXPECT_EQ(duplicate, "");
    EXPECT_TRUE(tree.cells[1].resources.empty());
    EXPECT_FALSE(tree.changed);
    ASSERT_TRUE(editor->AddTechItem(tree, tree.cells[1], "iron", duplicate));
    ASSERT_EQ(tree.cells[1].resources.size(), 1u);
    // The title comes from the catalogue entry, not from the name passed in.
    EXPECT_EQ(tree.cells[1].resources[0].title, "Title of iron");
    EXPECT_TRUE(tree.cells[1].changed && tree.changed);
}

// The popup's choices live in the static window state: remove and swapName wait there until they
// are applied, and backup holds the cell as it was before editing. The steps build on each other,
// so their order matters.
TEST_F(TechTreeEditorTest, ThePropertiesRemoveSwapAndCancel)
{
    WorldEditor::TechTreeWindowState& state = WorldEditor::GetTechTreeWindow();
    TechFile tree;
    tree.columns = 2;
    tree.rows = 2;
    tree.cells = {MakeCell(0, 0, "a", {"coal"}), MakeCell(0, 1, "b"), MakeCell(1, 0, "c")};
    tree.cells[0].level = 2;
    tree.cells[0].up = 1;

    // Remove wins over a chosen swap; links and level stay.
    state.remove = true;
    // Both choices are set at once to show which one wins. Applying uses up both, so the swap
    // cannot take effect later by surprise.
    state.swapName = "b";
    editor->ApplyTechCellProperties(tree, tree.cells[0]);
    EXPECT_EQ(tree.cells[0].name, "empty_1_1");
    EXPECT_TRUE(tree.cells[0].placeholder && tree.cells[0].changed && tree.changed);
    EXPECT_TRUE(tree.cells[0].resources.empty());
    EXPECT_EQ(tree.cells[0].level, 2);
    EXPECT_TRUE(tree.cells[0].up);
    EXPECT_EQ(tree.cells[1].row, 1) << "no swap";
    EXPECT_FALSE(state.remove);
    EXPECT_EQ(state.swapName, "");

    // A swap exchanges the places of the two cells.
    state.swapName = "c";
    editor->ApplyTechCellProperties(tree, tree.cells[1]);
    // Only column and row change hands. The cells keep their positions in the list, so index 1 is
    // still "b", now at column 1, row 0.
    EXPECT_EQ(tree.cells[1].column, 1);
    EXPECT_EQ(tree.cells[1].row, 0);
    EXPECT_EQ(tree.cells[2].column, 0);
    EXPECT_EQ(tree.cells[2].row, 1);
    EXPECT_TRUE(tree.cells[1].changed && tree.cells[2].changed);

    // Cancel: the backup comes back only for a changed cell, and remove is unticked.
    for (TechCell& cell : tree.cells)
        cell.changed = 0;
    // The backup is taken while the cell's mark is off, so restoring it clears that mark as well.
    state.backup = tree.cells[2];
    tree.cells[2].name = "edited";
    editor->CancelTechCellProperties(tree, tree.cells[2]);
    EXPECT_EQ(tree.cells[2].name, "edited") << "an unchanged cell keeps what it has";
    state.remove = true;
    tree.cells[2].changed = 1;
    editor->CancelTechCellProperties(tree, tree.cells[2]);
    EXPECT_EQ(tree.cells[2].name, "c");
    EXPECT_FALSE(tree.cells[2].changed);
    // The swap above had left the tree marked, and the cancel takes that mark off too.
    EXPECT_FALSE(tree.changed);
    EXPECT_FALSE(state.remove);
}

TEST_F(TechTreeEditorTest, ColumnWidthsAndArrows)
{
    TechFile tree;
    tree.cells = {MakeCell(0, 0, "a", {"1", "2", "3", "4", "5", "6"}), MakeCell(0, 1, "b"), MakeCell(1, 0, "c")};
    // The fullest cell sets the width: six items widen the first column to 330, although its other
    // cell has none. A column without items stays at 300, and one without cells has no width.
    EXPECT_EQ(WorldEditor::TechColumnWidth(tree, 0), 330);
    EXPECT_EQ(WorldEditor::TechColumnWidth(tree, 1), 300);
    EXPECT_EQ(WorldEditor::TechColumnWidth(tree, 2), 0);

    struct Case
    {
        const char* what;
        bool forward, up, down;
        int32_t slot, slots;
        size_t arrows;
    };
    // An arrow needs a neighbour to point at: up needs a slot above 0 and down a slot before the
    // last. With four slots, down from slot 3 draws nothing and from slot 2 it draws one.
    for (const Case& c :
         {Case{"forward only", true, false, false, 0, 4, 1}, Case{"all in the middle", true, true, true, 1, 4, 3},
          Case{"up in the first slot row", false, true, false, 0, 4, 0},
          Case{"down in the last slot row", false, false, true, 3, 4, 0},
          Case{"down above the last", false, false, true, 2, 4, 1}})
    {
        TechCell cell = MakeCell(0, c.slot, "x");
        cell.forward = c.forward;
        cell.up = c.up;
        cell.down = c.down;
        EXPECT_EQ(WorldEditor::TechLinkArrows(cell, vec2f(500, 200), 301, c.slots).size(), c.arrows) << c.what;
    }
    TechCell all = MakeCell(0, 1, "x");
    all.up = all.down = 1;
    const auto arrows = WorldEditor::TechLinkArrows(all, vec2f(500, 200), 301, 4);
    // The order is forward, down, up, with y growing downwards. Each arrow is a triangle whose
    // third point is the tip: the down arrow starts at y 311 and ends at 335, the up arrow goes
    // from 189 to 165.
    ASSERT_EQ(arrows.size(), 3u);
    EXPECT_EQ(arrows[0][0], vec2f(469, 238));
    EXPECT_EQ(arrows[0][2], vec2f(493, 250));
    // x0 = 500 - 301 div 2 - 52 = 298.
    EXPECT_EQ(arrows[1][0], vec2f(298, 311));
    EXPECT_EQ(arrows[1][2], vec2f(310, 335));
    EXPECT_EQ(arrows[2][1], vec2f(322, 189));
    EXPECT_EQ(arrows[2][2], vec2f(310, 165));
}

namespace
{
// A headless GUI frame over a host window.
void TechHostFrame(const std::function<void()>& draw, ImVec2 pointer = ImVec2(1, 1), bool down = false)
{
    // Set before NewFrame, which is where ImGui takes in the state of the mouse for the frame.
    ImmediateGui::SetMouseButton(0, down);
    ImmediateGui::NewFrame(0.016f, vec2i(static_cast<int32_t>(pointer.x), static_cast<int32_t>(pointer.y)), false,
                           false, false, vec2i(1024, 700));
    // A fixed position keeps everything drawn inside at the same screen point from frame to frame,
    // so that a click can aim at what an earlier frame drew.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoTitleBar);
    draw();
    ImGui::End();
    ImmediateGui::EndFrame();
}
} // namespace

// Clicks through the real popup by computing where each entry lies. The cell and the tree may be
// marked only when the order or the contents really change.
TEST_F(TechTreeEditorTest, TheItemMenuMovesAndRemovesAndMarksTheCell)
{
    ASSERT_TRUE(ImmediateGui::Setup());
    TechFile tree;
    tree.cells = {MakeCell(0, 0, "a", {"x", "y", "z"})};
    TechCell& cell = tree.cells[0];
    std::string item;
    bool openNow = false;
    // The popup is opened in a single frame and only continued in the later ones. Opening and
    // drawing happen in the same host window, because ImGui derives a popup's id from the window
    // it is in.
    const auto draw = [&]() {
        if (openNow)
            ImGui::OpenPopup("menu");
        openNow = false;
        if (ImGui::BeginPopup("menu"))
        {
            editor->TechItemContextMenu(item, cell, tree);
            ImGui::EndPopup();
        }
    };
    // The entries from the top: two moves, a separator, two moves, a separator, remove.
    const auto choose = [&](const char* name, int32_t entry) {
        item = name;
        openNow = true;
        // ImGui keeps a new auto-sized window hidden for a frame while it measures it, so a second
        // frame is needed before positions can be read.
        TechHostFrame(draw);
        TechHostFrame(draw);
        ImGuiWindow* popup = nullptr;
        // Windows of closed popups stay in ImGui's list, so the name is not enough and only an
        // active one is taken.
        for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
            if (std::string(window->Name).find("##Popup_") == 0 && window->Active)
                popup = window;
        ASSERT_NE(popup, nullptr);
        const float line = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
        const float separator = 1.0f + ImGui::GetStyle().ItemSpacing.y;
        // Two entries stand before each separator, so entry / 2 counts the separators passed.
        // Entry 4 lies four lines and two separators down, and the half line added at the end aims
        // at the middle of its text.
        const float y = popup->DC.CursorStartPos.y + static_cast<float>(entry) * line +
                        static_cast<float>(entry / 2) * separator + ImGui::GetFontSize() / 2.0f;
        const ImVec2 at(popup->DC.CursorStartPos.x + 20.0f, y);
        // A menu entry fires on release, so the pointer first hovers, then presses and then
        // releases, with a frame for each.
        TechHostFrame(draw, at);
        TechHostFrame(draw, at, true);
        TechHostFrame(draw, at);
    };
    struct Step
    {
        const char* item;
        int32_t entry;
        const char* after;
        bool marked;
    };
    // Each step starts from the order the one before it left. The entries are left, right, to the
    // front, to the end and remove: "z" with entry 2 turns x,y,z into z,x,y, entry 3 puts it back,
    // and a second entry 3 changes and marks nothing.
    const Step steps[] = {
        {"x", 0, "x,y,z", false}, // "Move left" of the first: nothing
        {"y", 0, "y,x,z", true},  {"y", 1, "x,y,z", true},  {"z", 1, "x,y,z", false}, {"z", 2, "z,x,y", true},
        {"z", 3, "x,y,z", true},  {"z", 3, "x,y,z", false}, {"y", 4, "x,z", true},
    };
    for (const Step& s : steps)
    {
        // Cleared before each step, so that a mark can only come from this one.
        cell.changed = 0;
        tree.changed = 0;
        choose(s.item, s.entry);
        EXPECT_EQ(Items(cell), s.after) << s.item << " entry " << s.entry;
        EXPECT_EQ(cell.changed != 0, s.marked) << s.item << " entry " << s.entry;
        EXPECT_EQ(tree.changed != 0, s.marked);
    }
    ImmediateGui::Shutdown();
}

// The window looks after its own list: it loads the open mod's trees on a frame with the tool
// selected and empties the list on a frame with another screen.
TEST_F(TechTreeEditorTest, TheWindowListsTheModsTreesAndLeavingTheToolDropsThem)
{
    ASSERT_TRUE(ImmediateGui::Setup());
    editor->screen = WorldEditor::kTechTreeScreen;
    WorldEditor::GetTechTreeWindow().selected = 0;
    // No host window is needed here, as the editor opens its own.
    const auto frame = [&]() {
        ImmediateGui::NewFrame(0.016f, vec2i(1, 1), false, false, false, vec2i(1024, 700));
        editor->TechTreeEditor();
        ImmediateGui::EndFrame();
    };
    frame();
    ASSERT_EQ(editor->techTrees.size(), 1u);
    EXPECT_EQ(editor->techTrees[0].file_name, "main_techtree.csv");
    // The grid of the selected tree is drawn, and its cell child regions.
    frame();
    EXPECT_NE(ImGui::FindWindowByName("TechTree Editor"), nullptr);
    bool cellDrawn = false;
    // ImGui names a child region begun with a numeric id after its parent, a slash and the id in
    // eight hex digits, so this looks for a child with the id 100.
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        cellDrawn |= std::string(window->Name).find("/00000064") != std::string::npos && window->Active;
    EXPECT_TRUE(cellDrawn);
    // A tier inserted while pending is applied after the grid.
    WorldEditor::GetTechTreeWindow().pendingInsert = 0;
    frame();
    // The mod's file has a single line, hence one tier. The insertion was set between two frames
    // and is cleared before the grid could act on it, so the count stays at 1.
    EXPECT_EQ(editor->techTrees[0].columns, 1) << "pending commands are cleared at the start of a frame";

    editor->screen = WorldEditor::kRoomsScreen;
    // The editor's function must still be called after the change of screen, because this call is
    // what empties the list.
    frame();
    EXPECT_TRUE(editor->techTrees.empty());
    ImmediateGui::Shutdown();
}
