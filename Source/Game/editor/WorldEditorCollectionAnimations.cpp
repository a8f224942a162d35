// The collection editor's "Animations" tab over the world editor's skeletal-animation entries:
// the list with its filter, "New", rename, delete and revert; the selected entry's file, scale,
// mirror and offset; and the preview of its skeleton over a grid and a belt, with a marked bone
// and its events rising and fading.
#include "Source/Game/editor/EditorModPaths.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/editor/WorldEditorCollectionHost.h"
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/tools/EditorPickers.h"
#include "framework/engBaseObject.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

using namespace std::string_literals;

namespace CollectionAnimationsTab
{
constexpr float kPreviewWidth = 360.0f;
constexpr float kPreviewHeight = 500.0f;
// The ground line's place in the preview's height (350 of 500), and the least height kept.
constexpr float kGroundShare = 350.0f / kPreviewHeight;
constexpr float kLeastPreviewHeight = 120.0f;

// The preview's height from its top at y: 500, or what is left above the window's last row
// (the buttons under the tabs) when less, but never under the least height.
float PreviewHeight(float y)
{
    // With a window at y 0 and 700 high, a padding of 8 and a row of 23, the bottom is 669. A top
    // at 300 gives 369, a top at 100 gives 569 and is held to 500, and a top at 600 gives 69 and
    // is raised to 120.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float bottom =
        ImGui::GetWindowPos().y + ImGui::GetWindowHeight() - style.WindowPadding.y - ImGui::GetFrameHeightWithSpacing();
    return std::clamp(bottom - y, kLeastPreviewHeight, kPreviewHeight);
}

// Only the name is lowered and the filter is compared as typed, so "walk" finds "Walk_Fast". An
// empty filter lists everything.
bool ListsAnimation(const std::string& name, const char* filter)
{
    if (filter[0] == '\0')
        return true;
    std::string lower = name;
    // The unsigned char matters: tolower is undefined for the negative values a plain char can
    // hold for bytes above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(filter) != std::string::npos;
}

// Switches the tab to renaming with the name in the edit buffer, cut to leave room for the closing
// zero. The field replaces the row of the selected entry, so the entry has to be the selected one
// as well.
void OpenRename(WorldEditorCollectionHost::AnimationsTabState& tab, const std::string& name)
{
    tab.renaming = true;
    const size_t length = std::min(name.size(), tab.rename.size() - 1);
    std::memcpy(tab.rename.data(), name.data(), length);
    tab.rename[length] = '\0';
}

// Marks at two levels: the entry's flag puts the "*" before its name in the list, and the editor's
// flag says that something in the tab has changed.
void MarkChanged(CollectionEditor& editor, EditorAnimationSpine& entry)
{
    entry.firstFlag = true;
    editor.AnimationsChanged = true;
}

// Dropping the preview entity is what makes DrawSpinePreview load the newly selected entry.
// Choosing the same index again returns early, so the running preview goes on undisturbed.
void Select(CollectionEditor& editor, int32_t index)
{
    if (index == editor.SelectedAnimation)
        return;
    editor.SelectedAnimation = index;
    editor.PreviewEntity = nullptr;
}

// Without an engine the time is 0, and neither the skeleton nor the belt moves on.
float FrameSeconds()
{
    IEngine* engine = engGetEngine();
    return engine ? engine->GetFrameTime() : 0.0f;
}

ImU32 Colour(float r, float g, float b, float a) { return ImGui::GetColorU32(ImVec4(r, g, b, a)); }
} // namespace CollectionAnimationsTab

WorldEditorCollectionHost::AnimationsTabState& WorldEditorCollectionHost::AnimationsTab()
{
    // A function's static, so the filter, zoom and other settings are shared by all hosts and
    // outlive each of them.
    static AnimationsTabState state;
    return state;
}

