// The entity block's two tables in the building-block panel: its parameters, each edited with
// the widget its template's definition asks for (skeletons, sounds, resources, names read from
// the entity's skeleton, or text), and its states, each with an animation of the entity's
// skeleton. The choice lists are kept in the rows and rebuilt on their refresh buttons or when
// the skeleton they were read from changes.
#include "Source/Game/editor/EditorModPaths.h"
#include "Source/Game/editor/EditorQueries.h"
#include "Source/Game/editor/EditorWidgets.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/tools/EditorPickers.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace EntityTableDrawing
{
namespace
{
// The text fields' copy of a value: a longer value is shown cut and written back only on an edit.
char s_valueBuffer[512];

// Returns the value of the first property with this name. A miss gives a static empty string, so
// the returned reference is valid in both cases, but a found one lasts only while the list is
// unchanged.
const std::string& FirstValue(const std::vector<EditorPropertyData>& values, const std::string& name)
{
    static const std::string kEmpty;
    for (const EditorPropertyData& value : values)
        if (value.name == name)
            return value.value;
    return kEmpty;
}

bool TextField(std::string& value)
{
    // The one buffer serves every text field and is filled anew on each call. It holds 511
    // characters and the ending zero.
    std::snprintf(s_valueBuffer, sizeof s_valueBuffer, "%s", value.c_str());
    ImGui::PushItemWidth(-1.0f);
    // The label is empty, so the field's id comes from the id stack alone; callers push an id of
    // their own for each row.
    const bool edited = ImGui::InputText("", s_valueBuffer, sizeof s_valueBuffer);
    ImGui::PopItemWidth();
    if (edited)
        value = s_valueBuffer;
    return edited;
}

// The widths array must have at least count entries.
void Columns(int32_t count, const char* id, const float* widths)
{
    ImGui::Columns(count, id, true);
    for (int32_t i = 0; i < count; ++i)
        ImGui::SetColumnWidth(i, widths[i]);
}
} // namespace
} // namespace EntityTableDrawing

// Maps a definition's type to the list to read from a skeleton. With kNone the parameter is not
// tied to a skeleton, and the caller falls back to a text field.
WorldEditor::SkeletonNameKind WorldEditor::SkeletonKindOf(std::string_view type)
{
    if (type == "ani")
        return SkeletonNameKind::kAnimations;
    if (type == "skin")
        return SkeletonNameKind::kSkins;
    if (type == "bone")
        return SkeletonNameKind::kBones;
    if (type == "slot")
        return SkeletonNameKind::kSlots;
    if (type == "event")
        return SkeletonNameKind::kEvents;
    return SkeletonNameKind::kNone;
}

// Finds the animation entry by name, loads its skeleton and copies out one kind of names. An
// unknown name or an entry without a path gives false and leaves names untouched.
bool WorldEditor::ReadSkeletonNames(const std::string& skeleton, SkeletonNameKind kind,
                                    std::vector<std::string>& names) const
{
    const auto entry = std::find_if(allAnimations.begin(), allAnimations.end(),
                                    [&](const AnimationSpine& spine) { return spine.name == skeleton; });
    if (entry == allAnimations.end() || entry->path.empty())
        return false;
    // Read for its names only, through the opener of stored paths, and let go right after.
    const std::string path = EditorModPaths::ResolveStoredPath(entry->path + "/" + entry->json, GetOpenMod());
    Ref<SpineAnimation> loaded = new SpineAnimation();
    if (!path.empty())
        loaded->InitFromPath(path);
    switch (kind)
    {
    case SkeletonNameKind::kAnimations: names = loaded->GetAnimationNames(); break;
    case SkeletonNameKind::kSkins: names = loaded->GetSkinNames(); break;
    case SkeletonNameKind::kBones: names = loaded->GetBoneNames(); break;
    case SkeletonNameKind::kSlots: names = loaded->GetSlotNames(); break;
    case SkeletonNameKind::kEvents: names = loaded->GetEventNames(); break;
    case SkeletonNameKind::kNone: names.clear(); break;
    }
    // An empty first choice lets the user set the value back to nothing.
    names.insert(names.begin(), std::string());
    return true;
}

