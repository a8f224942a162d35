// The items editor's recipe panel (the nine ingredient slots, the device, the produced count, the
// group and the technology) and the "Skin properties" tab (equip type and skin image) of the
// selected item.
#include "Source/Game/editor/EditorItemWriters.h"
#include "Source/Game/editor/EditorModPaths.h"
#include "Source/Game/editor/EditorWidgets.h"
#include "Source/Game/editor/PropertySchemas.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/tools/EditorImageWidgets.h"
#include "core/HashString.h"
#include "framework/engImage.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace ItemRecipeDrawing
{
namespace
{
// Draws the recipe and skin forms for the selected item and writes each edit at once to the
// record, its XML elements or both. There is no separate apply step: a change is reported through
// MarkSelectedChanged or the resourcesChanged flag. Recipe slots are kept as resource names and
// turned into XML by EditorItemWriters, while the device, count, group and technology are set
// directly as attributes. Changes to the equip type or the picked skin image also rebuild the
// dwarves that DrawItemPreviews shows at the end of the recipe panel.
const ImVec4 kNoBackground(0.0f, 0.0f, 0.0f, 0.0f);
const ImVec4 kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const ImVec4 kHintColour(0.0f, 1.0f, 1.0f, 1.0f);
// The record's texts array is indexed up to this count, so it needs at least nine entries.
constexpr size_t kSlots = 9;
constexpr int32_t kSlotsPerRow = 3;
// The skin file field's copy of the stored path.
char s_skinFileBuffer[1024];

// Turns a missing attribute into empty text, so the result can go to strcmp, a std::string or a
// combo without a null check.
const char* AttributeOr(const engXmlNode& element, const char* name)
{
    const char* text = element.GetAttributeText(name);
    return text ? text : "";
}

// Titles are shown unformatted, so a percent sign in one is plain text. Lines wrap at 35 font
// heights.
void WrappedTooltip(const std::string& text)
{
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 35.0f);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}
} // namespace
} // namespace ItemRecipeDrawing

// Reads the number after the equals sign: "plank=4" gives 4, while "plank" or a missing attribute
// gives 1. An equals sign with no digits after it gives 0.
int32_t WorldEditor::ProduceCount(const char* produce)
{
    const char* equals = produce ? std::strchr(produce, '=') : nullptr;
    if (!equals)
        return 1;
    return static_cast<int32_t>(std::strtol(equals + 1, nullptr, 10));
}

// The counterpart of ProduceCount: 4 is written as "plank=4", while 1 or less leaves the bare id,
// which reads back as 1.
std::string WorldEditor::ProduceText(const std::string& id, int32_t count)
{
    return count > 1 ? id + "=" + std::to_string(count) : id;
}

