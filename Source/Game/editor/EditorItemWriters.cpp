// The items editor's record writers.
#include "Source/Game/editor/EditorItemWriters.h"

#include "Source/Game/editor/EditorQueries.h"
#include "Source/Game/editor/WorldEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace ItemWriting
{
namespace
{
// Writes edited records back into the XML elements they hold, changing the documents in memory and
// saving no file. Resources and blocks share the same steps: enabled list values are joined into
// "properties", own attributes are set or removed, and "params" is rebuilt. WriteBlockElement
// first lays out the children its type needs and ends with WriteBlockProperties, so changes it
// makes to the values on the way still reach the element. WriteEntityElement likewise starts from
// WriteEntityProperties and then rebuilds the item's child lists.
constexpr int32_t kIngredientSlots = 9;
// These settings are written from DrawProperties. ListText skips values with these names, so a
// setting that DrawProperties writes but this list lacks could appear twice in the text.
constexpr const char* kDrawSettingNames[] = {"draw_align", "scale", "scale_xaxis",  "scale_yaxis",   "mirrorx",
                                             "two_layers", "sole",  "inverse_ends", "draw_offset_x", "draw_offset_y"};
constexpr const char* kRoofTexts = "sole,draw_align=down,scale_xaxis";
constexpr const char* kBridgeTexts = "sole,inverse_ends";
// WriteBlockElement empties these when a block is an entity.
constexpr const char* kEntityClearedAttributes[] = {"draw_layer", "through", "backneed",    "ontop",
                                                    "stayon",     "crack",   "effect_scale"};

// One piece of a block type: its name, its picture in the atlas and its properties.
struct Piece
{
    // The order within each table matters: WritePieces matches pieces to existing children by
    // position, not by name.
    const char* name;
    const char* atlasElement;
    const char* properties;
};
constexpr Piece kWallPieces[] = {
    {"top", "corner_left", "collide=up|left,offset=25%,narrow"},
    {"trunk", "ceiling", "collide=up,draw_align=up,offset=25%,narrow,scale_xaxis"},
    {"bottom", "corner_right", "collide=right|up,offset=25%,narrow"},
    {"middle_left", "wall_left", "collide=left,draw_align=left,offset=25%,narrow,scale_yaxis"},
    {"middle_right", "wall_right", "collide=right,draw_align=right,offset=25%,narrow,scale_yaxis"},
};
// WriteBlockElement marks the first three of these with "stayon", leaving the pillar out, so a
// change of order also changes which pieces get it.
constexpr Piece kBridgePieces[] = {
    {"top", "bridge_edge", "narrow"},
    {"trunk", "bridge_tile", "draw_align=up,stony,narrow,scale_xaxis"},
    {"bottom", "bridge_edge", "mirrorx,narrow"},
    {"pillar", "bridge_column", "draw_align=center,scale_yaxis,stony,narrow"},
};
constexpr Piece kRoofPieces[] = {
    {"top", "roof_left", "draw_align=down|right,scale=1.56,scale_xaxis"},
    {"trunk", "roof_tile", "draw_align=down,scale_xaxis"},
    {"bottom", "roof_right", "draw_align=down|left,scale=1.56,scale_xaxis"},
};
// The properties are null because a column passes one text for all its pieces. Without that text
// WritePieces would hand the null on to SetAttribute.
constexpr Piece kColumnPieces[] = {
    {"top", "column_top", nullptr},
    {"trunk", "column_tile", nullptr},
    {"bottom", "column_bottom", nullptr},
};

std::string Attribute(const engXmlNode& element, const char* name)
{
    std::string value;
    element.GetAttribute(name, value);
    return value;
}

void Join(std::string& text, const std::string& item)
{
    // The comma goes only between items, so a first item adds none. An item may itself be a list,
    // as the roof and bridge texts are.
    if (!text.empty())
        text += ',';
    text += item;
}

// The enabled list values not among the draw-setting names, then the draw settings' items.
std::string ListText(const std::vector<EditorPropertyData>& values, const DrawProperties& draw)
{
    std::string text;
    for (const EditorPropertyData& value : values)
        if (value.storage == EditorPropertyData::kInPropertiesList && !value.unset &&
            !EditorItemWriters::IsDrawSettingName(value.name))
            Join(text, EditorItemWriters::PropertyItem(value));
    // The draw settings come as finished items from DrawProperties and follow the plain values.
    std::vector<std::string> items;
    draw.Write(items);
    for (const std::string& item : items)
        Join(text, item);
    return text;
}

// Whether an enabled value of that name holds "true"; the list is only read.
bool HoldsTrue(const std::vector<EditorPropertyData>& values, const char* name)
{
    // Only the exact text "true" counts. An unset value is false even if it still holds "true".
    return std::any_of(values.begin(), values.end(), [&](const EditorPropertyData& value) {
        return value.name == name && !value.unset && value.value == "true";
    });
}

// The pieces written into the container's "block" children, the existing ones first in order,
// new ones appended after them; children beyond the pieces stay as they were.
template <size_t N>
void WritePieces(engXmlNode element, const char* container, const Piece (&pieces)[N],
                 const std::vector<std::pair<const char*, const char*>>& flags, size_t stayonPieces,
                 const std::string* properties)
{
    engXmlNode box = element.GetChild(container);
    if (!box.IsValid())
        box = element.AddChild(container);
    // Each piece repeats these two attributes of the block element, so they are read once before
    // the loop.
    const std::string build = Attribute(element, "build");
    const std::string extract = Attribute(element, "extract");
    engXmlNode child = box.GetChild("block");
    for (size_t i = 0; i < N; ++i)
    {
        // With two children present and five wall pieces, the first two are rewritten and three
        // are appended. Reused children keep attributes that are not set here.
        engXmlNode piece = child.IsValid() ? child : box.AddChild("block");
        // Stepping on happens before the piece is filled in. Once the old children run out,
        // `child` stays invalid, so newly added ones are not visited again.
        child = child.IsValid() ? child.GetNextNamed("block") : engXmlNode();
        piece.SetAttribute("name", pieces[i].name);
        piece.SetAttribute("atlas_element", pieces[i].atlasElement);
        // A given text replaces the properties of every piece in the table; a null pointer keeps
        // each piece's own.
        piece.SetAttribute("properties", properties ? properties->c_str() : pieces[i].properties);
        piece.SetAttribute("build", build.c_str());
        piece.SetAttribute("extract", extract.c_str());
        for (const auto& [name, value] : flags)
            piece.SetAttribute(name, value);
        // Comes after the flags, so for the first pieces it overrides a "stayon" among them. A
        // count of 0 turns it off.
        if (i < stayonPieces)
            piece.SetAttribute("stayon", "true");
    }
}
} // namespace
} // namespace ItemWriting

