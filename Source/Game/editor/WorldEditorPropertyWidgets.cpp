// The property widget of the items editor's panels: one schema row drawn over the edited
// object's value list, with the value record made on its first draw, the choice lists refreshed
// by their rules, and the value text converted from and to the widget's state.
#include "Source/Game/editor/EditorModPaths.h"
#include "Source/Game/editor/EditorWidgets.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/tools/EditorPickers.h"
#include "framework/engFileSys.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace PropertyWidgetDrawing
{
namespace
{
// Draws one schema row per EditProperty call: it finds or appends the row's record, makes sure the
// choice list is there, draws the widget for the kind and writes the new text back. Values stay
// text throughout; the parse helpers turn them into numbers for the widget and the format helpers
// turn the result back. A record's unset flag is kept beside its text and is recomputed by the
// widgets on a change. The two grouped lists and the text buffer are shared by the rows, while the
// other choice lists live in the row itself.
Editor::GroupedList s_spineChoices;
Editor::GroupedList s_soundChoices;
// The text widget's copy of the value.
char s_textBuffer[1024];

const ImVec4 kEditedColour(1.0f, 0.3f, 0.3f, 1.0f);
const ImVec4 kSetColour(0.3f, 0.8f, 0.3f, 1.0f);

// Only digits, "+", "-" and ".", and not empty.
bool IsNumberText(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

// The cast drops the fraction, so a minimum of 2.9 gives "2".
std::string MinAsInt(float min) { return std::to_string(static_cast<int32_t>(min)); }

std::string MinAsFloat(float min)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", min);
    return text;
}

// Reads the leading number and ignores what follows it, so "12abc" gives 12; text that does not
// start with a number gives 0.
float ReadFloat(const std::string& text)
{
    char* end = nullptr;
    const float number = std::strtof(text.c_str(), &end);
    return end == text.c_str() ? 0.0f : number;
}

// The value's "|" pieces hold the option.
bool PieceListHolds(std::string_view list, std::string_view option)
{
    size_t start = 0;
    // "<=" also visits the piece after the last "|". Whole pieces are compared, so "ab|c" does not
    // hold "a".
    while (start <= list.size())
    {
        const size_t end = std::min(list.find('|', start), list.size());
        if (list.substr(start, end - start) == option)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace
} // namespace PropertyWidgetDrawing

// Hands out the shared list itself, so one refresh serves every spine row, and emptying it makes
// the next drawn spine row rebuild it.
Editor::GroupedList& WorldEditor::SpineChoices() { return PropertyWidgetDrawing::s_spineChoices; }
Editor::GroupedList& WorldEditor::SoundChoices() { return PropertyWidgetDrawing::s_soundChoices; }

// Gives the text of a newly made record. With no default the initial value is used as it stands. A
// check keeps just "true", and a number row whose default is not numeric falls back to its
// minimum: an int row with default "abc" and min 3 starts as "3", a float row with min 0.5 as
// "0.50".
std::string WorldEditor::PropertyStartText(const PropertySet& row)
{
    using namespace PropertyWidgetDrawing;
    if (row.default_value.empty())
        return row.initial_value;
    switch (row.kind)
    {
    case PropertySet::kCheck: return row.default_value == "true" ? "true" : std::string();
    case PropertySet::kInt: return IsNumberText(row.default_value) ? row.default_value : MinAsInt(row.min);
    case PropertySet::kFloat: return IsNumberText(row.default_value) ? row.default_value : MinAsFloat(row.min);
    default: return row.default_value;
    }
}

// Rounds to two decimals, or to none for an int, then strips trailing zeros and a bare point: the
// ratio 1.5 goes "x1.50" to "x1.5", and 2 goes "x2.00" to "x2." to "x2". A percent ends in "%", so
// the stripping stops at once and 50 stays "50.00%".
std::string WorldEditor::FormatPropertyNumber(int32_t kind, float number)
{
    char text[64];
    const char* format = kind == PropertySet::kInt       ? "%.0f"
                         : kind == PropertySet::kRatio   ? "x%.2f"
                         : kind == PropertySet::kPercent ? "%.2f%%"
                                                         : "%.2f";
    std::snprintf(text, sizeof text, format, number);
    std::string out = text;
    // Ints are left out because stripping zeros would turn "100" into "1"; with a point in the
    // text the loop stops there at the latest.
    if (kind != PropertySet::kInt && out.find('.') != std::string::npos)
    {
        while (!out.empty() && out.back() == '0')
            out.pop_back();
        if (!out.empty() && out.back() == '.')
            out.pop_back();
    }
    return out;
}

// Reads up to two numbers and skips empty pieces. A single number fills both halves, which matches
// FormatPair writing an equal pair as one number: "3.00" reads back as (3, 3). Text without
// numbers gives (0, 0).
vec2f WorldEditor::ParseVector2(const std::string& text, const char* separators)
{
    float numbers[2] = {0.0f, 0.0f};
    int32_t found = 0;
    size_t start = 0;
    while (start <= text.size() && found < 2)
    {
        const size_t end = std::min(text.find_first_of(separators, start), text.size());
        if (end > start)
            numbers[found++] = PropertyWidgetDrawing::ReadFloat(text.substr(start, end - start));
        start = end + 1;
    }
    if (found == 1)
        numbers[1] = numbers[0];
    return vec2f(numbers[0], numbers[1]);
}

// An equal pair is written once, as in "2.00"; otherwise (1, 2) becomes "1.00-2.00" for a range
// and "1.00,2.00" for a vector. ParseVector2 relies on the single form when it copies the first
// number to the second.
std::string WorldEditor::FormatPair(bool range, const vec2f& pair)
{
    char text[96];
    if (pair.x == pair.y)
        std::snprintf(text, sizeof text, "%.2f", pair.x);
    else
        std::snprintf(text, sizeof text, range ? "%.2f-%.2f" : "%.2f,%.2f", pair.x, pair.y);
    return text;
}

// Finds the text for a clicked check whose value is still empty. The first non-check row with the
// same key decides: its default, or its minimum if it is an int or float. So a check sharing its
// key with an int row of min 1 and no default is filled with "1". Failing that, an attribute row
// gets "true" or "false", and other rows get their own default.
std::string WorldEditor::CheckFillValue(const PropertySet& row, const std::vector<PropertySet>& schema, bool nowSet)
{
    using namespace PropertyWidgetDrawing;
    for (const PropertySet& other : schema)
    {
        if (other.key != row.key || other.kind == PropertySet::kCheck)
            continue;
        std::string fill = other.default_value;
        if (fill.empty() && other.kind == PropertySet::kInt)
            fill = MinAsInt(other.min);
        else if (fill.empty() && other.kind == PropertySet::kFloat)
            fill = MinAsFloat(other.min);
        if (!fill.empty())
            return fill;
        // Later rows with the same key are not consulted, even when the first one offered no text.
        break;
    }
    if (row.mark == PropertySet::kMarkAttribute)
        return nowSet ? "true" : "false";
    return row.default_value;
}

// Rebuilds the list that belongs to the row's kind: the row's own options, or the shared spine or
// sound list. A blank entry goes in front, which lets the user clear the value and also keeps the
// list non-empty, so EditProperty does not rebuild it on every draw when nothing was found.
void WorldEditor::RefreshPropertyChoices(PropertySet& row, const std::vector<PropertyData>& values)
{
    const std::string& mod = GetOpenMod();
    switch (row.kind)
    {
    case PropertySet::kFileList:
    {
        row.options = engFileSys::Instance()->FindFiles(row.folder, 0);
        if (!mod.empty())
        {
            const std::string folder = ModSystem::GetModPath(mod);
            // The open mod's files follow the ones already found, so the joined list may be out of
            // order until the combo sorts it.
            if (!folder.empty())
                for (std::string& name : engFileSys::Instance()->FindFiles(folder + row.folder, 0))
                    row.options.push_back(std::move(name));
        }
        row.options.insert(row.options.begin(), std::string());
        break;
    }
    case PropertySet::kSpine:
    case PropertySet::kSound:
    {
        Editor::GroupedList& choices = row.kind == PropertySet::kSpine ? SpineChoices() : SoundChoices();
        if (row.kind == PropertySet::kSpine)
        {
            LoadAnimations();
            choices = EditorQueries::ModLabels(allAnimations);
        }
        else
        {
            LoadSounds();
            choices = EditorQueries::PakLabels(allSounds);
        }
        choices.insert(choices.begin(), Editor::GroupedList::value_type());
        break;
    }
    default:
    {
        const auto linked = std::find_if(values.begin(), values.end(),
                                         [&](const PropertyData& value) { return value.name == row.source_key; });
        // Remembered before the lookup, so a link that names no known animation does not look
        // changed again on the next draw.
        row.source_cache = linked == values.end() ? std::string() : linked->value;
        const auto entry = std::find_if(allAnimations.begin(), allAnimations.end(),
                                        [&](const AnimationSpine& spine) { return spine.name == row.source_cache; });
        // Leaving here keeps the options as they were. If they were empty, they stay empty and the
        // next draw tries again.
        if (entry == allAnimations.end() || entry->path.empty())
            break;
        // The skeleton is read for its names only, through the opener of stored paths.
        const std::string path = EditorModPaths::ResolveStoredPath(entry->path + "/" + entry->json, mod);
        Ref<SpineAnimation> skeleton = new SpineAnimation();
        if (!path.empty())
            skeleton->InitFromPath(path);
        // An unresolved path gives an empty list, which the blank entry below turns into a list of
        // one.
        row.options = path.empty()                     ? std::vector<std::string>()
                      : row.kind == PropertySet::kAni  ? skeleton->GetAnimationNames()
                      : row.kind == PropertySet::kSlot ? skeleton->GetSlotNames()
                                                       : skeleton->GetSkinNames();
        row.options.insert(row.options.begin(), std::string());
        break;
    }
    }
}

// Returns true if the user changed the value in this draw; making the record does not count as a
// change. An index outside the list appends a record at the end, so the list may grow during the
// call. The widget is chosen by kind, but PropertyStartText and RefreshPropertyChoices go by
// row.kind, so the two have to agree.
bool WorldEditor::EditProperty(std::vector<PropertyData>& values, int32_t kind, const std::string& name,
                               const std::string& label, int32_t index, float min, float max, PropertySet& row,
                               const std::vector<PropertySet>& schema)
{
    using namespace PropertyWidgetDrawing;
    if (index < 0 || static_cast<size_t>(index) >= values.size())
    {
        PropertyData record;
        record.name = row.key;
        record.value = PropertyStartText(row);
        // A record that starts out equal to the default counts as unset; a number row that fell
        // back to its minimum therefore starts as set.
        record.unset = record.value == row.default_value;
        record.storage = row.mark;
        record.conditions = row.requires_;
        record.negConditions = row.excludes;
        record.keep = row.block_copy != 0;
        values.push_back(std::move(record));
        index = static_cast<int32_t>(values.size() - 1);
    }
    else
        values[static_cast<size_t>(index)].secondFlag = false;
    // The record is addressed by position because push_back may move the vector's storage and
    // leave references dangling.
    const size_t at = static_cast<size_t>(index);
    // Copied before the widget runs: a change below sets the record's own flag, and the closing
    // PopStyleColor has to match what was pushed here.
    const bool edited = values[at].edited;
    if (edited)
        ImGui::PushStyleColor(ImGuiCol_Text, kEditedColour);
    const char* caption = label.empty() ? name.c_str() : label.c_str();

    // The lists: built at once when empty (ani, slot and skin also when their link changed),
    // otherwise only by the refresh button beside the widget.
    switch (kind)
    {
    case PropertySet::kFileList:
    case PropertySet::kSpine:
    case PropertySet::kSound:
    case PropertySet::kAni:
    case PropertySet::kSlot:
    case PropertySet::kSkin:
    {
        bool empty = row.options.empty();
        if (kind == PropertySet::kSpine)
            empty = SpineChoices().empty();
        else if (kind == PropertySet::kSound)
            empty = SoundChoices().empty();
        else if (kind != PropertySet::kFileList)
        {
            const auto linked = std::find_if(values.begin(), values.end(),
                                             [&](const PropertyData& value) { return value.name == row.source_key; });
            // A changed link means the names belong to another skeleton. When the linked record is
            // gone, the list is stale just if a link was remembered.
            empty = empty || (linked == values.end() ? !row.source_cache.empty() : linked->value != row.source_cache);
        }
        if (empty)
            RefreshPropertyChoices(row, values);
        else
        {
            if (RefreshListButton(name.c_str()))
                RefreshPropertyChoices(row, values);
            ImGui::SameLine();
        }
        break;
    }
    default: break;
    }

    // Taken after the append above, which could have moved the record. The check branch may append
    // again, so code after that point goes back to values[at].
    PropertyData& value = values[at];
    bool changed = false;
    switch (kind)
    {
    case PropertySet::kSeparator: ImGui::Separator(); break;
    case PropertySet::kSameLine: break;
    case PropertySet::kFloat:
    case PropertySet::kRatio:
    case PropertySet::kPercent:
    case PropertySet::kInt:
    {
        // Strips the ratio and percent signs that FormatPropertyNumber adds, so "x1.5" reads as
        // 1.5 and "50.00%" as 50. Text made up of signs alone becomes empty and reads as 0.
        const size_t first = value.value.find_first_not_of("x%");
        const size_t last = value.value.find_last_not_of("x%");
        const std::string trimmed =
            first == std::string::npos ? std::string() : value.value.substr(first, last - first + 1);
        float number = ReadFloat(trimmed);
        int whole = static_cast<int>(std::strtol(trimmed.c_str(), nullptr, 10));
        const char* format = kind == PropertySet::kRatio ? "x%.2f" : kind == PropertySet::kPercent ? "%.2f %%" : "%.2f";
        // The name and index keep rows with the same caption, or the empty label used below, from
        // sharing an ImGui id.
        ImGui::PushID(name.c_str());
        ImGui::PushID(index);
        ImGui::PushItemWidth(100.0f);
        // With a slider beside it the input field goes unlabelled, and the slider carries the
        // caption.
        const char* fieldLabel = row.no_slider ? caption : "";
        bool moved = kind == PropertySet::kInt ? ImGui::InputInt(fieldLabel, &whole, 0, 0)
                                               : ImGui::InputFloat(fieldLabel, &number, 0.0f, 0.0f, format);
        ImGui::PopItemWidth();
        if (!row.no_slider)
        {
            ImGui::SameLine();
            ImGui::PushItemWidth(200.0f);
            // Both widgets edit the same variable. "|=" still evaluates its right side when the
            // field has changed; "||" would skip drawing the slider in that frame.
            moved |= kind == PropertySet::kInt
                         ? ImGui::SliderInt(caption, &whole, static_cast<int>(min), static_cast<int>(max), "")
                         : ImGui::SliderFloat(caption, &number, min, max, "");
            ImGui::PopItemWidth();
        }
        ImGui::PopID();
        ImGui::PopID();
        if (moved)
        {
            if (kind == PropertySet::kInt)
                number = static_cast<float>(whole);
            value.value = FormatPropertyNumber(kind, number);
            // Typing the default number back marks the value unset again; an empty default counts
            // as 0.
            value.unset = number == (row.default_value.empty() ? 0.0f : ReadFloat(row.default_value));
            changed = true;
        }
        break;
    }
    case PropertySet::kCheck:
    {
        // The tick comes from the unset flag and not from the text: a record holding "true" with
        // unset raised is drawn unticked. Unticking likewise keeps the text, so ticking again
        // brings the old value back.
        bool set = !value.unset;
        const bool green = set && !edited;
        if (green)
            ImGui::PushStyleColor(ImGuiCol_Text, kSetColour);
        ImGui::PushItemWidth(200.0f);
        const bool clicked = ImGui::Checkbox(caption, &set);
        ImGui::PopItemWidth();
        if (green)
            ImGui::PopStyleColor();
        if (clicked)
        {
            changed = true;
            values[at].unset = !set;
            if (values[at].value.empty())
                values[at].value = CheckFillValue(row, schema, set);
            // Ticking also reaches the properties named in row.sets: records already present
            // become set, and a missing one is appended if the schema has a row for it. Unticking
            // leaves them alone.
            if (set)
                for (const auto& [linkedName, linkedValue] : row.sets)
                {
                    bool found = false;
                    for (PropertyData& other : values)
                        if (other.name == linkedName)
                        {
                            other.unset = false;
                            found = true;
                        }
                    if (found)
                        continue;
                    const auto schemaRow = std::find_if(schema.begin(), schema.end(),
                                                        [&](const PropertySet& r) { return r.key == linkedName; });
                    if (schemaRow == schema.end())
                        continue;
                    PropertyData added;
                    added.name = linkedName;
                    added.value = linkedValue;
                    added.unset = true;
                    added.storage = schemaRow->mark;
                    added.conditions = schemaRow->requires_;
                    added.negConditions = schemaRow->excludes;
                    // This may move the vector's storage, so the reference taken before the switch
                    // must not be used after it.
                    values.push_back(std::move(added));
                }
        }
        break;
    }
    case PropertySet::kSwitch:
    case PropertySet::kFileList:
    case PropertySet::kAni:
    case PropertySet::kSlot:
    case PropertySet::kSkin:
    {
        ImGui::PushItemWidth(200.0f);
        if (ImGui::BeginCombo(caption, value.value.c_str()))
        {
            // Sorts the row's own list in place, at most once per rebuild; the blank entry sorts
            // to the front.
            if (!std::is_sorted(row.options.begin(), row.options.end()))
                std::sort(row.options.begin(), row.options.end());
            for (size_t i = 0; i < row.options.size(); ++i)
            {
                const std::string& option = row.options[i];
                const bool selected = option == values[at].value;
                // The position serves as id, so equal names, such as a file found both in the base
                // folder and in the mod, remain separate entries.
                ImGui::PushID(static_cast<int>(i));
                if (ImGui::Selectable(option.empty() ? "##empty" : option.c_str(), selected))
                {
                    values[at].value = option;
                    // Picking the blank entry is how the user unsets the value.
                    values[at].unset = option.empty();
                    changed = true;
                }
                if (selected)
                    ImGui::SetItemDefaultFocus();
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        ImGui::PopItemWidth();
        break;
    }
    case PropertySet::kMultiSelect:
    {
        ImGui::TextUnformatted(caption);
        ImGui::Indent(20.0f);
        if (!std::is_sorted(row.options.begin(), row.options.end()))
            std::sort(row.options.begin(), row.options.end());
        const float startX = static_cast<float>(static_cast<int32_t>(ImGui::GetCursorPosX()));
        int32_t column = 0;
        for (size_t i = 0; i < row.options.size(); ++i)
        {
            const std::string& option = row.options[i];
            // Here max is the number of columns, 100 pixels apart. With max 3 the first three
            // options sit at startX, +100 and +200, and the fourth starts a new line; with max 1
            // or less each option has its own line.
            if (column > 0 && static_cast<float>(column) < max)
                ImGui::SameLine(startX + 100.0f * static_cast<float>(column));
            else
                column = 0;
            // Kept apart from the checkbox's variable, which a click flips, so that the colour
            // push and pop stay balanced.
            const bool wasSelected = PieceListHolds(values[at].value, option);
            bool selected = wasSelected;
            if (wasSelected)
                ImGui::PushStyleColor(ImGuiCol_Text, kSetColour);
            ImGui::PushID(static_cast<int>(i));
            const bool clicked = ImGui::Checkbox(option.c_str(), &selected);
            ImGui::PopID();
            if (wasSelected)
                ImGui::PopStyleColor();
            ++column;
            if (!clicked)
                continue;
            // Ticked: added at the end; cleared: removed.
            std::string list;
            std::string_view rest = values[at].value;
            // Copies the other pieces into a new string, since rest is a view of the value being
            // replaced. Clearing "b" in "a|b|c" gives "a|c", and ticking "d" gives "a|b|c|d";
            // empty pieces are dropped.
            for (size_t start = 0; start <= rest.size();)
            {
                const size_t end = std::min(rest.find('|', start), rest.size());
                const std::string_view piece = rest.substr(start, end - start);
                if (!piece.empty() && piece != option)
                    list += (list.empty() ? "" : "|") + std::string(piece);
                start = end + 1;
            }
            if (selected)
                list += (list.empty() ? "" : "|") + option;
            values[at].value = list;
            values[at].unset = list.empty();
            changed = true;
        }
        ImGui::Unindent(20.0f);
        break;
    }
    case PropertySet::kRange:
    case PropertySet::kVector:
    {
        const bool range = kind == PropertySet::kRange;
        vec2f pair = ParseVector2(value.value, ",-");
        // A range's upper end is raised to its lower one, so (5, 2) is shown as (5, 5). The stored
        // text stays as it was until the user edits it, when the same rule is applied again.
        if (range && pair.y < pair.x)
            pair.y = pair.x;
        float numbers[2] = {pair.x, pair.y};
        ImGui::PushID(name.c_str());
        ImGui::PushID(index);
        ImGui::PushItemWidth(100.0f);
        const bool moved = ImGui::InputFloat2(caption, numbers, "%.2f");
        ImGui::PopItemWidth();
        ImGui::PopID();
        ImGui::PopID();
        if (moved)
        {
            if (range && numbers[1] < numbers[0])
                numbers[1] = numbers[0];
            value.value = FormatPair(range, vec2f(numbers[0], numbers[1]));
            // Zero in both halves counts as unset, whatever the row's default is.
            value.unset = numbers[0] == 0.0f && numbers[1] == 0.0f;
            changed = true;
        }
        break;
    }
    case PropertySet::kSpine:
    case PropertySet::kSound:
    {
        std::string copy = value.value;
        if (Editor::GroupedCombo(kind == PropertySet::kSpine ? SpineChoices() : SoundChoices(), caption, 200, copy))
        {
            value.value = copy;
            value.unset = copy.empty();
            changed = true;
        }
        break;
    }
    case PropertySet::kResource:
    {
        // The button and popup labels are the same for every resource row, so the name has to set
        // them apart.
        ImGui::PushID(name.c_str());
        std::string copy = value.value;
        ImGui::PushItemWidth(200.0f);
        bool picked = Editor::InputString("##string_value", copy, false);
        ImGui::PopItemWidth();
        ImGui::SameLine();
        if (ImGui::Button("..."))
            ImGui::OpenPopup("Select resource##select_res");
        // Called on each draw, and inside the same id scope as OpenPopup, because ImGui derives a
        // popup's id from the id stack.
        const std::string chosen = ResourcePicker("Select resource##select_res");
        if (!chosen.empty())
        {
            copy = chosen;
            picked = true;
        }
        ImGui::SameLine();
        ImGui::TextUnformatted(caption);
        ImGui::PopID();
        if (picked)
        {
            value.value = copy;
            value.unset = copy.empty();
            changed = true;
        }
        break;
    }
    default:
    {
        // A longer value is shown cut; it is written back only when the user edits it.
        std::snprintf(s_textBuffer, sizeof s_textBuffer, "%s", value.value.c_str());
        ImGui::PushItemWidth(200.0f);
        // The buffer is shared by the text rows and refilled just before each one, so it must be
        // read here, before another row is drawn.
        if (ImGui::InputText(caption, s_textBuffer, sizeof s_textBuffer))
        {
            value.value = s_textBuffer;
            value.unset = value.value.empty();
            changed = true;
        }
        ImGui::PopItemWidth();
        break;
    }
    }
    if (changed)
    {
        values[at].edited = true;
        values[at].secondFlag = true;
    }
    // Tests the saved copy: the record's flag may have been set just above, and popping a colour
    // that was not pushed would upset ImGui's style stack.
    if (edited)
        ImGui::PopStyleColor();
    return changed;
}
