// The items editor's window driven headless: the title mark, the revert keeping or clearing the
// selection, Ctrl+S saving without a change; the item list's tabs by the filter's case, selection
// by click with the unsaved-changes warning, drags forward, backward and onto itself, the context
// menu's removal; the new item popup's errors and buttons.
#include "Source/Game/editor/EditorFileDialog.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/tools/ImmediateGui.h"
#include "Source/Game/tools/TabBar.h"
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
#include <vector>

namespace
{
namespace fs = std::filesystem;

// "lamp" stands between "iron" and "ore" on purpose. It belongs to another tab, so in the mining
// grid "ore" is at place 2 while in the list it is at index 3. Tests that mixed up the two
// numberings would fail.
constexpr const char* kResources = "<root><resource name=\"coal\" title=\"coalT\" application=\"mining\" file=\"\"/>"
                                   "<resource name=\"iron\" title=\"ironT\" application=\"mining\"/>"
                                   "<resource name=\"lamp\" title=\"lampT\" application=\"furniture\"/>"
                                   "<resource name=\"ore\" title=\"oreT\" application=\"mining\"/></root>";

// Draws the real window frame by frame without a display and feeds it pointer and key states.
// Widgets are found through ImGui's internal window list and item ids, so these tests depend on
// the window names and button labels.
class ItemsEditorWindowTest : public ::testing::Test
{
protected:
    // The engine, the current folder and the data files are in place before the editor is made. If
    // the GUI cannot be set up, the test body is skipped, but TearDown still runs.
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = fs::current_path();
        fs::current_path(dir.Path());
        dir.Write("data/voduv_resources.xml", kResources);
        dir.Write("lang/voduv_resources.csv", "key;russian;english\r\ncoalT;;Coal\r\nironT;;Iron\r\nlampT;;Lamp\r\n"
                                              "oreT;;Ore\r\n");
        WorldEditor::SetOpenMod("");
        // The window state is shared by all editors, so the filter text or a pending request from
        // an earlier test would carry over without this reset.
        WorldEditor::GetItemsWindow() = WorldEditor::ItemsWindowState();
        ASSERT_TRUE(ImmediateGui::Setup());
        // Forgets the tab that an earlier test left selected, so each test starts on the first
        // tab, "mining".
        removeTabBar(WorldEditor::kResourceGroupsTabBar);
        editor = new WorldEditor();
        editor->screen = WorldEditor::kItemsScreen;
    }
    // Takes things down in the opposite order: the editor is released while the GUI and the engine
    // still exist, and the process leaves the temporary folder before that folder's object is
    // destroyed.
    void TearDown() override
    {
        editor = nullptr;
        ImmediateGui::Shutdown();
        WorldEditor::GetItemsWindow() = WorldEditor::ItemsWindowState();
        fs::current_path(m_previous);
        engSetEngine(nullptr);
    }

