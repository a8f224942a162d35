// The items editor's panels of the selected item: its head (id, icons, category, slot, texts,
// shop numbers), its class properties walked from the item schema, and its building block (the
// switch, the type, images, tileset, front layers, draw settings, drops and the block or entity
// properties).
#include "Source/Game/editor/EditorItemWriters.h"
#include "Source/Game/editor/EditorModPaths.h"
#include "Source/Game/editor/EditorWidgets.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/tools/EditorImageWidgets.h"
#include "Source/Game/tools/EditorPickers.h"
#include "Source/Game/tools/TabBar.h"
#include "framework/engImage.h"
#include "framework/engParticleEmitterRef.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace ItemPanelDrawing
{
namespace
{
// Draws the selected item's editing panels in ImGui's immediate mode: each call rebuilds its
// widgets from the item's current data and applies an edit at once. Head edits go straight to the
// item's XML element, while property rows are drawn from schema rows and handed to
// EditorItemWriters when one changes. The building block panel first passes the category gate and
// the enable switch, then branches on the block type between an image row, an entity and an atlas.
// Edits share MarkSelectedChanged for the dirty flags, and pictures are raw pointers freed by hand
// before they are replaced or dropped.
constexpr const char* kSlots[] = {"pick", "axe", "weapon", "helmet", "armor", "boots", "item"};
constexpr const char* kBlockTypes[] = {"simple", "solid block", "wall", "bridge", "roof", "column", "entity"};
const ImVec4 kNoBackground(0.0f, 0.0f, 0.0f, 0.0f);
const ImVec4 kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const ImVec4 kWarningColour(1.0f, 0.0f, 0.0f, 1.0f);
const ImVec4 kGateColour(0.0f, 1.0f, 1.0f, 1.0f);
// The head panel's copies of the icon paths and of the id.
char s_idBuffer[1024];
char s_iconBuffer[1024];
char s_secondIconBuffer[1024];

// Turns a missing attribute into an empty string, so callers can pass the result to strcmp, "%s"
// or a string_view without a null check. The text still belongs to the element, so a view of it
// must not outlive a change to that attribute.
const char* AttributeOr(const engXmlNode& element, const char* name)
{
    const char* text = element.GetAttributeText(name);
    return text ? text : "";
}

// Must be called right after the hover test of the item it explains. The wrap width follows the
// font: at a font size of 16 a line breaks at 560 pixels.
void WrappedTooltip(const char* text)
{
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 35.0f);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// Exact, case-sensitive match. An empty list holds nothing, so callers that read an empty list as
// "no restriction" have to test for that themselves.
bool ListHolds(const std::vector<std::string>& list, std::string_view name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Whether an enabled value has one of the names.
bool AnyEnabled(const std::vector<EditorPropertyData>& values, const std::vector<std::string>& names)
{
    return std::any_of(values.begin(), values.end(),
                       [&](const EditorPropertyData& value) { return !value.unset && ListHolds(names, value.name); });
}

// The row's value position (its storage copied in), or -1.
int32_t FindRowValue(std::vector<EditorPropertyData>& values, const EditorPropertySet& row)
{
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i].name == row.key)
        {
            // The schema row decides the storage, so the value's own mark is overwritten on each
            // lookup. The returned index stays good only while the list is neither reordered nor
            // shortened.
            values[i].storage = row.mark;
            return static_cast<int32_t>(i);
        }
    return -1;
}

// Shown for the class key by the row's class lists.
bool ShownForClass(const EditorPropertySet& row, std::string_view classKey)
{
    // An empty class list admits every class, and exclusion wins over admission: a row that lists
    // "wall" in both lists stays hidden for "wall".
    return (row.classes.empty() || ListHolds(row.classes, classKey)) && !ListHolds(row.excluded_classes, classKey);
}

// Whether the row's requirements hold; when they fail, its own value is disabled.
bool RequirementsHold(std::vector<EditorPropertyData>& values, const EditorPropertySet& row, int32_t position)
{
    // One enabled name out of requires_ is enough, and one enabled name out of excludes is enough
    // to fail. With requires_ {a, b} and only b enabled the row passes; if excludes also names b
    // it fails. The empty test on requires_ matters, because AnyEnabled is false for an empty list
    // and would otherwise hide unconditional rows.
    const bool fails = (!row.requires_.empty() && !AnyEnabled(values, row.requires_)) ||
                       (!row.excludes.empty() && AnyEnabled(values, row.excludes));
    // This changes the list in the middle of a walk. Rows further down that require this value
    // already see it disabled in the same frame, while rows above it notice on the next one, so
    // the schema order decides how fast a chain of dependent rows closes.
    if (fails && position >= 0)
        values[static_cast<size_t>(position)].unset = true;
    return !fails;
}

// The picked stored paths of a dialog's answer, cut at ";".
template <class Each>
void ForEachPicked(const std::string& answer, Each each)
{
    // For "a;;b" the first cut gives "a", the second is empty and skipped, and the third finds no
    // further ";" so end is clamped to the length 4 and gives "b". An empty answer, as from a
    // cancelled dialog, calls each zero times.
    size_t start = 0;
    while (start < answer.size())
    {
        const size_t end = std::min(answer.find(';', start), answer.size());
        if (end > start)
            each(answer.substr(start, end - start));
        // Steps over the ";" itself. After the last part start is one past the length, which ends
        // the loop.
        start = end + 1;
    }
}
} // namespace
} // namespace ItemPanelDrawing

