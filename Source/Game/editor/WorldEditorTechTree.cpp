// The technology-tree editor (tool 1 of the world editor): the list of the open mod's tree files
// with new, rename, delete, save and load, and the selected tree as a grid of cells (a tier a
// column, a slot a row) with the tier buttons, each cell's properties popup, its items with their
// context menus, the resource picker that adds one, and the link arrows.
#include "Source/Game/editor/WorldEditor.h"

#include "Source/Game/editor/EditorTechTrees.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/tools/EditorImageWidgets.h"
#include "Source/Game/tools/EditorPickers.h"
#include "framework/engFileSys.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace
{
// One state for the whole tool: the selected index into techTrees (-1 for none), the text of the
// name field, the backup and requests of the properties popup, and the tier changes waiting for
// the end of the grid. All cells share it, so requests left by one popup must be cleared before
// the next opens.
WorldEditor::TechTreeWindowState s_tech;
// The rename field takes the keyboard in the frame the rename starts.
bool s_focusRename = false;

constexpr float kTechButtonWidth = 120.0f;
// Added to the name typed in the "New TechTree" popup: "default" becomes "default_techtree.csv".
constexpr const char* kTreeEnding = "_techtree.csv";
constexpr const char* kPropertiesPopup = "Tech Properties##tech_properties";
constexpr const char* kPickerPopup = "Select resource";
// ImGui takes the ID from "###" onwards, so this opens the popup titled "Error###item already
// exist" in DrawTechCell. The text after the marks must be the same in both places.
constexpr const char* kDuplicatePopup = "###item already exist";

// Copies at most 249 characters into the zeroed buffer, so the text is terminated at any length; a
// longer one is cut.
void SetTechName(std::array<char, 250>& buffer, const std::string& text)
{
    buffer.fill('\0');
    std::strncpy(buffer.data(), text.c_str(), buffer.size() - 1);
}

void TechTooltip(const std::string& text)
{
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 35.0f);
    // Drawn unformatted, so a percent sign in a title is shown as it is.
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// Returns the first cell at that position, or null for a gap in the grid. The pointer leads into
// tree.cells and must not be kept once cells are added or removed.
WorldEditor::TechTreeCell* TechCellAt(WorldEditor::TechTreeFile& tree, int32_t tier, int32_t slot)
{
    for (WorldEditor::TechTreeCell& cell : tree.cells)
        if (cell.column == tier && cell.row == slot)
            return &cell;
    return nullptr;
}
} // namespace

WorldEditor::TechTreeWindowState& WorldEditor::GetTechTreeWindow() { return s_tech; }

// Works out the tree's mark from its cells alone, whatever it held before. Code that changes a
// cell sets the cell's mark first and then calls this.
void WorldEditor::RefreshTreeChangedFlag(TechTreeFile& tree)
{
    tree.changed =
        std::any_of(tree.cells.begin(), tree.cells.end(), [](const TechTreeCell& c) { return c.changed; }) ? 1 : 0;
}

// The width of the widest cell in the tier, so that the columns line up in every row. Up to 5
// items keep the minimum of 300 (30 + 50 * 5 = 280), 6 items give 330, and a tier without cells
// gives 0.
int32_t WorldEditor::TechColumnWidth(const TechTreeFile& tree, int32_t tier)
{
    int32_t width = 0;
    for (const TechTreeCell& cell : tree.cells)
        if (cell.column == tier)
            width = std::max(width, std::max(300, 30 + 50 * static_cast<int32_t>(cell.resources.size())));
    return width;
}

