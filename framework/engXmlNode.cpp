// Element handles over TinyXML: navigation, structure edits and typed attribute access.
#include "framework/engXmlNode.h"

#include "Tarnex/portable/Portable.h"
#include "core/TextFormat.h"
#include "core/XmlParam.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
// A list part as strtol reads it in base 10: blanks skipped, 0 when it is not a number.
int32_t PartInt(const std::string& part)
{
    errno = 0;
    long v = std::strtol(part.c_str(), nullptr, 10);
    // Where long has 64 bits, "5000000000" arrives here unchanged and becomes 2147483647; where it
    // has 32 bits, strtol has already limited it.
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

float PartFloat(const std::string& part)
{
    // Like strtol, strtod stops at the first character that does not fit: "2.5px" gives 2.5, and
    // text without a number gives 0.
    float v = static_cast<float>(std::strtod(part.c_str(), nullptr));
    return v == 0.0f ? 0.0f : v; // no negative zero
}

// Folds only A to Z, independent of the locale; other bytes, such as those of UTF-8 letters, must
// match exactly.
bool EqualsIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
    {
        char ca = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
        char cb = (*b >= 'A' && *b <= 'Z') ? char(*b - 'A' + 'a') : *b;
        if (ca != cb)
            return false;
    }
    // Equal only if both texts end together: "red" against "redder" stops with the terminator
    // against 'd' and fails.
    return *a == *b;
}

std::string Joined(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const std::string& p : parts)
    {
        // The separator depends on text already being there, so the first part must not be empty.
        // The callers pass printed numbers, which never are: 1, 2 and 3 give "1|2|3".
        if (!out.empty())
            out += '|';
        out += p;
    }
    return out;
}
} // namespace

const char* engXmlNode::GetName() const { return m_element ? m_element->Value() : nullptr; }

void engXmlNode::SetName(const char* name)
{
    if (m_element && name)
        m_element->SetValue(name);
}

// Steps over text and comments to the first child that is an element.
engXmlNode engXmlNode::GetFirstChild() const
{
    return m_element ? engXmlNode(m_element->FirstChildElement()) : engXmlNode();
}

engXmlNode engXmlNode::GetChild(const char* name) const
{
    return m_element && name ? engXmlNode(m_element->FirstChildElement(name)) : engXmlNode();
}

engXmlNode engXmlNode::GetNext() const
{
    return m_element ? engXmlNode(m_element->NextSiblingElement()) : engXmlNode();
}

engXmlNode engXmlNode::GetNextNamed(const char* name) const
{
    return m_element && name ? engXmlNode(m_element->NextSiblingElement(name)) : engXmlNode();
}

engXmlNode engXmlNode::GetParent() const
{
    if (!m_element || !m_element->Parent())
        return engXmlNode();
    // The parent of the root is the document, which is no element, so ToElement gives null and the
    // handle comes out invalid.
    return engXmlNode(m_element->Parent()->ToElement());
}

void engXmlNode::GetChildren(std::vector<engXmlNode>& out) const
{
    if (!m_element)
        return;
    for (TiXmlElement* c = m_element->FirstChildElement(); c; c = c->NextSiblingElement())
        out.push_back(engXmlNode(c));
}

engXmlNode engXmlNode::FindByPath(const char* path) const { return engXmlNode(XmlParam::FindByPath(m_element, path)); }

engXmlNode engXmlNode::AddChild(const char* name)
{
    if (!m_element || !name)
        return engXmlNode();
    // TinyXML stores a copy of the temporary; the returned pointer is the element that is really
    // in the tree.
    TiXmlNode* added = m_element->InsertEndChild(TiXmlElement(name));
    return engXmlNode(added ? added->ToElement() : nullptr);
}

