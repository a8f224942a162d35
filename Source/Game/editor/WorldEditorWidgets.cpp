// The small widgets of the world editor's windows: the refresh button, the integer attribute
// field, the trimmed text field, the one-button message popup and the resource picker.
#include "Source/Game/editor/EditorWidgets.h"
#include "Source/Game/editor/WorldEditor.h"

#include "Source/Game/tools/EditorImageWidgets.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Immediate-mode widgets that the editor's windows call each frame, where a return value reports
// what happened in that frame alone. The attribute field and the trimmed text field write an edit
// back into the caller's data and return whether one was made. The message popup and the picker
// draw only while their popup is open, so the caller opens it under the same name first. The
// picker draws on the editor's resource groups, and its filter and selection live in the one state
// below, shared by its callers and kept when the popup closes.
WorldEditor::ResourcePickerState s_picker;

constexpr float kWidgetButtonWidth = 120.0f;

// Shifts only A to Z, so the result does not depend on the locale and the bytes of UTF-8 letters
// pass unchanged.
std::string PickerLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Wraps at 35 font heights, so a 13 pixel font gives lines of up to 455 pixels.
void WidgetTooltip(const char* text)
{
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 35.0f);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}
} // namespace

bool RefreshListButton(const char* id)
{
    // Formatted on the stack: the lists' steady frames allocate nothing.
    char label[256];
    // ImGui takes the widget's identity from the part after "###" and shows only the "R", so
    // several lists in one window need different ids. An id too long for the buffer is cut.
    std::snprintf(label, sizeof label, "R###refresh_button_%s", id ? id : "");
    const bool pressed = ImGui::Button(label);
    if (ImGui::IsItemHovered())
        WidgetTooltip("refresh list values");
    return pressed;
}

// Reads an optional run of blanks, one sign and the digits up to the first other character: "
// -12px" gives -12, and a text without leading digits gives 0.
int32_t LeadingAttributeInt(const engXmlNode& element, const char* attributeName)
{
    std::string text;
    element.GetAttribute(attributeName, text);
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    // Capping at 2^31 after each digit keeps the 64-bit sum from overflowing however long the text
    // is. That cap is just enough for both ends: negated it is INT32_MIN, and as a positive number
    // the clamp below brings it to INT32_MAX.
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), int64_t{1} << 31);
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool IntAttributeField(const char* label, engXmlNode element, const char* attributeName, int32_t width)
{
    int value = LeadingAttributeInt(element, attributeName);
    // A width below 1 leaves ImGui's current item width in force; the push and the pop must test
    // the same condition to stay balanced.
    if (width >= 1)
        ImGui::PushItemWidth(static_cast<float>(width));
    const bool changed = ImGui::InputInt(label, &value, 1, 100);
    if (width >= 1)
        ImGui::PopItemWidth();
    // Written only on a change, so merely showing an attribute such as "12px" does not rewrite it
    // as 12.
    if (changed)
        element.SetAttributeInt(attributeName, value);
    return changed;
}

WorldEditor::ResourcePickerState& WorldEditor::GetResourcePicker() { return s_picker; }