// p is the point 40 pixels to the right of the cell's box, level with its top, as DrawTechCell
// leaves the cursor. The offsets rest on that gap and on the box height of 100, so they must
// change along with them.
std::vector<WorldEditor::Triangle> WorldEditor::TechLinkArrows(const TechTreeCell& cell, vec2f p, int32_t width,
                                                               int32_t slots)
{
    std::vector<Triangle> arrows;
    // The left corner of the vertical arrows, chosen so that their tip lies on the middle of the
    // box. For a width of 300 the box runs from p.x - 340 to p.x - 40, its middle is p.x - 190,
    // and x0 + 12 is the same.
    const float x0 = p.x - static_cast<float>(width / 2) - 52.0f;
    if (cell.forward)
        arrows.push_back(
            {vec2f(p.x - 31.0f, p.y + 38.0f), vec2f(p.x - 31.0f, p.y + 62.0f), vec2f(p.x - 7.0f, p.y + 50.0f)});
    // The bottom row has no cell below and the top row none above, so a link flag set there draws
    // nothing.
    if (cell.down && cell.row < slots - 1)
        arrows.push_back({vec2f(x0, p.y + 111.0f), vec2f(x0 + 24.0f, p.y + 111.0f), vec2f(x0 + 12.0f, p.y + 135.0f)});
    if (cell.up && cell.row > 0)
        arrows.push_back({vec2f(x0, p.y - 11.0f), vec2f(x0 + 24.0f, p.y - 11.0f), vec2f(x0 + 12.0f, p.y - 35.0f)});
    return arrows;
}

// Adds a tree to the list and selects it. Without a source it is built in memory; with one, the
// file is copied into the open mod and read back under the new name. A name that is not a plain
// file name is ignored without a message.
void WorldEditor::NewTechTree(const std::string& name, const std::string& copySource)
{
    if (!IsPlainFileName(name, false))
        return;
    TechTreeFile tree;
    if (copySource.empty())
    {
        tree.changed = 1;
        tree.on_disk = 1;
        tree.file_name = name;
        tree.columns = 2;
        tree.rows = 4;
        // Eight cells, two tiers of four slots, matching the columns and rows set above.
        for (int32_t tier = 0; tier < 2; ++tier)
            for (int32_t slot = 0; slot < 4; ++slot)
            {
                TechTreeCell cell;
                // Marked, so that no later refresh of the tree's mark forgets a tree never saved.
                cell.changed = 1;
                cell.column = tier;
                cell.row = slot;
                // The first tier links to the second; the second is the last and has nothing to
                // point to.
                cell.forward = tier == 0 ? 1 : 0;
                cell.name = cell.title = EditorTechTrees::PlaceholderName(tier, slot);
                tree.cells.push_back(std::move(cell));
            }
    }
    else
    {
        // The source comes from the search of the game's data folder: one file name.
        if (IsPlainFileName(copySource, false))
            engFileSys::Instance()->CopyFile("data/" + copySource, EditorTechTrees::TreePath(GetOpenMod(), name));
        ReadTechTreeFile(tree, name);
    }
    techTrees.push_back(std::move(tree));
    // The new tree was put at the end, so with three trees the index is 2.
    s_tech.selected = static_cast<int32_t>(techTrees.size()) - 1;
}

// Returns false when the name is refused, which keeps the rename field open in TechTreeEditor.
// Giving the present name again is accepted and moves no file.
bool WorldEditor::RenameTechTree(size_t index, const std::string& name)
{
    if (index >= techTrees.size() || !IsPlainFileName(name, false))
        return false;
    TechTreeFile& tree = techTrees[index];
    const std::string& mod = GetOpenMod();
    if (name != tree.file_name)
    {
        // Another tree's file would be replaced by the move: refused, nothing is lost.
        for (size_t i = 0; i < techTrees.size(); ++i)
            if (i != index && techTrees[i].file_name == name)
                return false;
        // The list holds what was there at loading time, so the disk is asked as well.
        if (engFileSys::Instance()->IsFileExist(EditorTechTrees::TreePath(mod, name)))
            return false;
        // A tree without a file is renamed in memory alone. The move needs the old name, so
        // file_name is replaced after it.
        if (tree.on_disk)
            engFileSys::Instance()->MoveFile(EditorTechTrees::TreePath(mod, tree.file_name),
                                             EditorTechTrees::TreePath(mod, name));
    }
    tree.file_name = name;
    tree.changed = 1;
    return true;
}

