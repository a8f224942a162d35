// The rooms editor's area windows: the list "Load Area", the "Save" button with its popup
// "Save Area", and the window "Properties" over the edited area's placement settings (its world
// variables, which travel with the area file).
#include "Source/Game/editor/WorldEditor.h"

#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/WorldVariables.h"
#include "Source/Game/worldgen/LevelGenerator.h"
#include "core/SimpleVariant.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
WorldEditor::AreaWindowState s_areaWindows;
std::vector<Editor::AreaData> s_areas;

constexpr float kAreaButtonWidth = 120.0f;
constexpr float kAreaColumns[] = {40.0f, 300.0f, 70.0f, 60.0f, 60.0f, 70.0f};

void AreaColumns()
{
    ImGui::Columns(6, "area_columns", true);
    for (int i = 0; i < 6; ++i)
        ImGui::SetColumnWidth(i, kAreaColumns[i]);
}

// The field takes the keyboard while it is hovered (as it was in the frame before), or while its
// popup has the focus, nothing is active and the left button was not pressed in this frame. The
// caller tells after the field whether it is hovered.
bool s_FocusAreaFieldWhenIdleHovered = false;
void FocusAreaFieldWhenIdle()
{
    if (s_FocusAreaFieldWhenIdleHovered || (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) &&
                                            !ImGui::IsAnyItemActive() && !ImGui::IsMouseClicked(0)))
        ImGui::SetKeyboardFocusHere(0);
}
void FocusAreaFieldWhenIdleAfter()
{
    s_FocusAreaFieldWhenIdleHovered = ImGui::IsItemHovered() && !ImGui::IsItemActive();
}

// A bool variable as a checkbox (unticked when missing or of another kind); a click stores a bool.
void BoolVariable(WorldVariables& variables, const char* name, const char* caption)
{
    const SimpleVariant& value = variables.Get(HashString(name));
    bool on = value.type == SimpleVariant::Bool && value.AsBool(false);
    if (ImGui::Checkbox(caption, &on))
        variables.Set(HashString(name), SimpleVariant(on));
}
} // namespace

WorldEditor::AreaWindowState& WorldEditor::GetAreaWindows() { return s_areaWindows; }
std::vector<Editor::AreaData>& WorldEditor::GetAreaList() { return s_areas; }