// The caller's text is trimmed even when nothing is edited and false is returned. A fresh edit is
// stored as typed, and its outer blanks go at the next call.
bool WorldEditor::EditText(const char* label, std::string& text, float width, bool multiLine)
{
    constexpr const char* kBlanks = " \n\r\t";
    const size_t first = text.find_first_not_of(kBlanks);
    // Trimmed in place, so that a text without blanks at its ends is not copied every frame.
    if (first == std::string::npos)
        text.clear();
    else
    {
        // The tail goes first, because cutting the head would shift the positions: "  ab " has
        // first = 2, loses what follows index 3, then its first two characters.
        text.erase(text.find_last_not_of(kBlanks) + 1);
        text.erase(0, first);
    }
    char buffer[1024];
    const size_t length = std::min(text.size(), sizeof buffer - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    if (width > 0.0f)
        ImGui::PushItemWidth(width);
    const bool edited = multiLine ? ImGui::InputTextMultiline(label, buffer, sizeof buffer)
                                  : ImGui::InputText(label, buffer, sizeof buffer);
    if (width > 0.0f)
        ImGui::PopItemWidth();
    if (edited)
        text = buffer;
    return edited;
}

bool WorldEditor::MessagePopup(const char* id, const std::string& text, const char* button)
{
    // EndPopup may be called only when BeginPopupModal returned true, hence the early return.
    if (!ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return false;
    ImGui::TextUnformatted(text.c_str());
    const bool pressed = ImGui::Button(button, ImVec2(kWidgetButtonWidth, 0.0f));
    if (pressed)
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return pressed;
}

// The pointer leads into resourceIndex.entries and holds only while that list is unchanged. A
// position beyond the list counts as not found.
const Editor::SimpleResourceData* WorldEditor::FindCatalogueEntry(const std::string& id) const
{
    const auto found = resourceIndex.positions.find(id);
    if (found == resourceIndex.positions.end() || found->second >= resourceIndex.entries.size())
        return nullptr;
    return &resourceIndex.entries[found->second];
}

// Accepts a single path component: "a/b", "..", and names with control characters are refused.
bool WorldEditor::IsPlainFileName(const std::string& name, bool allowEmpty)
{
    if (name.empty())
        return allowEmpty;
    if (name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Without the cast, bytes of UTF-8 letters could be negative chars and fall under the 0x20
        // test.
        const auto u = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || u < 0x20 || u == 0x7F;
    });
}

// An entry that names a mod is listed only while that mod is open; one without a mod is open to
// the filter alone, which may match the name or the title.
bool WorldEditor::PickerListsEntry(const Editor::SimpleResourceData& entry, const std::string& filter)
{
    if (!entry.mod.empty() && entry.mod != GetOpenMod())
        return false;
    const std::string lower = PickerLower(filter);
    return lower.empty() || PickerLower(entry.name).find(lower) != std::string::npos ||
           PickerLower(entry.title).find(lower) != std::string::npos;
}

// Returns the chosen name in the one frame it is accepted, and an empty string in every other
// frame.
std::string WorldEditor::ResourcePicker(const char* popupName)
{
    std::string accepted;
    ImGui::SetNextWindowSize(ImVec2(500.0f, 600.0f), ImGuiCond_FirstUseEver);
    if (!ImGui::BeginPopupModal(popupName, nullptr, 0))
        return accepted;
    ImGui::InputText("filter", s_picker.filter.data(), s_picker.filter.size());
    // At the initial width of 500 this is 400, which gives the name column 160 and the title
    // column 240.
    const float width = ImGui::GetWindowWidth() - 100.0f;
    const auto setColumns = [width]() {
        ImGui::Columns(4, "resource_columns", true);
        ImGui::SetColumnWidth(0, 40.0f);
        ImGui::SetColumnWidth(1, 40.0f);
        ImGui::SetColumnWidth(2, 0.4f * width);
        ImGui::SetColumnWidth(3, 0.6f * width);
    };
    // The header in a region of the list's width, so that its columns lie where the list's do.
    ImGui::BeginChild(2, ImVec2(ImGui::GetWindowWidth() - 50.0f, ImGui::GetFrameHeightWithSpacing()), false,
                      ImGuiWindowFlags_NoScrollbar);
    setColumns();
    ImGui::Separator();
    for (const char* header : {"", "Id", "Name", "Title"})
    {
        ImGui::TextUnformatted(header);
        ImGui::NextColumn();
    }
    ImGui::Separator();
    ImGui::Columns(1);
    ImGui::EndChild();

    const std::string filter = s_picker.filter.data();
    ImGui::BeginChild(1, ImVec2(ImGui::GetWindowWidth() - 50.0f, ImGui::GetWindowHeight() - 120.0f), false);
    setColumns();
    int32_t row = 0;
    for (const ResourceGroup& group : resourceGroups)
    {
        // Leaving the columns lets the group's heading span the whole list; they are set up again
        // for its rows.
        ImGui::Columns(1);
        ImGui::Separator();
        ImGui::Text("[%s]", group.first.c_str());
        ImGui::Separator();
        setColumns();
        for (const Editor::SimpleResourceData& entry : group.second)
        {
            if (!PickerListsEntry(entry, filter))
                continue;
            const bool selected = entry.name == s_picker.selected;
            // The number runs on across the groups, so each row's label, and with it its ImGui id,
            // is unique in the list. The selection is kept by name, as filtering renumbers the
            // rows.
            const std::string label = std::to_string(row++);
            if (ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_SpanAllColumns, ImVec2(0.0f, 32.0f)))
                s_picker.selected = entry.name;
            if (selected)
                ImGui::SetItemDefaultFocus();
            ImGui::NextColumn();
            EditorImage(entry.icon, ImVec2(32.0f, 32.0f));
            ImGui::NextColumn();
            ImGui::TextUnformatted(entry.name.c_str());
            ImGui::NextColumn();
            ImGui::TextUnformatted(entry.title.c_str());
            ImGui::NextColumn();
        }
    }
    ImGui::Columns(1);
    ImGui::EndChild();
    ImGui::Columns(1);
    ImGui::Separator();
    if (!s_picker.selected.empty())
    {
        // The first click of a double click on a row has already selected it, so the second one
        // accepts it.
        if (ImGui::Button("OK", ImVec2(kWidgetButtonWidth, 0.0f)) ||
            ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) || ImGui::IsMouseDoubleClicked(0))
        {
            accepted = s_picker.selected;
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
    }
    if (accepted.empty() && (ImGui::Button("Cancel", ImVec2(kWidgetButtonWidth, 0.0f)) ||
                             ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return accepted;
}