// Draws both tables side by side and edits the entity in place. Choice lists stay in the rows
// between frames, because reading a skeleton file for each row in each frame would be slow.
void WorldEditor::DrawEntityParamsAndStates(ResourceData& record, const EntityTemplate* entityTemplate)
{
    using namespace EntityTableDrawing;
    EditorEntityInstance& entity = record.blockPart.entity;
    static const float kParamWidths[] = {150.0f, 200.0f};
    static const float kStateWidths[] = {150.0f, 100.0f, 50.0f, 200.0f};
    // Stands in when there is no template or it does not define the parameter, so definition is
    // never null.
    static const Entity_Param kNoDefinition;
    bool changed = false;
    // Counts on through both tables, so their ids do not repeat: after three parameters with
    // value_0 to value_2, the first state gets value_3.
    int32_t row = 0;
    const float x0 = ImGui::GetCursorPosX();

    ImGui::BeginGroup();
    ImGui::Spacing();
    ImGui::TextUnformatted("params:");
    ImGui::Spacing();
    Columns(2, "entity_params_head", kParamWidths);
    ImGui::Separator();
    ImGui::TextUnformatted("param");
    ImGui::NextColumn();
    ImGui::TextUnformatted("value");
    ImGui::NextColumn();
    ImGui::Columns(1);
    ImGui::Separator();
    // The heading and the rows are separate column sets with the same widths, which keeps them
    // lined up.
    Columns(2, "entity_params", kParamWidths);
    for (Entity_Param& param : entity.params)
    {
        ImGui::TextUnformatted(param.name.c_str());
        ImGui::NextColumn();
        const Entity_Param* definition = &kNoDefinition;
        if (entityTemplate)
            for (const Entity_Param& entry : entityTemplate->params)
                if (entry.name == param.name)
                {
                    definition = &entry;
                    break;
                }
        const std::string& type = definition->type;
        char id[32];
        std::snprintf(id, sizeof id, "value_%d", row++);
        ImGui::PushID(id);
        const SkeletonNameKind skeletonKind = SkeletonKindOf(type);
        if (type == "spine" || type == "sound" || type == "resource")
        {
            // The refresh button is offered once a list was built.
            bool refresh = param.pairs.empty();
            if (!refresh)
            {
                refresh = RefreshListButton(param.name.c_str());
                ImGui::SameLine();
            }
            if (refresh)
            {
                if (type == "spine")
                    param.pairs = EditorQueries::ModLabels(allAnimations);
                else if (type == "sound")
                    param.pairs = EditorQueries::ModLabels(allSounds);
                else
                    param.pairs = EditorQueries::ModLabels(resourceIndex.entries);
            }
            // The |= form calls the widget on every pass; a short-circuit || would stop drawing
            // the later rows once one had changed.
            changed |= Editor::GroupedCombo(param.pairs, "", -1, param.value);
        }
        else if (skeletonKind != SkeletonNameKind::kNone)
        {
            // The skeleton's name comes from an entity property if source_prop is set, else from
            // another parameter named by source. As the last branch makes a temporary, the result
            // is a copy that the reference keeps alive.
            const std::string& skeleton =
                !definition->source_prop.empty() ? FirstValue(entity.entityProperties, definition->source_prop)
                : !definition->source.empty()    ? FirstParamValue(entity.params, definition->source)
                                                 : std::string();
            // Without a skeleton there are no names to offer, so the value is typed by hand.
            if (skeleton.empty())
                changed |= TextField(param.value);
            else
            {
                // extra remembers which skeleton the options were read from; choosing another one
                // rereads them without a press of the button.
                bool refresh = skeleton != param.extra;
                if (!refresh)
                {
                    refresh = RefreshListButton(param.name.c_str());
                    ImGui::SameLine();
                }
                if (refresh)
                {
                    // Set before reading and whatever the outcome, so a skeleton that cannot be
                    // read is not tried again in every frame.
                    param.extra = skeleton;
                    ReadSkeletonNames(skeleton, skeletonKind, param.options);
                }
                changed |= Editor::StringCombo(param.options, "", -1, param.value);
            }
        }
        else
            changed |= TextField(param.value);
        ImGui::PopID();
        ImGui::NextColumn();
    }
    ImGui::Columns(1);
    ImGui::EndGroup();

    ImGui::SameLine();
    // The parameter columns take 150 + 200 = 350 pixels, so starting at 400 leaves a gap of 50
    // before the states.
    ImGui::SetCursorPosX(x0 + 400.0f);
    ImGui::BeginGroup();
    ImGui::Spacing();
    ImGui::TextUnformatted("states:");
    ImGui::Spacing();
    Columns(4, "entity_states_head", kStateWidths);
    ImGui::Separator();
    for (const char* header : {"state", "next", "loop", "ani"})
    {
        ImGui::TextUnformatted(header);
        ImGui::NextColumn();
    }
    ImGui::Columns(1);
    ImGui::Separator();
    Columns(4, "entity_states", kStateWidths);
    // The states take their skeleton from the entity's "spine" property, not from a definition as
    // the parameters do.
    const std::string& skeleton = FirstValue(entity.entityProperties, "spine");
    for (Entity_State& state : entity.states)
    {
        ImGui::TextUnformatted(state.name.c_str());
        ImGui::NextColumn();
        ImGui::TextUnformatted(state.next_state.c_str());
        ImGui::NextColumn();
        ImGui::TextUnformatted(state.loop ? "true" : "false");
        ImGui::NextColumn();
        char id[32];
        std::snprintf(id, sizeof id, "value_%d", row++);
        ImGui::PushID(id);
        if (skeleton.empty())
            changed |= TextField(state.ani);
        else
        {
            // Works like the skeleton lists above, but each state keeps its own copy of the
            // animation names in state.list.
            bool refresh = skeleton != state.extra;
            if (!refresh)
            {
                refresh = RefreshListButton(state.name.c_str());
                ImGui::SameLine();
            }
            if (refresh)
            {
                state.extra = skeleton;
                ReadSkeletonNames(skeleton, SkeletonNameKind::kAnimations, state.list);
            }
            changed |= Editor::StringCombo(state.list, "", -1, state.ani);
        }
        ImGui::PopID();
        ImGui::NextColumn();
    }
    ImGui::Columns(1);
    ImGui::EndGroup();
    // One mark for both tables: the record notes that it was edited, and resourcesChanged notes it
    // for the editor as a whole.
    if (changed)
    {
        record.changed = true;
        resourcesChanged = true;
    }
}

// The counterpart of FirstValue for parameters, used to follow a definition's source to the
// parameter holding the skeleton's name. The first match counts, and a miss gives a static empty
// string.
const std::string& WorldEditor::FirstParamValue(const std::vector<Entity_Param>& params, const std::string& name)
{
    static const std::string kEmpty;
    for (const Entity_Param& param : params)
        if (param.name == name)
            return param.value;
    return kEmpty;
}
