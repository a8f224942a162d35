// The readers behind the world editor's data loading.
#include "Source/Game/editor/EditorDataLoaders.h"

#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"

#include <algorithm>

namespace EditorDataLoaders
{
// Turns XML elements and semicolon text tables into the world editor's records, with no state kept
// between calls. The readers of a whole document find the first element of a list, follow its
// siblings and hand each one to a single-element reader, which takes most of its values through
// Attribute and Flag. The two table readers cut their text with SplitLines, skip the header line
// and cut the other lines with SplitFields.
std::string Attribute(const engXmlNode& element, const char* name)
{
    const char* text = element.GetAttributeText(name);
    return text ? std::string(text) : std::string();
}

bool Flag(const engXmlNode& element, const char* name, bool def)
{
    const char* text = element.GetAttributeText(name);
    // Only an absent attribute gives def; an empty one goes on to the parse below.
    if (!text)
        return def;
    if (EqualsIgnoringCase<char>(text, "true"))
        return true;
    // Starts as false, so a text that GetAttributeBool leaves unparsed reads as false and not as
    // def.
    bool value = false;
    element.GetAttributeBool(name, value);
    return value;
}

// Empty lines inside the text are kept: "a\r\n\nb" gives "a", "" and "b", while "a\n" gives only
// "a".
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Done before the end test, so a last piece of a lone carriage return becomes empty and is
        // dropped.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (end == std::string_view::npos)
        {
            if (!line.empty())
                lines.emplace_back(line);
            break;
        }
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

// The result has one field more than the line has semicolons, so it is never empty and callers may
// use fields[0] unchecked. "a;;b" gives "a", "" and "b"; quotes have no special meaning.
std::vector<std::string> SplitFields(std::string_view line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;)
    {
        const size_t end = line.find(';', start);
        fields.emplace_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return fields;
        // After a trailing semicolon start equals the line's size, which substr still accepts, and
        // the last field is empty.
        start = end + 1;
    }
}

// "%menu%" gives "menu" and "%%" gives the empty text; a "%" between other characters stays.
std::string TitleKey(std::string_view title)
{
    while (!title.empty() && title.front() == '%')
        title.remove_prefix(1);
    while (!title.empty() && title.back() == '%')
        title.remove_suffix(1);
    return std::string(title);
}

Editor::SimpleResourceData ReadResourceEntry(const engXmlNode& element)
{
    Editor::SimpleResourceData entry;
    entry.name = Attribute(element, "name");
    // The view into Attribute's temporary string lasts until the call ends, and TitleKey returns a
    // copy.
    entry.titleKey = TitleKey(Attribute(element, "title"));
    entry.node = element;
    entry.mod = Attribute(element, "mod");
    entry.build = Attribute(element, "build");
    return entry;
}

EditorSound ReadSound(const engXmlNode& element, bool withPak)
{
    EditorSound sound;
    sound.name = Attribute(element, "name");
    for (const String& file : XmlParam::GetStringList(element.Element(), "file", ','))
        sound.files.emplace_back(file.c_str());
    sound.mod = Attribute(element, "mod");
    sound.node = element;
    sound.properties.Parse(element.Element());
    if (withPak)
        sound.pak = Attribute(element, "pak");
    return sound;
}

PlanetType ReadPlanet(const engXmlNode& element)
{
    const TiXmlElement* e = element.Element();
    PlanetType planet;
    planet.id = XmlParam::GetInt(e, "id", 2);
    planet.name = HashString(Attribute(element, "name").c_str());
    planet.temp = String(Attribute(element, "temp"));
    planet.fauna = String(Attribute(element, "fauna"));
    planet.isDefault = Flag(element, "default", false);
    // Unlike the texts read through Attribute, which turn empty when absent, this one has a
    // default of its own.
    planet.landscape = XmlParam::GetString(e, "landscape", String("hills"));
    planet.local = String(Attribute(element, "local"));
    planet.use = String(Attribute(element, "use"));
    planet.show = Flag(element, "show", true);
    return planet;
}

engXmlNode AnimationList(const engXml& document)
{
    const engXmlNode root = document.GetRoot();
    if (root.IsNull())
        return engXmlNode();
    // The child is tried first, so a root named "animations" that also has such a child yields the
    // child.
    if (const engXmlNode list = root.GetChild("animations"); list.IsValid())
        return list;
    const char* name = root.GetName();
    // The null test must come first, since a string_view cannot be built from a null pointer.
    return name && std::string_view(name) == "animations" ? root : engXmlNode();
}

std::vector<EditorAnimationSpine> ReadAnimations(const engXml& document)
{
    std::vector<EditorAnimationSpine> animations;
    // There is no separate test for a missing list: the loop relies on an invalid node giving an
    // invalid first child.
    for (engXmlNode e = AnimationList(document).GetFirstChild(); e.IsValid(); e = e.GetNext())
    {
        animations.emplace_back();
        animations.back().Read(e);
    }
    return animations;
}

std::vector<EditorSound> ReadSounds(const engXml& document, bool withPak)
{
    std::vector<EditorSound> sounds;
    for (engXmlNode e = document.GetRoot().GetChild("sound"); e.IsValid(); e = e.GetNext())
        sounds.push_back(ReadSound(e, withPak));
    return sounds;
}

std::vector<PlanetType> ReadPlanets(const engXml& document)
{
    std::vector<PlanetType> planets;
    for (engXmlNode e = document.GetRoot().GetChild("planets").GetChild("planet"); e.IsValid(); e = e.GetNext())
        planets.push_back(ReadPlanet(e));
    return planets;
}

std::vector<std::string> ReadNames(const engXml& document, const char* firstChild)
{
    std::vector<std::string> names;
    for (engXmlNode e = document.GetRoot().GetChild(firstChild); e.IsValid(); e = e.GetNext())
        names.push_back(Attribute(e, "name"));
    return names;
}

// With the header "key;german;english" the column is 2: "hi;Hallo;Hello" gives ("hi", "Hello"),
// and "bye;Ade", with two fields, is skipped.
std::vector<std::pair<std::string, std::string>> ReadEnglishColumn(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> rows;
    const std::vector<std::string> lines = SplitLines(text);
    if (lines.empty())
        return rows;
    const std::vector<std::string> header = SplitFields(lines[0]);
    const auto english = std::find(header.begin(), header.end(), "english");
    if (english == header.end())
        return rows;
    const size_t column = static_cast<size_t>(english - header.begin());
    // The subtraction cannot wrap, because an empty list of lines has already returned.
    rows.reserve(lines.size() - 1);
    for (size_t i = 1; i < lines.size(); ++i)
    {
        std::vector<std::string> fields = SplitFields(lines[i]);
        if (column < fields.size())
            rows.emplace_back(std::move(fields[0]), std::move(fields[column]));
    }
    return rows;
}

std::vector<EditorEquipSkins> ReadEquipSkins(std::string_view text)
{
    // Index 0 is the empty record even when the text is empty, so table records start at index 1.
    std::vector<EditorEquipSkins> skins(1);
    const std::vector<std::string> lines = SplitLines(text);
    for (size_t i = 1; i < lines.size(); ++i)
    {
        std::vector<std::string> fields = SplitFields(lines[i]);
        // The last two fields change places: "a;b;c" becomes the record {a, c, b}, and fields
        // after the third are ignored.
        if (fields.size() >= 3)
            skins.push_back(EditorEquipSkins{std::move(fields[0]), std::move(fields[2]), std::move(fields[1])});
    }
    return skins;
}
} // namespace EditorDataLoaders