    // One GUI frame of the window with the pointer where given.
    void Frame(ImVec2 pointer = ImVec2(1, 1), bool left = false, bool right = false, bool ctrl = false)
    {
        // Both buttons are set on every frame, before NewFrame picks up the input. A call with the
        // default arguments therefore also releases whatever was held and moves the pointer to the
        // screen's corner.
        ImmediateGui::SetMouseButton(0, left);
        ImmediateGui::SetMouseButton(1, right);
        ImmediateGui::NewFrame(0.016f, vec2i(static_cast<int32_t>(pointer.x), static_cast<int32_t>(pointer.y)), ctrl,
                               false, false, vec2i(1200, 800));
        editor->DrawItemsEditor();
        ImmediateGui::EndFrame();
    }
    // A click: the press and the release on the point, each a frame.
    void Click(ImVec2 at, bool right = false)
    {
        // The first frame only moves the pointer there. ImGui decides what is hovered from the
        // layout of the frame before, so a press in the same frame as the move could miss the
        // item.
        Frame(at);
        Frame(at, !right, right);
        Frame(at);
    }
    // ImGui keeps closed windows in its list, so the Active check is what tells an open popup from
    // one that was open earlier. The match is by prefix because ImGui adds its own suffix to the
    // names of popups and child windows. Gives nullptr if no such window was drawn.
    static ImGuiWindow* ActiveWindow(const char* prefix)
    {
        for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
            if (window->Active && std::strncmp(window->Name, prefix, std::strlen(prefix)) == 0)
                return window;
        return nullptr;
    }
    // The middle of the icon at that place of the shown tab's grid.
    ImVec2 Icon(int32_t shown)
    {
        // The grid has no fixed name to look up. It is found as the leftmost active child window
        // whose name starts with the 12 characters of "Items Editor".
        ImGuiWindow* grid = nullptr;
        for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
            if (window->Active && (window->Flags & ImGuiWindowFlags_ChildWindow) &&
                std::strncmp(window->Name, "Items Editor", 12) == 0 && (!grid || window->Pos.x < grid->Pos.x))
                grid = window;
        EXPECT_NE(grid, nullptr);
        if (!grid)
            return ImVec2(0, 0);
        // Icons are 32 pixels wide, so the middle is at 16 and the next one follows after the
        // style's spacing. With a spacing of 8, place 2 is at 16 + 2 * 40 = 96 pixels from the
        // start. The height is always that of the first row, so only places 0 to 8 give a point of
        // their own.
        const float stride = 32.0f + ImGui::GetStyle().ItemSpacing.x;
        return ImVec2(grid->DC.CursorStartPos.x + 16.0f + stride * static_cast<float>(shown % 9),
                      grid->DC.CursorStartPos.y + 16.0f);
    }
    // Reads the order of the records in memory; DocumentOrder reads the order of the XML elements.
    // Moves and removals have to change both alike, because the records point to elements of that
    // document.
    std::string Order() const
    {
        std::string names;
        for (const WorldEditor::ResourceData& record : editor->resources)
            names += (names.empty() ? "" : ",") + record.name;
        return names;
    }
    std::string DocumentOrder() const
    {
        std::string names;
        // Walks only the "resource" elements and expects each to have a name, since the text is
        // turned into a string without a check.
        for (engXmlNode e = editor->resourcesXml.GetRoot().GetChild("resource"); e.IsValid();
             e = e.GetNextNamed("resource"))
            names += (names.empty() ? "" : ",") + std::string(e.GetAttributeText("name"));
        return names;
    }
    // The point of a row where the pointer hovers the item of that id, searched from the window's
    // left side in steps of 10 pixels.
    ImVec2 Find(ImGuiWindow* window, ImGuiID id, float y)
    {
        for (float x = window->Pos.x + 5.0f; x < window->Pos.x + window->Size.x; x += 10.0f)
        {
            // The same point is drawn twice so that the hover is settled before it is read. The
            // steps are 10 pixels apart, so a narrower item could be passed over.
            Frame(ImVec2(x, y));
            Frame(ImVec2(x, y));
            if (ImGui::GetCurrentContext()->HoveredId == id)
                return ImVec2(x, y);
        }
        // Records the failure with the place that was searched and returns a point on the screen's
        // corner. The test goes on, so later checks may fail as a result of this one.
        ADD_FAILURE() << "no item of that id on the row " << y << " in " << window->Name << " at " << window->Pos.y
                      << " size " << window->Size.y;
        return ImVec2(0, 0);
    }
    // The same over the whole of a small window (a popup), rows 6 pixels apart.
    ImVec2 FindIn(ImGuiWindow* window, ImGuiID id)
    {
        // The row is not known here, so the whole window is scanned. No button is held during the
        // scan, so it hovers the items of the popup but does not press them.
        for (float y = window->Pos.y + 3.0f; y < window->Pos.y + window->Size.y; y += 6.0f)
            for (float x = window->Pos.x + 5.0f; x < window->Pos.x + window->Size.x; x += 10.0f)
            {
                Frame(ImVec2(x, y));
                if (ImGui::GetCurrentContext()->HoveredId == id)
                    return ImVec2(x, y);
            }
        ADD_FAILURE() << "no item of that id in " << window->Name;
        return ImVec2(0, 0);
    }
    // Draws a few idle frames so that the records are loaded and the window has its final layout.
    // ImGui measures content in one frame and uses the size in the next, so positions taken after
    // a single frame may be off. The tests call this before they read the records or click an
    // icon.
    void Settle()
    {
        for (int i = 0; i < 3; ++i)
            Frame();
    }

