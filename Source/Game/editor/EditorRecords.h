// The world editor's records of the game data it edits: a resource with its block and entity
// side and its property values, the drop entries of a block, the entity templates with their
// parameters, states, images and sounds, and the skeletal-animation, sound and equipment-skin
// entries. WorldEditor names each of them as its own nested type.
//
// Every record is a value type: a copy copies every field, the lists and nested records deeply,
// the element handles, images, particle effects and skeletal instances as plain pointers.
// Destroying a record never frees what those pointers reach: the editor's operations that own
// them (reloading the data, removing or duplicating a resource) release them explicitly.
#pragma once

#include "Source/Game/tools/DrawProperties.h"
#include "core/Properties.h"
#include "core/Vec2.h"
#include "framework/engXmlNode.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class engImage;
class engParticleEmitterRef;
class SpineAnimationEntity;

using EditorStringList = std::vector<std::string>;
using EditorStringPairs = std::vector<std::pair<std::string, std::string>>;

// One property value of a resource or an entity.
struct EditorPropertyData
{
    // Where a value is written back.
    enum Storage : int32_t
    {
        // An entry of the element's "properties" list ("%s=%s", or the name alone).
        kInPropertiesList = 0,
        // An attribute of its own.
        kOwnAttribute = 1,
        // A "param" child (attributes "name" and "value") of the element's "params" child.
        kParamChild = 2,
    };

    std::string name;
    // Empty for a property that is only a flag.
    std::string value;
    // Not set: the name searches pass over it.
    bool unset = false;
    int32_t storage = kInPropertiesList;
    bool edited = false;
    bool secondFlag = false;
    // Keys that must be set, and keys that must not be, for the property to be offered.
    EditorStringList conditions;
    EditorStringList negConditions;
    // Also written into the blocks the editor generates for a building block.
    bool keep = false;
};

// One entry of a block's drop list: the resource, its count range and its chance in percent.
struct EditorBlockResource
{
    std::string name;
    int32_t minCount = 1;
    int32_t maxCount = 1;
    float chance = 100.0f;
};

// A parameter of an entity template, or one of its sounds ("play" in name, "on_event" in value).
struct EditorEntityParam
{
    std::string name;
    std::string value;
    std::string tooltip;
    std::string type;
    std::string source_prop;
    std::string source;
    std::string extra;
    EditorStringList options;
    EditorStringPairs pairs;
};

struct EditorEntityState
{
    std::string name;
    bool loop = false;
    std::string ani;
    std::string next_state;
    std::string tooltip;
    std::string extra;
    EditorStringList list;
};

struct EditorEntityImage
{
    std::string file;
    // Loaded from file when the templates are read, and for each entity a template is applied to.
    engImage* image = nullptr;
    std::string tooltip;
};

// A behaviour description of "data/editor/entity_behaviours.xml".
struct EditorEntityTemplate
{
    std::string name;
    std::vector<EditorEntityParam> params;
    std::vector<EditorEntityState> states;
    std::vector<EditorEntityImage> images;
    std::vector<EditorEntityParam> sounds;
    // The template element's other attributes, in document order.
    EditorStringPairs attributes;
};

// The entity side of a resource: the template applied to it, its property values and its item
// element, with the template's lists as the entity holds them.
struct EditorEntityInstance
{
    int32_t kind = 0;
    std::string templateName;
    std::vector<EditorPropertyData> entityProperties;
    // The "item" element in the items document.
    engXmlNode itemElement;
    std::string text;
    std::array<int32_t, 4> numbers{};
    float scale = 1.0f;
    float offset = 0.0f;
    std::vector<EditorEntityParam> params;
    std::vector<EditorEntityState> states;
    std::vector<EditorEntityImage> images;
    std::vector<EditorEntityParam> sounds;
    EditorStringPairs attributes;
    // The draw settings read from the item's "properties".
    DrawProperties drawProperties;
    int32_t first = 0;
    int32_t second = 0;
};

