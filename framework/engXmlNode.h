// A handle of one XML element with navigation, structure edits and typed attribute access,
// including the "a|b|c" number lists that data files use for points, rectangles and colours.
#pragma once

#include "core/BaseString.h"
#include "core/Color4i.h"

#include <tinyxml.h>

#include <cstdint>
#include <string>
#include <vector>

// A value type: copying copies the pointer, and the handle never owns the element. Every operation
// on an invalid handle does nothing and answers false, null, 0, an invalid handle or empty text.
// Handles are not const-correct: whoever holds one may edit the element, as with the document.
class engXmlNode
{
public:
    engXmlNode() = default;
    engXmlNode(const TiXmlElement* element) : m_element(const_cast<TiXmlElement*>(element)) {}

    // The readers of core take the element itself.
    operator TiXmlElement*() const { return m_element; }
    TiXmlElement* Element() const { return m_element; }

    bool IsValid() const { return m_element != nullptr; }
    bool IsNull() const { return m_element == nullptr; }

    // Navigation; names compare exactly, case-sensitively.
    const char* GetName() const;
    void SetName(const char* name);
    engXmlNode GetFirstChild() const;
    engXmlNode GetChild(const char* name) const;
    engXmlNode GetNext() const;
    engXmlNode GetNextNamed(const char* name) const;
    // Invalid at the document's top.
    engXmlNode GetParent() const;
    // Appends every child element, in order.
    void GetChildren(std::vector<engXmlNode>& out) const;
    // Backslashes count as slashes; empty parts are dropped; each part is the first child
    // element of that name; the empty path is this element.
    engXmlNode FindByPath(const char* path) const;

    // Structure.
    engXmlNode AddChild(const char* name);
    // Inserts a copy of node before child; invalid when child is not a child of this element.
    engXmlNode InsertBefore(const engXmlNode& child, const engXmlNode& node);
    // With a valid target: the target becomes a copy of this element (name, attributes,
    // children). With an invalid target: the target becomes a new, detached copy that the caller
    // owns and deletes.
    void CopyTo(engXmlNode& target) const;
    void RemoveChild(const engXmlNode& child);
    // Removes the first child node whose value equals name.
    void RemoveChild(const char* name);
    // The first child when it is a text node.
    const char* GetText() const;
    bool GetTextW(std::u16string& out) const;
    void SetText(const char* text);
    // The element printed with four blanks of indentation per level and line feeds.
    void ToString(std::string& out) const;

    // Getters answer false and leave the output untouched when the attribute is absent.
    bool GetAttribute(const char* name, std::string& out) const;
    const char* GetAttributeText(const char* name) const;
    bool GetAttributeW(const char* name, std::u16string& out) const;
    bool GetAttributeWide(const char* name, std::u16string& out) const { return GetAttributeW(name, out); }
    // Numbers: the leading decimal number of the text (after blanks and a sign). A text that does
    // not start with one answers false and leaves the output untouched, as an absent attribute
    // does; a flag or number that cannot be read therefore keeps the caller's default.
    bool GetAttributeInt(const char* name, int32_t& out) const;
    bool GetAttributeByte(const char* name, uint8_t& out) const;
    bool GetAttributeShort(const char* name, uint16_t& out) const;
    bool GetAttributeBool(const char* name, bool& out) const;
    bool GetAttributeFloat(const char* name, float& out) const;
    // Index of the first table entry equal to the text ignoring case; def when absent or unknown.
    int32_t GetAttributeEnum(const char* name, const char* const* table, int count, int32_t def) const;
    // "|"-separated lists; empty parts are dropped. A wrong number of parts answers false.
    bool GetAttributeList(const char* name, std::vector<String>& out) const;
    bool GetAttribute2i(const char* name, int32_t& x, int32_t& y) const;
    bool GetAttribute2f(const char* name, float& x, float& y) const;
    bool GetAttribute3i(const char* name, int32_t& a, int32_t& b, int32_t& c) const;
    bool GetAttribute4i(const char* name, int32_t& a, int32_t& b, int32_t& c, int32_t& d) const;
    // Three or four parts; alpha 255 when there are three.
    bool GetAttributeColor(const char* name, Color4i& out) const;
    void GetAttributeNames(std::vector<String>& out) const;

    void SetAttribute(const char* name, const char* value);
    void SetAttributeW(const char* name, const std::u16string& value);
    void SetAttributeInt(const char* name, int32_t value);
    void SetAttributeByte(const char* name, uint8_t value);
    void SetAttributeShort(const char* name, uint16_t value);
    // A whole value without a fraction, else six decimals.
    void SetAttributeFloat(const char* name, float value);
    void SetAttribute2i(const char* name, int32_t x, int32_t y);
    void SetAttribute2f(const char* name, float x, float y);
    void SetAttribute4i(const char* name, int32_t a, int32_t b, int32_t c, int32_t d);
    // Three parts when alpha is 255, else four with alpha last.
    void SetAttributeColor(const char* name, const Color4i& color);
    void RemoveAttribute(const char* name);

private:
    // The non-empty "|"-separated parts of an attribute; false when it is absent.
    bool Parts(const char* name, std::vector<std::string>& out) const;

    TiXmlElement* m_element = nullptr;
};
