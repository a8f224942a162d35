// The property schema tables and the entity templates of the items editor.
#include "Source/Game/editor/PropertySchemas.h"

#include "Source/Game/editor/EditorDataLoaders.h"
#include "Source/Game/editor/EditorModPaths.h"

#include "Tarnex/portable/Portable.h"
#include "core/BaseString.h"
#include "framework/engImage.h"
#include "framework/engTextFile.h"
#include "framework/engXml.h"

#include <algorithm>
#include <array>

namespace PropertySchemas
{
namespace
{
// Pairs a column 3 keyword with the kind code stored in an entry.
struct KindWord
{
    const char* word;
    int32_t kind;
};
// KindOf scans this table from the top. kText has no row because it is what an unmatched word
// yields. The array size has to equal the number of rows: a larger size would add rows whose word
// is null, and KindOf compares its keyword with each word it reaches.
constexpr std::array<KindWord, 18> kKindWords = {{
    {"separator", EditorPropertySet::kSeparator},
    {"sameline", EditorPropertySet::kSameLine},
    {"float", EditorPropertySet::kFloat},
    {"check", EditorPropertySet::kCheck},
    {"ratio", EditorPropertySet::kRatio},
    {"procent", EditorPropertySet::kPercent},
    {"int", EditorPropertySet::kInt},
    {"switch", EditorPropertySet::kSwitch},
    {"multi_select", EditorPropertySet::kMultiSelect},
    {"file_list", EditorPropertySet::kFileList},
    {"range", EditorPropertySet::kRange},
    {"spine", EditorPropertySet::kSpine},
    {"ani", EditorPropertySet::kAni},
    {"slot", EditorPropertySet::kSlot},
    {"skin", EditorPropertySet::kSkin},
    {"sound", EditorPropertySet::kSound},
    {"resource", EditorPropertySet::kResource},
    {"vector", EditorPropertySet::kVector},
}};

// The engine's split fills a list of String, while the schema entries hold std::string, so the
// parts are copied over.
std::vector<std::string> Plain(const std::vector<String>& parts) { return {parts.begin(), parts.end()}; }

// Split at the separator with empty parts dropped.
std::vector<std::string> SplitDropEmpty(const std::string& text, char separator)
{
    std::vector<String> parts;
    String(text).Split(separator, parts);
    return Plain(parts);
}

// Tests for a mark and strips it in one call: the result says whether c occurred, and the text is
// left without it. Callers rely on both effects, so the call cannot be replaced by a plain search.
bool RemoveAll(std::string& text, char c)
{
    const auto end = std::remove(text.begin(), text.end(), c);
    if (end == text.end())
        return false;
    text.erase(end, text.end());
    return true;
}

// Column 7, by the entry's kind.
void ReadOptions(const std::string& column, EditorPropertySet& entry)
{
    if (entry.kind == EditorPropertySet::kFileList)
    {
        // The whole column is the folder, commas included, and the options stay empty.
        entry.folder = column;
        return;
    }
    if (entry.kind == EditorPropertySet::kSwitch)
    {
        // "prefix=ore_|x,iron,gold": every entry after the first, behind the prefix.
        const std::vector<String> halves = Tokenize(column, '|');
        // Only a text with exactly two halves and a well-formed prefix is handled here; any other
        // switch column falls through to the plain comma list below.
        if (halves.size() == 2 && halves[0].find("prefix") != std::string::npos)
        {
            const std::vector<String> prefix = Tokenize(halves[0], '=');
            if (prefix.size() == 2)
            {
                const std::vector<String> entries = Tokenize(halves[1], ',');
                // Starts at 1, so for the example above the options become "ore_iron" and
                // "ore_gold", and "x" is left out. ReadProperty later puts the empty option in
                // front of them.
                for (size_t i = 1; i < entries.size(); ++i)
                    entry.options.push_back(prefix[1] + entries[i]);
                return;
            }
        }
    }
    entry.options = SplitDropEmpty(column, ',');
}

// Fills an entry from the columns by position. Columns 0 to 5 are present because ReadLine turns
// shorter lines away; the later ones may be missing and then read as empty text.
void ReadProperty(const std::vector<String>& columns, EditorPropertySet& entry)
{
    const auto column = [&](size_t i) -> const std::string& {
        // Static because the lambda returns a reference, which has to outlive the call when the
        // column is missing.
        static const std::string s_empty;
        return i < columns.size() ? columns[i] : s_empty;
    };
    entry.application = column(0);
    // A copy, since each mark is cut out wherever it stands in the key. "!@speed" gives the key
    // "speed" with kMarkAttribute and no_slider 1. A character used as a mark can therefore never
    // be part of a stored key.
    std::string key = column(1);
    // The marks in their order; "*" set after "!" wins over it.
    if (RemoveAll(key, '!'))
        entry.mark = EditorPropertySet::kMarkAttribute;
    if (RemoveAll(key, '*'))
        entry.mark = EditorPropertySet::kMarkParam;
    if (RemoveAll(key, '&'))
        entry.block_copy = 1;
    if (RemoveAll(key, '@'))
        entry.no_slider = 1;
    if (RemoveAll(key, '-'))
        entry.hidden = 1;
    entry.key = key;
    entry.label = column(2);
    // Has to be set before column 7 is read, because ReadOptions chooses its grammar by the kind.
    entry.kind = KindOf(column(3));
    entry.min = EngStrToFloat(column(4).c_str());
    entry.max = EngStrToFloat(column(5).c_str());
    // "a,!b" means that a goes to requires_ and b, without its mark, to excludes. The loop
    // variable is a copy so that RemoveAll can edit it.
    if (columns.size() > 6)
        for (String condition : Tokenize(column(6), ','))
        {
            if (RemoveAll(condition, '!'))
                entry.excludes.push_back(condition);
            else
                entry.requires_.push_back(condition);
        }
    if (columns.size() > 7)
        ReadOptions(column(7), entry);
    // The empty first option stands for no value in the drop-downs.
    if (entry.kind != EditorPropertySet::kMultiSelect && entry.kind != EditorPropertySet::kFileList)
        entry.options.insert(entry.options.begin(), std::string());
    entry.classes = SplitDropEmpty(column(8), ',');
    entry.excluded_classes = SplitDropEmpty(column(9), ',');
    entry.tooltip = column(10);
    entry.default_value = column(11);
    // "a=1,b" gives the pairs ("a", "1") and ("b", ""): a name without a value is kept with an
    // empty one.
    for (const String& pair : Tokenize(column(12), ','))
    {
        if (pair.empty())
            continue;
        const std::vector<String> parts = Tokenize(pair, '=');
        if (parts.size() >= 2)
            entry.sets.emplace_back(parts[0], parts[1]);
        else if (parts.size() == 1)
            entry.sets.emplace_back(parts[0], std::string());
    }
    entry.source_key = column(13);
    entry.initial_value = column(14);
}

// A std::string must not be built from a null pointer, so an absent attribute becomes empty text.
// Callers cannot tell it from an attribute that is present but empty.
std::string Attribute(const engXmlNode& element, const char* name)
{
    const char* text = element.GetAttributeText(name);
    return text ? text : "";
}

// "true" (in any letter case) or a number other than 0; false when absent.
bool BooleanAttribute(const engXmlNode& element, const char* name)
{
    return EditorDataLoaders::Flag(element, name, false);
}

// The first child of that name of the list element, and every element after it.
template <class Read>
void ReadList(const engXmlNode& owner, const char* listName, const char* firstName, Read read)
{
    const engXmlNode list = owner.GetChild(listName);
    for (engXmlNode item = list.GetChild(firstName); item.IsValid(); item = item.GetNext())
        read(item);
}
} // namespace

// The match is case sensitive and an unknown word raises no error: "Float" or a misspelt keyword
// quietly becomes a text property.
int32_t KindOf(std::string_view keyword)
{
    for (const KindWord& k : kKindWords)
        if (keyword == k.word)
            return k.kind;
    return EditorPropertySet::kText;
}

// Sorts a line by its number of columns: one may be a separator or sameline, two or more may be a
// skip line, and six or more make a property. Anything else is dropped without a message.
void TableReader::ReadLine(std::string text)
{
    String line(std::move(text));
    line.Trim(' ');
    // The marker drops the whole line wherever it stands, not just the text after it, so a
    // property whose tooltip contains "//" is lost.
    if (line.find("//") != std::string::npos)
        return;
    std::vector<String> columns;
    // ReadProperty addresses columns 0 to 14 by position, so an empty column has to keep its place
    // in the list.
    line.Split(';', columns, 16, true);
    if (columns.size() == 1)
    {
        const std::vector<String> parts = Tokenize(columns[0], '|');
        // Without a "|" the whole column is the keyword. "separator|3" gives the keyword
        // "separator" and the parameter 3, while plain "separator" keeps -1.
        std::string keyword = columns[0];
        int32_t parameter = -1;
        if (parts.size() >= 2)
        {
            keyword = parts[0];
            parameter = static_cast<int32_t>(EngStrToInt(parts[1].c_str(), 10));
        }
        // -1 marks an unknown word, because 0 is already the code of kSeparator.
        int32_t kind = -1;
        if (keyword == "separator")
            kind = EditorPropertySet::kSeparator;
        else if (keyword == "sameline")
            kind = EditorPropertySet::kSameLine;
        if (kind < 0)
            return;
        // Built without ReadProperty, so it has no key and no options, not even the empty first
        // one. Before the first property line of a file the application is still empty.
        EditorPropertySet entry;
        entry.application = application;
        entry.kind = kind;
        entry.separatorParam = parameter;
        table->push_back(std::move(entry));
        return;
    }
    if (columns.size() < 2)
        return;
    // Tested before the six-column minimum, since a skip line needs only two columns. It leaves
    // the remembered application alone.
    if (columns[0] == "skip")
    {
        // Only the item table keeps its skip lines.
        if (skipList)
            skipList->push_back(columns[1]);
        return;
    }
    // The shortest property line reaches up to the maximum in column 5.
    if (columns.size() < 6)
        return;
    EditorPropertySet entry;
    ReadProperty(columns, entry);
    // Taken before the entry is moved into the table, after which its strings can no longer be
    // relied on.
    application = entry.application;
    table->push_back(std::move(entry));
}

void LoadPropertyTable(const std::string& path, std::vector<EditorPropertySet>& table,
                       std::vector<std::string>* skipList)
{
    table.clear();
    if (skipList)
        skipList->clear();
    engTextFile file(path, engFile::kRead);
    if (!file.IsOpen())
        return;
    // One reader serves the whole file, so that the application carries over from line to line.
    TableReader reader{&table, skipList, std::string()};
    std::string line;
    while (!file.IsEOF())
    {
        line.clear();
        file.ReadLine(line, -1);
        reader.ReadLine(line);
    }
}

// The result is never null and belongs to the caller. An empty name, a refused path and a failed
// load all return an image object, so the pointer does not tell whether a picture was loaded.
engImage* LoadEditorImage(const std::string& file, const std::string& openMod)
{
    auto* image = new engImage();
    if (file.empty())
        return image;
    // A refused path (logged there) loads nothing, like a missing file.
    const std::string path = EditorModPaths::ResolveStoredPath(file, openMod);
    if (!path.empty())
        image->Load(path);
    return image;
}

void ReadEntityTemplates(const engXml& document, const std::string& openMod, std::vector<EditorEntityTemplate>& out)
{
    const engXmlNode root = document.GetRoot();
    for (engXmlNode element = root.GetChild("template"); element.IsValid(); element = element.GetNext())
    {
        EditorEntityTemplate entry;
        entry.name = Attribute(element, "name");
        std::vector<String> names;
        element.GetAttributeNames(names);
        // Every attribute except the name is kept as a pair, for ApplyEntityTemplate to hand to
        // the entity.
        for (const String& name : names)
            if (name != "name")
                entry.attributes.emplace_back(name, Attribute(element, name.c_str()));
        ReadList(element, "params", "param", [&](const engXmlNode& item) {
            EditorEntityParam param;
            param.name = Attribute(item, "name");
            param.value = Attribute(item, "value");
            param.tooltip = Attribute(item, "tooltip");
            param.type = Attribute(item, "type");
            param.source_prop = Attribute(item, "source_prop");
            param.source = Attribute(item, "source");
            entry.params.push_back(std::move(param));
        });
        ReadList(element, "states", "state", [&](const engXmlNode& item) {
            EditorEntityState state;
            state.name = Attribute(item, "name");
            state.loop = BooleanAttribute(item, "loop");
            state.ani = Attribute(item, "ani");
            state.next_state = Attribute(item, "next_state");
            state.tooltip = Attribute(item, "tooltip");
            entry.states.push_back(std::move(state));
        });
        // Sounds reuse the parameter record: name holds the "play" text and value the "on_event"
        // text, while type, source and source_prop stay unset.
        ReadList(element, "sounds", "sound", [&](const engXmlNode& item) {
            EditorEntityParam sound;
            sound.name = Attribute(item, "play");
            sound.value = Attribute(item, "on_event");
            sound.tooltip = Attribute(item, "tooltip");
            entry.sounds.push_back(std::move(sound));
        });
        ReadList(element, "images", "image", [&](const engXmlNode& item) {
            EditorEntityImage image;
            image.file = Attribute(item, "file");
            image.tooltip = Attribute(item, "tooltip");
            // This object belongs to the template list and is deleted by ReleaseTemplateImages.
            image.image = LoadEditorImage(image.file, openMod);
            entry.images.push_back(std::move(image));
        });
        out.push_back(std::move(entry));
    }
}

// This function does not delete image objects itself, so call ReleaseTemplateImages before
// reloading a list that already holds images.
void LoadEntityTemplates(const std::string& path, const std::string& openMod, std::vector<EditorEntityTemplate>& out)
{
    out.clear();
    // Its name is empty, so an entity with an empty templateName matches it in ApplyEntityTemplate
    // and has its lists emptied.
    out.emplace_back();
    engXml document;
    if (!document.LoadFile(path))
        return;
    ReadEntityTemplates(document, openMod, out);
}

void ReleaseTemplateImages(std::vector<EditorEntityTemplate>& templates)
{
    for (EditorEntityTemplate& entry : templates)
        for (EditorEntityImage& image : entry.images)
        {
            delete image.image;
            // With the pointer cleared, a second call does nothing, since deleting null has no
            // effect.
            image.image = nullptr;
        }
}

void ApplyEntityTemplate(const std::vector<EditorEntityTemplate>& templates, EditorEntityInstance& entity,
                         const std::string& openMod)
{
    const auto chosen = std::find_if(templates.begin(), templates.end(),
                                     [&](const EditorEntityTemplate& t) { return t.name == entity.templateName; });
    if (chosen == templates.end())
        return;
    entity.params = chosen->params;
    entity.states = chosen->states;
    // Copies the template's pointers as well; the loop below replaces them before anyone uses
    // them. Sharing them would leave the entity with deleted images once ReleaseTemplateImages
    // runs.
    entity.images = chosen->images;
    entity.sounds = chosen->sounds;
    entity.attributes = chosen->attributes;
    for (EditorEntityImage& image : entity.images)
        image.image = LoadEditorImage(image.file, openMod);
    std::vector<EditorPropertyData>& values = entity.entityProperties;
    // An entity carries one value naming its template, so the former one has to go. With the
    // templates "door" and "chest", an entity holding "door" and "width" that now names "chest"
    // ends with "width" and "chest". Applying the same template again adds no duplicate, because
    // its own value is removed here too.
    values.erase(std::remove_if(values.begin(), values.end(),
                                [&](const EditorPropertyData& value) {
                                    return std::any_of(
                                        templates.begin(), templates.end(),
                                        [&](const EditorEntityTemplate& t) { return t.name == value.name; });
                                }),
                 values.end());
    EditorPropertyData value;
    value.name = chosen->name;
    value.edited = true;
    value.secondFlag = true;
    values.push_back(std::move(value));
    for (const char* child : {"params", "states", "images", "sounds"})
        entity.itemElement.RemoveChild(child);
}
} // namespace PropertySchemas