// Copies the table into id and name pairs, sorted by name for the list. The stable sort keeps
// entries with equal names in table order.
std::vector<std::pair<std::string, std::string>> WorldEditor::TechnologyChoices()
{
    std::vector<std::pair<std::string, std::string>> choices;
    for (const auto& [hash, entry] : Reciper::TechNameTable())
        choices.emplace_back(entry.first.c_str(), entry.second.c_str());
    std::stable_sort(choices.begin(), choices.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return choices;
}

std::string WorldEditor::TechnologyName(const std::string& id)
{
    // The table's lookup adds an id it lacks with an empty name, so that it is offered too.
    auto& table = Reciper::TechNameTable();
    // An id already in the table keeps its stored name, since try_emplace does not overwrite. The
    // panel calls this before TechnologyChoices, so an id added here is in the list of the same
    // frame.
    const auto [found, added] = table.try_emplace(HashName(std::string_view(id)), String(id.c_str()), String());
    return found->second.second.c_str();
}

void WorldEditor::DrawRecipe()
{
    using namespace ItemRecipeDrawing;
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(0.0f, 20.0f));
    if (!selectedResource)
    {
        ImGui::EndGroup();
        return;
    }
    ResourceData& item = *selectedResource;
    int32_t column = 0;
    for (size_t i = 0; i < kSlots; ++i)
    {
        std::string& slot = item.texts[i];
        // Whether the lookup succeeded is judged by comparing names below. A slot naming an
        // unknown resource shows the plus button, but its text stays until another resource is
        // chosen.
        const Editor::SimpleResourceData entry = resourceIndex.Find(slot);
        // The wish to pick is only noted inside the menu and acted on after PopID. ImGui derives
        // popup ids from the current id scope, so the picker must be opened in the same scope in
        // which ResourcePicker is called.
        bool pick = false;
        char id[32];
        if (!slot.empty() && slot == entry.name)
        {
            // The slot number keeps the ids apart, as the same ingredient icon can appear in
            // several slots.
            std::snprintf(id, sizeof id, "ingr%zu", i);
            ImGui::PushID(id);
            const bool clicked = EditorImageButton(entry.icon, ImVec2(40.0f, 40.0f), 2, kNoBackground, kWhite);
            char menu[32];
            std::snprintf(menu, sizeof menu, "ingr_menu%zu", i);
            if (clicked)
                ImGui::OpenPopup(menu);
            if (ImGui::IsItemHovered())
                WrappedTooltip("[" + entry.name + "] " + entry.title);
            if (ImGui::BeginPopup(menu))
            {
                if (ImGui::MenuItem("Remove"))
                {
                    slot.clear();
                    EditorItemWriters::WriteIngredients(item);
                    resourcesChanged = true;
                }
                if (ImGui::MenuItem("Change..."))
                    pick = true;
                ImGui::EndPopup();
            }
            ImGui::PopID();
        }
        else
        {
            std::snprintf(id, sizeof id, "+##%zu", i);
            pick = ImGui::Button(id, ImVec2(44.0f, 44.0f));
        }
        char picker[48];
        std::snprintf(picker, sizeof picker, "Select resource##sr%zu", i);
        if (pick)
        {
            // An item without a recipe gets its element as soon as a picker is opened, because the
            // ingredients need one to be written to. The element stays even if nothing is chosen.
            if (!item.recipeElement.IsValid())
            {
                engXmlNode root = recipesXml.GetRoot();
                if (!root.IsValid())
                    root = recipesXml.AddDeclaration("root");
                item.recipeElement = root.AddChild("recipe");
                item.recipeElement.SetAttribute("name", item.name.c_str());
                // The bare name means a count of 1 to ProduceCount.
                item.recipeElement.SetAttribute("produce", item.name.c_str());
            }
            ImGui::OpenPopup(picker);
        }
        // Called for each slot on every frame, since an ImGui popup has to be submitted while it
        // is open. Empty text means nothing was chosen in this frame.
        const std::string chosen = ResourcePicker(picker);
        if (!chosen.empty())
        {
            slot = chosen;
            EditorItemWriters::WriteIngredients(item);
            resourcesChanged = true;
        }
        // The first two slots of a row keep the cursor on the line; the third resets the count and
        // lets the next slot start a new row.
        if (++column < kSlotsPerRow)
            ImGui::SameLine();
        else
            column = 0;
    }

    ImGui::Dummy(ImVec2(0.0f, 20.0f));
    if (ImGui::Button("Clear recipe"))
    {
        for (std::string& slot : item.texts)
            slot.clear();
        EditorItemWriters::WriteIngredients(item);
        resourcesChanged = true;
    }
    ImGui::Dummy(ImVec2(0.0f, 20.0f));

    // Taken after the slots, because picking an ingredient may just have created the element.
    engXmlNode recipe = item.recipeElement;
    const char* device = AttributeOr(recipe, "voduv_need");
    ImGui::PushItemWidth(110.0f);
    if (ImGui::BeginCombo("voduv device", device))
    {
        int32_t index = 0;
        for (const char* choice : kCraftingDevices)
        {
            // The empty choice has no label to make an id of: each entry gets its own scope.
            ImGui::PushID(index++);
            const bool selected = std::strcmp(choice, device) == 0;
            if (ImGui::Selectable(choice, selected))
            {
                recipe.SetAttribute("voduv_need", choice);
                MarkSelectedChanged();
            }
            if (selected)
                ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    // The count is parsed from the attribute again on each frame, so an entry of 0 or less is
    // stored as the bare name and the field returns to 1.
    int count = ProduceCount(recipe.GetAttributeText("produce"));
    if (ImGui::InputInt("produce count", &count, 1, 100))
    {
        recipe.SetAttribute("produce", ProduceText(item.name, count).c_str());
        MarkSelectedChanged();
    }
    ImGui::PopItemWidth();
    if (IntAttributeField("group", recipe, "group", 110))
        MarkSelectedChanged();

    ImGui::TextUnformatted("add to tech:");
    // The technology is an attribute of the resource element, not of the recipe.
    engXmlNode element = item.resourceElement;
    // Copied into a string because choosing an entry rewrites the attribute while the loop still
    // compares the remaining ids with the old value.
    const std::string tech = AttributeOr(element, "tech");
    const std::string techName = TechnologyName(tech);
    ImGui::PushItemWidth(200.0f);
    if (ImGui::BeginCombo("##tech combo box", techName.c_str(), ImGuiComboFlags_HeightLarge))
    {
        int32_t index = 0;
        for (const auto& [techId, name] : TechnologyChoices())
        {
            // Names can repeat or be empty, so the running number gives each entry its own id.
            ImGui::PushID(index++);
            const bool selected = techId == tech;
            if (ImGui::Selectable(name.c_str(), selected))
            {
                element.SetAttribute("tech", techId.c_str());
                MarkSelectedChanged();
            }
            if (selected)
                ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::PopItemWidth();
    for (int32_t i = 0; i < 6; ++i)
        ImGui::Spacing();
    DrawItemPreviews();
    ImGui::EndGroup();
}

// Frees each skin before the list is emptied, as clearing alone would not call FreeSpineSkin. Both
// callers run BuildSkinPreview afterwards.
void WorldEditor::ReleaseSkinCache()
{
    for (SpineSkin& skin : previewSkins)
        FreeSpineSkin(skin);
    previewSkins.clear();
}

// The folder is appended without a separator, so the mod path has to end with one.
std::string WorldEditor::EquipSkinFolder() { return ModSystem::GetModPath(GetOpenMod()) + "gfx/equip_skins"; }

void WorldEditor::DrawEquipSkin()
{
    using namespace ItemRecipeDrawing;
    ImGui::TextUnformatted("In this section, the appearance of the item equiped on the character is adjusted.");
    ImGui::Dummy(ImVec2(0.0f, 20.0f));
    if (!selectedResource)
        return;
    ResourceData& item = *selectedResource;
    if (std::strcmp(AttributeOr(item.resourceElement, "application"), "equip") != 0)
    {
        ImGui::TextColored(kHintColour, "Change category to 'equip' to editing character skin properties.");
        return;
    }
    const std::string& mod = GetOpenMod();
    ImGui::PushItemWidth(200.0f);
    if (ImGui::BeginCombo("equip type", item.equipType.c_str()))
    {
        int32_t index = 0;
        for (const EquipSkins& skins : equipSkins)
        {
            ImGui::PushID(index++);
            const bool selected = skins.equipType == item.equipType;
            if (ImGui::Selectable(skins.equipType.c_str(), selected))
            {
                // The choice goes into the record and the dwarves are rebuilt at once, so the
                // preview does not wait for a save.
                item.equipType = skins.equipType;
                MarkSelectedChanged();
                BuildSkinPreview();
            }
            if (selected)
                ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::PopItemWidth();
    // Checked after the combo, so a type chosen in this frame brings up the image controls right
    // away.
    if (item.equipType.empty())
        return;

    ImGui::Separator();
    ImGui::BeginGroup();
    ImGui::PushID("equip_image_preview");
    if (EditorImageButton(item.skinImage, ImVec2(128.0f, 128.0f), 2, kNoBackground, kWhite))
    {
        const std::string picked = PickImageFile(EquipSkinFolder(), false, false);
        // An empty path means no file was picked, and the record keeps its skin and image.
        if (!picked.empty())
        {
            item.skinFile = ToModFilePath(picked, "gfx/equip_skins");
            // The record owns the loaded picture, so the old one is deleted before the pointer is
            // replaced; deleting null does nothing.
            delete item.skinImage;
            item.skinImage = PropertySchemas::LoadEditorImage(item.skinFile, mod);
            MarkSelectedChanged();
            // The cached skins are dropped before the rebuild so that BuildSkinPreview cannot use
            // those made for the earlier image.
            ReleaseSkinCache();
            BuildSkinPreview();
        }
    }
    ImGui::PopID();
    ImGui::SameLine(0.0f, 30.0f);
    if (ImGui::Button("Reload Image"))
    {
        ReleaseSkinCache();
        // The picture is read again just for a record that already has one; the cache and the
        // dwarves are renewed in both cases.
        if (item.skinImage)
        {
            delete item.skinImage;
            item.skinImage = PropertySchemas::LoadEditorImage(item.skinFile, mod);
        }
        BuildSkinPreview();
    }
    // Refilled from the record on each frame, so a path set by the image button shows up here too.
    // The buffer holds 1023 characters plus the terminator, and a longer path is shown cut.
    std::snprintf(s_skinFileBuffer, sizeof s_skinFileBuffer, "%s", item.skinFile.c_str());
    ImGui::PushItemWidth(400.0f);
    if (ImGui::InputText("skin file", s_skinFileBuffer, sizeof s_skinFileBuffer))
    {
        // Typing changes the stored path alone; the picture and the dwarves are not reloaded here,
        // which would otherwise happen on each keystroke with a half-typed name.
        item.skinFile = s_skinFileBuffer;
        MarkSelectedChanged();
    }
    ImGui::PopItemWidth();
    ImGui::EndGroup();
}