namespace EditorItemWriters
{
using namespace ItemWriting;

std::string PropertyItem(const EditorPropertyData& value)
{
    // A value without text is a bare flag: "narrow" stays "narrow", while "offset" with "25%"
    // becomes "offset=25%".
    return value.value.empty() ? value.name : value.name + "=" + value.value;
}

bool IsDrawSettingName(const std::string& name)
{
    return std::any_of(std::begin(kDrawSettingNames), std::end(kDrawSettingNames),
                       [&](const char* fixed) { return name == fixed; });
}

void WriteOwnAttributes(engXmlNode element, const std::vector<EditorPropertyData>& values)
{
    for (const EditorPropertyData& value : values)
    {
        if (value.storage != EditorPropertyData::kOwnAttribute)
            continue;
        // An empty value counts as unset, which matches reading, where a check box's "false" is
        // emptied. Attributes that have no entry among the values are left alone.
        if (value.unset || value.value.empty())
            element.RemoveAttribute(value.name.c_str());
        else
            element.SetAttribute(value.name.c_str(), value.value.c_str());
    }
}

void WriteParams(engXmlNode element, const std::vector<EditorPropertyData>& values)
{
    // The old children go first and the list is built anew, so a param survives only if it is
    // among the values.
    if (const engXmlNode old = element.GetChild("params"); old.IsValid())
        element.RemoveChild(old);
    engXmlNode params;
    for (const EditorPropertyData& value : values)
    {
        if (value.storage != EditorPropertyData::kParamChild || value.unset || value.value.empty())
            continue;
        // The container is created at the first value worth writing, so an element without params
        // gets no empty "params" child. A default node is invalid and serves as the "not yet
        // created" mark.
        if (!params.IsValid())
            params = element.AddChild("params");
        engXmlNode param = params.AddChild("param");
        param.SetAttribute("name", value.name.c_str());
        param.SetAttribute("value", value.value.c_str());
    }
}

void WriteProperties(EditorResourceData& record)
{
    engXmlNode element = record.resourceElement;
    if (element.IsValid())
    {
        std::string list;
        // Draw-setting names are not filtered out here as in ListText, because this list has no
        // DrawProperties to supply them.
        for (const EditorPropertyData& value : record.properties)
            if (value.storage == EditorPropertyData::kInPropertiesList && !value.unset)
                Join(list, PropertyItem(value));
        element.SetAttribute("properties", list.c_str());
        WriteOwnAttributes(element, record.properties);
        WriteParams(element, record.properties);
    }
    // Set even when the record has no element to write to.
    record.changed = true;
}

void WriteIngredients(EditorResourceData& record)
{
    std::string list;
    for (int32_t slot = 1; slot <= kIngredientSlots; ++slot)
    {
        // Empty slots are skipped but the numbers are kept: "wood" in texts[2] alone gives
        // "wood-3", which ReadRecipe puts back into the same slot.
        const std::string& id = record.texts[static_cast<size_t>(slot - 1)];
        if (!id.empty())
            Join(list, id + "-" + std::to_string(slot));
    }
    record.recipeElement.SetAttribute("ingredients", list.c_str());
    record.changed = true;
}

void WriteSkin(EditorResourceData& record)
{
    engXmlNode element = record.resourceElement;
    if (!element.IsValid())
        return;
    element.RemoveAttribute("pak");
    engXmlNode skin = element.GetChild("skin");
    // An empty equip type stands for "no skin" and removes the child together with its file.
    // Otherwise the existing child is reused.
    if (record.equipType.empty())
    {
        if (skin.IsValid())
            element.RemoveChild(skin);
    }
    else
    {
        if (!skin.IsValid())
            skin = element.AddChild("skin");
        skin.SetAttribute("type", record.equipType.c_str());
        skin.SetAttribute("file", record.skinFile.c_str());
    }
    // Looks only at the first "file" child and drops it if it has no path.
    if (const engXmlNode file = element.GetChild("file"); file.IsValid() && Attribute(file, "path").empty())
        element.RemoveChild(file);
}

void WriteBlockProperties(EditorResourceBlock& block)
{
    engXmlNode element = block.blockElement;
    if (!element.IsValid())
        return;
    // The read-only flag is not tested here, so a direct call also writes a read-only block; only
    // WriteBlockElement stops at it.
    std::string list = ListText(block.blockProperties, block.drawProperties);
    // Roofs and bridges carry fixed texts besides their values. A roof holding only "stony" gets
    // "stony,sole,draw_align=down,scale_xaxis".
    if (block.text1 == "roof")
        Join(list, kRoofTexts);
    else if (block.text1 == "bridge")
        Join(list, kBridgeTexts);
    element.SetAttribute("properties", list.c_str());
    WriteOwnAttributes(element, block.blockProperties);
    WriteParams(element, block.blockProperties);
}

void WriteBlockElement(EditorResourceBlock& block)
{
    engXmlNode element = block.blockElement;
    // `flag0` marks a read-only block, whose element and children must stay exactly as loaded.
    if (!element.IsValid() || block.flag0)
        return;
    const std::string& type = block.text1;
    element.RemoveAttribute("pak");
    if (type == "entity")
    {
        // Everything below the element goes, "params" included; WriteBlockProperties builds that
        // one again from the values at the end.
        EditorQueries::StripElementChildren(element);
        // The attributes are emptied in the values and not on the element, because
        // WriteBlockProperties writes from the values later and would otherwise put them back.
        for (const char* name : kEntityClearedAttributes)
            WorldEditor::SetPropertyValue(block.blockProperties, name, std::string(),
                                          EditorPropertyData::kOwnAttribute);
        element.SetAttribute("item", block.entity.text.c_str());
        element.RemoveAttribute("file");
    }
    // An empty atlas removes the attribute. ReadBlock empties it for simple and entity blocks.
    if (!block.text0.empty())
        element.SetAttribute("atlas", block.text0.c_str());
    else
        element.RemoveAttribute("atlas");
    if (type == "solid block")
        element.SetAttribute("atlas_element", "block");
    else if (type == "wall")
    {
        element.SetAttribute("atlas_element", "block");
        // Walls take each piece's properties from the table, and the 0 means no piece gets
        // "stayon".
        WritePieces(element, "wall", kWallPieces, {{"through", "true"}, {"crack", "true"}}, 0, nullptr);
    }
    else if (type == "bridge")
    {
        element.SetAttribute("atlas_element", "bridge_center");
        element.SetAttribute("ontop", "true");
        // The 3 gives "stayon" to top, trunk and bottom but not to the pillar.
        WritePieces(element, "row", kBridgePieces, {{"through", "true"}, {"crack", "false"}, {"ontop", "true"}}, 3,
                    nullptr);
    }
    else if (type == "roof")
    {
        element.SetAttribute("atlas_element", "roof_tile");
        element.SetAttribute("ontop", "true");
        element.SetAttribute("through", "false");
        // Here "stayon" is among the flags, so all roof pieces get it and the count can be 0.
        WritePieces(element, "row", kRoofPieces,
                    {{"through", "false"}, {"crack", "true"}, {"ontop", "true"}, {"stayon", "true"}}, 0, nullptr);
    }
    else if (type == "column")
    {
        element.SetAttribute("atlas_element", "column_base");
        // Both flags follow the block's own values and are written as "false" when absent or
        // unset, so each piece states them outright.
        const char* stayon = HoldsTrue(block.blockProperties, "stayon") ? "true" : "false";
        const char* through = HoldsTrue(block.blockProperties, "through") ? "true" : "false";
        // "ontop" is forced in the values, so the WriteBlockProperties call at the end writes it
        // to the element. An existing entry is enabled and turned into an own attribute instead of
        // being added a second time.
        auto ontop = std::find_if(block.blockProperties.begin(), block.blockProperties.end(),
                                  [](const EditorPropertyData& value) { return value.name == "ontop"; });
        if (ontop == block.blockProperties.end())
            WorldEditor::SetPropertyValue(block.blockProperties, "ontop", "true", EditorPropertyData::kOwnAttribute);
        else
        {
            ontop->value = "true";
            ontop->unset = false;
            ontop->storage = EditorPropertyData::kOwnAttribute;
        }
        // Collected after "ontop" was forced, so the text reflects that change. Only enabled
        // values marked `keep` are passed on to the pieces, and all three get the same text.
        std::string pieces;
        for (const EditorPropertyData& value : block.blockProperties)
            if (!value.unset && value.keep)
                Join(pieces, PropertyItem(value));
        WritePieces(element, "collumn", kColumnPieces,
                    {{"through", through}, {"crack", "false"}, {"ontop", "true"}, {"stayon", stayon}}, 0, &pieces);
    }
    else if (type == "simple")
    {
        // `flag1` means the type was recognized from the children, so they must not be wiped; in
        // that case only the children rebuilt below change.
        if (!block.flag1)
            EditorQueries::StripElementChildren(element);
        // One image is written as the "file" attribute. Any other number uses "file" children
        // instead, so with no images neither form is written.
        if (block.names.size() == 1)
            element.SetAttribute("file", block.names[0].c_str());
        else
        {
            element.RemoveAttribute("file");
            EditorQueries::RemoveNamedChildren(element, "file");
            for (const std::string& path : block.names)
                element.AddChild("file").SetAttribute("path", path.c_str());
        }
        if (!block.layerFiles.empty())
        {
            engXmlNode layers = element.GetChild("layers");
            if (!layers.IsValid())
                layers = element.AddChild("layers");
            // The layers are rebuilt from the file list, and "count" is set from that same list so
            // that the two agree.
            EditorQueries::StripElementChildren(layers);
            layers.SetAttributeInt("count", static_cast<int32_t>(block.layerFiles.size()));
            // One properties text is built for all layers from the block's draw settings, since
            // the record keeps a single offset and not one per layer.
            std::vector<std::string> items;
            block.drawProperties.Write(items);
            std::string properties;
            for (const std::string& item : items)
                Join(properties, item);
            // Both numbers are written as soon as one is not zero, with one decimal: 12 and 0 give
            // "draw_offset_x=12.0,draw_offset_y=0.0".
            if (block.layerOffset.x != 0.0f || block.layerOffset.y != 0.0f)
            {
                char offset[96];
                std::snprintf(offset, sizeof offset, "draw_offset_x=%.1f,draw_offset_y=%.1f", block.layerOffset.x,
                              block.layerOffset.y);
                Join(properties, offset);
            }
            for (const std::string& file : block.layerFiles)
            {
                engXmlNode layer = layers.AddChild("layer");
                layer.SetAttribute("file", file.c_str());
                layer.SetAttribute("properties", properties.c_str());
            }
        }
    }
    // Must follow the branches above, because the entity and column branches change the values
    // that this call writes out.
    WriteBlockProperties(block);
    element.SetAttribute("resource", EditorQueries::FormatDropList(block.drops).c_str());
}

void WriteEntityProperties(EditorEntityInstance& entity)
{
    engXmlNode element = entity.itemElement;
    if (!element.IsValid())
        return;
    // Params are not written here: an item keeps them in `entity.params`, and WriteEntityElement
    // rebuilds them.
    element.SetAttribute("properties", ListText(entity.entityProperties, entity.drawProperties).c_str());
    WriteOwnAttributes(element, entity.entityProperties);
}

void WriteEntityElement(EditorEntityInstance& entity)
{
    engXmlNode element = entity.itemElement;
    // An entity without an item name is not written, even if it holds an element.
    if (!element.IsValid() || entity.text.empty())
        return;
    // Goes before the sweep below, so an empty "properties" attribute set here is removed again by
    // it.
    WriteEntityProperties(entity);
    std::vector<String> names;
    // The names are gathered first, so that attributes can be removed without disturbing a walk
    // over them.
    element.GetAttributeNames(names);
    for (const String& name : names)
    {
        const std::string text = name.c_str();
        if (Attribute(element, text.c_str()).empty())
            element.RemoveAttribute(text.c_str());
    }
    element.RemoveAttribute("pak");
    // ReadItem already moved this file into `entity.images`, so it comes back below as an "image"
    // child.
    element.RemoveAttribute("file");
    // These four containers are rebuilt from the record's lists. A list that is empty leaves its
    // container out altogether.
    for (const char* child : {"params", "states", "images", "sounds"})
        if (const engXmlNode old = element.GetChild(child); old.IsValid())
            element.RemoveChild(old);
    // Written after the sweep and the removals, so these values win over attributes of the same
    // name set earlier.
    for (const auto& [name, value] : entity.attributes)
        element.SetAttribute(name.c_str(), value.c_str());
    if (!entity.params.empty())
    {
        engXmlNode params = element.AddChild("params");
        for (const EditorEntityParam& param : entity.params)
        {
            engXmlNode child = params.AddChild("param");
            child.SetAttribute("name", param.name.c_str());
            child.SetAttribute("value", param.value.c_str());
        }
    }
    if (!entity.states.empty())
    {
        engXmlNode states = element.AddChild("states");
        for (const EditorEntityState& state : entity.states)
        {
            engXmlNode child = states.AddChild("state");
            child.SetAttribute("name", state.name.c_str());
            child.SetAttribute("loop", state.loop ? "true" : "false");
            child.SetAttribute("ani", state.ani.c_str());
            child.SetAttribute("next_state", state.next_state.c_str());
        }
    }
    if (!entity.images.empty())
    {
        engXmlNode images = element.AddChild("images");
        // An item read with file "a.png" and one image child "b.png" is written with two image
        // children, in that order.
        for (const EditorEntityImage& image : entity.images)
            images.AddChild("image").SetAttribute("file", image.file.c_str());
    }
    if (!entity.sounds.empty())
    {
        engXmlNode sounds = element.AddChild("sounds");
        for (const EditorEntityParam& sound : entity.sounds)
        {
            engXmlNode child = sounds.AddChild("sound");
            // Reverses ReadItem, which stored "play" in `name` and "on_event" in `value`.
            child.SetAttribute("play", sound.name.c_str());
            child.SetAttribute("on_event", sound.value.c_str());
        }
    }
}

void WriteSpineElement(EditorAnimationSpine& entry)
{
    engXmlNode element = entry.node;
    if (!element.IsValid())
        return;
    // The entry's name is the element's tag and not an attribute, so renaming an entry renames its
    // element.
    element.SetName(entry.name.c_str());
    element.SetAttribute("path", entry.path.c_str());
    element.SetAttribute("json", entry.json.c_str());
    element.SetAttributeFloat("scale", entry.scale);
    element.SetAttribute("mirror", entry.mirror ? "true" : "false");
    // A zero offset is expressed by leaving the attribute out. Otherwise both numbers are written
    // with two decimals: 0.5 and 0 give "0.50,0.00".
    if (entry.offsetX == 0.0f && entry.offsetY == 0.0f)
        element.RemoveAttribute("offset");
    else
    {
        char offset[64];
        std::snprintf(offset, sizeof offset, "%.2f,%.2f", entry.offsetX, entry.offsetY);
        element.SetAttribute("offset", offset);
    }
}

void WriteSoundElement(EditorSound& entry)
{
    engXmlNode element = entry.node;
    if (!element.IsValid())
        return;
    element.SetAttribute("name", entry.name.c_str());
    // All files share one attribute: "a.ogg" and "b.ogg" become "a.ogg,b.ogg". Without files the
    // text passed on is empty.
    std::string files;
    for (const std::string& file : entry.files)
        Join(files, file);
    element.SetAttribute("file", files.c_str());
    element.SetAttribute("properties", entry.properties.ToString().c_str());
}
} // namespace EditorItemWriters