// The block and entity side of a resource.
struct EditorResourceBlock
{
    std::string name;
    EditorStringList names;
    std::vector<engImage*> images;
    std::vector<EditorPropertyData> blockProperties;
    // The block preview's current picture.
    int32_t previewImageIndex = 0;
    std::string previewFile;
    // The block's own picture; the resource's owner releases it.
    engImage* ownedImage = nullptr;
    // The "block" element in the blocks document.
    engXmlNode blockElement;
    int32_t number0 = 0;
    std::string text0;
    int32_t number1 = 0;
    std::string text1;
    bool flag0 = false;
    float scale = 1.0f;
    bool flag1 = false;
    std::array<int32_t, 3> numbers{};
    // The block's drop list.
    std::vector<EditorBlockResource> drops;
    // Advanced by the editor's frame; not carried over by a duplicate.
    engParticleEmitterRef* effect = nullptr;
    EditorStringList effectNames;
    std::vector<engImage*> effectImages;
    std::array<int32_t, 4> counts{};
    // The front layers of a "simple" block ("layers/layer"): their picture files and pictures
    // (the resource's owner releases them) and the first layer's draw offset.
    EditorStringList layerFiles;
    std::vector<engImage*> layerImages;
    vec2f layerOffset{0.0f, 0.0f};
    // The draw settings read from the block's "properties".
    DrawProperties drawProperties;
    EditorEntityInstance entity;
    // Advanced by the editor's frame; holds one reference, which the resource's owner gives back.
    SpineAnimationEntity* animation = nullptr;
};

// One resource (item or block definition) being edited.
struct EditorResourceData
{
    engImage* icon = nullptr;
    engImage* fileImage = nullptr;
    // The resource's id, its "name".
    std::string name;
    // Text keys of the title and the description: the name followed by "T" and "D" for a new one.
    std::string titleKey;
    std::string descKey;
    // The English texts of those keys.
    std::string title;
    std::string description;
    // Further texts that the items editor fills and writes back.
    std::array<std::string, 9> texts;
    std::string note;
    // The "resource" element in the resources document and the "recipe" element in the recipes.
    engXmlNode resourceElement;
    engXmlNode recipeElement;
    EditorResourceBlock blockPart;
    engImage* skinImage = nullptr;
    // The skin's picture folder or file, relative to the mod.
    std::string skinFile;
    // The equipment type ("body", "helmet", "shield" ...).
    std::string equipType;
    // Edited since it was last written into its elements.
    bool changed = false;
    std::vector<EditorPropertyData> properties;
};

// A skeletal animation of the data.
struct EditorAnimationSpine
{
    // Every field from the element (each attribute optional): its own name, "path", "json",
    // "scale" (0 when absent), "mirror", "mod" and the two floats of "offset" ((0, 0) when
    // absent); the node is the element, both flags cleared.
    void Read(const engXmlNode& element);
    // The scale its skeleton is previewed at: `scale`, or 1 while that is 0 and the element has
    // no "scale" (the game draws such a skeleton at 1; at 0 a preview would show nothing). The
    // value itself stays as read, so that a save writes back what was there.
    float PreviewScale() const;

    std::string name;
    std::string path;
    std::string json;
    float scale = 1.0f;
    bool mirror = false;
    std::string mod;
    engXmlNode node;
    bool firstFlag = false;
    bool secondFlag = false;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

// A sound of the data.
struct EditorSound
{
    std::string name;
    EditorStringList files;
    std::string mod;
    engXmlNode node;
    Properties properties;
    std::string pak;
};

// A row of "data/equip_skins.csv".
struct EditorEquipSkins
{
    std::string equipType;
    std::string maleSkin;
    std::string femaleSkin;
};

// A resource that a technology opens: the icon, the name and the English title of its picker
// entry.
struct EditorTechTreeItem
{
    engImage* icon = nullptr;
    std::string name;
    std::string title;
};

// One cell of a technology tree: a technology with the resources it opens, or a placeholder.
struct EditorTechTreeCell
{
    uint8_t changed = 0;
    // Links to the cell above, the cell below and the next column.
    uint8_t up = 0;
    uint8_t down = 0;
    uint8_t forward = 1;
    int32_t column = 0;
    int32_t row = 0;
    // "empty_%1_%2" for a placeholder (column + 1, row + 1).
    std::string name;
    std::string title;
    std::vector<EditorTechTreeItem> resources;
    uint8_t placeholder = 1;
    // The level to open; 0 when not given.
    int32_t level = 0;
};

// One technology-tree file: a grid whose lines are the columns, each of up to four cells.
struct EditorTechTreeFile
{
    uint8_t changed = 0;
    // The file exists as a loose file on disk.
    uint8_t on_disk = 0;
    std::string file_name;
    int32_t columns = 0;
    int32_t rows = 0;
    // Column by column, each column from the top.
    std::vector<EditorTechTreeCell> cells;
};