    FileLayerEngineOver<FakeImageEngine> engine;
    testsupport::TempDir dir;
    Ref<WorldEditor> editor;
    fs::path m_previous;
};

TEST_F(ItemsEditorWindowTest, TheTitleMarksChangesAndARevertKeepsOrClearsTheSelection)
{
    Settle();
    ASSERT_EQ(editor->resources.size(), 4u);
    EXPECT_EQ(editor->resources[1].title, "Iron");
    // ImGui takes a window's id from the part after "###" only. The window is therefore found by
    // this name whether or not its visible title has the star, and it keeps its place and size
    // when the mark changes.
    ASSERT_NE(ImGui::FindWindowByName("Items Editor###Items Editor"), nullptr);
    EXPECT_STREQ(WorldEditor::ItemsEditorTitle(false), "Items Editor ###Items Editor");
    EXPECT_STREQ(WorldEditor::ItemsEditorTitle(true), "Items Editor *###Items Editor");

    // Three reverts: the selected item is still in the file, the selected item is no longer in it,
    // and nothing was selected. The second leaves a list with only "coal", and the third brings
    // back all four.
    const struct
    {
        const char* selected;
        const char* fileAfter;
        const char* reselected;
    } cases[] = {
        {"iron", kResources, "iron"},
        {"iron", "<root><resource name=\"coal\" application=\"mining\"/></root>", nullptr},
        {nullptr, kResources, nullptr},
    };
    for (const auto& c : cases)
    {
        editor->selectedResource = nullptr;
        for (WorldEditor::ResourceData& record : editor->resources)
            if (c.selected && record.name == c.selected)
                editor->selectedResource = &record;
        // Changes the document in memory but not the file. The file is read again by the revert,
        // so "mining" must come back.
        editor->resources[0].resourceElement.SetAttribute("application", "food");
        editor->resourcesChanged = true;
        Frame();
        dir.Write("data/voduv_resources.xml", c.fileAfter);
        // The revert is only requested here; the next drawn frame carries it out and clears the
        // request.
        WorldEditor::GetItemsWindow().revertRequested = true;
        Frame();
        EXPECT_FALSE(editor->resourcesChanged);
        EXPECT_FALSE(WorldEditor::GetItemsWindow().revertRequested);
        EXPECT_STREQ(editor->resources[0].resourceElement.GetAttributeText("application"), "mining")
            << "the edit in memory is gone";
        if (c.reselected)
        {
            ASSERT_NE(editor->selectedResource, nullptr);
            EXPECT_EQ(editor->selectedResource->name, c.reselected);
            // The selection is a pointer into the list, and the revert fills that list again.
            // Comparing the address, not just the name, shows that it points to the new record.
            EXPECT_EQ(editor->selectedResource, &editor->resources[1]);
        }
        else
            EXPECT_EQ(editor->selectedResource, nullptr);
    }

    // Ctrl+S saves even without a change; the close button leaves the tool.
    fs::remove((dir / "data/recipes.xml"));
    ImmediateGui::SetKey(static_cast<int32_t>(WorldEditor::kKeyS), true);
    Frame(ImVec2(1, 1), false, false, true);
    ImmediateGui::SetKey(static_cast<int32_t>(WorldEditor::kKeyS), false);
    Frame();
    EXPECT_TRUE(fs::exists((dir / "data/recipes.xml")));
    // The window is drawn only while its screen is the current one. With another screen set, the
    // same draw call leaves no active window of that name.
    editor->screen = WorldEditor::kRoomsScreen;
    Frame();
    EXPECT_EQ(ActiveWindow("Items Editor"), nullptr);
}