engXmlNode engXmlNode::InsertBefore(const engXmlNode& child, const engXmlNode& node)
{
    // The parent test keeps an element from another place in the tree from being used as the
    // position.
    if (!m_element || !child.m_element || !node.m_element || child.m_element->Parent() != m_element)
        return engXmlNode();
    // The copy includes attributes and children, while node itself stays where it was; later edits
    // through node do not reach the copy.
    TiXmlNode* added = m_element->InsertBeforeChild(child.m_element, *node.m_element);
    return engXmlNode(added ? added->ToElement() : nullptr);
}

void engXmlNode::CopyTo(engXmlNode& target) const
{
    if (!m_element)
        return;
    if (target.m_element)
    {
        // TinyXML's assignment empties the target before it copies, so assigning an element to
        // itself would lose its content. For the same reason handles to the target's former
        // children are invalid afterwards.
        if (target.m_element != m_element)
            *target.m_element = *m_element;
        return;
    }
    // The copy has no parent and no document deletes it; it lasts until the caller deletes it or,
    // if it is only used as a source for InsertBefore, after that call.
    target.m_element = new TiXmlElement(*m_element);
}

void engXmlNode::RemoveChild(const engXmlNode& child)
{
    // TinyXML deletes the removed element, so child and any handle below it must not be used
    // afterwards. An element with another parent is left alone.
    if (m_element && child.m_element && child.m_element->Parent() == m_element)
        m_element->RemoveChild(child.m_element);
}

void engXmlNode::RemoveChild(const char* name)
{
    if (!m_element || !name)
        return;
    for (TiXmlNode* c = m_element->FirstChild(); c; c = c->NextSibling())
    {
        // Compares the value of any kind of node, which for text is the text itself: in
        // <a>b<b/></a> the name "b" removes the text, not the element.
        if (std::strcmp(c->Value(), name) == 0)
        {
            // The node is deleted here, so the loop must end at once instead of asking it for its
            // sibling.
            m_element->RemoveChild(c);
            return;
        }
    }
}

const char* engXmlNode::GetText() const
{
    if (!m_element)
        return nullptr;
    // Only the first child is looked at, so text that follows an element or a comment is not
    // found. The returned pointer belongs to the text node and is valid only while that text is
    // unchanged.
    const TiXmlNode* first = m_element->FirstChild();
    const TiXmlText* text = first ? first->ToText() : nullptr;
    return text ? text->Value() : nullptr;
}

bool engXmlNode::GetTextW(std::u16string& out) const
{
    const char* text = GetText();
    if (!text)
        return false;
    out = Utf8ToWideString(text);
    return true;
}

void engXmlNode::SetText(const char* text)
{
    if (!m_element || !text)
        return;
    TiXmlNode* first = m_element->FirstChild();
    if (first && first->ToText())
    {
        // Replaces the text in place and leaves the children after it alone.
        first->SetValue(text);
        return;
    }
    m_element->InsertEndChild(TiXmlText(text));
}

void engXmlNode::ToString(std::string& out) const
{
    // Cleared before the check, so an invalid handle gives empty text rather than the caller's old
    // content.
    out.clear();
    if (!m_element)
        return;
    TiXmlPrinter printer;
    if (m_element->Accept(&printer))
        out = printer.Str();
}

bool engXmlNode::GetAttribute(const char* name, std::string& out) const
{
    const char* t = GetAttributeText(name);
    if (!t)
        return false;
    out = t;
    return true;
}

// The value getters below go through here, which is where an invalid handle and a null name are
// caught. The pointer belongs to the attribute, so setting or removing that attribute can
// invalidate it.
const char* engXmlNode::GetAttributeText(const char* name) const
{
    return m_element && name ? m_element->Attribute(name) : nullptr;
}

bool engXmlNode::GetAttributeW(const char* name, std::u16string& out) const
{
    const char* t = GetAttributeText(name);
    if (!t)
        return false;
    out = Utf8ToWideString(t);
    return true;
}

