// The items editor's window: its keys, the revert of unsaved changes, the item list with its tabs,
// icon grid, drag and drop and context menu, the new-item popup, and the image-file dialog the
// item panels share.
#include "Source/Game/editor/EditorDataLoaders.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/tools/EditorImageWidgets.h"
#include "Source/Game/tools/TabBar.h"

#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace ItemsWindowDrawing
{
namespace
{
// Holds the filter, popup texts and revert request between frames, since ImGui redraws the window
// from scratch each time.
WorldEditor::ItemsWindowState s_window;

// ImGui shows only the part before "##" but makes the id from the whole string.
constexpr const char* kModifiedWarning = "Warning!!!##resource_modified";
constexpr const char* kNewItemPopup = "New Item";
constexpr const char* kDragPayload = "RESOURCE_ITEM";
constexpr float kPopupButtonWidth = 120.0f;
constexpr float kIconSize = 32.0f;
constexpr int32_t kIconsPerRow = 9;
const ImVec4 kSelectedColour(0.3f, 0.8f, 0.3f, 1.0f);
const ImVec4 kRevertColour(0.9f, 0.2f, 0.2f, 1.0f);
const ImVec4 kErrorColour(1.0f, 0.0f, 0.0f, 1.0f);

// Whether the record's category is the text, without copying its attribute.
bool InCategory(const WorldEditor::ResourceData& record, const char* category)
{
    if (!record.resourceElement.IsValid())
        return false;
    // The attribute may be absent, and strcmp must not be given null.
    const char* application = record.resourceElement.GetAttributeText("application");
    return application && std::strcmp(application, category) == 0;
}

// Whether the filter occurs in the text, letters compared without regard to case; no copies, so
// that the list's frames allocate nothing.
bool ContainsIgnoringCase(const std::string& text, const char* filter)
{
    const size_t length = std::strlen(filter);
    if (length == 0)
        return true;
    // Only A to Z are folded; other bytes, such as those of UTF-8 letters, have to match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The sum on the left avoids an unsigned underflow of size minus length. For "Iron" and "iro"
    // the places 0 and 1 are tried; a filter longer than the text gives no pass and so false.
    for (size_t at = 0; at + length <= text.size(); ++at)
    {
        size_t i = 0;
        while (i < length && lower(text[at + i]) == lower(filter[i]))
            ++i;
        if (i == length)
            return true;
    }
    return false;
}

bool ListsRecord(const WorldEditor::ResourceData& record, const char* filter)
{
    return ContainsIgnoringCase(record.name, filter) || ContainsIgnoringCase(record.title, filter);
}

// Chooses which tabs DrawItemList offers, with case respected, whereas ListsRecord chooses the
// icons inside a tab without regard to case.
bool MatchesExactly(const WorldEditor::ResourceData& record, const char* filter)
{
    return !*filter || record.name.find(filter) != std::string::npos || record.title.find(filter) != std::string::npos;
}
} // namespace
} // namespace ItemsWindowDrawing

WorldEditor::ItemsWindowState& WorldEditor::GetItemsWindow() { return ItemsWindowDrawing::s_window; }

std::string WorldEditor::PickImageFile(const std::string& initialFolder, bool multiSelect, bool save)
{
    using namespace std::string_literals;
    // The "s" suffix keeps the whole literal with its embedded zeros, which separate the label
    // from the pattern; as a plain pointer the text would end at the first zero.
    return ShowFileDialog(initialFolder, u"Image Files (*.png)\0*.png\0"s, u"png", multiSelect, save);
}

// Drops the documents and records, so that the LoadItemRecords call that follows in
// DrawItemsEditor reads them anew from the files.
void WorldEditor::RevertItems()
{
    ItemsWindowState& state = GetItemsWindow();
    state.revertRequested = false;
    // The selection is remembered by name, because the reload makes new records and the old
    // address means nothing afterwards.
    state.revertedName = selectedResource ? selectedResource->name : std::string();
    state.reselect = true;
    selectedResource = nullptr;
    // An emptied document is what lets LoadItemRecords pass its IsLoaded test again.
    resourcesXml.Clear();
    recipesXml.Clear();
    blocksXml.Clear();
    itemsXml.Clear();
    // Objects held through the records are released while the list still exists; clearing first
    // would lose the pointers to them.
    for (ResourceData& record : resources)
        ReleaseResourceObjects(record);
    resources.clear();
    resourcesChanged = false;
}

