// The items editor's records of one package, read from its four data files.
#include "Source/Game/editor/EditorItemRecords.h"

#include "Source/Game/editor/EditorDataLoaders.h"
#include "Source/Game/editor/EditorQueries.h"
#include "Source/Game/editor/WorldEditor.h"
#include "core/HashString.h"
#include "core/Properties.h"
#include "core/PropertyEnum.h"
#include "framework/engLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// The helpers are named apart: a unity build may compile this file with others.
namespace ItemRecordsReading
{
namespace
{
// Turns one package's four XML documents into editor records. LoadDocuments fills the documents,
// then BuildRecords walks them in a fixed order: resources create the records, recipes find theirs
// by product name, blocks by the record's build name, and items by the item name that ReadBlock
// took from the block. That last link is why blocks must be read before items. The records keep
// the element nodes they were read from, so later edits can be written back into the same
// documents.
constexpr int kResourcesFile = 0;
// The four file numbers index the package's `paths` and are also the kind handed to ApplySource,
// so they must agree with the order used there.
constexpr int kRecipesFile = 4;
constexpr int kBlocksFile = 5;
constexpr int kItemsFile = 6;
// Bounds the index into a record's `texts`. The warning in ReadRecipe spells out the same range as
// plain text and has to change together with this number.
constexpr int kIngredientSlots = 9;

void Warn(const std::string& text) { engLog::Instance()->Write(engLogMessage(engLogWarning, "Items editor: " + text)); }

// Callers take an empty result to mean "no value". Where the mere presence of an attribute counts,
// ReadBlock asks GetAttributeText instead.
std::string Attribute(const engXmlNode& element, const char* name)
{
    std::string value;
    element.GetAttribute(name, value);
    return value;
}

std::string TrimSpaces(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    // Text that is empty or all spaces must leave here, because substr throws when its start is
    // npos. Tabs and line breaks are not trimmed.
    if (first == std::string_view::npos)
        return std::string();
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The pieces between the separators, trimmed of spaces, empty ones dropped.
std::vector<std::string> Pieces(std::string_view text, char separator, bool trim)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // The last piece ends at size(), as min clamps npos, and start then becomes size() + 1, which
    // ends the loop. For "a,,b" the pieces are "a", an empty one that is dropped, and "b".
    while (start <= text.size())
    {
        const size_t end = std::min(text.find(separator, start), text.size());
        std::string piece =
            trim ? TrimSpaces(text.substr(start, end - start)) : std::string(text.substr(start, end - start));
        // Dropping empty pieces moves the later ones forward, so an index counts the non-empty
        // pieces and not the separators: "=x" split at '=' has "x" at index 0.
        if (!piece.empty())
            pieces.push_back(std::move(piece));
        start = end + 1;
    }
    return pieces;
}

void LoadOne(const ModDataSources& sources, const ModDataSources::Package& package, int kind, engXml& document)
{
    // Success is judged from the document afterwards: it must be loaded and also have a root.
    sources.ApplySource(document, kind, package);
    if (document.IsLoaded() && document.GetRoot().IsValid())
        return;
    Warn("'" + std::string(package.paths[kind]) + "' is missing or unreadable; its records start empty");
    // Whatever a failed load left is cleared first. The bare root lets BuildRecords call
    // GetRoot().GetChild() on each document without a check of its own.
    document.Clear();
    document.AddDeclaration("root");
}

bool HasValue(const std::vector<EditorPropertyData>& values, const std::string& name)
{
    return std::any_of(values.begin(), values.end(), [&](const EditorPropertyData& v) { return v.name == name; });
}

// Each "params/param" of the element as a value written back as a parameter child.
void ReadParams(const engXmlNode& element, std::vector<EditorPropertyData>& values)
{
    // Values are appended without looking for the name among those already there, so a repeated
    // name gives two entries.
    for (engXmlNode param = element.FindByPath("params/param"); param.IsValid(); param = param.GetNextNamed("param"))
    {
        EditorPropertyData value;
        value.name = Attribute(param, "name");
        value.value = Attribute(param, "value");
        value.storage = EditorPropertyData::kParamChild;
        values.push_back(std::move(value));
    }
}

bool ListHolds(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

// "%.2f,%.2f" of an item's size, each number above 30 counted in pixels of 60 to a cell.
std::string NormalizedSize(const std::string& text)
{
    float x = 0.0f;
    float y = 0.0f;
    // Both numbers must parse, or both become 0: "120" alone gives "0.00,0.00". The result is
    // therefore never empty.
    if (std::sscanf(text.c_str(), "%f,%f", &x, &y) != 2)
        x = y = 0.0f;
    // Each number is judged on its own, and exactly 30 stays as it is. "120,45" becomes
    // "2.00,0.75", while "60,2" becomes "1.00,2.00".
    if (x > 30.0f)
        x /= 60.0f;
    if (y > 30.0f)
        y /= 60.0f;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f,%.2f", x, y);
    return buffer;
}

// The schema's own-attribute rows as values: the element's attribute, else the row's default
// (for a row that requires nothing); a check box's "false" is no value. The block's rows are
// filtered by its type; the item's ("size" normalized) are not.
void ReadOwnAttributes(const engXmlNode& element, const std::vector<EditorPropertySet>& schema, const std::string* type,
                       std::vector<EditorPropertyData>& values)
{
    for (const EditorPropertySet& row : schema)
    {
        // A name already in the values wins, even if that entry is unset. This keeps what
        // ReadPropertyList stored earlier and lets only the first of several rows with one key
        // count.
        if (row.mark != EditorPropertySet::kMarkAttribute || row.key.empty() || HasValue(values, row.key))
            continue;
        // An empty `classes` list admits every type. A type found in both lists is left out, since
        // either test alone skips the row.
        if (type && ((!row.classes.empty() && !ListHolds(row.classes, *type)) ||
                     (!row.excluded_classes.empty() && ListHolds(row.excluded_classes, *type))))
            continue;
        EditorPropertyData value;
        value.name = row.key;
        value.value = Attribute(element, row.key.c_str());
        if (value.value.empty() && !row.default_value.empty() && row.requires_.empty())
            value.value = row.default_value;
        // Runs after the default was filled in, so a default size is normalized as well. An item
        // with no size at all gets "0.00,0.00" and so counts as set.
        if (!type && row.key == "size")
            value.value = NormalizedSize(value.value);
        // Must come before `unset` is worked out: a check box reading "false", from the element or
        // from the default, ends up unset, and WriteOwnAttributes then removes the attribute.
        if (row.kind == EditorPropertySet::kCheck && value.value == "false")
            value.value.clear();
        value.unset = value.value.empty();
        value.storage = EditorPropertyData::kOwnAttribute;
        value.conditions = row.requires_;
        values.push_back(std::move(value));
    }
}

void ReadRecipe(const engXmlNode& recipe, std::vector<EditorResourceData>& records)
{
    // Only the first piece is used: "sword=2" looks for the record named "sword", and the part
    // after '=' is not kept.
    const std::vector<std::string> produce = Pieces(Attribute(recipe, "produce"), '=', true);
    if (produce.empty())
        return;
    const auto record =
        std::find_if(records.begin(), records.end(), [&](const EditorResourceData& r) { return r.name == produce[0]; });
    if (record == records.end())
        return;
    record->recipeElement = recipe;
    for (const std::string& item : Pieces(Attribute(recipe, "ingredients"), ',', true))
    {
        // "wood-3" gives "wood" and "3". A piece without exactly two parts, such as a name that
        // itself contains '-', is passed over without a warning.
        const std::vector<std::string> parts = Pieces(item, '-', false);
        if (parts.size() != 2)
            continue;
        char* end = nullptr;
        const long slot = std::strtol(parts[1].c_str(), &end, 10);
        // `end` still at the start means that no number was read. The range test guards the index
        // below and also refuses overflow, where strtol returns its largest or smallest value.
        if (end == parts[1].c_str() || slot < 1 || slot > kIngredientSlots)
        {
            Warn("recipe of '" + record->name + "': ingredient '" + item + "' names no slot from 1 to 9; skipped");
            continue;
        }
        // Slots count from 1 and `texts` from 0, so "wood-3" lands in texts[2]. If two ingredients
        // name one slot, the later one stays.
        record->texts[static_cast<size_t>(slot - 1)] = parts[0];
    }
}

void ReadBlock(const engXmlNode& block, const std::vector<EditorPropertySet>& schema, EditorResourceBlock& part)
{
    // Starting from a fresh part drops everything held before, the entity included, so a second
    // block of the same name replaces the first instead of mixing with it.
    part = EditorResourceBlock();
    part.blockElement = block;
    part.name = Attribute(block, "name");
    WorldEditor::ReadPropertyList(part.blockProperties, block, schema);
    part.entity.text = Attribute(block, "item");
    part.text0 = Attribute(block, "atlas");
    // The "properties" text is parsed again here for the draw settings. On writing, ListText takes
    // those from `drawProperties` and leaves their names out of the value list, so they are not
    // written twice.
    Properties properties;
    properties.ParseText(String(Attribute(block, "properties")));
    part.drawProperties.Read(properties);
    part.previewFile = Attribute(block, "preview");
    part.text1 = Attribute(block, "type");
    if (part.text1.empty())
    {
        part.flag1 = true;
        // The pointer is tested, not the text behind it, so the presence of the attribute decides
        // for "entity" before any child is looked at.
        const char* attribute = block.GetAttributeText("item");
        if (attribute)
            part.text1 = "entity";
        else
        {
            part.text1 = "simple";
            // The order of this list decides, not the order in the document: a block with both a
            // "roof" and a "wall" child becomes "wall". With none of these children it stays
            // "simple".
            for (const char* name : {"simple", "solid block", "wall", "bridge", "roof", "column", "entity"})
                if (block.GetChild(name).IsValid())
                {
                    part.text1 = name;
                    break;
                }
        }
    }
    // Has to precede the read-only decision, which tests whether the atlas is empty. The writer
    // then removes the attribute for these two types.
    if (part.text1 == "simple" || part.text1 == "entity")
        part.text0.clear();
    // A "border" attribute always makes the block read-only. A block with no children, or with an
    // atlas, is read-only only as a spine block. With children and no atlas, every type but
    // "simple" is read-only: a wall with children is locked without an atlas and editable with
    // one.
    const bool spineBlock = properties.HasAnyOfList({Properties::ParseNames(HashString("spine_block"))});
    if (block.GetAttributeText("border"))
        part.flag0 = true;
    else if (block.GetFirstChild().IsNull() || !part.text0.empty())
        part.flag0 = spineBlock;
    else
        part.flag0 = part.text1 != "simple" || spineBlock;
    // A value such as "hero\idle" is split into spine "hero" and spine_ani "idle". Fewer than two
    // pieces leave the element alone.
    const std::vector<std::string> spine = Pieces(Attribute(block, "spine"), '\\', false);
    if (spine.size() >= 2)
    {
        // This changes the loaded document itself, through a copy of the node because `block` is
        // const. It must happen before ReadOwnAttributes, so that schema rows for these attributes
        // see the split values.
        engXmlNode element = block;
        element.SetAttribute("spine", spine[0].c_str());
        element.SetAttribute("spine_ani", spine[1].c_str());
    }
    // Needs the final type in `text1`, since the rows are filtered by it.
    ReadOwnAttributes(block, schema, &part.text1, part.blockProperties);
    ReadParams(block, part.blockProperties);
    EditorQueries::ParseDropList(part.drops, Attribute(block, "resource"), true);
    for (engXmlNode file = block.GetChild("file"); file.IsValid(); file = file.GetNextNamed("file"))
        part.names.push_back(Attribute(file, "path"));
    for (engXmlNode layer = block.FindByPath("layers/layer"); layer.IsValid(); layer = layer.GetNextNamed("layer"))
    {
        // True only on the first pass, so one offset, that of the first layer, stands for the
        // whole block. WriteBlockElement gives every layer the same properties text.
        if (part.layerFiles.empty())
        {
            Properties first;
            first.ParseText(String(Attribute(layer, "properties")));
            part.layerOffset =
                vec2f(first.GetFloat(Prop_draw_offset_x, 1.0f, 0.0f), first.GetFloat(Prop_draw_offset_y, 1.0f, 0.0f));
        }
        part.layerFiles.push_back(Attribute(layer, "file"));
    }
}

void ReadItem(const engXmlNode& item, const std::vector<EditorPropertySet>& schema, EditorEntityInstance& entity)
{
    entity.itemElement = item;
    entity.entityProperties.clear();
    WorldEditor::ReadPropertyList(entity.entityProperties, item, schema);
    Properties properties;
    properties.ParseText(String(Attribute(item, "properties")));
    entity.drawProperties.Read(properties);
    // The single "file" attribute becomes the first image, ahead of the "images" children read
    // below. WriteEntityElement drops the attribute and writes them all as children.
    const std::string file = Attribute(item, "file");
    if (!file.empty())
        entity.images.push_back(EditorEntityImage{file, nullptr, std::string()});
    // The null type switches off the filter by type and switches on the normalizing of "size".
    ReadOwnAttributes(item, schema, nullptr, entity.entityProperties);
    // An item's params go into a list of their own and not among the property values, as those of
    // resources and blocks do.
    for (engXmlNode param = item.FindByPath("params/param"); param.IsValid(); param = param.GetNextNamed("param"))
    {
        EditorEntityParam entry;
        entry.name = Attribute(param, "name");
        entry.value = Attribute(param, "value");
        entity.params.push_back(std::move(entry));
    }
    for (engXmlNode state = item.FindByPath("states/state"); state.IsValid(); state = state.GetNextNamed("state"))
    {
        EditorEntityState entry;
        entry.name = Attribute(state, "name");
        entry.loop = EditorDataLoaders::Flag(state, "loop", false);
        entry.ani = Attribute(state, "ani");
        entry.next_state = Attribute(state, "next_state");
        entity.states.push_back(std::move(entry));
    }
    for (engXmlNode sound = item.FindByPath("sounds/sound"); sound.IsValid(); sound = sound.GetNext())
    {
        // The parameter type is reused for sounds: `name` holds "play" and `value` holds
        // "on_event". WriteEntityElement relies on the same pairing.
        EditorEntityParam entry;
        entry.name = Attribute(sound, "play");
        entry.value = Attribute(sound, "on_event");
        entity.sounds.push_back(std::move(entry));
    }
    for (engXmlNode image = item.FindByPath("images/image"); image.IsValid(); image = image.GetNext())
        entity.images.push_back(EditorEntityImage{Attribute(image, "file"), nullptr, std::string()});
}
} // namespace
} // namespace ItemRecordsReading

namespace EditorItemRecords
{
using namespace ItemRecordsReading;

void LoadDocuments(const ModDataSources& sources, const ModDataSources::Package& package, engXml& resources,
                   engXml& recipes, engXml& blocks, engXml& items)
{
    LoadOne(sources, package, kResourcesFile, resources);
    LoadOne(sources, package, kRecipesFile, recipes);
    LoadOne(sources, package, kBlocksFile, blocks);
    LoadOne(sources, package, kItemsFile, items);
}

std::string TrimPercentMarks(std::string key)
{
    // The loop test comes before back() and front(), so a key of marks alone ends as an empty
    // string. "%%name%" becomes "name", and marks inside a key stay.
    while (!key.empty())
    {
        if (key.back() == '%')
            key.pop_back();
        else if (key.front() == '%')
            key.erase(0, 1);
        else
            break;
    }
    return key;
}

void BuildRecords(engXml& resources, engXml& recipes, engXml& blocks, engXml& items,
                  const std::vector<EditorPropertySet>& itemSchema, const std::vector<EditorPropertySet>& blockSchema,
                  const std::vector<EditorPropertySet>& entitySchema, std::vector<EditorResourceData>& records)
{
    // Records may already be in the list. The block and item passes start here and leave the
    // earlier ones untouched.
    const size_t first = records.size();
    for (engXmlNode element = resources.GetRoot().GetChild("resource"); element.IsValid();
         element = element.GetNextNamed("resource"))
    {
        EditorResourceData record;
        record.resourceElement = element;
        record.name = Attribute(element, "name");
        record.titleKey = TrimPercentMarks(Attribute(element, "title"));
        record.descKey = TrimPercentMarks(Attribute(element, "desc"));
        // Set from "build" at this point because the block pass below finds its records by this
        // name.
        record.blockPart.name = Attribute(element, "build");
        if (const engXmlNode skin = element.GetChild("skin"); skin.IsValid())
        {
            record.equipType = Attribute(skin, "type");
            record.skinFile = Attribute(skin, "file");
        }
        WorldEditor::ReadPropertyList(record.properties, element, itemSchema);
        ReadParams(element, record.properties);
        records.push_back(std::move(record));
    }
    // Runs after all resources are in, because a recipe finds its record by name wherever that
    // resource stands in the file.
    for (engXmlNode recipe = recipes.GetRoot().GetChild("recipe"); recipe.IsValid();
         recipe = recipe.GetNextNamed("recipe"))
        ReadRecipe(recipe, records);
    for (engXmlNode block = blocks.GetRoot().GetChild("block"); block.IsValid(); block = block.GetNextNamed("block"))
    {
        const std::string name = Attribute(block, "name");
        // No break after a match: several resources may build the same block, and each record gets
        // its own copy of the data but the same element node.
        for (size_t i = first; i < records.size(); ++i)
            if (records[i].blockPart.name == name)
                ReadBlock(block, blockSchema, records[i].blockPart);
    }
    for (engXmlNode item = items.GetRoot().GetChild("item"); item.IsValid(); item = item.GetNextNamed("item"))
    {
        const std::string name = Attribute(item, "name");
        // `entity.text` was filled by ReadBlock from the block's "item" attribute, so this pass
        // finds nothing for a record whose block has not been read.
        for (size_t i = first; i < records.size(); ++i)
            if (records[i].blockPart.entity.text == name)
                ReadItem(item, entitySchema, records[i].blockPart.entity);
    }
}
} // namespace EditorItemRecords
