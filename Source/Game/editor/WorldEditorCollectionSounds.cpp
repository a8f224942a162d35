// The collection editor's "Sounds" tab over the world editor's sound entries: the list with its
// filter, "New", rename and delete; the selected sound's files, its playback properties, and
// "Play" and "Stop" of one of its files.
#include "Source/Game/editor/EditorModPaths.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/editor/WorldEditorCollectionHost.h"
#include "Source/Game/tools/EditorPickers.h"
#include "core/Random.h"
#include "framework/engSound.h"
#include "framework/engSoundManager.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstring>

using namespace std::string_literals;

namespace CollectionSoundsTab
{
constexpr const char* kDistanceTip = "The range of the sound with a gradual decrease volume. A value of 0.5 "
                                     "approximately sets the range from the center to the edge of the screen.";
constexpr const char* kCountTip = "maximum number of sound sources.";
constexpr const char* kLoopTip =
    "makes the sound repeat where the value sets the pause between repetitions in seconds.";
constexpr const char* kTimeTip = "sets the delay before playback.";
constexpr const char* kReplaceTip = "at the beginning of playback, all other sources of this sound fade out.";

// Shows the text for the item drawn just before the call, so it must directly follow that item's
// widget.
void Tooltip(const char* text)
{
    if (!ImGui::IsItemHovered())
        return;
    ImGui::BeginTooltip();
    // Wraps at 35 font sizes: with a 13 pixel font, lines break at 455 pixels.
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 35.0f);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

bool ListsSound(const std::string& name, const char* filter)
{
    if (filter[0] == '\0')
        return true;
    std::string lower = name;
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative numbers,
    // for which its result is undefined.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(filter) != std::string::npos;
}

// Starts a rename of the row tab.selected points at, so callers set the selection too. The name is
// cut to what the 250-byte buffer holds besides its ending zero: 249 bytes.
void OpenRename(WorldEditorCollectionHost::SoundsTabState& tab, const std::string& name)
{
    tab.renaming = true;
    const size_t length = std::min(name.size(), tab.rename.size() - 1);
    std::memcpy(tab.rename.data(), name.data(), length);
    tab.rename[length] = '\0';
}

// A checkbox over a flag property without a value.
bool FlagRow(Properties& properties, const char* label, PropertyEnum number, const char* tip)
{
    // The presence of the property is the setting itself, so unchecking removes it rather than
    // storing a false value.
    bool on = properties.HasFlag(number);
    const bool changed = ImGui::Checkbox(label, &on);
    if (tip)
        Tooltip(tip);
    if (!changed)
        return false;
    if (on)
        properties.Set(number, 0, PropertyValue::KindNone);
    else
        properties.Remove(number);
    return true;
}

// A checkbox that stores the integer 0 when checked and, while checked, the two-number field.
bool PairRow(Properties& properties, const char* checkLabel, const char* pairLabel, PropertyEnum number,
             const char* tip)
{
    bool changed = false;
    // Checkbox updates this in place, so the pair field shows up or goes away in the same frame as
    // the click.
    bool on = properties.HasFlag(number);
    if (ImGui::Checkbox(checkLabel, &on))
    {
        // The stored integer 0 comes back from SoundPair as (0, 0), the starting point of the
        // field below.
        if (on)
            properties.SetValue(number, PropertyValue::KindAbsolute, SimpleVariant(int32_t{0}));
        else
            properties.Remove(number);
        changed = true;
    }
    Tooltip(tip);
    if (!on)
        return changed;
    ImGui::SameLine();
    vec2f pair = WorldEditorCollectionHost::SoundPair(properties, number);
    float numbers[2] = {pair.x, pair.y};
    ImGui::SetNextItemWidth(200.0f);
    if (ImGui::InputFloat2(pairLabel, numbers, "%.3f"))
    {
        WorldEditorCollectionHost::StoreSoundPair(properties, number, vec2f(numbers[0], numbers[1]));
        changed = true;
    }
    Tooltip(tip);
    return changed;
}
} // namespace CollectionSoundsTab