const char* WorldEditor::ItemsEditorTitle(bool modified)
{
    // ImGui makes the id only from "###" onwards, so the window keeps its identity when the star
    // appears or goes.
    return modified ? "Items Editor *###Items Editor" : "Items Editor ###Items Editor";
}

bool WorldEditor::MayLeaveSelectedItem() const { return !selectedResource || !selectedResource->changed; }

// One frame of the window. Keys and a pending revert come first, then loading, then drawing, so
// the panels work on a list that was settled before them.
void WorldEditor::DrawItemsEditor()
{
    if (screen != kItemsScreen)
        return;
    ItemsWindowState& state = GetItemsWindow();
    const ImGuiIO& io = ImGui::GetIO();
    if (io.KeyCtrl && ImGui::IsKeyPressed(static_cast<int>(kKeyS)))
        SaveItems();
    if (io.KeyCtrl && ImGui::IsKeyPressed(static_cast<int>(kKeyO)))
        ReloadItemData();
    // The button below only sets the flag. The revert waits for the next frame, because the panels
    // drawn after the button still use the selected record.
    if (state.revertRequested)
        RevertItems();
    LoadItemRecords();
    if (state.reselect)
    {
        state.reselect = false;
        // If the remembered name is no longer among the loaded records, nothing is selected.
        for (ResourceData& record : resources)
            if (record.name == state.revertedName)
            {
                selectedResource = &record;
                break;
            }
    }

    ImGui::SetNextWindowPos(ImVec2(0.0f, 20.0f));
    // Starting at 20 with the height reduced by 30, the window on a display 1080 high ends at 1050
    // + 20 = 1070, which leaves 10 free below.
    ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x, io.DisplaySize.y - 30.0f));
    const char* title = ItemsEditorTitle(resourcesChanged);
    bool open = true;
    // A window the GUI does not show keeps its documents: emptying them would drop unsaved edits.
    if (ImGui::Begin(title, &open, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse))
    {
        DrawItemList();
        ImGui::SameLine(0.0f, 30.0f);
        ImGui::BeginGroup();
        DrawNewItem();
        if (resourcesChanged)
        {
            ImGui::SameLine();
            ImGui::PushStyleColor(ImGuiCol_Button, ItemsWindowDrawing::kRevertColour);
            if (ImGui::Button("Revert Changes"))
                state.revertRequested = true;
            ImGui::PopStyleColor();
            ImGui::SameLine();
            if (ImGui::Button("Save"))
                SaveItems();
        }
        DrawRecipe();
        ImGui::EndGroup();
        if (selectedResource)
            DrawSelectedItemPanels();
    }
    // ImGui needs End after each Begin, even when Begin returned false.
    ImGui::End();
    // The close button sets open to false; the next frame then returns at the screen test.
    if (!open)
        screen = kNoScreen;
}