// Sets two levels of dirty flag: one on the selected resource and one for the editor as a whole.
// The second is set even when nothing is selected.
void WorldEditor::MarkSelectedChanged()
{
    if (selectedResource)
        selectedResource->changed = true;
    resourcesChanged = true;
}

// Both folders lie in the open mod, and the image pickers are given them as their folder.
// GetModPath's result is joined without a separator, so it has to end in one.
std::string WorldEditor::ItemIconFolder() { return ModSystem::GetModPath(GetOpenMod()) + "gfx/item_icons"; }
std::string WorldEditor::BlockImageFolder() { return ModSystem::GetModPath(GetOpenMod()) + "gfx/blocks"; }

// Edits here are written to the item's element as they happen, without a separate apply step.
// Without a selection nothing is drawn.
void WorldEditor::DrawItemProperties()
{
    using namespace ItemPanelDrawing;
    if (!selectedResource)
        return;
    ResourceData& item = *selectedResource;
    // The node is a handle, not a copy of the XML: attributes set through it land in the item's
    // own document.
    engXmlNode element = item.resourceElement;
    const std::string& mod = GetOpenMod();
    // The buffer is refilled on each draw, so it follows the selection. A name longer than 1023
    // characters is shown cut off, which does no harm because the field is read only.
    std::snprintf(s_idBuffer, sizeof s_idBuffer, "%s", item.name.c_str());
    ImGui::PushItemWidth(300.0f);
    ImGui::InputText("name(read only)###res_name", s_idBuffer, sizeof s_idBuffer, ImGuiInputTextFlags_ReadOnly);
    ImGui::PopItemWidth();

    // The scope gives the image button an identity of its own, so the two icon buttons do not
    // clash in ImGui. It is closed before the dialog opens, which keeps the push and pop paired on
    // both paths.
    ImGui::PushID("icon_preview");
    const bool mainClicked = EditorImageButton(item.icon, ImVec2(50.0f, 50.0f), -1, kNoBackground, kWhite);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("main item icon");
    ImGui::PopID();
    if (mainClicked)
    {
        const std::string picked = PickImageFile(ItemIconFolder(), false, false);
        if (!picked.empty())
        {
            // The picked path is converted to the form the mod stores, and that same text goes to
            // the attribute, the image loader and the block's preview, so the three agree.
            const std::string stored = ToModItemIconPath(picked);
            element.SetAttribute("file", stored.c_str());
            // The item owns its icon through a raw pointer, so the old image has to be freed
            // before the pointer is overwritten. Nothing is freed when the dialog returns an empty
            // path.
            delete item.icon;
            item.icon = PropertySchemas::LoadEditorImage(stored, mod);
            item.blockPart.previewFile = stored;
            MarkSelectedChanged();
        }
    }
    ImGui::SameLine();
    ImGui::PushID("icon1_preview");
    const bool secondClicked = EditorImageButton(item.fileImage, ImVec2(40.0f, 40.0f), -1, kNoBackground, kWhite);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("second item icon (not required)");
    ImGui::PopID();
    if (secondClicked)
    {
        const std::string picked = PickImageFile(ItemIconFolder(), false, false);
        if (!picked.empty())
        {
            const std::string stored = ToModItemIconPath(picked);
            // The main icon is an attribute of the item element, but the second one sits in a
            // "file" child, which is created only when a path is first given.
            engXmlNode file = element.GetChild("file");
            if (!file.IsValid())
                file = element.AddChild("file");
            file.SetAttribute("path", stored.c_str());
            delete item.fileImage;
            item.fileImage = PropertySchemas::LoadEditorImage(stored, mod);
            MarkSelectedChanged();
        }
    }
    ImGui::SameLine(0.0f, 30.0f);
    ImGui::BeginGroup();
    if (ImGui::Button("Clear Icon"))
    {
        element.SetAttribute("file", "");
        delete item.icon;
        // The pointer must be reset together with the delete, because the icon button reads it
        // again on the next draw and a later pick deletes it once more.
        item.icon = nullptr;
        MarkSelectedChanged();
    }
    if (ImGui::Button("Clear Second Icon"))
    {
        element.GetChild("file").SetAttribute("path", "");
        delete item.fileImage;
        item.fileImage = nullptr;
        MarkSelectedChanged();
    }
    ImGui::EndGroup();

    // Filled from the element after the buttons above have run, so a path just picked or cleared
    // shows up in this same frame.
    std::snprintf(s_iconBuffer, sizeof s_iconBuffer, "%s", AttributeOr(element, "file"));
    ImGui::PushItemWidth(400.0f);
    if (ImGui::InputText("icon file", s_iconBuffer, sizeof s_iconBuffer))
    {
        element.SetAttribute("file", s_iconBuffer);
        MarkSelectedChanged();
    }
    ImGui::PopItemWidth();
    ImGui::SameLine();
    std::snprintf(s_secondIconBuffer, sizeof s_secondIconBuffer, "%s", AttributeOr(element.GetChild("file"), "path"));
    ImGui::PushItemWidth(300.0f);
    if (ImGui::InputText("second icon file", s_secondIconBuffer, sizeof s_secondIconBuffer))
    {
        engXmlNode file = element.GetChild("file");
        if (!file.IsValid())
            file = element.AddChild("file");
        file.SetAttribute("path", s_secondIconBuffer);
        MarkSelectedChanged();
    }
    ImGui::PopItemWidth();

    // Read before the category combo, so switching to or from "equip" shows or hides the slot list
    // on the next frame, not in this one.
    const bool equip = std::strcmp(AttributeOr(element, "application"), "equip") == 0;
    ImGui::PushItemWidth(200.0f);
    if (ImGui::BeginCombo("category", AttributeOr(element, "application")))
    {
        for (const char* category : kItemCategories)
        {
            const bool selected = std::strcmp(category, AttributeOr(element, "application")) == 0;
            if (ImGui::Selectable(category, selected))
            {
                element.SetAttribute("application", category);
                removeTabBar(kResourceGroupsTabBar);
                MarkSelectedChanged();
            }
            // Puts the keyboard focus on the current entry and scrolls to it when the list opens.
            if (selected)
                ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    if (equip)
    {
        if (ImGui::BeginCombo("equipment slot (item type)", AttributeOr(element, "class")))
        {
            for (const char* slot : kSlots)
            {
                const bool selected = std::strcmp(slot, AttributeOr(element, "class")) == 0;
                if (ImGui::Selectable(slot, selected))
                {
                    element.SetAttribute("class", slot);
                    MarkSelectedChanged();
                }
                if (selected)
                    ImGui::SetItemDefaultFocus();
            }
            ImGui::EndCombo();
        }
        if (ImGui::IsItemHovered())
            WrappedTooltip("determines the slot for equipment, and also what properties the object can have");
    }
    ImGui::PopItemWidth();

    ImGui::Spacing();
    if (EditText("title", item.title, 500.0f, false))
        MarkSelectedChanged();
    if (EditText("description", item.description, 500.0f, false))
        MarkSelectedChanged();
    ImGui::Spacing();
    if (IntAttributeField("shop count", element, "shop_count", 80))
        MarkSelectedChanged();
    ImGui::SameLine();
    if (IntAttributeField("shop cost", element, "shop_cost", 80))
        MarkSelectedChanged();
}

// Tells whether an enabled value would have no row to edit it. Rows count for the given category
// and for "all"; hidden rows and rows of another class count as cover too, since only category and
// key are compared. Keys in itemSkipKeys are tolerated.
bool WorldEditor::ItemHasUncoveredValues(const ResourceData& item, std::string_view application) const
{
    for (const PropertyData& value : item.properties)
    {
        if (value.unset)
            continue;
        const bool covered = std::any_of(itemSchema.begin(), itemSchema.end(), [&](const PropertySet& row) {
            return (row.application == application || row.application == "all") && row.key == value.name;
        });
        if (!covered && !ItemPanelDrawing::ListHolds(itemSkipKeys, value.name))
            return true;
    }
    return false;
}

// Walks itemSchema in order and keeps a little layout state between rows, because separators and
// same-line marks are rows of their own and must disappear along with the rows they belong to.
// Item values are looked up by key, so their order in the item does not matter.
void WorldEditor::DrawClassProperties()
{
    using namespace ItemPanelDrawing;
    ImGui::BeginGroup();
    // The child window takes the space that is left. ImGui wants EndChild called whatever
    // BeginChild returned, which is why the selection is tested inside the pair.
    ImGui::BeginChild(static_cast<ImGuiID>(10), ImGui::GetContentRegionAvail(), false);
    if (selectedResource)
    {
        ResourceData& item = *selectedResource;
        // Views of the element's texts: the walk copies nothing in a steady frame.
        const std::string_view application = AttributeOr(item.resourceElement, "application");
        ImGui::Text("%s properties:", AttributeOr(item.resourceElement, "application"));
        ImGui::Separator();
        std::string_view itemClass = AttributeOr(item.resourceElement, "class");
        // An item without a class takes part in the class lists under the name "none", so a schema
        // row can admit or exclude such items.
        if (itemClass.empty())
            itemClass = "none";
        bool separatorSuppressed = false;
        bool sameLinePending = false;
        float lastX = 0.0f;
        bool changed = false;
        for (PropertySet& row : itemSchema)
        {
            if (row.application != application && row.application != "all")
                continue;
            if (row.kind == PropertySet::kSeparator)
            {
                // Set after a drawn separator and after a row that failed its tests, cleared by a
                // drawn row. With rows A, separator, failing B, separator, C, only the first
                // separator appears, so no two lines end up next to each other.
                if (!separatorSuppressed)
                {
                    ImGui::Separator();
                    separatorSuppressed = true;
                }
                continue;
            }
            if (row.kind == PropertySet::kSameLine)
            {
                // After a failing row the same-line mark is ignored as well, so the next visible
                // row starts on a line of its own instead of joining an unrelated one.
                if (!separatorSuppressed)
                {
                    sameLinePending = true;
                    ImGui::SameLine();
                    // The offset counts from where the previous row began, not from where it
                    // ended, so second columns line up: a row that started at x 20 puts its
                    // neighbour at 370.
                    ImGui::SetCursorPosX(lastX + 350.0f);
                }
                continue;
            }
            if (row.hidden)
                continue;
            // The position is needed first: RequirementsHold uses it to disable the row's value,
            // and EditProperty uses it to find what to edit. It is -1 when the item has no such
            // value.
            const int32_t position = FindRowValue(item.properties, row);
            if (!ShownForClass(row, itemClass) || !RequirementsHold(item.properties, row, position))
            {
                separatorSuppressed = true;
                continue;
            }
            // Dependent rows are set in under the ones they depend on, except in a second column,
            // where the indent would spoil the fixed offset.
            const bool indent = !sameLinePending && !row.requires_.empty();
            if (indent)
                ImGui::Indent(20.0f);
            lastX = ImGui::GetCursorPosX();
            // The |= calls EditProperty for each visible row. A short-circuiting || would stop
            // drawing the remaining rows in the frame in which one of them changed.
            changed |= EditProperty(item.properties, row.kind, row.key, row.label, position, row.min, row.max, row,
                                    itemSchema);
            if (indent)
                ImGui::Unindent(20.0f);
            if (!row.tooltip.empty() && ImGui::IsItemHovered())
                WrappedTooltip(row.tooltip.c_str());
            sameLinePending = false;
            separatorSuppressed = false;
        }
        if (ItemHasUncoveredValues(item, application))
        {
            ImGui::Spacing();
            ImGui::Spacing();
            ImGui::TextColored(kWarningColour, "Warning!!! This item can not fully edited.");
        }
        // Written once after the walk, however many rows changed. The views of the element's texts
        // have had their last use by now, so the writer may alter the element.
        if (changed)
        {
            EditorItemWriters::WriteProperties(item);
            resourcesChanged = true;
        }
    }
    ImGui::EndChild();
    ImGui::EndGroup();
}

// Switches the item's block on or off. The block's name is the switch: the panel reads an empty
// name as off. The dirty flags are left to the caller.
void WorldEditor::SetBuildingBlock(ResourceData& item, bool on)
{
    ResourceBlock& block = item.blockPart;
    if (on)
    {
        // An element that already exists is kept with its settings, and only the name and the link
        // below are renewed. A block without one gets the defaults of type "simple".
        if (!block.blockElement.IsValid())
        {
            // A document without a root gets one first, since the new block has to hang under it.
            engXmlNode root = blocksXml.GetRoot();
            if (!root.IsValid())
                root = blocksXml.AddDeclaration("root");
            engXmlNode element = root.AddChild("block");
            element.SetAttribute("name", item.name.c_str());
            element.SetAttribute("atlas", "");
            element.SetAttributeInt("build", 3);
            element.SetAttributeInt("extract", 3);
            element.SetAttribute("type", "simple");
            block.blockElement = element;
            block.flag0 = false;
            delete block.ownedImage;
            block.ownedImage = nullptr;
            delete block.effect;
            block.effect = nullptr;
            block.text1 = "simple";
            // A new block drops the item itself: exactly one piece, with chance 100.
            block.drops.push_back(BlockResource{item.name, 1, 1, 100.0f});
        }
        block.name = item.name;
        // The item refers to its block by name through this attribute, so it has to carry the same
        // text as block.name.
        item.resourceElement.SetAttribute("build", block.name.c_str());
        return;
    }
    if (block.blockElement.IsValid())
    {
        // Pairs each document with the element it may hold: the entity's item element in itemsXml
        // and the block element in blocksXml. Handling both in one loop keeps the removal rule the
        // same for the two.
        for (auto [document, element] : {std::pair<engXml*, engXmlNode*>{&itemsXml, &block.entity.itemElement},
                                         std::pair<engXml*, engXmlNode*>{&blocksXml, &block.blockElement}})
        {
            engXmlNode root = document->GetRoot();
            // An element is removed only when it hangs directly under this document's root. For
            // one with another parent just the handle is reset, and the element stays where it is.
            if (element->IsValid() && root.IsValid() && element->GetParent().Element() == root.Element())
                root.RemoveChild(*element);
            *element = engXmlNode();
        }
        item.resourceElement.SetAttribute("build", "");
        delete block.ownedImage;
        block.ownedImage = nullptr;
        block.text0.clear();
        delete block.effect;
        block.effect = nullptr;
        block.names.clear();
        // The list holds owning raw pointers, so the images must be freed before clear() forgets
        // them.
        for (engImage* image : block.images)
            delete image;
        block.images.clear();
        block.drops.clear();
    }
    // Done even when there was no element, because an empty name is what makes the panel show the
    // block as off.
    block.name.clear();
}

// Changes the type and drops what belonged to the old one: images, names, effect and the element's
// children. Choosing the current type again returns early, so it costs no data.
void WorldEditor::SetBlockType(ResourceData& item, const std::string& type)
{
    ResourceBlock& block = item.blockPart;
    if (type == block.text1)
        return;
    const std::string old = block.text1;
    // Leaving "entity" takes the entity's own item element out of itemsXml, again only if it sits
    // right under the root, and resets the handle so that nothing refers to a removed node.
    if (old == "entity" && block.entity.itemElement.IsValid())
    {
        engXmlNode root = itemsXml.GetRoot();
        if (root.IsValid() && block.entity.itemElement.GetParent().Element() == root.Element())
            root.RemoveChild(block.entity.itemElement);
        block.entity.itemElement = engXmlNode();
    }
    const auto atlasLess = [](const std::string& t) { return t == "simple" || t == "entity"; };
    // The atlas and its path survive only a change between two atlas types: "wall" to "roof" keeps
    // them, while "wall" to "simple" or "entity" to "wall" drops them.
    if (atlasLess(old) || atlasLess(type))
    {
        delete block.ownedImage;
        block.ownedImage = nullptr;
        block.text0.clear();
    }
    delete block.effect;
    block.effect = nullptr;
    block.names.clear();
    for (engImage* image : block.images)
        delete image;
    block.images.clear();
    EditorQueries::StripElementChildren(block.blockElement);
    block.text1 = type;
    MarkSelectedChanged();
    block.blockElement.SetAttribute("type", type.c_str());
    if (type != "entity")
        return;
    engXmlNode root = itemsXml.GetRoot();
    // From here on the type is "entity", which needs a second element, in itemsXml, carrying the
    // item's name beside the block's element in blocksXml.
    if (!root.IsValid())
        root = itemsXml.AddDeclaration("root");
    engXmlNode element = root.AddChild("item");
    element.SetAttribute("name", item.name.c_str());
    block.entity.itemElement = element;
    block.entity.text = item.name;
    for (Entity_Image& image : block.entity.images)
        delete image.image;
    block.entity.images.clear();
}

// Edits two parallel lists: files[i] is the stored path of images[i], so each change must touch
// both at the same index. The caller gets true and does the marking. Used for a simple block's
// images and for its front layers.
bool WorldEditor::DrawImageRow(std::vector<std::string>& files, std::vector<engImage*>& images, const char* menu,
                               const char* addLabel)
{
    using namespace ItemPanelDrawing;
    const std::string& mod = GetOpenMod();
    bool changed = false;
    // The loop stops at the shorter list, so a missing partner is never indexed. The index moves
    // on only at the end of the body, because a removal pulls the next image into the same place.
    for (size_t i = 0; i < files.size() && i < images.size();)
    {
        char id[48];
        std::snprintf(id, sizeof id, "block_image_preview %zu", i);
        // The index in the id gives each button and its context menu a separate identity, although
        // all of them use the same menu name.
        ImGui::PushID(id);
        if (EditorImageButton(images[i], ImVec2(50.0f, 50.0f), -1, kNoBackground, kWhite))
        {
            const std::string picked = PickImageFile(BlockImageFolder(), false, false);
            if (!picked.empty())
            {
                files[i] = ToModBlockImagePath(picked);
                delete images[i];
                images[i] = PropertySchemas::LoadEditorImage(files[i], mod);
                changed = true;
            }
        }
        if (ImGui::IsItemHovered())
            WrappedTooltip(files[i].c_str());
        bool removed = false;
        if (ImGui::BeginPopupContextItem(menu))
        {
            if (ImGui::MenuItem("Remove Image"))
                removed = true;
            ImGui::EndPopup();
        }
        ImGui::PopID();
        ImGui::SameLine();
        // The removal waits until the menu and the id scope are closed, so that leaving by
        // continue does not unbalance ImGui's stacks.
        if (removed)
        {
            delete images[i];
            images.erase(images.begin() + static_cast<ptrdiff_t>(i));
            files.erase(files.begin() + static_cast<ptrdiff_t>(i));
            changed = true;
            continue;
        }
        ++i;
    }
    if (ImGui::Button(addLabel))
    {
        // The dialog allows several files here, and each one adds a path and its image together,
        // which keeps the two lists the same length.
        ForEachPicked(PickImageFile(BlockImageFolder(), true, false), [&](const std::string& part) {
            files.push_back(ToModBlockImagePath(part));
            images.push_back(PropertySchemas::LoadEditorImage(files.back(), mod));
        });
        changed = true;
    }
    return changed;
}

// The walk for block and entity properties, driven by the schema, values and class key it is
// given. It only reports a change; the caller picks the writer. Its same-line handling differs
// from the class property walk: a same-line mark next to a hidden row is undone with a line break.
bool WorldEditor::DrawSchemaWalk(std::vector<PropertyData>& values, std::vector<PropertySet>& schema,
                                 const std::string& classKey)
{
    using namespace ItemPanelDrawing;
    bool separatorDrawn = false;
    bool hidden = false;
    bool sameLine = false;
    bool changed = false;
    float lastX = 0.0f;
    for (PropertySet& row : schema)
    {
        // Reached when a hidden row came just before or just after a same-line mark. SameLine has
        // already moved the cursor by then, so a line break is needed to start the next row at the
        // left again.
        if (hidden && sameLine)
        {
            sameLine = false;
            ImGui::NewLine();
        }
        if (row.kind == PropertySet::kSeparator)
        {
            if (!separatorDrawn)
            {
                ImGui::Separator();
                separatorDrawn = true;
            }
            continue;
        }
        if (row.kind == PropertySet::kSameLine)
        {
            if (!sameLine)
            {
                sameLine = true;
                ImGui::SameLine();
                // The mark may bring its own offset from the previous row's start: 200 places the
                // next row at lastX + 200, and -1 stands for the usual 350.
                ImGui::SetCursorPosX(lastX +
                                     (row.separatorParam == -1 ? 350.0f : static_cast<float>(row.separatorParam)));
            }
            continue;
        }
        if (row.hidden)
            continue;
        const int32_t position = FindRowValue(values, row);
        if (!ShownForClass(row, classKey) || !RequirementsHold(values, row, position))
        {
            // A hidden row does not clear separatorDrawn, so two separators with only hidden rows
            // between them show as one line.
            hidden = true;
            continue;
        }
        hidden = false;
        separatorDrawn = false;
        const bool indent = !sameLine && !row.requires_.empty();
        if (indent)
            ImGui::Indent(20.0f);
        lastX = ImGui::GetCursorPosX();
        changed |= EditProperty(values, row.kind, row.key, row.label, position, row.min, row.max, row, schema);
        if (indent)
            ImGui::Unindent(20.0f);
        if (!row.tooltip.empty() && ImGui::IsItemHovered())
            WrappedTooltip(row.tooltip.c_str());
        sameLine = false;
    }
    return changed;
}

void WorldEditor::DrawBuildingBlockProperties()
{
    using namespace ItemPanelDrawing;
    ImGui::BeginGroup();
    ImGui::BeginChild(static_cast<ImGuiID>(10), ImGui::GetContentRegionAvail(), false);
    if (selectedResource)
        DrawBuildingBlockBody(*selectedResource);
    ImGui::EndChild();
    ImGui::EndGroup();
}

// Returns early at each gate: wrong category, a block flagged as not editable, or the switch being
// off. Past those, the type decides the upper part and the draw settings, and all types end in the
// same schema walk.
void WorldEditor::DrawBuildingBlockBody(ResourceData& item)
{
    using namespace ItemPanelDrawing;
    const char* application = AttributeOr(item.resourceElement, "application");
    if (std::strcmp(application, "block") != 0 && std::strcmp(application, "furniture") != 0 &&
        std::strcmp(application, "mining") != 0)
    {
        ImGui::TextColored(kGateColour,
                           "Change category to 'block', 'mining' or 'furniture' to editing build block properties.");
        return;
    }
    ResourceBlock& block = item.blockPart;
    if (block.flag0)
    {
        ImGui::TextColored(kWarningColour, "Warning!!! This item can not be edited.");
        return;
    }
    // There is no stored flag for this: the block counts as enabled while it has a name, which
    // SetBuildingBlock sets and clears.
    bool enabled = !block.name.empty();
    if (ImGui::Checkbox("enable building block", &enabled))
    {
        MarkSelectedChanged();
        SetBuildingBlock(item, enabled);
    }
    // Tests the value after the checkbox has run. Switching off leaves here before the cleared
    // block is drawn, and switching on goes straight on with the new "simple" block.
    if (!enabled)
        return;

    ImGui::PushItemWidth(200.0f);
    if (ImGui::BeginCombo("type", block.text1.c_str()))
    {
        for (const char* type : kBlockTypes)
        {
            const bool selected = block.text1 == type;
            if (ImGui::Selectable(type, selected))
                SetBlockType(item, type);
            if (selected)
                ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    ImGui::PopItemWidth();
    // A reference to the block's own text, taken after the combo, so a type just chosen decides
    // what is drawn in this same frame.
    const std::string& type = block.text1;
    const std::string& mod = GetOpenMod();
    EntityInstance& entity = block.entity;

    if (type == "simple")
    {
        ImGui::BeginGroup();
        if (DrawImageRow(block.names, block.images, "block image context", "add image##add new block image"))
            MarkSelectedChanged();
        ImGui::EndGroup();
        ImGui::SameLine(0.0f, 20.0f);
        ImGui::BeginGroup();
        // The layer buttons are numbered like the block's: a scope of their own keeps them apart.
        ImGui::PushID("front_layers");
        if (DrawImageRow(block.layerFiles, block.layerImages, "block front layer image context",
                         "add front layer image##add new block layer image"))
            MarkSelectedChanged();
        ImGui::PopID();
        // The offset is shown only once there is a front layer for it to move.
        if (!block.layerImages.empty())
        {
            ImGui::PushItemWidth(150.0f);
            if (Editor::InputVec2("offset###layer_offset", block.layerOffset, "%.3f"))
            {
                MarkSelectedChanged();
                EditorItemWriters::WriteBlockProperties(block);
            }
            ImGui::PopItemWidth();
        }
        ImGui::EndGroup();
    }
    else if (type == "entity")
    {
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0.0f, 10.0f));
        ImGui::PushItemWidth(200.0f);
        if (ImGui::BeginCombo("behaviour", entity.templateName.c_str()))
        {
            for (size_t i = 0; i < entityTemplates.size(); ++i)
            {
                const std::string& name = entityTemplates[i].name;
                const bool selected = name == entity.templateName;
                ImGui::PushID(static_cast<int>(i));
                // ImGui needs a non-empty label for an entry, so a template without a name gets
                // "##none", which displays as blank. Clicking the current template does nothing,
                // so it is not applied a second time.
                if (ImGui::Selectable(name.empty() ? "##none" : name.c_str(), selected) && !selected)
                {
                    // The name has to be set before ApplyEntityTemplate, which receives only the
                    // entity and no template of its own.
                    entity.templateName = name;
                    SetPropertyValue(entity.entityProperties, name, std::string(), PropertyData::kInPropertiesList);
                    ApplyEntityTemplate(entity);
                    MarkSelectedChanged();
                }
                if (selected)
                    ImGui::SetItemDefaultFocus();
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        ImGui::PopItemWidth();
        // Looked up after the combo, so a new choice counts at once. It stays null when no
        // template has the entity's name, and the uses below have to allow for that.
        const EntityTemplate* chosen = nullptr;
        for (const EntityTemplate& entry : entityTemplates)
            if (entry.name == entity.templateName)
            {
                chosen = &entry;
                break;
            }
        DrawEntityParamsAndStates(item, chosen);
        ImGui::Separator();
        ImGui::Spacing();
        for (size_t i = 0; i < entity.images.size();)
        {
            char id[48];
            std::snprintf(id, sizeof id, "block_image_preview %zu", i);
            ImGui::PushID(id);
            ImGui::BeginGroup();
            Entity_Image& image = entity.images[i];
            if (EditorImageButton(image.image, ImVec2(50.0f, 50.0f), -1, kNoBackground, kWhite))
            {
                const std::string picked = PickImageFile(BlockImageFolder(), false, false);
                if (!picked.empty())
                {
                    image.file = ToModBlockImagePath(picked);
                    delete image.image;
                    image.image = PropertySchemas::LoadEditorImage(image.file, mod);
                    MarkSelectedChanged();
                }
            }
            if (ImGui::IsItemHovered())
                WrappedTooltip(image.file.c_str());
            bool removed = false;
            if (ImGui::BeginPopupContextItem("block image context"))
            {
                if (ImGui::MenuItem("Remove Image"))
                    removed = true;
                ImGui::EndPopup();
            }
            // The template captions images by position. With two template images and three on the
            // entity, the third simply has no caption.
            if (chosen && i < chosen->images.size())
                ImGui::TextUnformatted(chosen->images[i].tooltip.c_str());
            ImGui::EndGroup();
            ImGui::PopID();
            ImGui::SameLine();
            if (removed)
            {
                // The image is freed before erase, since the reference into the list is no longer
                // usable afterwards. The continue keeps the index on the element that moved up.
                delete image.image;
                entity.images.erase(entity.images.begin() + static_cast<ptrdiff_t>(i));
                MarkSelectedChanged();
                continue;
            }
            ++i;
        }
        if (ImGui::Button("add image##add new entity image"))
        {
            ForEachPicked(PickImageFile(BlockImageFolder(), true, false), [&](const std::string& part) {
                Entity_Image added;
                added.file = ToModBlockImagePath(part);
                added.image = PropertySchemas::LoadEditorImage(added.file, mod);
                entity.images.push_back(std::move(added));
            });
            MarkSelectedChanged();
        }
    }
    else
    {
        ImGui::BeginGroup();
        ImGui::PushID("atlas_image_preview");
        if (EditorImageButton(block.ownedImage, ImVec2(256.0f, 128.0f), 2, kNoBackground, kWhite))
        {
            const std::string picked = PickImageFile(BlockImageFolder(), false, false);
            if (!picked.empty())
            {
                block.text0 = ToModBlockImagePath(picked);
                delete block.ownedImage;
                block.ownedImage = PropertySchemas::LoadEditorImage(block.text0, mod);
                MarkSelectedChanged();
            }
        }
        ImGui::PopID();
        ImGui::SameLine(0.0f, 30.0f);
        // The button must be on the left of the && so that it is drawn even when there is no image
        // to unload.
        if (ImGui::Button("Reload Image") && block.ownedImage)
            block.ownedImage->Unload();
        ImGui::PushItemWidth(300.0f);
        if (Editor::InputString("atlas file", block.text0, false))
            MarkSelectedChanged();
        ImGui::PopItemWidth();
        ImGui::EndGroup();
        ImGui::SameLine(0.0f, 15.0f);
        DrawBlockDrops();
    }

    ImGui::Spacing();
    ImGui::TextUnformatted("properties:");
    ImGui::Separator();
    if (type == "simple")
    {
        ImGui::BeginGroup();
        if (block.drawProperties.Edit())
        {
            EditorItemWriters::WriteBlockProperties(block);
            MarkSelectedChanged();
        }
        ImGui::EndGroup();
        ImGui::SameLine(0.0f, 15.0f);
        DrawBlockDrops();
    }
    else if (type == "entity")
    {
        // The draw settings are offered only while the entity has no "spine" value or an empty
        // one.
        const PropertyData* spine = FindSetProperty(entity.entityProperties, "spine");
        if (!spine || spine->value.empty())
        {
            ImGui::BeginGroup();
            if (entity.drawProperties.Edit())
            {
                EditorItemWriters::WriteEntityProperties(entity);
                MarkSelectedChanged();
            }
            ImGui::EndGroup();
            ImGui::Separator();
        }
        // An entity walks entitySchema further down, so the block's own "editor" row would not be
        // reached there. It is picked out of blockSchema here and edited on the block's values;
        // the search ends at the first match.
        for (PropertySet& row : blockSchema)
            if (row.key == "editor")
            {
                int32_t position = -1;
                for (size_t i = 0; i < block.blockProperties.size(); ++i)
                    if (block.blockProperties[i].name == "editor")
                    {
                        position = static_cast<int32_t>(i);
                        break;
                    }
                if (EditProperty(block.blockProperties, row.kind, row.key, row.label, position, row.min, row.max, row,
                                 blockSchema))
                {
                    EditorItemWriters::WriteBlockProperties(block);
                    MarkSelectedChanged();
                }
                break;
            }
    }
    const bool isEntity = type == "entity";
    // Values, schema and class key must be switched together. An entity is filtered by its
    // template name, the other types by the block type, so class lists in the two schemas hold
    // different kinds of names.
    if (DrawSchemaWalk(isEntity ? entity.entityProperties : block.blockProperties,
                       isEntity ? entitySchema : blockSchema, isEntity ? entity.templateName : type))
    {
        if (isEntity)
            EditorItemWriters::WriteEntityProperties(entity);
        else
            EditorItemWriters::WriteBlockProperties(block);
        MarkSelectedChanged();
    }
}

// Draws the drop list as a six-column table and edits the entries in place. It works on the
// selected resource's block, not on one passed in.
void WorldEditor::DrawBlockDrops()
{
    if (!selectedResource)
        return;
    ResourceBlock& block = selectedResource->blockPart;
    ImGui::BeginGroup();
    ImGui::TextUnformatted("drop resources");
    if (!block.drops.empty())
    {
        ImGui::SameLine();
        if (ImGui::Button("Copy###copy_drop_clipboard"))
            clipboard.Set(EditorQueries::FormatDropList(block.drops), "drop");
    }
    // The clipboard content carries a kind, so Paste appears only after a drop list has been
    // copied and other content cannot reach the parser.
    if (clipboard.HasKind("drop"))
    {
        ImGui::SameLine();
        if (ImGui::Button("Paste###paste_drop_clipboard"))
        {
            EditorQueries::ParseDropList(block.drops, clipboard.Get("drop"), false);
            MarkSelectedChanged();
        }
    }
    ImGui::Spacing();
    const float widths[] = {40.0f, 180.0f, 100.0f, 100.0f, 100.0f, 100.0f};
    // Called twice, for the header and for the rows. Both sets use the same widths, so the titles
    // stand above their fields although a full-width separator divides them.
    const auto columns = [&]() {
        ImGui::Columns(6, "drop_columns", true);
        for (int c = 0; c < 6; ++c)
            ImGui::SetColumnWidth(c, widths[c]);
    };
    columns();
    ImGui::Separator();
    for (const char* header : {"", "name", "count min", "count max", "chance", ""})
    {
        ImGui::TextUnformatted(header);
        ImGui::NextColumn();
    }
    ImGui::Columns(1);
    ImGui::Separator();
    columns();
    // Only noted during the loop and carried out after it, because erasing at once would
    // invalidate the drop reference and shift the rows still to be drawn.
    int32_t removeAt = -1;
    bool changed = false;
    for (size_t i = 0; i < block.drops.size(); ++i)
    {
        BlockResource& drop = block.drops[i];
        const auto found = resourceIndex.positions.find(drop.name);
        // A drop can name a resource that the index does not know. The shared empty entry then
        // stands in, so the row is still drawn and can be removed.
        const Editor::SimpleResourceData& entry =
            found != resourceIndex.positions.end() && found->second < resourceIndex.entries.size()
                ? resourceIndex.entries[found->second]
                : resourceIndex.empty;
        EditorImage(entry.icon, ImVec2(16.0f, 16.0f));
        ImGui::NextColumn();
        ImGui::TextUnformatted(entry.title.c_str());
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", entry.name.c_str());
        ImGui::NextColumn();
        char id[48];
        // The fields have empty labels, so their identity comes from this id alone. It combines
        // the column with the row number to tell the inputs apart.
        std::snprintf(id, sizeof id, "drop_count_min_%zu", i);
        ImGui::PushID(id);
        ImGui::PushItemWidth(90.0f);
        changed |= ImGui::InputInt("", &drop.minCount, 1, 100);
        ImGui::PopItemWidth();
        ImGui::PopID();
        ImGui::NextColumn();
        std::snprintf(id, sizeof id, "drop_count_max_%zu", i);
        ImGui::PushID(id);
        ImGui::PushItemWidth(90.0f);
        changed |= ImGui::InputInt("", &drop.maxCount, 1, 100);
        ImGui::PopItemWidth();
        ImGui::PopID();
        // Checked on every draw and not just after typing, so loaded values are corrected too. The
        // minimum comes first: 0 and 0 become 1 and 1, and raising the minimum to 5 over a maximum
        // of 3 lifts the maximum to 5.
        if (drop.minCount < 1)
        {
            drop.minCount = 1;
            changed = true;
        }
        if (drop.maxCount < drop.minCount)
        {
            drop.maxCount = drop.minCount;
            changed = true;
        }
        ImGui::NextColumn();
        std::snprintf(id, sizeof id, "drop_chance_%zu", i);
        ImGui::PushID(id);
        ImGui::PushItemWidth(-1.0f);
        // The chance is held in percent, so 100.0 reads as "100%". The zero steps leave out the
        // plus and minus buttons.
        changed |= ImGui::InputFloat("", &drop.chance, 0.0f, 0.0f, "%.0f%%");
        ImGui::PopItemWidth();
        ImGui::PopID();
        ImGui::NextColumn();
        // A number range serves as the id here, as the buttons share one label: row 2 gets 12002.
        ImGui::PushID(12000 + static_cast<int>(i));
        if (ImGui::Button("remove"))
            removeAt = static_cast<int32_t>(i);
        ImGui::PopID();
        ImGui::NextColumn();
    }
    if (removeAt >= 0)
        block.drops.erase(block.drops.begin() + removeAt);
    if (removeAt >= 0 || changed)
        MarkSelectedChanged();
    ImGui::Columns(1);
    if (ImGui::Button("add"))
        ImGui::OpenPopup("Select resource##add_new_drop");
    // Called on every draw, since the popup has to be submitted each frame to stay open. Its name
    // must match the one given to OpenPopup, and the result is empty until something is picked.
    const std::string picked = ResourcePicker("Select resource##add_new_drop");
    if (!picked.empty())
    {
        // Starts with the same defaults as a new block's own drop. The count of 1 to 1 already
        // meets the limits kept in the table.
        block.drops.push_back(BlockResource{picked, 1, 1, 100.0f});
        MarkSelectedChanged();
    }
    ImGui::EndGroup();
}
