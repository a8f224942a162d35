// Static readers of the game's XML attribute syntax: booleans, percentages, ranges, vectors, lists
// and parameter blocks found by path, each with a caller-given default.
#pragma once

#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/Vec2.h"
#include "core/qoArray.h"

#include <tinyxml.h>

#include <vector>

// Four integers of a "a|b|c|d" list.
struct XmlIntQuad
{
    int a = 0, b = 0, c = 0, d = 0;
    bool operator==(const XmlIntQuad&) const = default;
};

// Three integers of a comma-separated triple list.
struct XmlIntTriple
{
    int a = 0, b = 0, c = 0;
    bool operator==(const XmlIntTriple&) const = default;
};

// Readers never change the document. An element handle is a plain element pointer; null stands for
// no element, and every reader then gives its default (or an empty result).
class XmlParam
{
public:
    using Node = const TiXmlElement*;

    // Attribute readers: the named attribute of the element itself.
    static bool GetBool(Node node, const char* name, bool def);
    static int GetInt(Node node, const char* name, int def);
    static float GetFloat(Node node, const char* name, float def);
    static float GetPercent(Node node, const char* name, float def);
    static String GetString(Node node, const char* name, const String& def);
    static WString GetWString(Node node, const char* name, const WString& def);
    static vec2f GetVec2f(Node node, const char* name, vec2f def);
    static vec2f GetXY(Node node, const char* name, vec2f def);
    static XmlIntQuad ReadIntList(Node node, const char* name, int a, int b, int c, int d);
    static qoArray<String> GetStringList(Node node, const char* name, char separator);
    static qoArray<HashString> GetHashList(Node node, const char* name, char separator);
    static bool HasAttribute(Node node, const char* name);
    static String GetAttributeAt(Node node, const char* path, const char* name, const String& def);

    // Path readers: the element at the path below node, mostly its "value" attribute.
    static bool HasChild(Node node, const char* path);
    static bool ReadBool(Node node, const char* path, bool def);
    static int ReadInt(Node node, const char* path, int def);
    static float ReadFloat(Node node, const char* path, float def);
    static float ReadPercent(Node node, const char* path, float def);
    static String ReadString(Node node, const char* path, const String& def);
    static vec2f ReadVec2(Node node, const char* path, vec2f def);
    static vec2f ReadXY(Node node, const char* path, vec2f def);
    static qoArray<String> ReadStringList(Node node, const char* path, char separator);
    static std::vector<TiXmlElement*> ReadChildren(Node node, const char* path);
    static std::vector<XmlIntTriple> ReadIntTriples(Node node, const char* path);

    // The element at a path: backslashes count as slashes, empty parts are dropped, each part is
    // the first child element of that tag; the empty path is node itself.
    static TiXmlElement* FindByPath(Node node, const char* path);

    // Number reads of attribute texts: the leading decimal integer (as "%d" reads it, clamped to
    // the int range) or the leading number (as "%lf" reads it); 0 when the text holds none. A float
    // past the float range reads as an infinity; "inf" and "nan" as themselves: callers that need
    // a finite value test it.
    static int TextToInt(const char* text);
    static float TextToFloat(const char* text);
};
