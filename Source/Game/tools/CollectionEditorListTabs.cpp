// The collection editor's three table tabs: the technology texts, the removed resources and the
// starting equipment. Each reads its file while its list is empty and sets its changed flag on
// every edit.
#include "Source/Game/tools/CollectionEditor.h"

#include "Source/Game/tools/EditorPickers.h"
#include "framework/engImage.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <map>

// Named, not anonymous: the tools are built in unity files with other editors' helpers.
namespace CollectionListTabs
{
// The part from "##" on is not displayed but belongs to the popup's ID, so OpenPopup and
// PickResource must be given exactly this text.
constexpr const char* kAddResourcePopup = "Select resource##add_new_item";
// The number of cells a new row gets, the key included. Rows read from the file keep their own
// length.
constexpr size_t kTechnologyColumns = 12;
// The English text's place in a technology row.
constexpr size_t kEnglishColumn = 2;
const ImVec4 kDuplicateFrame(1.0f, 0.2f, 0.2f, 1.0f);

// Static, because callers hold the result by reference and a local object would be gone by then.
const Editor::SimpleResourceData& NoResource()
{
    static const Editor::SimpleResourceData empty;
    return empty;
}

// The handle is widened through intptr_t, which keeps its sign and brings it to pointer size
// before the cast.
ImTextureID IconTexture(int32_t handle) { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(handle)); }

// The resource's icon, 24 x 24; a resource without one draws the texture -1.
void IconCell(const Editor::SimpleResourceData& resource)
{
    const int32_t handle = resource.icon ? resource.icon->GetHandle() : -1;
    ImGui::Image(IconTexture(handle), ImVec2(24.0f, 24.0f), ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f),
                 ImVec4(1.0f, 1.0f, 1.0f, 1.0f), ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
}

// The widths array must hold at least count values. The column layout stays open until the caller
// ends it with Columns(1).
void SetColumns(int count, const float* widths, bool border)
{
    ImGui::Columns(count, nullptr, border);
    for (int i = 0; i < count; ++i)
        ImGui::SetColumnWidth(i, widths[i]);
}

// Lays out and closes its own columns. The tabs call it outside the scrolling child, so the titles
// stay in place while the rows scroll, and pass both the same widths to keep them aligned.
void HeaderRow(int count, const float* widths, const char* const* titles)
{
    SetColumns(count, widths, true);
    for (int i = 0; i < count; ++i)
    {
        ImGui::Text("%s", titles[i]);
        ImGui::NextColumn();
    }
    ImGui::Columns(1);
}

// A full-width string field over cell `column` of the row; a row too short for it shows an empty
// text and is widened only when the user edits it.
bool CellField(const char* label, std::vector<std::string>& row, size_t column)
{
    // The field edits a copy, so drawing a short row does not change it or add columns to the
    // saved file.
    std::string text = column < row.size() ? row[column] : std::string();
    ImGui::SetNextItemWidth(-1.0f);
    if (!Editor::InputString(label, text, false))
        return false;
    // A row of one cell edited at column 2 grows to three cells, and cell 1 stays empty.
    if (row.size() <= column)
        row.resize(column + 1);
    row[column] = std::move(text);
    return true;
}
} // namespace CollectionListTabs

const Editor::SimpleResourceData& ICollectionEditorHost::FindResource(const std::string&) const
{
    return CollectionListTabs::NoResource();
}

// An empty name means that nothing was picked, so with this default the tabs add no entry.
std::string ICollectionEditorHost::PickResource(const char*) { return std::string(); }

std::vector<std::string> ICollectionEditorHost::PlanetNames() const { return {}; }

void ICollectionEditorHost::DrawSoundsTab(CollectionEditor&) {}

void ICollectionEditorHost::DrawAnimationsTab(CollectionEditor&) {}

const std::vector<std::string>& CollectionEditor::LevelChoices()
{
    // The lambda runs once, on the first call; later calls return the same list.
    static const std::vector<std::string> choices = [] {
        std::vector<std::string> levels;
        for (int level = 1; level <= 20; ++level)
            levels.push_back(std::to_string(level));
        return levels;
    }();
    return choices;
}

// An input of 20 becomes 15 and one of -5 becomes -1, the value that stands for no slot.
int32_t CollectionEditor::ClampSlot(int32_t slot) { return std::clamp(slot, -1, 15); }

int32_t CollectionEditor::ClampCount(int32_t count) { return std::max(count, 0); }

// A list without "all" is left alone, also when it is empty.
void CollectionEditor::CollapseAllPlanets(std::vector<std::string>& planets)
{
    if (std::find(planets.begin(), planets.end(), "all") != planets.end())
        planets = {"all"};
}

// The first pass counts each key and the second marks the rows whose key was counted more than
// once: the keys a, b, a give true, false, true. The result has one value per row, in the same
// order.
std::vector<bool> CollectionEditor::DuplicateTechnologyKeys(const std::vector<std::vector<std::string>>& rows)
{
    std::map<std::string, int> counts;
    for (const std::vector<std::string>& row : rows)
        ++counts[row.empty() ? std::string() : row[0]];
    std::vector<bool> duplicates;
    duplicates.reserve(rows.size());
    for (const std::vector<std::string>& row : rows)
        duplicates.push_back(counts[row.empty() ? std::string() : row[0]] > 1);
    return duplicates;
}