WorldEditorCollectionHost::SoundsTabState& WorldEditorCollectionHost::SoundsTab()
{
    // Made on the first call and kept until the program ends, so the selection and the filter
    // survive closing and reopening the collection editor.
    static SoundsTabState state;
    return state;
}

vec2f WorldEditorCollectionHost::SoundPair(const Properties& properties, PropertyEnum number)
{
    const SimpleVariant& value = properties.FindValue(number).value;
    switch (value.type)
    {
    case SimpleVariant::Int:
    case SimpleVariant::Float:
    {
        // A single number fills both fields: a stored 2 is shown as (2, 2), and StoreSoundPair
        // makes one number of it again if the two stay equal.
        const float v = value.AsFloat(0.0f);
        return vec2f(v, v);
    }
    case SimpleVariant::Vec2: return value.AsVec2f();
    default: return vec2f(0.0f, 0.0f);
    }
}

void WorldEditorCollectionHost::StoreSoundPair(Properties& properties, PropertyEnum number, vec2f pair)
{
    // Keeps the range in order by raising its upper end: (3, 1) becomes (3, 3) and is stored as
    // the absolute 3, while (1, 3) stays a range.
    if (pair.x > pair.y)
        pair.y = pair.x;
    if (pair.x != pair.y)
        properties.SetValue(number, PropertyValue::KindRange, SimpleVariant(pair));
    else
        properties.SetValue(number, PropertyValue::KindAbsolute, SimpleVariant(pair.x));
}