// Splits at the last slash after turning backslashes into slashes: "units\rat\rat.json" gives the
// folder "units/rat" and the file "rat.json". Text without a slash becomes the file, with an empty
// folder. The tab joins the two again with a slash only when the folder is not empty.
void WorldEditorCollectionHost::SplitSpineFile(const std::string& text, std::string& folder, std::string& file)
{
    std::string path = text;
    std::replace(path.begin(), path.end(), '\\', '/');
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
    {
        folder.clear();
        file = path;
        return;
    }
    folder = path.substr(0, slash);
    file = path.substr(slash + 1);
}

// Draws the list on the left and, when the selection names an entry, its fields, preview and name
// lists on the right. The widgets write straight into the entry, and MarkChanged follows each
// edit.
void WorldEditorCollectionHost::DrawAnimationsTab(CollectionEditor& editor)
{
    using namespace CollectionAnimationsTab;
    AnimationsTabState& tab = AnimationsTab();
    std::vector<EditorAnimationSpine>& entries = m_editor.modAnimations;

    ImGui::BeginGroup();
    ImGui::Text("Spines:");
    ImGui::SameLine();
    if (ImGui::Button("New"))
    {
        engXml& document = m_editor.modAnimationsXml;
        engXmlNode root = document.GetRoot();
        if (!root.IsValid())
            root = document.AddDeclaration("root");
        engXmlNode animations = root.GetChild("animations");
        // A document whose root is itself the list (the game's own form) gets no list inside
        // it: the editor and the game would read only the inner one.
        const char* rootName = root.GetName();
        if (!animations.IsValid() && rootName && std::string_view(rootName) == "animations")
            animations = root;
        if (!animations.IsValid())
            animations = root.AddChild("animations");
        // The element joins the document at once and the entry keeps hold of its node, which
        // "Delete..." and "Revert changes" use later.
        engXmlNode element = animations.AddChild("new_animation");
        element.AddChild("mixing").SetAttribute("all", "true");
        EditorAnimationSpine entry;
        entry.name = "new_animation";
        entry.scale = 1.0f;
        entry.mod = WorldEditor::GetOpenMod();
        entry.node = element;
        entry.firstFlag = true;
        entries.push_back(std::move(entry));
        // The new entry is the last one. It is selected together with OpenRename, as the rename
        // field shows only on the selected row.
        editor.SelectedAnimation = static_cast<int32_t>(entries.size()) - 1;
        OpenRename(tab, "new_animation");
        editor.AnimationsChanged = true;
    }
    ImGui::SetNextItemWidth(150.0f);
    ImGui::InputText("filter", tab.filter.data(), tab.filter.size());
    ImGui::BeginChild(ImGuiID(1), ImVec2(200.0f, ImGui::GetWindowHeight() - 150.0f), true);
    char id[64];
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Skipped rows still count in i, so the selection and the menu ids refer to places in the
        // full list whatever the filter hides.
        if (!ListsAnimation(entries[i].name, tab.filter.data()))
            continue;
        const bool selected = static_cast<int32_t>(i) == editor.SelectedAnimation;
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
                // Enter takes the typed name into the entry and turns the field back into a row.
                tab.renaming = false;
                entries[i].name = tab.rename.data();
                MarkChanged(editor, entries[i]);
            }
            // This key leaves renaming without touching the entry's name.
            if (ImGui::IsKeyPressed(27, true))
                tab.renaming = false;
        }
        else
        {
            char label[512];
            snprintf(label, sizeof(label), "%s%s", entries[i].firstFlag ? "*" : "", entries[i].name.c_str());
            if (ImGui::Selectable(label, selected))
                Select(editor, static_cast<int32_t>(i));
        }
        // The id is built from the index, as names can repeat: pressing "New" twice gives two
        // entries called "new_animation". The menu belongs to the item drawn just before it, be it
        // the row or the rename field.
        snprintf(id, sizeof(id), "file context menu %d", static_cast<int>(i));
        if (ImGui::BeginPopupContextItem(id))
        {
            bool deleted = false;
            if (ImGui::MenuItem("Rename..."))
            {
                // Selected first, because the rename field is drawn in place of the selected row.
                Select(editor, static_cast<int32_t>(i));
                OpenRename(tab, entries[i].name);
            }
            ImGui::Separator();
            if (ImGui::MenuItem("Delete..."))
            {
                // The element is taken out of the document as well; erasing only the entry would
                // leave it there.
                engXmlNode element = entries[i].node;
                if (element.IsValid())
                {
                    engXmlNode parent = element.GetParent();
                    if (parent.IsValid())
                        parent.RemoveChild(element);
                }
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
                if (i < entries.size())
                    MarkChanged(editor, entries[i]);
                // Set here too, because the branch above does nothing when the erased entry was
                // the last of the list.
                editor.AnimationsChanged = true;
                // An emptied list gives -1, which the range test below the list turns into an
                // early return.
                Select(editor, entries.empty() ? -1 : 0);
                deleted = true;
            }
            ImGui::Separator();
            // After a deletion, i names the following entry or lies past the end, so the entry
            // must not be touched again in this frame.
            if (!deleted && ImGui::MenuItem("Revert changes"))
            {
                editor.AnimationsChanged = false;
                // Edits to the fields go to the entry and not to its node, so reading the node
                // again brings back the values stored there.
                entries[i].Read(entries[i].node);
            }
            ImGui::EndPopup();
            // Leaves only after EndPopup, which must match the opened popup. The shortened list is
            // drawn whole in the next frame.
            if (deleted)
                break;
        }
    }
    ImGui::EndChild();
    ImGui::EndGroup();

    // Catches both -1 and an index past the end. Everything below relies on it when it takes a
    // reference to the entry.
    if (editor.SelectedAnimation < 0 || editor.SelectedAnimation >= static_cast<int32_t>(entries.size()))
        return;
    ImGui::SameLine();
    ImGui::BeginGroup();
    EditorAnimationSpine& entry = entries[static_cast<size_t>(editor.SelectedAnimation)];
    ImGui::Text("animation: %s", entry.name.c_str());
    // A joined copy for the field; it goes back into the entry's two parts only when it was
    // edited.
    std::string file = entry.path.empty() ? entry.json : entry.path + "/" + entry.json;
    ImGui::SetNextItemWidth(400.0f);
    if (Editor::InputString("spine file(.json)", file, false))
    {
        SplitSpineFile(file, entry.path, entry.json);
        MarkChanged(editor, entry);
    }
    ImGui::SameLine();
    if (ImGui::Button("Open..."))
    {
        // The s suffix keeps the zeros inside the filter text: made from a plain pointer, the
        // string would end at the first one. A cancelled dialog gives an empty path and leaves the
        // entry alone.
        const std::string chosen =
            WorldEditor::ShowFileDialog(std::string(), u"json Files (*.json)\0*.json\0"s, u"json", false, false);
        if (!chosen.empty())
        {
            SplitSpineFile(ToModFilePath(chosen, EditorModPaths::kSkeletons), entry.path, entry.json);
            MarkChanged(editor, entry);
            // Dropped so that DrawSpinePreview, called further down in this same frame, loads the
            // chosen file.
            editor.PreviewEntity = nullptr;
        }
    }
    ImGui::SetNextItemWidth(100.0f);
    if (Editor::InputFloat("scale", entry.scale, "%.3f"))
        MarkChanged(editor, entry);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(200.0f);
    // The slider and the field above edit the same scale. The part from ### on alone makes the
    // slider's id, so both can show "scale" without sharing one id.
    if (ImGui::SliderFloat("scale###scale_slider", &entry.scale, 0.0f, 5.0f, "%.3f"))
        MarkChanged(editor, entry);
    if (ImGui::Checkbox("mirror", &entry.mirror))
        MarkChanged(editor, entry);
    vec2f offset(entry.offsetX, entry.offsetY);
    ImGui::SetNextItemWidth(200.0f);
    if (Editor::InputVec2("offset", offset, "%.3f"))
    {
        entry.offsetX = offset.x;
        entry.offsetY = offset.y;
        MarkChanged(editor, entry);
    }
    ImGui::SameLine();
    ImGui::Dummy(ImVec2(0.0f, 30.0f));
    SpineAnimationEntity* preview = editor.PreviewEntity.Get();
    // There is no entity yet in the first frame after a selection, as DrawSpinePreview makes it
    // further down; the progress is left out until then.
    if (preview)
    {
        const int32_t frames = preview->GetFrameCount();
        const int32_t frame = preview->GetFrame();
        // A skeleton with no frames shows an empty bar instead of dividing by 0.
        ImGui::ProgressBar(frames < 1 ? 0.0f : static_cast<float>(frame) / static_cast<float>(frames),
                           ImVec2(200.0f, 0.0f));
        ImGui::SameLine();
        ImGui::Text("frame %d/%d", frame, frames);
    }
    ImGui::Text("preview:");
    if (preview)
        ImGui::Text("play: %s", preview->GetCurrentAnimationName().c_str());
    DrawSpinePreview(editor, entry);
    // Fetched again because the call above makes the entity when there was none, and the pointer
    // taken earlier would still be null.
    preview = editor.PreviewEntity.Get();
    ImGui::SameLine();
    ImGui::BeginGroup();
    if (preview)
    {
        ImGui::BeginGroup();
        ImGui::Text("animations:");
        ImGui::BeginChild("animations", ImVec2(200.0f, 400.0f), true);
        for (const std::string& name : preview->GetAnimationNames())
            if (ImGui::Selectable(name.c_str(), name == tab.animationName))
            {
                tab.animationName = name;
                preview->SetAnimationByName(String(name), true);
            }
        ImGui::EndChild();
        ImGui::EndGroup();
        ImGui::SameLine();
        ImGui::BeginGroup();
        ImGui::Text("skins:");
        ImGui::BeginChild("skins", ImVec2(200.0f, 400.0f), true);
        for (const std::string& name : preview->GetSkinNames())
            if (ImGui::Selectable(name.c_str(), name == tab.skinName))
            {
                tab.skinName = name;
                preview->SetSkinByName(name);
            }
        if (ImGui::IsMouseDoubleClicked(0))
            ImGui::SetClipboardText(tab.skinName.c_str());
        ImGui::EndChild();
        ImGui::EndGroup();
        ImGui::SameLine();
        ImGui::BeginGroup();
        ImGui::Text("events:");
        ImGui::BeginChild("events", ImVec2(150.0f, 400.0f), true);
        for (const std::string& name : preview->GetEventNames())
            ImGui::TextUnformatted(name.c_str());
        ImGui::EndChild();
        ImGui::EndGroup();
        ImGui::SameLine();
        ImGui::BeginGroup();
        ImGui::Text("bones:");
        ImGui::BeginChild("bones", ImVec2(150.0f, 400.0f), true);
        // The pick is only stored here. DrawSpinePreview has already run in this frame, so the
        // cross appears on the bone in the next one.
        for (const std::string& name : preview->GetBoneNames())
            if (ImGui::Selectable(name.c_str(), name == editor.SelectedBone))
                editor.SelectedBone = name;
        ImGui::EndChild();
        ImGui::EndGroup();
    }
    // The first EndGroup closes the name lists, the second the whole right column.
    ImGui::EndGroup();
    ImGui::EndGroup();
}