// Erasing shifts the later trees and ends references to them, so a caller that walks techTrees
// must stop after this call.
void WorldEditor::DeleteTechTree(size_t index)
{
    if (index >= techTrees.size())
        return;
    // The file name is read from the entry, so this has to come before the erase.
    if (techTrees[index].on_disk)
        engFileSys::Instance()->DeleteFile(EditorTechTrees::TreePath(GetOpenMod(), techTrees[index].file_name));
    techTrees.erase(techTrees.begin() + static_cast<std::ptrdiff_t>(index));
    // Goes back to the first tree, or to -1 when the list is empty; an index kept from before
    // could point at another tree or past the end.
    s_tech.selected = techTrees.empty() ? -1 : 0;
    s_tech.renaming = false;
}

// Fails in two ways, told apart by duplicateTitle: it holds the title of the cell that already has
// the item, or is empty when the catalogue does not know the id. An item may stand once in the
// whole tree, not once per cell.
bool WorldEditor::AddTechItem(TechTreeFile& tree, TechTreeCell& cell, const std::string& id,
                              std::string& duplicateTitle)
{
    for (const TechTreeCell& other : tree.cells)
        if (EditorTechTrees::HasItemNamed(other.resources, id))
        {
            duplicateTitle = other.title;
            return false;
        }
    // Cleared before the lookup, so that the title of an earlier duplicate does not make the
    // caller show the error again.
    duplicateTitle.clear();
    const Editor::SimpleResourceData* entry = FindCatalogueEntry(id);
    if (!entry)
        return false;
    cell.resources.push_back(TechTree_Item{entry->icon, entry->name, entry->title});
    cell.changed = 1;
    RefreshTreeChangedFlag(tree);
    return true;
}

// Carries out what the popup only noted: the removal or the swap. The other edits are already in
// the cell by then. When both are asked for, the removal wins and the swap is dropped.
void WorldEditor::ApplyTechCellProperties(TechTreeFile& tree, TechTreeCell& cell)
{
    if (s_tech.remove)
    {
        // The cell stays in the grid with its position, links and level; its texts and items go.
        cell.name = cell.title = EditorTechTrees::PlaceholderName(cell.column, cell.row);
        cell.resources.clear();
        // Takes the " + " button away in DrawTechCell until a text is chosen again in the
        // properties.
        cell.placeholder = 1;
        cell.changed = 1;
        RefreshTreeChangedFlag(tree);
    }
    else if (!s_tech.swapName.empty())
    {
        for (TechTreeCell& other : tree.cells)
            if (other.name == s_tech.swapName)
            {
                // The cells trade positions and stay where they are in the vector, so the
                // reference to the cell stays valid. Cells at (0, 1) and (1, 3) end up at (1, 3)
                // and (0, 1) with their names, items and links.
                std::swap(other.column, cell.column);
                std::swap(other.row, cell.row);
                other.changed = 1;
                cell.changed = 1;
                break;
            }
        RefreshTreeChangedFlag(tree);
    }
    // The next cell's popup uses the same fields and must start without a request.
    s_tech.remove = false;
    s_tech.swapName.clear();
    s_tech.swapTitle.clear();
}

// Undoes the edits that the popup wrote straight into the cell, using the copy taken when it was
// opened.
void WorldEditor::CancelTechCellProperties(TechTreeFile& tree, TechTreeCell& cell)
{
    s_tech.swapName.clear();
    s_tech.swapTitle.clear();
    s_tech.remove = false;
    // The copy brings back its own mark too, so a cell changed before the popup opened stays
    // marked, and one that was not becomes unmarked. That is why the tree's mark is worked out
    // again afterwards.
    if (cell.changed)
        cell = s_tech.backup;
    RefreshTreeChangedFlag(tree);
}