void CollectionEditor::DrawTechnologiesTab()
{
    // The load must come before the "New" button is handled: it clears the rows and the flag, and
    // would wipe a row added earlier in the frame.
    if (TechnologyRows.empty())
        LoadTechnologyTexts();
    ImGui::Text("Technologies:");
    ImGui::SameLine();
    if (ImGui::Button("New"))
    {
        std::vector<std::string> row(CollectionListTabs::kTechnologyColumns);
        // Each new row starts with the same key, so two of them left unedited are both shown as
        // duplicates.
        row[0] = "new_technology";
        TechnologyRows.push_back(std::move(row));
        TechnologiesChanged = true;
    }
    static const float widths[] = {300.0f, 400.0f};
    static const char* const titles[] = {"key", "title"};
    ImGui::Separator();
    CollectionListTabs::HeaderRow(2, widths, titles);
    ImGui::Separator();
    // The height leaves 150 pixels for what stands outside the list: a window 800 high gives a
    // list of 650. EndChild is due whatever BeginChild returns, so the result is not looked at.
    ImGui::BeginChild(ImGuiID(1), ImVec2(720.0f, ImGui::GetWindowHeight() - 150.0f), false);
    CollectionListTabs::SetColumns(2, widths, true);
    // Computed once before the rows are drawn. A key edited below changes its colour in the next
    // frame, and the push and the pop around a field test the same value, which keeps the style
    // stack balanced.
    const std::vector<bool> duplicates = DuplicateTechnologyKeys(TechnologyRows);
    char label[64];
    for (size_t i = 0; i < TechnologyRows.size(); ++i)
    {
        std::vector<std::string>& row = TechnologyRows[i];
        if (duplicates[i])
            ImGui::PushStyleColor(ImGuiCol_FrameBg, CollectionListTabs::kDuplicateFrame);
        // The ID comes from the row's index and not from its key, so the field stays the same one
        // while its text is being typed.
        snprintf(label, sizeof(label), "###technology_key_%i", static_cast<int>(i));
        if (CollectionListTabs::CellField(label, row, 0))
            TechnologiesChanged = true;
        if (duplicates[i])
            ImGui::PopStyleColor();
        ImGui::NextColumn();
        snprintf(label, sizeof(label), "###technology_title_%i", static_cast<int>(i));
        // Only the English text is edited here. The other languages stay in the row and are
        // written back with it.
        if (CollectionListTabs::CellField(label, row, CollectionListTabs::kEnglishColumn))
            TechnologiesChanged = true;
        ImGui::NextColumn();
    }
    ImGui::Columns(1);
    ImGui::EndChild();
}

void CollectionEditor::DrawRemovedItemsTab()
{
    if (RemovedItems.empty())
        LoadRemovedItems();
    ImGui::Text("Remove Items:");
    ImGui::SameLine();
    if (ImGui::Button("New"))
        ImGui::OpenPopup(CollectionListTabs::kAddResourcePopup);
    // Called every frame and not just after the button, because it draws the popup as well. It
    // returns a name only in the frame of the choice, so one choice adds one entry. A name already
    // in the list is added again.
    const std::string picked = m_host ? m_host->PickResource(CollectionListTabs::kAddResourcePopup) : std::string();
    if (!picked.empty())
    {
        RemovedItems.push_back(picked);
        RemovedItemsChanged = true;
    }
    static const float widths[] = {40.0f, 200.0f, 200.0f, 100.0f};
    static const char* const titles[] = {"", "item", "title", ""};
    CollectionListTabs::HeaderRow(4, widths, titles);
    ImGui::Separator();
    ImGui::BeginChild(ImGuiID(1), ImVec2(560.0f, ImGui::GetWindowHeight() - 160.0f), false);
    CollectionListTabs::SetColumns(4, widths, true);
    char label[64];
    // The index moves on only when the row stays: after an erase the next item has moved to the
    // same index.
    for (size_t i = 0; i < RemovedItems.size();)
    {
        // A name the host does not know still gets its row, so it can be removed from the list.
        const Editor::SimpleResourceData& resource =
            m_host ? m_host->FindResource(RemovedItems[i]) : CollectionListTabs::NoResource();
        CollectionListTabs::IconCell(resource);
        ImGui::NextColumn();
        ImGui::Text("%s", RemovedItems[i].c_str());
        ImGui::NextColumn();
        ImGui::Text("%s", resource.title.c_str());
        ImGui::NextColumn();
        snprintf(label, sizeof(label), "remove...###remove_btn_%d", static_cast<int>(i));
        // The press is kept until the row's last NextColumn, so that each row takes four steps and
        // the next one starts in the first column.
        const bool remove = ImGui::Button(label);
        ImGui::NextColumn();
        if (remove)
        {
            RemovedItems.erase(RemovedItems.begin() + static_cast<std::ptrdiff_t>(i));
            RemovedItemsChanged = true;
            continue;
        }
        ++i;
    }
    ImGui::Columns(1);
    ImGui::EndChild();
    ImGui::Dummy(ImVec2(0.0f, 10.0f));
}

