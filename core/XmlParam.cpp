// The game's XML attribute syntax: typed attribute reads and parameter blocks found by path.
#include "core/XmlParam.h"

#include "Tarnex/portable/Portable.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace
{
// A null node or name reads as a missing attribute, so the getters can pass on the result of a
// failed path lookup and still end at their default.
const char* Attr(XmlParam::Node node, const char* name) { return node && name ? node->Attribute(name) : nullptr; }

// Base-10 integer of a list part: its leading number, 0 when it has none.
int PartToInt(const std::string& part)
{
    // The clamping below matters where long is wider than int.
    long v = EngStrToInt(part.c_str(), 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

float PartToFloat(const std::string& part) { return EngStrToFloat(part.c_str()); }

bool IsTrue(const char* text)
{
    // The whole text has to be the word, in whatever case: "True" is true, while "1" and "yes" are
    // false.
    String t(text);
    return t.ToLower() == "true";
}

// The number before the first "%"; no value when the text is empty or holds no "%".
bool ParsePercent(const char* text, float& out)
{
    // On failure out is left alone, so callers put their default in it first and may ignore the
    // result.
    if (!text || !*text)
        return false;
    std::string t(text);
    size_t pos = t.find('%');
    if (pos == std::string::npos)
        return false;
    // The number is not scaled: "50%" gives 50, not 0.5.
    out = PartToFloat(t.substr(0, pos));
    return true;
}

// Splits at sep into parts (empty parts dropped) and returns how many there were.
std::vector<std::string> Parts(const char* text, char sep, size_t reserve)
{
    std::vector<std::string> parts;
    // A null text counts as empty and gives no parts, so callers may pass a missing attribute
    // straight in.
    String(text ? text : "").Split(sep, parts, reserve, false);
    return parts;
}

// Spaces (only) removed from both ends, the end first.
String TrimSpaces(const std::string& part)
{
    String s(part);
    s.Trim(' ');
    return s;
}
} // namespace

int XmlParam::TextToInt(const char* text)
{
    if (!text)
        return 0;
    // strtol sets errno only on failure, so an ERANGE left by an earlier call would look like an
    // overflow here.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // No number was read: "abc" gives 0, while "12abc" gives 12.
    if (end == text)
        return 0;
    // On overflow strtol returns the limit of long with the matching sign, so the sign of v picks
    // the int limit. With a 64-bit long, 3000000000 raises no ERANGE and is caught by the
    // comparison instead.
    if (errno == ERANGE || v > INT_MAX)
        return v < 0 ? INT_MIN : INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

float XmlParam::TextToFloat(const char* text)
{
    if (!text)
        return 0.0f;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text)
        return 0.0f;
    // "inf" and "nan" read as themselves, for the callers that tell them apart; a finite number past
    // the float range reads as the infinity of its sign rather than an undefined conversion.
    if (std::isfinite(v) && std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
        return v > 0.0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

bool XmlParam::GetBool(Node node, const char* name, bool def)
{
    const char* t = Attr(node, name);
    // The default stands in only for a missing attribute: one that is present but holds anything
    // else than "true" gives false.
    return t ? IsTrue(t) : def;
}

int XmlParam::GetInt(Node node, const char* name, int def)
{
    const char* t = Attr(node, name);
    // An attribute that is present but holds no number gives 0, not the default.
    return t ? TextToInt(t) : def;
}

float XmlParam::GetFloat(Node node, const char* name, float def)
{
    const char* t = Attr(node, name);
    return t ? TextToFloat(t) : def;
}

float XmlParam::GetPercent(Node node, const char* name, float def)
{
    float v = def;
    // Unlike the plain numbers, a text without "%" keeps the default: "50" is not taken as a
    // percentage.
    ParsePercent(Attr(node, name), v);
    return v;
}

String XmlParam::GetString(Node node, const char* name, const String& def)
{
    const char* t = Attr(node, name);
    return t ? String(t) : def;
}

WString XmlParam::GetWString(Node node, const char* name, const WString& def)
{
    const char* t = Attr(node, name);
    return t ? WString(Utf8ToWideString(t)) : def;
}

vec2f XmlParam::GetVec2f(Node node, const char* name, vec2f def)
{
    const char* t = Attr(node, name);
    if (!t)
        return def;
    // The dash is the separator and empty parts are dropped, so no component can be negative:
    // "2-5" gives (2, 5), and "-3" leaves the single part "3" and gives (3, 3).
    std::vector<std::string> parts = Parts(t, '-', 2);
    if (parts.size() == 2)
        return {PartToFloat(parts[0]), PartToFloat(parts[1])};
    if (parts.size() == 1)
        return {PartToFloat(parts[0]), PartToFloat(parts[0])};
    // Reached with no parts or more than two: "1-2-3" gives (0, 0), not the default.
    return {0.0f, 0.0f};
}

vec2f XmlParam::GetXY(Node node, const char* name, vec2f def)
{
    const char* t = Attr(node, name);
    if (!t)
        return def;
    String lower(t);
    lower.ToLower();
    std::vector<std::string> parts = Parts(lower.c_str(), ',', 2);
    // Parts after the second are ignored, and the comma leaves room for signs: "4,-7,9" gives (4,
    // -7).
    if (parts.size() >= 2)
        return {PartToFloat(parts[0]), PartToFloat(parts[1])};
    if (parts.size() == 1)
        return {PartToFloat(parts[0]), PartToFloat(parts[0])};
    return {0.0f, 0.0f};
}

XmlIntQuad XmlParam::ReadIntList(Node node, const char* name, int a, int b, int c, int d)
{
    XmlIntQuad out{a, b, c, d};
    if (!Attr(node, name))
        return out;
    qoArray<String> parts = GetStringList(node, name, '|');
    int* slots[4] = {&out.a, &out.b, &out.c, &out.d};
    // Slots without a part keep their defaults and parts after the fourth are ignored: "5|6" over
    // 1, 2, 3, 4 gives 5, 6, 3, 4. Empty parts are dropped before this, so "5||6" fills a and b,
    // not a and c.
    for (size_t i = 0; i < parts.size() && i < 4; ++i)
        *slots[i] = PartToInt(parts[i]);
    return out;
}

qoArray<String> XmlParam::GetStringList(Node node, const char* name, char separator)
{
    qoArray<String> out;
    const char* t = Attr(node, name);
    if (!t)
        return out;
    // Trimming comes after the split has dropped empty parts, so a part of spaces alone stays in
    // the list as an empty string.
    for (const std::string& part : Parts(t, separator, 3))
        out.push_back(TrimSpaces(part));
    return out;
}

qoArray<HashString> XmlParam::GetHashList(Node node, const char* name, char separator)
{
    qoArray<HashString> out;
    const char* t = Attr(node, name);
    if (!t)
        return out;
    String lower(t);
    // Lowered before hashing, so the hashes do not depend on the case used in the file.
    lower.ToLower();
    lower.SplitToHashList(separator, out, 3, false);
    return out;
}

bool XmlParam::HasAttribute(Node node, const char* name) { return Attr(node, name) != nullptr; }

String XmlParam::GetAttributeAt(Node node, const char* path, const char* name, const String& def)
{
    // A path that leads nowhere gives a null node, which GetString answers with the default.
    return GetString(FindByPath(node, path), name, def);
}

TiXmlElement* XmlParam::FindByPath(Node node, const char* path)
{
    if (!node)
        return nullptr;
    // Handles are not const-correct: the caller owns the document and may edit what it finds.
    TiXmlElement* current = const_cast<TiXmlElement*>(node);
    // The names between slashes (a backslash counts as one; empty names are skipped), each the
    // first child element of that name, read in place: the definitions are looked up this way
    // every time a creature is made, and nothing here allocates.
    const std::string_view text(path ? path : "");
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = text.size();
        // Skips leading, trailing and doubled slashes, so "/a//b" finds the same element as "a/b".
        if (end > start)
        {
            const std::string_view part = text.substr(start, end - start);
            // Only the first child of each name is followed, with no way back: when the first "a"
            // has no "b", "a/b" gives null even if a second "a" has one.
            TiXmlElement* child = current->FirstChildElement();
            while (child && std::string_view(child->Value()) != part)
                child = child->NextSiblingElement();
            if (!child)
                return nullptr;
            current = child;
        }
        // After the last name end is the text's size, so start passes it and the loop ends.
        start = end + 1;
    }
    // An empty or null path gives the node itself, so the Read methods then use that node's own
    // "value".
    return current;
}

bool XmlParam::HasChild(Node node, const char* path) { return FindByPath(node, path) != nullptr; }

bool XmlParam::ReadBool(Node node, const char* path, bool def)
{
    Node e = FindByPath(node, path);
    if (!e)
        return def;
    const char* t = e->Attribute("value");
    // The default covers only a missing element; one without a "value" reads as false.
    return t && IsTrue(t);
}

int XmlParam::ReadInt(Node node, const char* path, int def)
{
    Node e = FindByPath(node, path);
    if (!e)
        return def;
    // A missing "value" arrives as null, which TextToInt turns into 0, so the default again covers
    // only a missing element.
    return TextToInt(e->Attribute("value"));
}

float XmlParam::ReadFloat(Node node, const char* path, float def)
{
    Node e = FindByPath(node, path);
    if (!e)
        return def;
    return TextToFloat(e->Attribute("value"));
}

float XmlParam::ReadPercent(Node node, const char* path, float def)
{
    float v = def;
    if (Node e = FindByPath(node, path))
        ParsePercent(e->Attribute("value"), v);
    return v;
}

String XmlParam::ReadString(Node node, const char* path, const String& def)
{
    Node e = FindByPath(node, path);
    if (!e)
        return def;
    const char* t = e->Attribute("value");
    // An element without a "value" gives the empty string, not the default.
    return String(t ? t : "");
}

vec2f XmlParam::ReadVec2(Node node, const char* path, vec2f def)
{
    Node e = FindByPath(node, path);
    if (!e)
        return def;
    std::vector<std::string> parts = Parts(e->Attribute("value"), '-', 2);
    if (parts.size() == 2)
        return {PartToFloat(parts[0]), PartToFloat(parts[1])};
    if (parts.size() == 1)
        return {PartToFloat(parts[0]), PartToFloat(parts[0])};
    // Unlike GetVec2f, a missing or empty "value" and one with more than two parts give the
    // default instead of zeros.
    return def;
}

vec2f XmlParam::ReadXY(Node node, const char* path, vec2f def)
{
    Node e = FindByPath(node, path);
    if (!e)
        return def;
    std::vector<std::string> parts = Parts(e->Attribute("value"), ',', 2);
    // Exactly two parts are needed here: "1,2,3" gives the default, where GetXY would take the
    // first two.
    if (parts.size() == 2)
        return {PartToFloat(parts[0]), PartToFloat(parts[1])};
    if (parts.size() == 1)
        return {PartToFloat(parts[0]), PartToFloat(parts[0])};
    return def;
}

qoArray<String> XmlParam::ReadStringList(Node node, const char* path, char separator)
{
    qoArray<String> out;
    Node e = FindByPath(node, path);
    if (!e)
        return out;
    // The parts keep their spaces, unlike those of GetStringList: "a, b" split at the comma gives
    // "a" and " b".
    for (const std::string& part : Parts(e->Attribute("value"), separator, 5))
        out.push_back(String(part));
    return out;
}

std::vector<TiXmlElement*> XmlParam::ReadChildren(Node node, const char* path)
{
    std::vector<TiXmlElement*> out;
    TiXmlElement* e = FindByPath(node, path);
    if (!e)
        return out;
    // Text and comment nodes are passed over. The pointers still belong to the document and last
    // only as long as their elements do.
    for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
        out.push_back(c);
    return out;
}

std::vector<XmlIntTriple> XmlParam::ReadIntTriples(Node node, const char* path)
{
    std::vector<XmlIntTriple> out;
    Node e = FindByPath(node, path);
    if (!e)
        return out;
    // The numbers are the element's text, not its "value", and the text has to be the first node:
    // a comment or child element before it gives an empty list.
    const TiXmlNode* first = e->FirstChild();
    const TiXmlText* text = first ? first->ToText() : nullptr;
    if (!text)
        return out;
    std::vector<std::string> parts = Parts(text->Value(), ',', 5);
    // Numbers left over after the last full triple are dropped: "1,2,3,4,5" gives only (1, 2, 3).
    // Adding to i instead of subtracting from size() keeps the unsigned test right for fewer than
    // three parts.
    for (size_t i = 0; i + 3 <= parts.size(); i += 3)
        out.push_back({PartToInt(parts[i]), PartToInt(parts[i + 1]), PartToInt(parts[i + 2])});
    return out;
}