void WorldEditor::LoadAreaWindow()
{
    if (!ImGui::BeginPopupModal("Load Area", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    AreaWindowState& state = s_areaWindows;
    ImGui::InputText("filter", state.filter.data(), state.filter.size());
    ImGui::TextUnformatted("Area files:");
    // The header in a region of the list's width, so that its columns lie where the list's do.
    ImGui::BeginChild(2, ImVec2(650.0f, ImGui::GetFrameHeightWithSpacing()), false, ImGuiWindowFlags_NoScrollbar);
    AreaColumns();
    ImGui::Separator();
    for (const char* header : {"", "Name", "Required", "Enabled", "Dist", "Height, %"})
    {
        ImGui::TextUnformatted(header);
        ImGui::NextColumn();
    }
    ImGui::Separator();
    ImGui::Columns(1);
    ImGui::EndChild();

    ImGui::BeginChild(1, ImVec2(650.0f, 400.0f), false);
    AreaColumns();
    const std::string filter = state.filter.data();
    int32_t shown = 0;
    for (size_t i = 0; i < s_areas.size(); ++i)
    {
        const Editor::AreaData& area = s_areas[i];
        if (!filter.empty() && area.name.find(filter) == std::string::npos)
            continue;
        const std::string label = std::to_string(++shown);
        if (ImGui::Selectable(label.c_str(), state.selected == static_cast<int32_t>(i),
                              ImGuiSelectableFlags_SpanAllColumns))
            state.selected = static_cast<int32_t>(i);
        ImGui::NextColumn();
        ImGui::TextUnformatted(area.name.c_str());
        ImGui::NextColumn();
        ImGui::TextUnformatted(area.required ? "yes" : "-");
        ImGui::NextColumn();
        ImGui::TextUnformatted(area.ready ? "yes" : "-");
        ImGui::NextColumn();
        ImGui::Text("%d", area.minRadiusFromStart);
        ImGui::NextColumn();
        ImGui::Text("%d-%d", area.heightRange.x, area.heightRange.y);
        ImGui::NextColumn();
    }
    ImGui::Columns(1);
    ImGui::EndChild();
    ImGui::Columns(1);
    ImGui::Separator();
    if (state.selected >= 0 && static_cast<size_t>(state.selected) < s_areas.size())
    {
        if (ImGui::Button("OK", ImVec2(kAreaButtonWidth, 0.0f)) || ImGui::IsMouseDoubleClicked(0))
        {
            LoadArea(s_areas[static_cast<size_t>(state.selected)].name);
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
    }
    if (ImGui::Button("Cancel", ImVec2(kAreaButtonWidth, 0.0f)))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

bool WorldEditor::AreaSaveName(const std::string& typed, std::string& name)
{
    if (!IsPlainFileName(typed, true))
        return false;
    name = typed.find(".map") == std::string::npos ? typed + ".map" : typed;
    return true;
}

void WorldEditor::SaveAreaWindow()
{
    AreaWindowState& state = s_areaWindows;
    ImGui::SameLine();
    if (ImGui::Button("Save"))
    {
        state.saveName.fill('\0');
        std::strncpy(state.saveName.data(), levelName.c_str(), state.saveName.size() - 1);
        ImGui::OpenPopup("Save Area");
    }
    if (!ImGui::BeginPopupModal("Save Area", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::TextUnformatted("Save file as");
    FocusAreaFieldWhenIdle();
    ImGui::InputText("##save_name", state.saveName.data(), state.saveName.size(), ImGuiInputTextFlags_AutoSelectAll);
    FocusAreaFieldWhenIdleAfter();
    if (ImGui::Button("OK", ImVec2(kAreaButtonWidth, 0.0f)))
    {
        // A name that is not one file of the folder keeps the popup open with its text.
        std::string name;
        if (AreaSaveName(state.saveName.data(), name))
        {
            SaveArea(name);
            ImGui::CloseCurrentPopup();
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(kAreaButtonWidth, 0.0f)))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void WorldEditor::AreaPropertiesWindow()
{
    WorldVariables* variables = AreaVariables();
    if (previewWorld || !variables)
        return;
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(screenWidth) - 260.0f, 30.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(250.0f, 380.0f), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Properties"))
    {
        ImGui::BeginChild(1, ImVec2(0.0f, 0.0f), false, ImGuiWindowFlags_AlwaysAutoResize);
        BoolVariable(*variables, "ready", "Enabled");
        BoolVariable(*variables, "required", "Required");
        BoolVariable(*variables, "hearthlink_only", "Multiplayer only");
        BoolVariable(*variables, "single_only", "Single only");
        BoolVariable(*variables, "temple", "Temple");
        // The generator's two population markers: a grotto gets no beholders and no lair entry;
        // a rats area is filled with rats that wait until their cell is explored.
        BoolVariable(*variables, LevelGenerator::kGrottoVariable, "Grotto");
        BoolVariable(*variables, LevelGenerator::kRatsVariable, "Rats");

        ImGui::PushItemWidth(100.0f);
        const HashString radiusName("min_radius_from_start");
        const SimpleVariant& radius = variables->Get(radiusName);
        int shownRadius = 0;
        if (radius.type == SimpleVariant::Int || radius.type == SimpleVariant::UInt ||
            radius.type == SimpleVariant::Float)
            shownRadius = radius.AsInt(0);
        else
            variables->Set(radiusName, SimpleVariant(int32_t{0}));
        if (ImGui::InputInt("Warehouse deadzone", &shownRadius, 1, 100, ImGuiInputTextFlags_AutoSelectAll))
            variables->Set(radiusName, SimpleVariant(int32_t{shownRadius}));

        const HashString rangeName("height_range");
        const SimpleVariant& range = variables->Get(rangeName);
        float shownRange[2] = {5.0f, 80.0f};
        if (range.type == SimpleVariant::Vec2)
        {
            const vec2f pair = range.AsVec2f();
            shownRange[0] = pair.x;
            shownRange[1] = pair.y;
        }
        else if (range.type == SimpleVariant::Int || range.type == SimpleVariant::UInt ||
                 range.type == SimpleVariant::Float)
            shownRange[0] = shownRange[1] =
                range.type == SimpleVariant::Float ? range.AsFloat(0.0f) : static_cast<float>(range.AsInt(0));
        else
            variables->Set(rangeName, SimpleVariant(vec2f(5.0f, 80.0f)));
        if (ImGui::InputFloat2("Occurrence depth, %", shownRange, "%.1f", ImGuiInputTextFlags_AutoSelectAll))
            variables->Set(rangeName, SimpleVariant(vec2f(shownRange[0], shownRange[1])));
        ImGui::PopItemWidth();

        ImGui::Separator();
        ImGui::TextUnformatted("Planets bindings:");
        BoolVariable(*variables, "planet_all", "all");
        // Made with the list of the data read so far when no world made it yet.
        for (const PlanetType& planet : PlanetTypes::Instance()->GetTypes())
        {
            const std::string name = planet.name.Text().c_str();
            BoolVariable(*variables, ("planet_" + name).c_str(), name.c_str());
        }
        ImGui::EndChild();
    }
    ImGui::End();
}
