// Fuzz target: an XML data file as the game reads it (encoding conversion, DTD subset, parse),
// then every XML parameter reader, the parameter map and the "properties" attribute on each of
// its elements, and the document printed again.
#include "core/ParamMap.h"
#include "core/Properties.h"
#include "core/XmlParam.h"
#include "core/XmlText.h"
#include "tests/support/GuardedBuffer.h"

#include <tinyxml.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// TinyXML is a system library built without the sanitizers. The text it was given is parsed once
// more right before a page that cannot be read, followed only by the terminator bytes the program
// adds: a read past them faults.
void CheckParserStaysInside(const std::string& parsed, TiXmlEncoding encoding)
{
    const testsupport::GuardedBuffer guarded(parsed + std::string(XmlText::kTerminatorBytes, '\0'));
    if (!guarded.Data())
        return;
    TiXmlDocument document;
    document.Parse(guarded.Data(), nullptr, encoding);
}

// Attribute names the game's readers ask for, beside those the element carries.
const char* const kAttributeNames[] = {"name", "value", "properties", "from", "merge", "id", "x", "count"};

void ReadAttribute(const TiXmlElement* element, const char* name)
{
    (void)XmlParam::GetBool(element, name, false);
    (void)XmlParam::GetInt(element, name, 7);
    (void)XmlParam::GetFloat(element, name, 1.5f);
    (void)XmlParam::GetPercent(element, name, 2.0f);
    (void)XmlParam::GetString(element, name, String("default"));
    (void)XmlParam::GetWString(element, name, WString(u"default"));
    (void)XmlParam::GetVec2f(element, name, vec2f(1, 2));
    (void)XmlParam::GetXY(element, name, vec2f(3, 4));
    (void)XmlParam::ReadIntList(element, name, 1, 2, 3, 4);
    (void)XmlParam::GetStringList(element, name, '|');
    (void)XmlParam::GetHashList(element, name, ',');
    (void)XmlParam::HasAttribute(element, name);
}

void ReadPath(const TiXmlElement* element, const char* path)
{
    (void)XmlParam::HasChild(element, path);
    (void)XmlParam::ReadBool(element, path, true);
    (void)XmlParam::ReadInt(element, path, -1);
    (void)XmlParam::ReadFloat(element, path, -1.0f);
    (void)XmlParam::ReadPercent(element, path, 0.5f);
    (void)XmlParam::ReadString(element, path, String());
    (void)XmlParam::ReadVec2(element, path, vec2f(5, 6));
    (void)XmlParam::ReadXY(element, path, vec2f(7, 8));
    (void)XmlParam::ReadStringList(element, path, ',');
    (void)XmlParam::ReadChildren(element, path);
    (void)XmlParam::ReadIntTriples(element, path);
    (void)XmlParam::GetAttributeAt(element, path, "value", String("none"));
}

void ReadElement(const TiXmlElement* element, int depth)
{
    for (const char* name : kAttributeNames)
        ReadAttribute(element, name);
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
    {
        ReadAttribute(element, a->Name());
        // Attribute values double as paths, the way parameter blocks name them.
        ReadPath(element, a->Value());
    }
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        ReadPath(element, child->Value());
    // A path of a few steps down the first children, as parameter blocks are named.
    std::string path;
    int steps = 0;
    for (const TiXmlElement* e = element->FirstChildElement(); e && steps < 4; e = e->FirstChildElement(), ++steps)
    {
        path += path.empty() ? e->Value() : std::string("\\") + e->Value();
        ReadPath(element, path.c_str());
    }
    ReadPath(element, "");

    ParamMap byName;
    byName.ReadMap(element, false, "value");
    ParamMap byTag;
    byTag.ReadMap(element, true, "value");
    (void)byTag.Get(HashString("value"));

    Properties properties;
    properties.Parse(element);
    (void)properties.ToString();

    // Deep documents are read in full, but the readers are not run below a reasonable depth, so
    // that one input cannot take the fuzzer's whole time budget.
    if (depth >= 64)
        return;
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        ReadElement(child, depth + 1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (TiXmlEncoding encoding : {TIXML_DEFAULT_ENCODING, TIXML_ENCODING_UTF8})
    {
        TiXmlDocument document;
        std::string error;
        std::string parsed;
        const bool ok = XmlText::Parse(document, bytes, error, encoding, &parsed);
        // Only text that TinyXML was given: refused text may be nested too deep for it.
        if (ok || document.Error())
        {
            CheckParserStaysInside(parsed, encoding);
            CheckParserStaysInside(parsed, TIXML_ENCODING_UTF8);
        }
        if (!ok)
            continue;
        if (const TiXmlElement* root = document.RootElement())
            ReadElement(root, 0);
        TiXmlPrinter printer;
        document.Accept(&printer);
        // The printed document is read back the way a saved file would be.
        TiXmlDocument again;
        (void)XmlText::Parse(again, printer.Str(), error);
    }
    return 0;
}