void WorldEditor::DrawItemList()
{
    using namespace ItemsWindowDrawing;
    ItemsWindowState& state = GetItemsWindow();
    ImGui::BeginGroup();
    ImGui::PushItemWidth(410.0f);
    // The filter decides which tabs are offered, so the bar is removed when the text changes and
    // set up again below.
    if (ImGui::InputText("filter", state.itemFilter.data(), state.itemFilter.size()))
        removeTabBar(kResourceGroupsTabBar);
    ImGui::PopItemWidth();
    const char* filter = state.itemFilter.data();

    // The tabs are worked out before the bar begins, so that an empty result can leave without
    // opening one.
    bool offered[std::size(kItemCategories)] = {};
    bool anyOffered = false;
    for (size_t c = 0; c < std::size(kItemCategories); ++c)
    {
        for (const ResourceData& record : resources)
            if (InCategory(record, kItemCategories[c]) && MatchesExactly(record, filter))
            {
                offered[c] = true;
                anyOffered = true;
                break;
            }
    }
    if (!anyOffered)
    {
        // The group opened at the top has to be closed on this early way out too.
        ImGui::EndGroup();
        return;
    }

    // Positions noted while the icons are drawn, -1 for none. Erasing or moving inside the loop
    // would shift the records under its index and references.
    int32_t moveFrom = -1;
    int32_t moveTo = -1;
    int32_t removeAt = -1;
    beginTabBar(kResourceGroupsTabBar, ImVec2(450.0f, 0.0f));
    // The bar's clip rectangle ends with its header, so that the panels beside the list take
    // the pointer.
    endTabBarHeader();
    for (size_t c = 0; c < std::size(kItemCategories); ++c)
    {
        if (!offered[c] || !addTab(kItemCategories[c]))
            continue;
        const char* category = kItemCategories[c];
        // New items get the category of the tab being shown, as DrawNewItem passes this value to
        // CreateItem.
        if (newItemApplication != category)
            newItemApplication = category;
        ImGui::BeginChild(static_cast<ImGuiID>(1), ImVec2(450.0f, ImGui::GetWindowHeight() - 120.0f), false);
        // Counts icons drawn, not records passed, so records filtered out leave no holes in the
        // rows.
        int32_t inRow = 0;
        bool warn = false;
        for (size_t at = 0; at < resources.size(); ++at)
        {
            ResourceData& record = resources[at];
            if (!InCategory(record, category) || !ListsRecord(record, filter))
                continue;
            const int32_t position = static_cast<int32_t>(at);
            // The place in the list keeps the ids of the buttons apart, even for records sharing
            // an icon.
            ImGui::PushID(position);
            // Kept in a local so that the push and pop of the colour agree whatever happens to the
            // selection between them.
            const bool selected = selectedResource == &record;
            if (selected)
                ImGui::PushStyleColor(ImGuiCol_Button, kSelectedColour);
            const bool clicked = EditorImageButton(record.icon, ImVec2(kIconSize, kIconSize), -1,
                                                   ImVec4(0.0f, 0.0f, 0.0f, 0.0f), ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
            if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoDisableHover |
                                           ImGuiDragDropFlags_SourceNoHoldToOpenOthers))
            {
                EditorImage(record.icon, ImVec2(kIconSize, kIconSize));
                // ImGui copies the payload, so passing the address of a local is enough. It
                // carries the index in resources, not the place within the tab.
                ImGui::SetDragDropPayload(kDragPayload, &position, sizeof(position));
                ImGui::EndDragDropSource();
            }
            if (ImGui::BeginDragDropTarget())
            {
                // Without the accept-before-delivery flag ImGui returns the payload only when the
                // mouse button is released, so a drag asks for one move.
                if (const ImGuiPayload* payload =
                        ImGui::AcceptDragDropPayload(kDragPayload, ImGuiDragDropFlags_AcceptNoDrawDefaultRect))
                    if (payload->DataSize == static_cast<int>(sizeof(int32_t)))
                    {
                        // The size was compared first, so the copy reads exactly one index; memcpy
                        // needs no alignment of the payload's data.
                        std::memcpy(&moveFrom, payload->Data, sizeof(int32_t));
                        moveTo = position;
                    }
                ImGui::EndDragDropTarget();
            }
            // While the button is held, a line runs from the point of the click to the pointer.
            if (ImGui::IsItemActive())
                ImGui::GetForegroundDrawList()->AddLine(ImGui::GetIO().MouseClickedPos[0], ImGui::GetIO().MousePos,
                                                        ImGui::GetColorU32(ImGuiCol_Button), 4.0f);
            if (selected)
                ImGui::PopStyleColor();
            char menu[300];
            // A name too long for the buffer is cut off by snprintf; the id pushed above still
            // keeps the menus apart.
            std::snprintf(menu, sizeof(menu), "Item Context%s", record.name.c_str());
            if (ImGui::BeginPopupContextItem(menu))
            {
                if (ImGui::MenuItem("Remove Item"))
                    removeAt = position;
                ImGui::MenuItem("Clone Item", nullptr, false, false);
                ImGui::EndPopup();
            }
            if (clicked && !selected)
            {
                // The click is refused while the selected record has unsaved changes. The popup is
                // opened after the loop, outside the id pushed for this icon.
                if (!MayLeaveSelectedItem())
                    warn = true;
                else
                {
                    selectedResource = &record;
                    BuildSkinPreview();
                }
            }
            if (ImGui::IsItemHovered())
            {
                ImGui::BeginTooltip();
                ImGui::PushTextWrapPos(ImGui::GetFontSize() * 35.0f);
                ImGui::Text("[%s] %s", record.name.c_str(), record.title.c_str());
                ImGui::PopTextWrapPos();
                ImGui::EndTooltip();
            }
            ImGui::PopID();
            // The first eight icons of a row ask for the next one beside them; the ninth sets the
            // count back to 0 and lets the line end.
            if (++inRow < kIconsPerRow)
                ImGui::SameLine();
            else
                inRow = 0;
        }
        // Ends a row left open by the last SameLine.
        ImGui::NewLine();
        // Opened in the id scope the modal is drawn in.
        if (warn)
            ImGui::OpenPopup(kModifiedWarning);
        // Draws the popup if it is already open; with false and null it does not open it.
        CloneIdPopup(false, nullptr);
        DrawModifiedWarning();
        ImGui::EndChild();
    }
    // The list changes after its last button: a removal, else a move.
    if (removeAt >= 0 && static_cast<size_t>(removeAt) < resources.size())
    {
        if (selectedResource == &resources[static_cast<size_t>(removeAt)])
            selectedResource = nullptr;
        DeleteItemRecord(resources[static_cast<size_t>(removeAt)]);
    }
    else if (moveFrom >= 0 && moveTo >= 0)
        MoveItemRecord(static_cast<size_t>(moveFrom), static_cast<size_t>(moveTo));
    endTabBar();
    ImGui::EndGroup();
}