bool engXmlNode::GetAttributeInt(const char* name, int32_t& out) const
{
    const char* t = GetAttributeText(name);
    if (!t)
        return false;
    // A decimal number after optional blanks and one sign; anything else is no number, and the
    // caller's value stays (a flag written "yes" keeps its default).
    const char* p = t;
    // Skips the space and the characters from tab to carriage return, the same blanks strtol skips
    // in the C locale.
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    if (*p == '+' || *p == '-')
        ++p;
    // At least one digit must follow directly: " -12px" passes, while "--5", "+ 5" and "yes" fail.
    if (*p < '0' || *p > '9')
        return false;
    out = XmlParam::TextToInt(t);
    return true;
}

bool engXmlNode::GetAttributeByte(const char* name, uint8_t& out) const
{
    int32_t v = 0;
    if (!GetAttributeInt(name, v))
        return false;
    // Keeps the low 8 bits instead of limiting the value: 300 becomes 44 and -1 becomes 255.
    out = static_cast<uint8_t>(v & 0xFF);
    return true;
}

bool engXmlNode::GetAttributeShort(const char* name, uint16_t& out) const
{
    int32_t v = 0;
    if (!GetAttributeInt(name, v))
        return false;
    // Keeps the low 16 bits: 65537 becomes 1 and -1 becomes 65535.
    out = static_cast<uint16_t>(v & 0xFFFF);
    return true;
}

bool engXmlNode::GetAttributeBool(const char* name, bool& out) const
{
    int32_t v = 0;
    if (!GetAttributeInt(name, v))
        return false;
    // Any number but 0 is true, including "-1". The word "true" is no number, so it answers false
    // and keeps the caller's value.
    out = v != 0;
    return true;
}

bool engXmlNode::GetAttributeFloat(const char* name, float& out) const
{
    const char* t = GetAttributeText(name);
    if (!t)
        return false;
    out = XmlParam::TextToFloat(t);
    return true;
}

int32_t engXmlNode::GetAttributeEnum(const char* name, const char* const* table, int count, int32_t def) const
{
    const char* t = GetAttributeText(name);
    if (!t || !table)
        return def;
    for (int i = 0; i < count; ++i)
        if (table[i] && EqualsIgnoringCase(table[i], t))
            return i;
    return def;
}

bool engXmlNode::Parts(const char* name, std::vector<std::string>& out) const
{
    const char* t = GetAttributeText(name);
    if (!t)
        return false;
    String(t).Split('|', out, 4, false);
    return true;
}

bool engXmlNode::GetAttributeList(const char* name, std::vector<String>& out) const
{
    // Split into a local list first, so the caller's list is replaced only when the attribute
    // exists.
    std::vector<std::string> parts;
    if (!Parts(name, parts))
        return false;
    out.assign(parts.begin(), parts.end());
    return true;
}

bool engXmlNode::GetAttribute2i(const char* name, int32_t& x, int32_t& y) const
{
    std::vector<std::string> p;
    // Only the number of parts is checked, not their content: "10|20" gives 10 and 20, "10|x"
    // gives 10 and 0, and "10|20|30" is refused with x and y untouched.
    if (!Parts(name, p) || p.size() != 2)
        return false;
    x = PartInt(p[0]);
    y = PartInt(p[1]);
    return true;
}

bool engXmlNode::GetAttribute2f(const char* name, float& x, float& y) const
{
    std::vector<std::string> p;
    if (!Parts(name, p) || p.size() != 2)
        return false;
    x = PartFloat(p[0]);
    y = PartFloat(p[1]);
    return true;
}

bool engXmlNode::GetAttribute3i(const char* name, int32_t& a, int32_t& b, int32_t& c) const
{
    std::vector<std::string> p;
    // Unlike the readers for two and four values, this one accepts longer lists and ignores the
    // rest: "1|2|3|4" gives 1, 2 and 3.
    if (!Parts(name, p) || p.size() < 3)
        return false;
    a = PartInt(p[0]);
    b = PartInt(p[1]);
    c = PartInt(p[2]);
    return true;
}