TEST_F(ItemsEditorWindowTest, TheListOffersTabsByExactCaseAndListsIgnoringCase)
{
    Settle();
    EXPECT_EQ(editor->newItemApplication, "mining") << "the first tab is shown";
    // The filter is compared with exact case and also against the titles: "Lamp" matches the title
    // of "lamp", while "LAMP" matches nothing. "r" is in "iron" and "ore" but not in "lamp", so
    // only their category is offered. An empty filter offers both, in the order in which they
    // first appear in the list.
    const struct
    {
        const char* filter;
        std::vector<std::string> offered;
    } cases[] = {
        {"", {"mining", "furniture"}},
        {"Lamp", {"furniture"}},
        {"LAMP", {}},
        {"r", {"mining"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(editor->OfferedItemCategories(c.filter), c.offered) << c.filter;
    // "IRON" offers nothing with exact case, but "Iron" offers mining, whose grid lists "ore" for
    // "OR" only while ignoring case: "Or" is in no id, "Ore" is the title.
    std::snprintf(WorldEditor::GetItemsWindow().itemFilter.data(), 128, "%s", "Or");
    removeTabBar(WorldEditor::kResourceGroupsTabBar);
    Settle();
    Click(Icon(0));
    ASSERT_NE(editor->selectedResource, nullptr);
    EXPECT_EQ(editor->selectedResource->name, "ore");
}

TEST_F(ItemsEditorWindowTest, ClicksSelectUnlessTheSelectedItemHasUnsavedChanges)
{
    Settle();
    Click(Icon(1));
    ASSERT_NE(editor->selectedResource, nullptr);
    EXPECT_EQ(editor->selectedResource->name, "iron");
    // Set by hand in place of a real edit. From here on a click on another icon must open the
    // warning and leave the selection alone.
    editor->selectedResource->changed = true;
    Click(Icon(0));
    EXPECT_EQ(editor->selectedResource->name, "iron") << "the selection is kept";
    EXPECT_NE(ActiveWindow("Warning!!!##resource_modified"), nullptr);
    ImGuiWindow* warning = ActiveWindow("Warning!!!##resource_modified");
    ASSERT_NE(warning, nullptr);
    // Its OK closes it.
    Click(FindIn(warning, warning->GetID("OK")));
    Frame();
    EXPECT_EQ(ActiveWindow("Warning!!!##resource_modified"), nullptr);
    // The warning does not settle anything by itself. The click goes through only after the record
    // no longer counts as changed.
    editor->selectedResource->changed = false;
    Click(Icon(0));
    EXPECT_EQ(editor->selectedResource->name, "coal");
}

TEST_F(ItemsEditorWindowTest, DragsMoveBeforeTheTargetInTheListAndTheDocument)
{
    Settle();
    // The mining grid shows coal, iron, ore (positions 0, 1, 3 of the list).
    const auto drag = [&](int32_t from, int32_t to) {
        const ImVec2 a = Icon(from);
        const ImVec2 b = Icon(to);
        Frame(a);
        Frame(a, true);
        // A move of 8 pixels with the button held is more than ImGui's default drag threshold of
        // 6, so the press turns into a drag.
        Frame(ImVec2(a.x + 8, a.y), true);
        Frame(ImVec2((a.x + b.x) / 2, a.y), true);
        // The pointer stays over the target for two frames with the button held, so that the
        // target is hovered before the release in the next frame drops the item there.
        Frame(b, true);
        Frame(b, true);
        Frame(b);
        Frame(b);
    };
    editor->selectedResource = &editor->resources[3];
    // Moves "ore", index 3 of the list, in front of "coal". The selection pointed to index 3,
    // which holds "lamp" after the move, so it has to be set again to follow its record.
    drag(2, 0);
    EXPECT_EQ(Order(), "ore,coal,iron,lamp");
    EXPECT_EQ(DocumentOrder(), Order());
    ASSERT_NE(editor->selectedResource, nullptr);
    EXPECT_EQ(editor->selectedResource->name, "ore") << "the selection moves with its record";
    EXPECT_TRUE(editor->resourcesChanged);
    // The grid now shows ore, coal, iron. Dropping "ore" on "iron" puts it before the target:
    // without it the list is coal, iron, lamp, and inserting before "iron" gives coal, ore, iron,
    // lamp. Taking the item out shifts the target by one, which a forward move has to allow for.
    drag(0, 2);
    EXPECT_EQ(Order(), "coal,ore,iron,lamp");
    EXPECT_EQ(DocumentOrder(), Order());
    drag(1, 1);
    EXPECT_EQ(Order(), "coal,ore,iron,lamp") << "onto itself nothing moves";
}

TEST_F(ItemsEditorWindowTest, TheContextMenuRemovesTheItemAndItsSelection)
{
    Settle();
    editor->selectedResource = &editor->resources[1];
    // Cleared so that the check at the end proves the removal set it.
    editor->resourcesChanged = false;
    Click(Icon(1), true);
    ImGuiWindow* menu = ActiveWindow("##Popup_");
    ASSERT_NE(menu, nullptr);
    // Aims at the menu's first entry, half a line below the start of its content. A new entry
    // placed above it would be clicked instead.
    const ImVec2 remove(menu->DC.CursorStartPos.x + 20.0f, menu->DC.CursorStartPos.y + ImGui::GetFontSize() / 2.0f);
    Click(remove);
    EXPECT_EQ(Order(), "coal,lamp,ore");
    EXPECT_EQ(DocumentOrder(), Order());
    // The removed record was the selected one. Had the pointer been kept, it would now refer to
    // "lamp", which moved up to index 1.
    EXPECT_EQ(editor->selectedResource, nullptr);
    EXPECT_TRUE(editor->resourcesChanged);
    EXPECT_TRUE(editor->resourcesDirty);
}

TEST_F(ItemsEditorWindowTest, TheNewItemPopupChecksTheIdAndOffersItsButtons)
{
    using Buttons = WorldEditor::NewItemButtons;
    // All four combinations. An id that is already used leaves only Cancel, whatever the default
    // data holds; otherwise an id from the default data offers a rewrite and a fresh one a plain
    // OK.
    const struct
    {
        bool used;
        bool inDefault;
        Buttons buttons;
    } table[] = {
        {false, false, Buttons::kOk},
        {false, true, Buttons::kRewrite},
        {true, false, Buttons::kCancelOnly},
        {true, true, Buttons::kCancelOnly},
    };
    for (const auto& row : table)
        EXPECT_EQ(WorldEditor::NewItemButtonsFor(row.used, row.inDefault), row.buttons);

    Settle();
    // The button sits right of the list; the popup opens over the screen's middle.
    ImGuiWindow* window = ImGui::FindWindowByName("Items Editor###Items Editor");
    ASSERT_NE(window, nullptr);
    WorldEditor::ItemsWindowState& state = WorldEditor::GetItemsWindow();
    // Looks the popup up anew on each call, so the same helper shows both that it is open and that
    // it has closed.
    const auto popup = [&]() { return ActiveWindow("New Item"); };
    // Keeps the button's position for a second click at the end, after the new item exists.
    const ImVec2 button = Find(window, window->GetID("New Item"), window->DC.CursorStartPos.y + 10.0f);
    const float x = button.x;
    const float y = button.y;
    Click(ImVec2(x, y));
    Frame();
    ASSERT_NE(popup(), nullptr);
    EXPECT_STREQ(state.newItemId.data(), "new_item");
    EXPECT_FALSE(state.newItemIdUsed);

    // The field has the focus: what is typed replaces the id; a space is refused.
    const auto type = [&](const char* text) {
        // Twelve deletions are enough for the longest id in the field here, the eight letters of
        // "new_item". Each press has a frame of its own for the release, so every one counts as a
        // new press.
        for (int i = 0; i < 12; ++i)
        {
            ImmediateGui::SetKey(8, true);
            Frame();
            ImmediateGui::SetKey(8, false);
            Frame();
        }
        for (const char* c = text; *c; ++c)
            ImmediateGui::AddCharacter(*c);
        Frame();
        Frame();
    };
    // The space is refused, so the five typed characters give the four letters of "iron", an id
    // that the list already has.
    type("ir on");
    EXPECT_STREQ(state.newItemId.data(), "iron");
    EXPECT_TRUE(state.newItemIdUsed) << "an id of the list: the first error and no OK";
    EXPECT_FALSE(state.newItemIdInDefault) << "no mod is edited";
    // A fresh id: OK creates it in the shown tab's category and selects it.
    type("torch");
    EXPECT_STREQ(state.newItemId.data(), "torch");
    EXPECT_FALSE(state.newItemIdUsed);
    // The popup is fetched again after the typing and checked before its OK button is searched
    // for.
    ImGuiWindow* open = popup();
    ASSERT_NE(open, nullptr);
    Click(FindIn(open, open->GetID("OK")));
    Frame();
    // The new record is added at the end, fifth after the four from the file. It takes its
    // category from the shown tab, and the selection must point to the record inside the list.
    ASSERT_EQ(editor->resources.size(), 5u);
    EXPECT_EQ(editor->resources.back().name, "torch");
    EXPECT_STREQ(editor->resources.back().resourceElement.GetAttributeText("application"), "mining");
    EXPECT_EQ(editor->selectedResource, &editor->resources.back());
    EXPECT_EQ(popup(), nullptr);

    // The new item is unsaved: "New Item" now warns instead.
    Click(ImVec2(x, y));
    Frame();
    EXPECT_EQ(popup(), nullptr);
    EXPECT_NE(ActiveWindow("Warning!!!##resource_modified"), nullptr);
}

// A dialog that records what it was asked and picks two names.
class RecordingDialog : public IFileDialog
{
public:
    bool Choose(const FileDialogRequest& request, FileDialogChoice& choice) override
    {
        // Keeps a copy of the request, so the test can look at it after the call has returned.
        asked = request;
        choice.folder = "/pics";
        choice.names = {"a.png"};
        // The second name is given only if several files were asked for. The same dialog can
        // therefore show both the joined result and the single path.
        if (request.multiSelect)
            choice.names.push_back("b.png");
        return true;
    }
    FileDialogRequest asked;
};

TEST_F(ItemsEditorWindowTest, ThePickedImageIsTheDialogsPathForPngFiles)
{
    RecordingDialog dialog;
    // The dialog is a local object and only its address is handed over, so it has to be taken out
    // again before the test returns. The checks in between do not end the test when they fail, so
    // the last line is reached.
    FileDialogs::SetDialog(&dialog);
    // Folder and name are joined with a slash, and several paths with a semicolon. The first
    // argument arrives as the initial folder, the second as multi-select and the third, used in
    // the next call, as save.
    EXPECT_EQ(WorldEditor::PickImageFile("gfx", true, false), "/pics/a.png;/pics/b.png");
    EXPECT_EQ(dialog.asked.patterns, std::vector<std::string>{"*.png"});
    EXPECT_EQ(dialog.asked.defaultExtension, "png");
    EXPECT_EQ(dialog.asked.initialFolder, "gfx");
    EXPECT_TRUE(dialog.asked.multiSelect);
    EXPECT_EQ(WorldEditor::PickImageFile("gfx", false, true), "/pics/a.png") << "one path without multi-select";
    EXPECT_TRUE(dialog.asked.save);
    FileDialogs::SetDialog(nullptr);
}
} // namespace