// ImGui popup ids depend on the id stack, so this is called in the same scope as the OpenPopup it
// belongs to: once in the list's child window and once beside the New Item button.
void WorldEditor::DrawModifiedWarning()
{
    if (ImGui::BeginPopupModal(ItemsWindowDrawing::kModifiedWarning, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
    {
        ImGui::TextUnformatted("You have unsaved changes.");
        if (ImGui::Button("OK", ImVec2(ItemsWindowDrawing::kPopupButtonWidth, 0.0f)))
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
}

WorldEditor::NewItemButtons WorldEditor::NewItemButtonsFor(bool idUsed, bool idInDefault)
{
    // An id already in the package outweighs one in the game: with both true only Cancel is
    // offered, so no second record of that name can be made here.
    if (idUsed)
        return NewItemButtons::kCancelOnly;
    return idInDefault ? NewItemButtons::kRewrite : NewItemButtons::kOk;
}

void WorldEditor::DrawNewItem()
{
    using namespace ItemsWindowDrawing;
    ItemsWindowState& state = GetItemsWindow();
    if (ImGui::Button("New Item"))
    {
        if (!MayLeaveSelectedItem())
            ImGui::OpenPopup(kModifiedWarning);
        else
        {
            // Each opening starts afresh, so results and text from an earlier use do not show.
            state.newItemIdUsed = false;
            state.newItemIdInDefault = false;
            std::snprintf(state.newItemId.data(), state.newItemId.size(), "%s", "new_item");
            ImGui::OpenPopup(kNewItemPopup);
        }
    }
    DrawModifiedWarning();
    if (!ImGui::BeginPopupModal(kNewItemPopup, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::InputText("id", state.newItemId.data(), state.newItemId.size(), ImGuiInputTextFlags_CharsNoBlank);
    // Offset -1 means the widget just drawn, the id field. The focus is left alone during a mouse
    // click, which would otherwise be taken from the buttons.
    if (ImGui::IsItemHovered() || (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) &&
                                   !ImGui::IsAnyItemActive() && !ImGui::IsMouseClicked(0)))
        ImGui::SetKeyboardFocusHere(-1);
    const std::string id = state.newItemId.data();
    // Both tests run again each frame, so messages and buttons follow the text as it is typed.
    state.newItemIdUsed = !IsResourceNameFree(id);
    state.newItemIdInDefault = !IsNameFreeInGame(id);
    if (state.newItemIdUsed)
        ImGui::TextColored(kErrorColour, "ERROR: Item with same id is exist.");
    if (state.newItemIdInDefault)
        ImGui::TextColored(kErrorColour,
                           "ERROR: Item with same id is exist in default game. Press 'Rewrite' to replace default "
                           "game item.");
    const NewItemButtons buttons = NewItemButtonsFor(state.newItemIdUsed, state.newItemIdInDefault);
    const char* accept = buttons == NewItemButtons::kOk        ? "OK"
                         : buttons == NewItemButtons::kRewrite ? "Rewrite"
                                                               : nullptr;
    // A null label means the id is taken, and only Cancel is drawn.
    if (accept)
    {
        if (ImGui::Button(accept, ImVec2(kPopupButtonWidth, 0.0f)))
        {
            // Adding to resources can move its records, so the selection is set from the returned
            // pointer.
            selectedResource = CreateItem(id, newItemApplication);
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
    }
    if (ImGui::Button("Cancel", ImVec2(kPopupButtonWidth, 0.0f)))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

// Called only while a record is selected. The properties stand above the tab bar and stay visible
// whichever tab is open.
void WorldEditor::DrawSelectedItemPanels()
{
    ImGui::SameLine();
    ImGui::Dummy(ImVec2(50.0f, 0.0f));
    ImGui::SameLine();
    ImGui::BeginGroup();
    DrawItemProperties();
    ImGui::Dummy(ImVec2(0.0f, 10.0f));
    beginTabBar("#editor_tabs", ImVec2(0.0f, 0.0f));
    endTabBarHeader();
    if (addTab("Item properties"))
        DrawClassProperties();
    if (addTab("Building block properties"))
        DrawBuildingBlockProperties();
    if (addTab("Skin properties"))
        DrawEquipSkin();
    endTabBar();
    ImGui::EndGroup();
}

// Called with open and a source it prepares and opens the popup; any other call only draws it if
// it is open.
void WorldEditor::CloneIdPopup(bool open, const ResourceData* source)
{
    using namespace ItemsWindowDrawing;
    constexpr const char* kPopup = "Set new item id";
    ItemsWindowState& state = GetItemsWindow();
    if (open && source)
    {
        state.cloneSource = source;
        // The underscore keeps the prefix from being empty, on which the loop below would never
        // end.
        state.clonePrefix = GetOpenMod() + "_";
        std::string rest = source->name;
        // Each pass removes one occurrence and searches from the start again. With the mod "my",
        // "my_sword" becomes "sword", and the popup shows "my_" before the field.
        for (size_t at = rest.find(state.clonePrefix); at != std::string::npos; at = rest.find(state.clonePrefix))
            rest.erase(at, state.clonePrefix.size());
        std::snprintf(state.cloneId.data(), state.cloneId.size(), "%s", rest.c_str());
        ImGui::OpenPopup(kPopup);
    }
    if (!ImGui::BeginPopupModal(kPopup, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::TextUnformatted(state.clonePrefix.c_str());
    ImGui::SameLine();
    ImGui::InputText("id", state.cloneId.data(), state.cloneId.size(), ImGuiInputTextFlags_CharsNoBlank);
    if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) && !ImGui::IsAnyItemActive())
        ImGui::SetKeyboardFocusHere(-1);
    // The test uses the full id, so cloning "my_sword" with its text unchanged reports the id as
    // used.
    const std::string id = state.clonePrefix + state.cloneId.data();
    if (!IsResourceNameFree(id))
        ImGui::TextColored(kErrorColour, "ERROR: Item with same id is exist.");
    else if (ImGui::Button("OK", ImVec2(kPopupButtonWidth, 0.0f)))
    {
        // The source is found again by address: the list may have changed since the popup opened.
        for (const ResourceData& record : resources)
            if (&record == state.cloneSource)
            {
                // A separate copy, since DuplicateItem appends to the list being walked and may
                // move the record this reference names. For the same reason the loop must end
                // after it.
                const ResourceData copyOf = record;
                ResourceData* copy = DuplicateItem(copyOf);
                // The copy still carries the source's name, so the new id goes into the record and
                // its resource element alike.
                copy->name = id;
                copy->resourceElement.SetAttribute("name", id.c_str());
                selectedResource = copy;
                break;
            }
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(kPopupButtonWidth, 0.0f)))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}