void WorldEditor::TechItemContextMenu(const std::string& itemName, TechTreeCell& cell, TechTreeFile& tree)
{
    std::vector<TechTree_Item>& items = cell.resources;
    // The name is enough to find the item, since AddTechItem refuses one that is already in the
    // tree.
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const TechTree_Item& item) { return item.name == itemName; });
    if (found == items.end())
        return;
    const size_t at = static_cast<size_t>(found - items.begin());
    const bool first = at == 0;
    const bool last = at + 1 == items.size();
    bool acted = false;
    // MenuItem is called before the test, so the entry is drawn for the first item as well;
    // choosing it there does nothing.
    if (ImGui::MenuItem("Move left") && !first)
    {
        std::swap(items[at], items[at - 1]);
        acted = true;
    }
    if (ImGui::MenuItem("Move right") && !last)
    {
        std::swap(items[at], items[at + 1]);
        acted = true;
    }
    ImGui::Separator();
    if (ImGui::MenuItem("Move to first") && !first)
    {
        // The items between keep their order: moving C to the front of A B C D gives C A B D,
        // where a swap would give C B A D.
        std::rotate(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(at),
                    items.begin() + static_cast<std::ptrdiff_t>(at) + 1);
        acted = true;
    }
    if (ImGui::MenuItem("Move to last") && !last)
    {
        // The same the other way: B of A B C D goes to the end as A C D B.
        std::rotate(items.begin() + static_cast<std::ptrdiff_t>(at),
                    items.begin() + static_cast<std::ptrdiff_t>(at) + 1, items.end());
        acted = true;
    }
    ImGui::Separator();
    if (ImGui::MenuItem("Remove"))
    {
        // Ends the positions and references into the list. DrawTechCell sees the smaller size and
        // leaves its loop.
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
        acted = true;
    }
    if (acted)
    {
        cell.changed = 1;
        RefreshTreeChangedFlag(tree);
    }
}

namespace
{
// The field takes the keyboard while it is hovered (as it was in the frame before), or while its
// popup has the focus, nothing is active and the left button was not pressed in this frame. The
// caller tells after the field whether it is hovered.
bool s_FocusTechFieldWhenIdleHovered = false;
// Call it right before the input field, since SetKeyboardFocusHere(0) aims at the next widget.
void FocusTechFieldWhenIdle()
{
    if (s_FocusTechFieldWhenIdleHovered || (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) &&
                                            !ImGui::IsAnyItemActive() && !ImGui::IsMouseClicked(0)))
        ImGui::SetKeyboardFocusHere(0);
}
void FocusTechFieldWhenIdleAfter()
{
    // Must follow the field directly, as it asks about the last item drawn. A field that is
    // already active does not count, so the focus is not requested again while typing.
    s_FocusTechFieldWhenIdleHovered = ImGui::IsItemHovered() && !ImGui::IsItemActive();
}
} // namespace