void CollectionEditor::DrawInitialEquipmentTab()
{
    // The flag keeps a list the user has just emptied from being filled again from the file. Once
    // a save has cleared the flag, the file is read again, by then without entries.
    if (!InitialEquipmentChanged && InitialEquipment.empty())
        LoadInitialEquipment();
    ImGui::Text("Initial Equipmnets:");
    ImGui::SameLine();
    if (ImGui::Button("New"))
        ImGui::OpenPopup(CollectionListTabs::kAddResourcePopup);
    const std::string picked = m_host ? m_host->PickResource(CollectionListTabs::kAddResourcePopup) : std::string();
    if (!picked.empty())
    {
        // A new entry applies to all planets at level 1, with no planet excluded and no slot.
        InitialEquipEntry entry;
        entry.name = picked;
        entry.slot = -1;
        entry.include = {"all"};
        entry.levels = {"1"};
        entry.count = 1;
        entry.enableRecipe = false;
        InitialEquipment.push_back(std::move(entry));
        InitialEquipmentChanged = true;
    }
    static const float widths[] = {40.0f, 200.0f, 80.0f, 80.0f, 80.0f, 200.0f, 200.0f, 200.0f, 50.0f};
    static const char* const titles[] = {
        "", "item", "", "slot", "count", "levels", "include planets", "exclude planets", "recipe"};
    constexpr int kColumns = 9;
    ImGui::Separator();
    CollectionListTabs::HeaderRow(kColumns, widths, titles);
    ImGui::Separator();
    // "all" is offered as the first choice, before the planet names; it is the same word that
    // CollapseAllPlanets looks for.
    std::vector<std::string> planets{"all"};
    if (m_host)
        for (std::string& name : m_host->PlanetNames())
            planets.push_back(std::move(name));
    ImGui::BeginChild(ImGuiID(1), ImVec2(ImGui::GetWindowWidth() - 50.0f, ImGui::GetWindowHeight() - 150.0f), false);
    CollectionListTabs::SetColumns(kColumns, widths, true);
    char label[64];
    for (size_t i = 0; i < InitialEquipment.size();)
    {
        // Puts the row's index into the IDs below, since labels such as "###slot" are the same in
        // every row. Each way out of the loop's body needs its PopID.
        ImGui::PushID(static_cast<int>(i));
        InitialEquipEntry& entry = InitialEquipment[i];
        CollectionListTabs::IconCell(m_host ? m_host->FindResource(entry.name) : CollectionListTabs::NoResource());
        ImGui::NextColumn();
        ImGui::Text("%s", entry.name.c_str());
        ImGui::NextColumn();
        snprintf(label, sizeof(label), "remove...###remove_btn_%d", static_cast<int>(i));
        if (ImGui::Button(label))
        {
            // The rest of the row stays empty; the walk goes on with the entry that moves up.
            for (int column = 3; column < kColumns; ++column)
                ImGui::NextColumn();
            // Two steps were taken before the button and six in the loop; this one makes nine, so
            // the next entry starts in the first column.
            ImGui::NextColumn();
            ImGui::PopID();
            // The reference entry no longer stands for this row after the erase, so nothing may
            // use it from here on.
            InitialEquipment.erase(InitialEquipment.begin() + static_cast<std::ptrdiff_t>(i));
            InitialEquipmentChanged = true;
            continue;
        }
        ImGui::NextColumn();
        bool changed = false;
        // The field edits a copy, and only the clamped value reaches the entry: typing 40 stores
        // 15.
        int slot = entry.slot;
        ImGui::SetNextItemWidth(-1.0f);
        if (ImGui::InputInt("###slot", &slot, 1, 100))
        {
            entry.slot = ClampSlot(slot);
            changed = true;
        }
        ImGui::NextColumn();
        int count = entry.count;
        ImGui::SetNextItemWidth(-1.0f);
        if (ImGui::InputInt("###count", &count, 1, 100))
        {
            entry.count = ClampCount(count);
            changed = true;
        }
        ImGui::NextColumn();
        // The |= always makes the call, so the list is drawn even when an earlier field of the row
        // has changed.
        changed |= Editor::CheckListPopup("###levels", LevelChoices(), entry.levels, 2);
        ImGui::NextColumn();
        if (Editor::CheckListPopup("###include", planets, entry.include, 2))
        {
            // As long as "all" is in the list it wins: a planet ticked beside it is dropped again.
            CollapseAllPlanets(entry.include);
            changed = true;
        }
        ImGui::NextColumn();
        if (Editor::CheckListPopup("###exclude", planets, entry.exclude, 2))
        {
            CollapseAllPlanets(entry.exclude);
            changed = true;
        }
        ImGui::NextColumn();
        changed |= ImGui::Checkbox("###enable_recipe", &entry.enableRecipe);
        ImGui::NextColumn();
        ImGui::PopID();
        if (changed)
            InitialEquipmentChanged = true;
        ++i;
    }
    ImGui::Columns(1);
    ImGui::EndChild();
}
