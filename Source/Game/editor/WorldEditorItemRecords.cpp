// The items editor's records of the edited package: loading them with their pictures and texts,
// removing one, and setting one property value.
#include "Source/Game/editor/EditorDataLoaders.h"
#include "Source/Game/editor/EditorItemRecords.h"
#include "Source/Game/editor/EditorModPaths.h"
#include "Source/Game/editor/EditorResourceTexts.h"
#include "Source/Game/editor/WorldEditor.h"
#include "framework/engFileSys.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>

namespace ItemRecordsEditing
{
namespace
{
// Index of the resource texts file in package.paths. SaveItems writes the texts back through a
// constant of the same value, so the two must change together.
constexpr int kResourceTextsFile = 1;

// The element removed from the root when it is one of the root's children.
void Unlink(engXml& document, const engXmlNode& element)
{
    engXmlNode root = document.GetRoot();
    // Parents are compared by the element behind the handle. An invalid handle is passed over, and
    // an element nested deeper than the root's own children stays where it is.
    if (element.IsValid() && root.IsValid() && element.GetParent().Element() == root.Element())
        root.RemoveChild(element);
}
// Whether a stored image path names a file, as written or with ".png" or ".jpg" added.
bool ImageExists(const std::string& stored, const std::string& mod)
{
    const std::string path = EditorModPaths::ResolveStoredPath(stored, mod);
    // A path that resolves to nothing counts as no file, which keeps the tests below from looking
    // for a bare ".png" or ".jpg".
    if (path.empty())
        return false;
    engFileSys* files = engFileSys::Instance();
    return files->IsFileExist(path) || files->IsFileExist(path + ".png") || files->IsFileExist(path + ".jpg");
}

// The block's numbered pictures: the base name itself, then the base name followed by 1, 2 ...
// up to the first number that names no file (a missing base name alone is passed over).
void AddNumberedImages(const std::string& base, const std::string& mod, EditorResourceBlock& block)
{
    // Without this test an empty base would go on to look for files named just "1", "2" and so on.
    if (base.empty())
        return;
    // With "wall" missing, "wall1" and "wall2" present and "wall3" missing, the block gets wall1
    // and wall2. The gap at 3 ends the search, so a "wall4" would not be found.
    for (int n = 0;; ++n)
    {
        const std::string candidate = n == 0 ? base : base + std::to_string(n);
        if (!ImageExists(candidate, mod))
        {
            if (n == 0)
                continue;
            break;
        }
        // Name and picture are added together, so that an entry of names and its picture keep the
        // same index.
        block.names.push_back(candidate);
        block.images.push_back(PropertySchemas::LoadEditorImage(candidate, mod));
    }
}
} // namespace
} // namespace ItemRecordsEditing

void WorldEditor::LoadItemRecords()
{
    // The resource document stands for all four here. DrawItemsEditor calls this each frame, and
    // only after RevertItems has cleared the documents, or before a first load, does the work run
    // again.
    if (resourcesXml.IsLoaded())
        return;
    PrepareSources();
    const ModDataSources::Package& package = modSources.Current();
    EditorItemRecords::LoadDocuments(modSources, package, resourcesXml, recipesXml, blocksXml, itemsXml);
    // Pictures are loaded only for records from this index on; those already in the list keep the
    // ones they hold.
    const size_t first = resources.size();
    EditorItemRecords::BuildRecords(resourcesXml, recipesXml, blocksXml, itemsXml, itemSchema, blockSchema,
                                    entitySchema, resources);
    const std::string& mod = GetOpenMod();
    for (size_t i = first; i < resources.size(); ++i)
    {
        ResourceData& record = resources[i];
        const engXmlNode& element = record.resourceElement;
        record.icon = PropertySchemas::LoadEditorImage(EditorDataLoaders::Attribute(element, "file"), mod);
        if (const engXmlNode file = element.GetChild("file"); file.IsValid())
            record.fileImage = PropertySchemas::LoadEditorImage(EditorDataLoaders::Attribute(file, "path"), mod);
        if (element.GetChild("skin").IsValid())
            record.skinImage = PropertySchemas::LoadEditorImage(record.skinFile, mod);
        ResourceBlock& block = record.blockPart;
        if (!block.text0.empty())
            block.ownedImage = PropertySchemas::LoadEditorImage(block.text0, mod);
        // This loop must run before AddNumberedImages, which extends names and images itself; run
        // afterwards, it would load the numbered pictures a second time and put the two lists out
        // of step.
        for (const std::string& file : block.names)
            block.images.push_back(PropertySchemas::LoadEditorImage(file, mod));
        for (const std::string& file : block.layerFiles)
            block.layerImages.push_back(PropertySchemas::LoadEditorImage(file, mod));
        if (block.blockElement.IsValid())
            ItemRecordsEditing::AddNumberedImages(EditorDataLoaders::Attribute(block.blockElement, "file"), mod, block);
        for (Entity_Image& image : block.entity.images)
            image.image = PropertySchemas::LoadEditorImage(image.file, mod);
        // The first template whose name equals the name of one of the entity's properties wins, so
        // the order of entityTemplates decides when several match. Without a match templateName is
        // left alone.
        for (const EntityTemplate& entry : entityTemplates)
            if (std::any_of(block.entity.entityProperties.begin(), block.entity.entityProperties.end(),
                            [&](const PropertyData& value) { return value.name == entry.name; }))
            {
                block.entity.templateName = entry.name;
                break;
            }
    }
    // The texts go into existing records, so they are read after BuildRecords has filled the list.
    EditorResourceTexts::ReadTexts(std::string(package.paths[ItemRecordsEditing::kResourceTextsFile]), resources);
}

