// The property schemas of the items editor: the semicolon tables of "data/editor" that say, one
// line per property, which properties items, blocks and entities have, which widget edits each,
// where its value is written and when it is offered; the entity templates of
// "data/editor/entity_behaviours.xml"; and the application of a template to an entity.
#pragma once

#include "Source/Game/editor/EditorRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class engXml;

// One schema entry, made from one line of a property table.
struct EditorPropertySet
{
    // The widget kinds; the property panels store and compare the codes, so they are fixed.
    enum Kind : int32_t
    {
        kSeparator = 0,
        kSameLine = 1,
        kText = 2,
        kFloat = 3,
        kCheck = 4,
        kRatio = 5,
        kPercent = 6,
        kInt = 7,
        kSwitch = 8,
        kMultiSelect = 9,
        kFileList = 10,
        kRange = 11,
        kSpine = 12,
        kAni = 13,
        kSlot = 14,
        kSkin = 15,
        kSound = 16,
        kResource = 17,
        kVector = 18,
    };
    // Where a set value is written: the element's "properties" list, an attribute of its own, a
    // "param" child of its "params".
    enum Mark : int32_t
    {
        kMarkProperties = 0,
        kMarkAttribute = 1,
        kMarkParam = 2,
    };

    std::string application;
    std::string key;
    std::string label;
    int32_t kind = kText;
    float min = 0.0f;
    float max = 0.0f;
    std::vector<std::string> requires_;
    std::vector<std::string> options;
    std::vector<std::string> classes;
    std::vector<std::string> excluded_classes;
    std::vector<std::string> excludes;
    std::vector<std::pair<std::string, std::string>> sets;
    std::string tooltip;
    int32_t mark = kMarkProperties;
    std::string default_value;
    std::string folder;
    std::string source_key;
    std::string initial_value;
    uint8_t block_copy = 0;
    uint8_t no_slider = 0;
    // The number after "|" on a separator or sameline line; -1 without one.
    int32_t separatorParam = -1;
    uint8_t hidden = 0;
    // The skeletal animation for which the panel last built the options of an ani, slot or skin
    // property.
    std::string source_cache;
};

namespace PropertySchemas
{
// The kind of a column 3 text: compared exactly with the keywords; any other text is text.
int32_t KindOf(std::string_view keyword);

// The reader's state across the lines of one file.
struct TableReader
{
    std::vector<EditorPropertySet>* table = nullptr;
    // Null for the tables whose "skip" lines mean nothing.
    std::vector<std::string>* skipList = nullptr;
    // The application of the last full property line, which separators and samelines take.
    std::string application;

    // Reads one line as read from the file (without its line feed).
    void ReadLine(std::string line);
};

// Empties the table (and the skip list when given), then reads the file through the engine's file
// system, one entry per property line; a file that cannot be opened leaves the table empty.
void LoadPropertyTable(const std::string& path, std::vector<EditorPropertySet>& table,
                       std::vector<std::string>* skipList);

// The templates of a parsed template document, appended in document order from the root's first
// "template" child on. Each image gets a new image object, loaded from its file path expanded for
// the open mod; a path that is not one relative path inside the data is not loaded.
void ReadEntityTemplates(const engXml& document, const std::string& openMod, std::vector<EditorEntityTemplate>& out);
// The list starts with one empty template; then the file's templates. A missing or unreadable
// file leaves the empty template alone.
void LoadEntityTemplates(const std::string& path, const std::string& openMod, std::vector<EditorEntityTemplate>& out);
// Deletes the image objects of the templates' images and clears their pointers.
void ReleaseTemplateImages(std::vector<EditorEntityTemplate>& templates);

// A new image object for the data path after "%mod%" is expanded for the mod; not loaded (but
// still made) when the path is not one relative path or the mod name is refused.
engImage* LoadEditorImage(const std::string& file, const std::string& openMod);

// Gives the entity the lists of the template it names (first match): copies of its parameters,
// states, images (each with a new image object of its own) and sounds, and of its further
// attributes; then removes every property value named after any template and appends one set
// value named after the chosen template; then removes the first "params", "states", "images" and
// "sounds" children of the entity's element, so that its writer makes them anew. Nothing when the
// entity names no template of the list.
void ApplyEntityTemplate(const std::vector<EditorEntityTemplate>& templates, EditorEntityInstance& entity,
                         const std::string& openMod);
} // namespace PropertySchemas