// Makes the entity if there is none, moves it on by one frame, shows the controls and then draws
// into the window's draw list. The order there is the order of layers: the skeleton's callback
// first, then the bone's cross, the belt, the grid and the event names.
void WorldEditorCollectionHost::DrawSpinePreview(CollectionEditor& editor, EditorAnimationSpine& entry)
{
    using namespace CollectionAnimationsTab;
    AnimationsTabState& tab = AnimationsTab();
    if (!editor.PreviewEntity)
    {
        // Opened through the stored-path opener: a file outside the allowed folders loads nothing.
        const std::string stored = entry.path.empty() ? entry.json : entry.path + "/" + entry.json;
        const std::string path = EditorModPaths::ResolveStoredPath(stored, WorldEditor::GetOpenMod());
        // An entity is made even when the path is empty. This keeps the block from running again
        // in each frame and lets the code below use the entity without a test.
        Ref<SpineAnimation> resource(new SpineAnimation());
        if (!path.empty())
            resource->InitFromPath(path);
        editor.PreviewEntity = new SpineAnimationEntity(resource.Get());
        editor.PreviewEntity->EnsureLoaded();
        if (!path.empty())
        {
            // Asked for only after EnsureLoaded, so that the names can come from the loaded file.
            // The first animation and the first skin are started, if there are any.
            const std::vector<std::string> animations = editor.PreviewEntity->GetAnimationNames();
            if (!animations.empty())
                editor.PreviewEntity->SetAnimationByName(String(animations.front()), true);
            const std::vector<std::string> skins = editor.PreviewEntity->GetSkinNames();
            if (!skins.empty())
                editor.PreviewEntity->SetSkinByName(skins.front());
        }
    }
    SpineAnimationEntity& skeleton = *editor.PreviewEntity;
    SpineAnimation* resource = skeleton.GetResource();
    const float dt = FrameSeconds();
    // Forced: the preview skeleton has no adapter that plays it, and an unforced update of such
    // a skeleton stands still.
    skeleton.Update(dt, true);
    // Each event is logged with the time it occurred, from the same clock that gives its age at
    // the end of this method.
    if (!skeleton.GetCurrentEvent().empty())
        editor.EventLog.emplace_back(CollectionEditor::EventClock()(), skeleton.GetCurrentEvent().c_str());

    // As a group, the controls count as one item, so the caller's SameLine puts the name lists to
    // their right.
    ImGui::BeginGroup();
    ImGui::Checkbox("show grid", &tab.showGrid);
    ImGui::SameLine();
    ImGui::Checkbox("show belt", &editor.ShowBelt);
    ImGui::SameLine();
    ImGui::Checkbox("wireframe", &tab.wireframe);
    ImGui::PushItemWidth(340.0f);
    ImGui::SliderFloat("zoom", &tab.zoom, 0.1f, 5.0f, "%.3f", ImGuiSliderFlags_None);
    if (editor.ShowBelt)
        ImGui::SliderFloat("belt speed", &editor.BeltSpeed, 0.0f, 200.0f, "%.3f", ImGuiSliderFlags_None);
    // Gives the slider something to write to when the entity has no resource; the belt then stands
    // still, as its step is multiplied by this 0. Otherwise the slider changes the resource's own
    // time scale.
    float unusedTimeScale = 0.0f;
    float& timeScale = resource ? resource->timeScale : unusedTimeScale;
    ImGui::SliderFloat("time scale", &timeScale, -1.0f, 1.0f, "%.3f", ImGuiSliderFlags_None);
    ImGui::PopItemWidth();

    // Taken after the controls, so the preview starts below them. The draw list works in screen
    // coordinates, hence the screen position.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float x0 = origin.x;
    const float y0 = origin.y;
    // The preview reaches down to the window's "Save" row at most: on a short screen the window
    // is cut to the screen, and a ground line below it would hide the skeleton standing on it.
    const float height = PreviewHeight(y0);
    // Half of the 360 across and 0.7 of the height down: 350 below the top at the full 500, 210 in
    // a preview cut to 300.
    const vec2f ground(x0 + 180.0f, y0 + height * kGroundShare);
    ImDrawList* list = ImGui::GetWindowDrawList();
    // With false, this rectangle replaces the window's own clipping instead of being cut by it. It
    // stays in force until PopClipRect below.
    list->PushClipRect(ImVec2(x0, y0), ImVec2(x0 + kPreviewWidth, y0 + height), false);

    // The draw list keeps only the address and calls back when the frame is rendered, after this
    // method has returned. The values therefore live outside this method, and a local would be
    // gone by then.
    CollectionEditor::PreviewDraw& draw = CollectionEditor::PreviewDrawState();
    draw.entity = &skeleton;
    draw.position = ground;
    draw.offset = vec2f(entry.offsetX, entry.offsetY);
    // The bone's position below uses the same product of scale and zoom, which keeps the cross on
    // the bone at any zoom.
    draw.scale = entry.PreviewScale() * tab.zoom;
    draw.mirror = entry.mirror;
    list->AddCallback(&CollectionEditor::DrawPreviewCallback, &draw);

    if (!editor.SelectedBone.empty())
    {
        // The result is relative to the ground point, with -1 turning it for a mirrored entry.
        const vec2f bone =
            skeleton.GetBonePosition(editor.SelectedBone, entry.mirror ? -1 : 1, entry.PreviewScale() * tab.zoom);
        const ImVec2 at(ground.x + bone.x, ground.y + bone.y);
        const ImU32 red = Colour(1.0f, 0.2f, 0.2f, 1.0f);
        list->AddLine(ImVec2(at.x - 10.0f, at.y), ImVec2(at.x + 10.0f, at.y), red, 1.0f);
        list->AddLine(ImVec2(at.x, at.y - 10.0f), ImVec2(at.x, at.y + 10.0f), red, 1.0f);
    }
    if (editor.ShowBelt)
    {
        // At a speed of 60, a frame of 0.02 s and a time scale of 1, the offset falls by 1.2. A
        // negative time scale moves the belt the other way, in step with the skeleton.
        editor.BeltOffset -= editor.BeltSpeed * dt * timeScale;
        for (float x : CollectionEditor::BeltTicks(x0, editor.BeltOffset, tab.zoom))
            list->AddLine(ImVec2(x, ground.y), ImVec2(x, ground.y - tab.zoom * 3.0f), Colour(1, 1, 1, 1), 1.0f);
    }
    if (tab.showGrid)
    {
        // At zoom 2 a cell is 120 wide and high. The bright frame marks the one that stands on the
        // ground line, centred on the skeleton's place.
        const float cell = tab.zoom * 60.0f;
        list->AddRect(ImVec2(ground.x - cell / 2.0f, ground.y - cell), ImVec2(ground.x + cell / 2.0f, ground.y),
                      Colour(0.2f, 0.9f, 0.2f, 1.0f), 0.0f, 0, 2.0f);
        // The rows below are counted from 350 above the ground line. That is the preview's top at
        // full height; in a preview 300 high it lies 140 above the top, where the clipping cuts
        // the lines off.
        const ImU32 line = Colour(0.1f, 0.5f, 0.1f, 0.5f);
        for (float x : CollectionEditor::GridColumns(x0, tab.zoom))
            list->AddLine(ImVec2(x, y0), ImVec2(x, y0 + height), line, 1.0f);
        // The rows keep their places around the ground line, also in a shortened preview.
        for (float y : CollectionEditor::GridRows(ground.y - kGroundShare * kPreviewHeight, tab.zoom))
            list->AddLine(ImVec2(x0, y), ImVec2(x0 + kPreviewWidth, y), line, 1.0f);
    }
    // Lifted before the event names are drawn, so these are not cut at the preview's edge.
    list->PopClipRect();

    for (const auto& [name, age] : CollectionEditor::AgeEventLog(editor.EventLog, CollectionEditor::EventClock()()))
    {
        // Full until an age of 0.6, then 1 minus the age: 0.2 at 0.8 and nothing at 1. The name
        // rises by 150 for each unit of age, so at 0.8 it stands 120 above the ground line.
        const float alpha = age < 0.6f ? 1.0f : 1.0f - age;
        list->AddText(ImVec2(ground.x, ground.y - age * 150.0f), Colour(1, 1, 1, alpha), name.c_str());
    }
    ImGui::EndGroup();
}