// Takes the record out of the four documents and the list in memory; the files change only when
// SaveItems runs. The elements are unlinked first, while the record still holds their handles.
void WorldEditor::DeleteItemRecord(const ResourceData& record)
{
    ItemRecordsEditing::Unlink(resourcesXml, record.resourceElement);
    ItemRecordsEditing::Unlink(recipesXml, record.recipeElement);
    ItemRecordsEditing::Unlink(blocksXml, record.blockPart.blockElement);
    ItemRecordsEditing::Unlink(itemsXml, record.blockPart.entity.itemElement);
    // The argument may itself be an entry of resources, as when DrawItemList passes one, so it
    // must not be read once the erase has shifted the list.
    const std::string name = record.name;
    const auto found =
        std::find_if(resources.begin(), resources.end(), [&](const ResourceData& r) { return r.name == name; });
    if (found != resources.end())
    {
        const ResourceData* removed = &*found;
        const ResourceData* selected = selectedResource;
        ReleaseResourceObjects(*found);
        const size_t at = static_cast<size_t>(found - resources.begin());
        // Both positions are taken before the erase. With entry 2 removed, a selection at 5 moves
        // to 4 and one at 1 stays at 1.
        const size_t selectedAt = selected ? static_cast<size_t>(selected - resources.data()) : resources.size();
        resources.erase(found);
        // The selection stays on its record at the record's new place, or is cleared with it.
        if (!selected || selected == removed)
            selectedResource = nullptr;
        else
            selectedResource = &resources[selectedAt > at ? selectedAt - 1 : selectedAt];
    }
    resourcesChanged = true;
    // Makes the next SaveItems rebuild the resource lists through LoadResources.
    resourcesDirty = true;
}

void WorldEditor::SetPropertyValue(std::vector<PropertyData>& values, const std::string& name, const std::string& value,
                                   int32_t storage)
{
    const auto found =
        std::find_if(values.begin(), values.end(), [&](const PropertyData& v) { return v.name == name; });
    if (found != values.end())
    {
        // An existing entry keeps its own storage; the storage argument counts only for an entry
        // added below.
        found->value = value;
        return;
    }
    PropertyData entry;
    entry.name = name;
    entry.value = value;
    entry.storage = storage;
    values.push_back(std::move(entry));
}

bool WorldEditor::ItemMatchesFilter(const ResourceData& record, const std::string& filter, bool ignoreCase)
{
    if (filter.empty())
        return true;
    if (!ignoreCase)
        return record.name.find(filter) != std::string::npos || record.title.find(filter) != std::string::npos;
    // The text is taken by value, so the record's own strings stay unchanged. The unsigned char
    // parameter matters, because std::tolower is undefined for negative char values.
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    const std::string wanted = lower(filter);
    return lower(record.name).find(wanted) != std::string::npos ||
           lower(record.title).find(wanted) != std::string::npos;
}

// Puts the record directly before the one at "to", in the document as well as in the list, and
// keeps the selection on its record.
void WorldEditor::MoveItemRecord(size_t from, size_t to)
{
    if (from == to || from >= resources.size() || to >= resources.size())
        return;
    ResourceData& moved = resources[from];
    const engXmlNode target = resources[to].resourceElement;
    engXmlNode parent = moved.resourceElement.IsValid() ? moved.resourceElement.GetParent() : engXmlNode();
    if (parent.IsValid() && target.IsValid() && target.GetParent().Element() == parent.Element())
    {
        // InsertBefore hands back a new element, so the old one is removed and the record's handle
        // switched to the new one. This must precede the rotation, after which "moved" would refer
        // to another record.
        const engXmlNode copy = parent.InsertBefore(target, moved.resourceElement);
        parent.RemoveChild(moved.resourceElement);
        moved.resourceElement = copy;
    }
    const size_t selected =
        selectedResource ? static_cast<size_t>(selectedResource - resources.data()) : resources.size();
    size_t place = selected;
    if (from < to)
    {
        // Moving 1 to 4 turns A B C D E into A C D B E: B lands at 3, before E, and the records
        // between shift down by one.
        std::rotate(resources.begin() + static_cast<ptrdiff_t>(from),
                    resources.begin() + static_cast<ptrdiff_t>(from + 1),
                    resources.begin() + static_cast<ptrdiff_t>(to));
        if (selected == from)
            place = to - 1;
        else if (selected > from && selected < to)
            place = selected - 1;
    }
    else
    {
        // Moving 3 to 1 turns A B C D into A D B C: D takes place 1 and the records from there up
        // to its old place shift up by one.
        std::rotate(resources.begin() + static_cast<ptrdiff_t>(to), resources.begin() + static_cast<ptrdiff_t>(from),
                    resources.begin() + static_cast<ptrdiff_t>(from + 1));
        if (selected == from)
            place = to;
        else if (selected >= to && selected < from)
            place = selected + 1;
    }
    if (selectedResource)
        selectedResource = &resources[place];
    resourcesChanged = true;
}

std::vector<std::string> WorldEditor::OfferedItemCategories(const std::string& filter) const
{
    std::vector<std::string> offered;
    // Categories come out in the order of kItemCategories, each at most once, and only if some
    // record with a valid element matches the filter with case respected.
    for (const char* category : kItemCategories)
        if (std::any_of(resources.begin(), resources.end(), [&](const ResourceData& record) {
                return record.resourceElement.IsValid() &&
                       EditorDataLoaders::Attribute(record.resourceElement, "application") == category &&
                       ItemMatchesFilter(record, filter, false);
            }))
            offered.emplace_back(category);
    return offered;
}
