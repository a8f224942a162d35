// The editors' pickers and value fields.
#include "Source/Game/tools/EditorPickers.h"

#include "core/HashString.h"
#include "framework/layout/engRequestParam.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace Editor
{
namespace
{
// Draws pickers that edit the caller's value: each call shows the current value, applies a click
// and reports it. The combos first test the value against the list, let ComboScope set frame
// colour and width, then submit the entries under ids made from their list positions. The two
// grouped combos take their order from GroupsInShownOrder, and the check list takes its columns
// from CheckListGroupStarts. GetNamedInt stands apart and reads an integer from a map keyed by
// name hash.
const ImVec4 kInvalidFrame(1.0f, 0.2f, 0.2f, 1.0f);
// Escape as the editors' key map numbers it.
constexpr int kEscapeKey = 27;

// Pushes the red frame for an invalid value and the item width; Pop undoes both.
struct ComboScope
{
    // Remembered from construction, because the value may become valid while the scope lives, and
    // the destructor must pop exactly what was pushed.
    bool coloured;
    ComboScope(bool valid, int32_t width) : coloured(!valid)
    {
        if (coloured)
            ImGui::PushStyleColor(ImGuiCol_FrameBg, kInvalidFrame);
        ImGui::PushItemWidth(static_cast<float>(width));
    }
    ~ComboScope()
    {
        ImGui::PopItemWidth();
        if (coloured)
            ImGui::PopStyleColor();
    }
};

// The empty entry first: selected and focused by default when the value is empty. Its text is
// empty; "##" gives it an id of its own at the list's root.
bool EmptyEntry(bool empty)
{
    const bool chosen = ImGui::Selectable("##empty", empty);
    if (empty)
        ImGui::SetItemDefaultFocus();
    return chosen;
}
} // namespace

std::vector<std::pair<std::string, std::vector<size_t>>> GroupsInShownOrder(const std::vector<std::string>& groups)
{
    std::vector<std::pair<std::string, std::vector<size_t>>> out;
    for (size_t i = 0; i < groups.size(); ++i)
    {
        // Entries of one group need not be neighbours: "b", "a", "b" gives b with positions 0 and
        // 2, and a with position 1.
        auto found = std::find_if(out.begin(), out.end(), [&](const auto& g) { return g.first == groups[i]; });
        if (found == out.end())
        {
            out.emplace_back(groups[i], std::vector<size_t>());
            // emplace_back may move the vector's storage, which invalidates the old iterator, so
            // it is taken anew.
            found = out.end() - 1;
        }
        found->second.push_back(i);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return out;
}

std::vector<size_t> CheckListGroupStarts(size_t count, int32_t columns)
{
    std::vector<size_t> starts;
    // Integer division, so a remainder opens a further group: 10 options in 3 columns give per = 3
    // and starts at 0, 3, 6 and 9. With 2 options in 3 columns per is 0, and the test for that
    // below must stand before the modulo, which would divide by zero.
    const size_t per = columns > 0 ? count / static_cast<size_t>(columns) : count;
    for (size_t i = 0; i < count; ++i)
        if (i == 0 || per == 0 || i % per == 0)
            starts.push_back(i);
    return starts;
}

bool GroupedCombo(const GroupedList& list, const char* label, int32_t width, std::string& value)
{
    // Only the name is compared, since value does not hold the group; a name listed in two groups
    // shows as selected in both.
    const bool valid =
        value.empty() || std::any_of(list.begin(), list.end(), [&](const auto& p) { return p.second == value; });
    ComboScope scope(valid, width);
    bool changed = false;
    if (ImGui::BeginCombo(label, value.c_str(), ImGuiComboFlags_HeightLargest))
    {
        if (EmptyEntry(value.empty()))
        {
            value.clear();
            changed = true;
        }
        // Built only while the list is open. The group names are copied in list order, so the
        // positions that come back index the list directly.
        std::vector<std::string> groups;
        groups.reserve(list.size());
        for (const auto& pair : list)
            groups.push_back(pair.first);
        for (const auto& [group, entries] : GroupsInShownOrder(groups))
        {
            ImGui::Separator();
            ImGui::Text("[%s]", group.c_str());
            for (size_t i : entries)
            {
                const std::string& name = list[i].second;
                const bool selected = name == value;
                // The position in the list as id keeps equal names in different groups apart.
                ImGui::PushID(static_cast<int>(i));
                if (ImGui::Selectable(name.c_str(), selected))
                {
                    value = name;
                    changed = true;
                }
                if (selected)
                    ImGui::SetItemDefaultFocus();
                ImGui::PopID();
            }
        }
        ImGui::EndCombo();
    }
    return changed;
}

bool KeyValModCombo(const std::vector<KeyValModString>& list, const char* label, int32_t width,
                    KeyValModString& current)
{
    // The key decides validity and selection; the value is just the text shown, so a key not in
    // the list still shows its own text, on the red frame.
    const bool valid = current.key.empty() || std::any_of(list.begin(), list.end(), [&](const KeyValModString& e) {
                           return e.key == current.key;
                       });
    ComboScope scope(valid, width);
    bool changed = false;
    if (ImGui::BeginCombo(label, current.value.c_str(), ImGuiComboFlags_HeightLargest))
    {
        if (EmptyEntry(current.key.empty()))
        {
            current.key.clear();
            current.value.clear();
            changed = true;
        }
        std::vector<std::string> mods;
        mods.reserve(list.size());
        for (const KeyValModString& entry : list)
            mods.push_back(entry.mod);
        for (const auto& [mod, entries] : GroupsInShownOrder(mods))
        {
            if (!mod.empty())
            {
                ImGui::Separator();
                ImGui::Text("[%s]", mod.c_str());
            }
            for (size_t i : entries)
            {
                const KeyValModString& entry = list[i];
                const bool selected = entry.key == current.key;
                ImGui::PushID(static_cast<int>(i));
                if (ImGui::Selectable(entry.value.c_str(), selected))
                {
                    // Copies the whole entry, so the mod changes along with key and value.
                    current = entry;
                    changed = true;
                }
                if (selected)
                    ImGui::SetItemDefaultFocus();
                ImGui::PopID();
            }
        }
        ImGui::EndCombo();
    }
    return changed;
}

bool StringCombo(const std::vector<std::string>& list, const char* label, int32_t width, std::string& value)
{
    const bool valid = std::find(list.begin(), list.end(), value) != list.end();
    ComboScope scope(valid, width);
    bool changed = false;
    if (ImGui::BeginCombo(label, value.c_str(), ImGuiComboFlags_HeightLargest))
    {
        for (size_t i = 0; i < list.size(); ++i)
        {
            const bool selected = list[i] == value;
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(list[i].c_str(), selected))
            {
                value = list[i];
                changed = true;
            }
            if (selected)
                ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    return changed;
}

bool CheckListPopup(const char* id, const std::vector<std::string>& options, std::vector<std::string>& selected,
                    int32_t columns)
{
    bool changed = false;
    ImGui::PushID(id);
    // The right edge is measured before the text moves the cursor; the button then starts 40
    // pixels to the left of it.
    const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    std::string joined;
    for (size_t i = 0; i < selected.size(); ++i)
        joined += (i ? "," : "") + selected[i];
    // The text goes through "%s" so that a percent sign in an option is not read as a format.
    ImGui::TextWrapped("%s", joined.c_str());
    ImGui::SameLine();
    ImGui::SetCursorPosX(right - 40.0f);
    // Opening and beginning the popup both happen under the pushed id; at different levels of the
    // id stack they would name different popups.
    if (ImGui::Button("edit"))
        ImGui::OpenPopup(id);
    if (ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
    {
        const std::vector<size_t> starts = CheckListGroupStarts(options.size(), columns);
        size_t group = 0;
        for (size_t i = 0; i < options.size(); ++i)
        {
            if (group < starts.size() && starts[group] == i)
            {
                // The previous column must be closed before SameLine can put the next one beside
                // it.
                if (group > 0)
                {
                    ImGui::EndGroup();
                    ImGui::SameLine();
                }
                ImGui::BeginGroup();
                ++group;
            }
            ImGui::PushID(static_cast<int>(i));
            const auto at = std::find(selected.begin(), selected.end(), options[i]);
            bool checked = at != selected.end();
            if (ImGui::Checkbox(options[i].c_str(), &checked))
            {
                // A new choice goes to the end, so the selection keeps the order of ticking, not
                // that of the options. The iterator is used before anything else changes the
                // vector, so it is still valid for erase.
                if (checked && at == selected.end())
                    selected.push_back(options[i]);
                else if (!checked && at != selected.end())
                    selected.erase(at);
                changed = true;
            }
            ImGui::PopID();
        }
        // The last column is still open here; without options none was begun, and an EndGroup
        // would have no partner.
        if (!options.empty())
            ImGui::EndGroup();
        if (ImGui::Button("Close", ImVec2(120.0f, 0.0f)) || ImGui::IsKeyPressed(kEscapeKey, true))
            ImGui::CloseCurrentPopup();
        // Needed even after CloseCurrentPopup, because BeginPopupModal returned true on this
        // frame.
        ImGui::EndPopup();
    }
    ImGui::PopID();
    return changed;
}

bool InputVec2(const char* label, vec2f& value, const char* format)
{
    // ImGui edits two adjacent floats, so the vector is copied out and written back only on a
    // change.
    float pair[2] = {value.x, value.y};
    if (!ImGui::InputFloat2(label, pair, format))
        return false;
    value = {pair[0], pair[1]};
    return true;
}

bool InputFloat(const char* label, float& value, const char* format)
{
    // A step of 0 leaves out the plus and minus buttons, so the fast step of 1 has nothing to act
    // on.
    return ImGui::InputFloat(label, &value, 0.0f, 1.0f, format, ImGuiInputTextFlags_CharsScientific);
}

bool InputString(const char* label, std::string& value, bool readOnly)
{
    std::array<char, 1024> buffer{};
    // Copying at most 1023 bytes into the zeroed buffer leaves a terminating null, which InputText
    // and the assignment below rely on.
    std::memcpy(buffer.data(), value.data(), std::min(value.size(), buffer.size() - 1));
    if (!ImGui::InputText(label, buffer.data(), buffer.size(), readOnly ? ImGuiInputTextFlags_ReadOnly : 0))
        return false;
    value = buffer.data();
    return true;
}
} // namespace Editor

bool GetNamedInt(const std::map<uint32_t, engRequestParam>& values, const char* name, int32_t& out)
{
    // The map holds name hashes as keys, so the name is hashed for the lookup. A missing name ends
    // the test before ToInt and leaves out untouched.
    const auto found = values.find(HashString(name).Hash());
    return found != values.end() && found->second.ToInt(out);
}