// Draws the list on the left and the selected sound on the right, working directly on modSounds.
// Edits change the records at once and set SoundsChanged; SaveSounds later carries them into the
// XML elements and the file.
void WorldEditorCollectionHost::DrawSoundsTab(CollectionEditor& editor)
{
    using namespace CollectionSoundsTab;
    SoundsTabState& tab = SoundsTab();
    std::vector<EditorSound>& sounds = m_editor.modSounds;

    ImGui::BeginGroup();
    ImGui::Text("Sounds:");
    ImGui::SameLine();
    if (ImGui::Button("New"))
    {
        engXml& document = m_editor.modSoundsXml;
        engXmlNode root = document.GetRoot();
        // A document without a root gets one first, since the sound element is added under it.
        if (!root.IsValid())
            root = document.AddDeclaration("root");
        engXmlNode element = root.AddChild("sound");
        element.SetAttribute("name", "new_sound");
        EditorSound entry;
        entry.name = "new_sound";
        entry.mod = WorldEditor::GetOpenMod();
        // Ties the record to its element; deleting the sound finds the element through this node.
        entry.node = element;
        entry.properties.SetValue(Prop_distance, PropertyValue::KindAbsolute, SimpleVariant(0.5f));
        sounds.push_back(std::move(entry));
        // The new record is last: with three sounds before it the size is 4 and the index 3. The
        // name field is drawn only in the selected row, so the rename depends on this.
        tab.selected = static_cast<int32_t>(sounds.size()) - 1;
        OpenRename(tab, "new_sound");
        editor.SoundsChanged = true;
    }
    ImGui::SetNextItemWidth(150.0f);
    ImGui::InputText("filter", tab.filter.data(), tab.filter.size());
    ImGui::BeginChild(ImGuiID(1), ImVec2(200.0f, ImGui::GetWindowHeight() - 150.0f), true);
    char id[64];
    for (size_t i = 0; i < sounds.size(); ++i)
    {
        // Hidden rows are skipped but i still counts them, so tab.selected remains an index into
        // the full list whatever the filter is.
        if (!ListsSound(sounds[i].name, tab.filter.data()))
            continue;
        const bool selected = static_cast<int32_t>(i) == tab.selected;
        if (tab.renaming && selected)
        {
            // Focus is moved to the field while nothing else is being edited: asking again while
            // it is active would start its edit anew and drop what was typed.
            if (!ImGui::IsAnyItemActive())
                ImGui::SetKeyboardFocusHere();
            ImGui::SetNextItemWidth(-1.0f);
            // No visible label; an empty one would be the region's own id.
            if (ImGui::InputText("##rename", tab.rename.data(), tab.rename.size(),
                                 ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll))
            {
                tab.renaming = false;
                sounds[i].name = tab.rename.data();
                editor.SoundsChanged = true;
            }
            // Key 27 ends the rename without copying the buffer, so the old name stays.
            if (ImGui::IsKeyPressed(27, true))
                tab.renaming = false;
        }
        else if (ImGui::Selectable(sounds[i].name.c_str(), selected))
            tab.selected = static_cast<int32_t>(i);
        snprintf(id, sizeof(id), "file context menu %d", static_cast<int>(i));
        // Belongs to the widget drawn just above, be it the selectable or the name field. The
        // index in the id gives each row its own popup.
        if (ImGui::BeginPopupContextItem(id))
        {
            bool deleted = false;
            if (ImGui::MenuItem("Rename..."))
            {
                tab.selected = static_cast<int32_t>(i);
                OpenRename(tab, sounds[i].name);
            }
            ImGui::Separator();
            if (ImGui::MenuItem("Delete..."))
            {
                // The element leaves the document along with the record; otherwise the next save
                // would write the deleted sound back to the file.
                engXmlNode element = sounds[i].node;
                if (element.IsValid())
                {
                    engXmlNode parent = element.GetParent();
                    if (parent.IsValid())
                        parent.RemoveChild(element);
                }
                sounds.erase(sounds.begin() + static_cast<std::ptrdiff_t>(i));
                editor.SoundsChanged = true;
                // The old index may now be past the end or belong to another sound, so the
                // selection falls back to the first sound, or to -1 for an empty list.
                tab.selected = sounds.empty() ? -1 : 0;
                deleted = true;
            }
            ImGui::EndPopup();
            // Leaves the loop only after EndPopup has closed the popup. By now i refers to the
            // following sound or to none, so the remaining rows wait for the next frame.
            if (deleted)
                break;
        }
    }
    ImGui::EndChild();
    ImGui::EndGroup();

    // Without a valid selection the right side is left out. The check comes after the list, which
    // can add or delete sounds, and after EndGroup, so returning leaves no group open.
    if (tab.selected < 0 || tab.selected >= static_cast<int32_t>(sounds.size()))
        return;
    ImGui::SameLine();
    ImGui::BeginGroup();
    EditorSound& sound = sounds[static_cast<size_t>(tab.selected)];
    ImGui::Text("sound: %s", sound.name.c_str());
    ImGui::Text("sound files(uses randomly):");
    ImGui::Indent();
    for (size_t i = 0; i < sound.files.size(); ++i)
    {
        // The rows share the labels "##file" and "Remove", so the index is pushed to keep their
        // ids apart.
        ImGui::PushID(static_cast<int>(i));
        ImGui::SetNextItemWidth(400.0f);
        if (Editor::InputString("##file", sound.files[i], false))
            editor.SoundsChanged = true;
        ImGui::SameLine();
        if (ImGui::Button("Remove"))
        {
            const std::string text = sound.files[i];
            // Erases the first entry holding this text. The loop goes on at i + 1, so the row that
            // moved up into this slot is drawn again only in the next frame.
            sound.files.erase(std::find(sound.files.begin(), sound.files.end(), text));
            editor.SoundsChanged = true;
        }
        ImGui::PopID();
    }
    if (ImGui::Button("Add"))
    {
        // The s suffix keeps the zero characters inside the filter text, which a plain literal
        // would lose from the first one on.
        const std::string chosen =
            WorldEditor::ShowFileDialog(std::string(), u"ogg Files (*.ogg)\0*.ogg\0"s, u"ogg", true, false);
        // Splits the choice at semicolons and skips empty pieces. For "a.ogg;b.ogg" the first
        // piece ends at 5, from becomes 6, the second ends at 11, and from = 12 is past the size
        // and ends the loop. A cancelled dialog with an empty result adds nothing.
        size_t from = 0;
        while (!chosen.empty() && from <= chosen.size())
        {
            size_t to = chosen.find(';', from);
            if (to == std::string::npos)
                to = chosen.size();
            if (to > from)
                sound.files.push_back(ToModFilePath(chosen.substr(from, to - from), EditorModPaths::kSounds));
            from = to + 1;
        }
        if (!chosen.empty())
            editor.SoundsChanged = true;
    }
    ImGui::Unindent();

    Properties& properties = sound.properties;
    float distance = properties.GetFloat(Prop_distance, 0.0f, 0.0f);
    ImGui::SetNextItemWidth(200.0f);
    // The property is written only when the slider moves, so merely showing a sound does not add a
    // distance to it.
    if (ImGui::SliderFloat("distance", &distance, 0.0f, 5.0f, "%.2f"))
    {
        properties.SetValue(Prop_distance, PropertyValue::KindAbsolute, SimpleVariant(distance));
        editor.SoundsChanged = true;
    }
    Tooltip(kDistanceTip);
    float volume = properties.GetFloat(Prop_volume, 1.0f, 1.0f);
    ImGui::SetNextItemWidth(200.0f);
    if (ImGui::SliderFloat("volume", &volume, 0.0f, 5.0f, "%.2f"))
    {
        properties.SetValue(Prop_volume, PropertyValue::KindMultiple, SimpleVariant(volume));
        editor.SoundsChanged = true;
    }
    int count = properties.FindValue(Prop_count).value.AsInt(0);
    ImGui::SetNextItemWidth(200.0f);
    if (ImGui::InputInt("max sources count", &count, 1, 100))
    {
        // Entering 0 removes the property instead of storing a zero.
        if (count == 0)
            properties.Remove(Prop_count);
        else
            properties.SetValue(Prop_count, PropertyValue::KindAbsolute, SimpleVariant(int32_t{count}));
        editor.SoundsChanged = true;
    }
    Tooltip(kCountTip);
    // The pair fields have ids of their own: their visible labels are those of their checkboxes.
    if (PairRow(properties, "loop", "loop###loop_pause", Prop_loop, kLoopTip))
        editor.SoundsChanged = true;
    if (PairRow(properties, "delay", "time###delay_time", Prop_time, kTimeTip))
        editor.SoundsChanged = true;
    if (FlagRow(properties, "stop other sources", Prop_replace, kReplaceTip))
        editor.SoundsChanged = true;
    if (FlagRow(properties, "ambient", Prop_ambient, nullptr))
        editor.SoundsChanged = true;
    if (FlagRow(properties, "music", Prop_music, nullptr))
        editor.SoundsChanged = true;

    ImGui::Separator();
    ImGui::Dummy(ImVec2(0.0f, 20.0f));
    // One preview at a time: while PreviewSound holds a sound the button reads "Stop", and "Play"
    // comes back once it is reset.
    if (!editor.PreviewSound)
    {
        // A sound without files plays nothing.
        if (ImGui::Button("Play") && !sound.files.empty())
        {
            // Used as an index without a further check, so the number must lie between 0 and the
            // file count less one; the test above rules out an empty list.
            const size_t index = static_cast<size_t>(Random::Int(static_cast<int>(sound.files.size())));
            const std::string path = EditorModPaths::ResolveStoredPath(sound.files[index], WorldEditor::GetOpenMod());
            std::unique_ptr<engSound> played = path.empty() ? nullptr : engSoundManager::Instance()->LoadSound(path);
            // If loading gave no sound or no sample, PreviewSound stays empty and the button
            // remains "Play".
            if (played && played->GetSample())
            {
                played->Play();
                editor.PreviewSound = std::move(played);
            }
        }
    }
    else if (ImGui::Button("Stop"))
        editor.PreviewSound.reset();
    // Lets go of a sound that ended by itself, so that "Play" returns without a press of "Stop".
    if (editor.PreviewSound && !editor.PreviewSound->IsPlaying())
        editor.PreviewSound.reset();
    ImGui::EndGroup();
}