void WorldEditor::TechTreeEditor()
{
    // Cleared on every call, so a tier button pressed in the grid is acted on once, in the same
    // frame.
    s_tech.pendingInsert = -1;
    s_tech.pendingRemove = -1;
    if (screen != kTechTreeScreen)
    {
        // Leaving the screen drops the trees with their unsaved changes; coming back reads them
        // from disk.
        techTrees.clear();
        return;
    }
    LoadTechTrees();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 20.0f), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize, ImGuiCond_Always);
    bool open = true;
    if (ImGui::Begin("TechTree Editor", &open,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse))
    {
        ImGui::BeginGroup();
        ImGui::TextUnformatted("Tech Trees:");
        ImGui::SameLine();
        if (ImGui::Button("New"))
        {
            // Read when the popup opens and kept in the state, so the search does not run in each
            // frame.
            s_tech.copySources = engFileSys::Instance()->FindFiles(EditorTechTrees::kTreePattern, 0);
            s_tech.copySource.clear();
            SetTechName(s_tech.name, "default");
            ImGui::OpenPopup("New TechTree");
        }
        if (ImGui::BeginPopupModal("New TechTree", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        {
            FocusTechFieldWhenIdle();
            ImGui::InputText("File Name", s_tech.name.data(), s_tech.name.size(),
                             ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_CharsNoBlank |
                                 ImGuiInputTextFlags_CallbackCharFilter,
                             &WorldEditor::FileNameInputFilter);
            FocusTechFieldWhenIdleAfter();
            ImGui::SameLine();
            ImGui::TextUnformatted(kTreeEnding);
            if (ImGui::BeginCombo("Copy From", s_tech.copySource.empty() ? "---" : s_tech.copySource.c_str()))
            {
                if (ImGui::Selectable("---", s_tech.copySource.empty()))
                    s_tech.copySource.clear();
                for (const std::string& source : s_tech.copySources)
                {
                    const bool selected = source == s_tech.copySource;
                    if (ImGui::Selectable(source.c_str(), selected))
                        s_tech.copySource = source;
                    if (selected)
                        ImGui::SetItemDefaultFocus();
                }
                ImGui::EndCombo();
            }
            if (ImGui::Button("OK", ImVec2(kTechButtonWidth, 0.0f)))
            {
                // The popup closes whether or not NewTechTree accepted the name.
                NewTechTree(std::string(s_tech.name.data()) + kTreeEnding, s_tech.copySource);
                ImGui::CloseCurrentPopup();
            }
            ImGui::SameLine();
            if (ImGui::Button("Cancel", ImVec2(kTechButtonWidth, 0.0f)))
                ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }

        ImGui::BeginChild(1, ImVec2(200.0f, ImGui::GetWindowHeight() - 100.0f), true);
        for (size_t i = 0; i < techTrees.size(); ++i)
        {
            TechTreeFile& tree = techTrees[i];
            // The index keeps the widgets of the rows apart, whatever their labels are.
            ImGui::PushID(static_cast<int>(i));
            if (s_tech.renaming && static_cast<int32_t>(i) == s_tech.selected)
            {
                if (s_focusRename)
                    ImGui::SetKeyboardFocusHere();
                // Asked for in one frame alone; repeated in each, it would hold the focus in this
                // field.
                s_focusRename = false;
                ImGui::PushItemWidth(-1.0f);
                // A refused name keeps the field open with its text.
                if (ImGui::InputText("##rename", s_tech.name.data(), s_tech.name.size(),
                                     ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll) &&
                    RenameTechTree(i, s_tech.name.data()))
                    s_tech.renaming = false;
                ImGui::PopItemWidth();
                if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
                    s_tech.renaming = false;
            }
            else
            {
                // "* " marks unsaved changes and "!" a tree without a file: both together give "*
                // !a_techtree.csv".
                const std::string label =
                    std::string(tree.changed ? "* " : "") + (tree.on_disk ? "" : "!") + tree.file_name;
                if (ImGui::Selectable(label.c_str(), static_cast<int32_t>(i) == s_tech.selected))
                    s_tech.selected = static_cast<int32_t>(i);
            }
            bool deleted = false;
            if (ImGui::BeginPopupContextItem(("file context menu " + tree.file_name).c_str()))
            {
                if (ImGui::MenuItem("Rename..."))
                {
                    s_tech.selected = static_cast<int32_t>(i);
                    s_tech.renaming = true;
                    s_focusRename = true;
                    // The field gets the whole file name with its ending, because RenameTechTree
                    // adds nothing to what is typed.
                    SetTechName(s_tech.name, tree.file_name);
                }
                ImGui::Separator();
                if (ImGui::MenuItem("Delete...", nullptr, false, tree.on_disk != 0))
                {
                    DeleteTechTree(i);
                    deleted = true;
                }
                ImGui::EndPopup();
            }
            ImGui::PopID();
            // The loop's tree reference ended with the deletion. The break waits until after PopID
            // so that ImGui's ID stack stays balanced; the remaining rows are drawn in the next
            // frame.
            if (deleted)
                break;
        }
        ImGui::EndChild();
        if (std::any_of(techTrees.begin(), techTrees.end(), [](const TechTreeFile& t) { return t.changed; }))
        {
            if (ImGui::Button("Save"))
                SaveTechTrees();
        }
        else
            ImGui::TextDisabled("Save");
        ImGui::SameLine();
        if (ImGui::Button("Load"))
        {
            // LoadTechTrees does nothing while the list has entries, so it is emptied first to
            // force the reading.
            techTrees.clear();
            LoadTechTrees();
        }
        ImGui::EndGroup();

        // Checked on every frame: the index may be -1, or past the end after a load that found
        // fewer files.
        if (s_tech.selected >= 0 && static_cast<size_t>(s_tech.selected) < techTrees.size())
        {
            ImGui::SameLine();
            DrawTechTreeGrid(techTrees[static_cast<size_t>(s_tech.selected)]);
        }
    }
    // Called whether or not Begin returned true, as ImGui requires.
    ImGui::End();
    if (!open)
        screen = kNoScreen;
}

// Draws the grid row by row and then carries out the tier change that a button asked for.
void WorldEditor::DrawTechTreeGrid(TechTreeFile& tree)
{
    ImGui::BeginChild(2, ImVec2(0.0f, ImGui::GetContentRegionAvail().y - 20.0f), false,
                      ImGuiWindowFlags_HorizontalScrollbar);
    ImGui::Dummy(ImVec2(30.0f, 30.0f));
    ImGui::BeginGroup();
    // Numbers the cells drawn in this frame, which gives each one's child window an ID of its own.
    int32_t drawn = 0;
    for (int32_t slot = 0; slot < tree.rows; ++slot)
    {
        for (int32_t tier = 0; tier < tree.columns; ++tier)
        {
            const int32_t width = TechColumnWidth(tree, tier);
            // A gap takes the same room as a cell, so that the cells after it stay in their
            // columns.
            if (TechTreeCell* cell = TechCellAt(tree, tier, slot))
                DrawTechCell(tree, *cell, width, drawn++);
            else
                ImGui::Dummy(ImVec2(static_cast<float>(width), 100.0f));
            ImGui::SameLine(0.0f, 40.0f);
        }
        if (slot < tree.rows - 1)
        {
            ImGui::NewLine();
            ImGui::Dummy(ImVec2(0.0f, 40.0f));
        }
    }
    ImGui::EndGroup();
    ImGui::EndChild();
    // Waits until the loops are done, because adding or removing a tier changes the cells that
    // DrawTechCell works on by reference. The index may equal the number of columns: "Add After"
    // on tier 1 of two gives 2, a new last tier.
    if (s_tech.pendingInsert >= 0)
        InsertTechTreeColumn(tree, s_tech.pendingInsert);
    if (s_tech.pendingRemove >= 0 && s_tech.pendingRemove < tree.columns)
        DeleteTechTreeColumn(tree, s_tech.pendingRemove);
}

void WorldEditor::DrawTechCell(TechTreeFile& tree, TechTreeCell& cell, int32_t width, int32_t drawn)
{
    const int32_t tier = cell.column;
    const int32_t slot = cell.row;
    ImGui::BeginGroup();
    // The tier buttons belong to the cell in the top row, which makes its group taller than the
    // others; the arrow position below allows for that.
    if (slot == 0)
    {
        if (ImGui::Button(("Add Before###add_before_" + std::to_string(tier)).c_str()))
            s_tech.pendingInsert = tier;
        ImGui::SameLine();
        if (ImGui::Button(("Add After###add_after_" + std::to_string(tier)).c_str()))
            s_tech.pendingInsert = tier + 1;
        ImGui::SameLine();
        if (ImGui::Button(("Delete###delete" + std::to_string(tier)).c_str()))
            s_tech.pendingRemove = tier;
        ImGui::Separator();
    }
    ImGui::BeginChild(static_cast<ImGuiID>(100 + drawn), ImVec2(static_cast<float>(width), 100.0f), true);
    ImGui::BeginGroup();
    ImGui::TextUnformatted(cell.title.c_str());
    ImGui::Text("[%s]", cell.name.c_str());
    ImGui::EndGroup();
    ImGui::SameLine(ImGui::GetWindowWidth() - 40.0f);
    if (ImGui::Button("..."))
    {
        // Taken before the popup can touch the cell, for CancelTechCellProperties to restore.
        s_tech.backup = cell;
        ImGui::OpenPopup(kPropertiesPopup);
    }
    // Stays inside the cell's child window, because ImGui looks up a popup name in the ID scope
    // where it was opened. So the one name serves all cells, and the popup shows for the cell
    // whose button was pressed.
    DrawTechProperties(tree, cell);

    std::vector<TechTree_Item>& items = cell.resources;
    for (size_t i = 0; i < items.size(); ++i)
    {
        ImGui::PushID(static_cast<int>(i));
        // Copies, because the context menu below may move or erase the item while its name is
        // still in use.
        const std::string name = items[i].name;
        const std::string title = items[i].title;
        EditorImageButton(items[i].icon, ImVec2(32.0f, 32.0f), -1, ImVec4(0.0f, 0.0f, 0.0f, 0.0f),
                          ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
        bool menuShown = false;
        const size_t before = items.size();
        if (ImGui::BeginPopupContextItem(("item context menu " + name).c_str()))
        {
            TechItemContextMenu(name, cell, tree);
            ImGui::EndPopup();
            menuShown = true;
        }
        if (!menuShown && ImGui::IsItemHovered())
            TechTooltip("[" + name + "] " + title);
        ImGui::PopID();
        ImGui::SameLine();
        // The list changed under the loop: the rest is drawn in the next frame.
        if (items.size() != before)
            break;
    }
    if (items.empty())
        ImGui::NewLine();
    // A placeholder has no tech yet, so it takes no items until a text is chosen for it.
    if (!cell.placeholder)
    {
        if (!items.empty())
            ImGui::SameLine();
        if (ImGui::Button(" + "))
            ImGui::OpenPopup(kPickerPopup);
    }
    // Runs in every frame, also for a closed picker; an empty result means nothing was picked.
    const std::string picked = ResourcePicker(kPickerPopup);
    // An id unknown to the catalogue also fails, but leaves the title empty, so no error is shown
    // for it.
    if (!picked.empty() && !AddTechItem(tree, cell, picked, s_tech.duplicateTitle) && !s_tech.duplicateTitle.empty())
        ImGui::OpenPopup(kDuplicatePopup);
    MessagePopup("Error###item already exist", "item already exist in '" + s_tech.duplicateTitle + "'", "Ok");
    if (cell.level > 0)
    {
        ImGui::SameLine(ImGui::GetWindowWidth() - 40.0f);
        ImGui::Text("%d", cell.level);
    }
    ImGui::EndChild();
    ImGui::EndGroup();
    ImGui::SameLine(0.0f, 40.0f);
    ImVec2 p = ImGui::GetCursorScreenPos();
    // In the top row the group starts with the button line, so the point moves down to the level
    // of the box, where TechLinkArrows expects it.
    if (slot == 0)
        p.y += 30.0f;
    // Fetched after EndChild, so it is the grid's list; the arrows lie in the gaps and would be
    // clipped by the cell's own window.
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImU32 colour = ImGui::GetColorU32(ImVec4(1.0f, 1.0f, 1.0f, 0.7f));
    for (const Triangle& t : TechLinkArrows(cell, vec2f(p.x, p.y), width, tree.rows))
        list->AddTriangle(ImVec2(t[0].x, t[0].y), ImVec2(t[1].x, t[1].y), ImVec2(t[2].x, t[2].y), colour, 3.0f);
}

// Edits go straight into the cell and show in the grid at once. OK adds the removal or swap, and
// Cancel puts back the copy taken at opening.
void WorldEditor::DrawTechProperties(TechTreeFile& tree, TechTreeCell& cell)
{
    if (!ImGui::BeginPopupModal(kPropertiesPopup, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    bool changed = false;
    Editor::KeyValModString current{cell.name, cell.title, std::string()};
    if (Editor::KeyValModCombo(techTexts, "Tech", 0, current))
    {
        // Choosing a text turns a placeholder into a real cell, which can then take items.
        cell.placeholder = 0;
        cell.name = current.key;
        cell.title = current.value;
        changed = true;
    }
    // Checkbox needs a bool while the cell keeps its flags as bytes, so each is converted there
    // and back, and written when it was clicked.
    const auto flag = [&changed](const char* label, uint8_t& value) {
        bool on = value != 0;
        if (ImGui::Checkbox(label, &on))
        {
            value = on ? 1 : 0;
            changed = true;
        }
    };
    flag("forward", cell.forward);
    flag("up", cell.up);
    flag("down", cell.down);
    int level = cell.level;
    if (ImGui::InputInt("level to open", &level, 1, 100))
    {
        // A negative entry becomes 0, and for 0 the grid shows no number.
        cell.level = std::max(level, 0);
        changed = true;
    }
    if (ImGui::BeginCombo("Swap to", s_tech.swapTitle.c_str()))
    {
        if (ImGui::Selectable("##no_swap", s_tech.swapName.empty()))
        {
            s_tech.swapName.clear();
            s_tech.swapTitle.clear();
        }
        for (size_t i = 0; i < tree.cells.size(); ++i)
        {
            const TechTreeCell& other = tree.cells[i];
            // An empty swapName stands for no swap, so a cell without a name cannot be a target.
            if (other.name.empty())
                continue;
            const bool selected = other.name == s_tech.swapName;
            // The index after "##" is not shown but keeps apart cells with equal titles.
            if (ImGui::Selectable((other.title + "##swap" + std::to_string(i)).c_str(), selected))
            {
                s_tech.swapName = other.name;
                s_tech.swapTitle = other.title;
            }
            if (selected)
                ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    // Marks the cell at once, although the removal itself waits for OK. A chosen swap marks
    // nothing until it is applied.
    if (ImGui::Checkbox("remove", &s_tech.remove))
        changed = true;
    if (changed)
    {
        cell.changed = 1;
        RefreshTreeChangedFlag(tree);
    }
    ImGui::Separator();
    if (ImGui::Button("OK", ImVec2(kTechButtonWidth, 0.0f)))
    {
        ApplyTechCellProperties(tree, cell);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(kTechButtonWidth, 0.0f)))
    {
        CancelTechCellProperties(tree, cell);
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// The open mod's tree files: read once into the editor's list, their columns, texts and saving.
void WorldEditor::LoadTechTrees()
{
    // TechTreeEditor calls this in every frame, so a filled list ends it here. While the mod has
    // no tree files the list stays empty and the search runs again each time.
    if (!techTrees.empty())
        return;
    techTreeFiles.clear();
    const std::string pattern = ModSystem::GetModPath(String(GetOpenMod())) + EditorTechTrees::kTreePattern;
    for (const std::string& name : engFileSys::Instance()->FindFiles(pattern, 0))
    {
        techTreeFiles.push_back(name);
        // The entry is made first and filled in place, so the tree is not copied.
        techTrees.emplace_back();
        ReadTechTreeFile(techTrees.back(), name);
    }
}

void WorldEditor::ReadTechTreeFile(TechTreeFile& tree, const std::string& fileName)
{
    // The reader turns item names into catalogue entries through this lookup. It gives null for an
    // unknown name, or for a position beyond the entries, and otherwise a pointer into the index,
    // not a copy.
    EditorTechTrees::ReadTreeFile(tree, fileName, GetOpenMod(), [this](const std::string& name) {
        const auto found = resourceIndex.positions.find(name);
        return found == resourceIndex.positions.end() || found->second >= resourceIndex.entries.size()
                   ? nullptr
                   : &resourceIndex.entries[found->second];
    });
}

void WorldEditor::LoadTechTexts() { techTexts = EditorTechTrees::ReadTexts(GetOpenMod()); }

void WorldEditor::InsertTechTreeColumn(TechTreeFile& tree, int32_t column)
{
    EditorTechTrees::InsertColumn(tree, column);
}

void WorldEditor::DeleteTechTreeColumn(TechTreeFile& tree, int32_t column)
{
    EditorTechTrees::DeleteColumn(tree, column);
}

// Hands over the whole list, not just the selected tree.
bool WorldEditor::SaveTechTrees() { return EditorTechTrees::SaveTrees(techTrees, GetOpenMod()); }