bool engXmlNode::GetAttribute4i(const char* name, int32_t& a, int32_t& b, int32_t& c, int32_t& d) const
{
    std::vector<std::string> p;
    if (!Parts(name, p) || p.size() != 4)
        return false;
    a = PartInt(p[0]);
    b = PartInt(p[1]);
    c = PartInt(p[2]);
    d = PartInt(p[3]);
    return true;
}

bool engXmlNode::GetAttributeColor(const char* name, Color4i& out) const
{
    std::vector<std::string> p;
    if (!Parts(name, p) || p.size() < 3)
        return false;
    // "255|128|0" gets alpha 255, and "255|128|0|64" gets alpha 64; parts after the fourth are
    // ignored.
    out = Color4i(PartInt(p[0]), PartInt(p[1]), PartInt(p[2]), p.size() >= 4 ? PartInt(p[3]) : 255);
    return true;
}

void engXmlNode::GetAttributeNames(std::vector<String>& out) const
{
    if (!m_element)
        return;
    // Names are added behind whatever the caller's list already holds.
    for (const TiXmlAttribute* a = m_element->FirstAttribute(); a; a = a->Next())
        out.push_back(String(a->Name()));
}

void engXmlNode::SetAttribute(const char* name, const char* value)
{
    // A null value leaves an existing attribute as it is; deleting one takes RemoveAttribute.
    if (m_element && name && value)
        m_element->SetAttribute(name, value);
}

void engXmlNode::SetAttributeW(const char* name, const std::u16string& value)
{
    // The converted text is a temporary that lives until the call returns, long enough for TinyXML
    // to copy it.
    SetAttribute(name, WideToUtf8String(value).c_str());
}

void engXmlNode::SetAttributeInt(const char* name, int32_t value) { SetAttribute(name, std::to_string(value).c_str()); }

void engXmlNode::SetAttributeByte(const char* name, uint8_t value)
{
    // Written as a number from 0 to 255, which GetAttributeByte reads back unchanged.
    SetAttribute(name, std::to_string(static_cast<unsigned>(value)).c_str());
}

void engXmlNode::SetAttributeShort(const char* name, uint16_t value)
{
    SetAttribute(name, std::to_string(static_cast<unsigned>(value)).c_str());
}

void engXmlNode::SetAttributeFloat(const char* name, float value) { SetAttribute(name, FloatToText(value).c_str()); }

void engXmlNode::SetAttribute2i(const char* name, int32_t x, int32_t y)
{
    std::string text = "%1|%2";
    // The calls fill the placeholders in turn, so x has to come before y: 3 and 7 give "3|7".
    ReplaceArgInt(text, x);
    ReplaceArgInt(text, y);
    SetAttribute(name, text.c_str());
}

void engXmlNode::SetAttribute2f(const char* name, float x, float y)
{
    std::string text = "%1|%2";
    ReplaceArgFloat(text, x);
    ReplaceArgFloat(text, y);
    SetAttribute(name, text.c_str());
}

void engXmlNode::SetAttribute4i(const char* name, int32_t a, int32_t b, int32_t c, int32_t d)
{
    // Writes the four parts that GetAttribute4i requires.
    SetAttribute(name, Joined({std::to_string(a), std::to_string(b), std::to_string(c), std::to_string(d)}).c_str());
}

void engXmlNode::SetAttributeColor(const char* name, const Color4i& color)
{
    std::string text = Joined({std::to_string(color.r), std::to_string(color.g), std::to_string(color.b)});
    // Opaque red becomes "255|0|0", and GetAttributeColor supplies the missing 255 again; with
    // alpha 128 it becomes "255|0|0|128".
    if (color.a != 255)
        text += "|" + std::to_string(color.a);
    SetAttribute(name, text.c_str());
}

void engXmlNode::RemoveAttribute(const char* name)
{
    if (m_element && name)
        m_element->RemoveAttribute(name);
}
