// The XML overlay shared by mod data files and creature inheritance.
#include "core/XmlOverlay.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// The attribute names that do not count as content when Merge chooses a child's mode.
bool IsStamp(const char* name)
{
    return std::strcmp(name, "pak") == 0 || std::strcmp(name, "dlc") == 0 || std::strcmp(name, "mod") == 0;
}

void StampTree(TiXmlElement* element, const String& stamp)
{
    // Overwrites a "mod" the copy brought along, here and in every descendant.
    element->SetAttribute("mod", stamp.c_str());
    for (TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement())
        StampTree(c, stamp);
}

TiXmlElement* AppendCopy(TiXmlElement* target, const TiXmlElement* child, const String& stamp)
{
    // TinyXML inserts a clone, so the source tree stays untouched and the target owns the copy.
    TiXmlNode* added = target->InsertEndChild(*child);
    TiXmlElement* element = added ? added->ToElement() : nullptr;
    // Creature inheritance passes an empty stamp, and its copies keep their attributes as they
    // were.
    if (element && !stamp.empty())
        StampTree(element, stamp);
    return element;
}

// The named children of one target by tag and name, each list in document order, so that a
// search for the first child of a tag and name costs no walk over the target. Built on the first
// search and kept in step with every removal and append of the merge.
class OverlayNameIndex
{
public:
    explicit OverlayNameIndex(TiXmlElement* target) : m_target(target) {}

    TiXmlElement* First(const char* tag, const char* name)
    {
        if (!m_built)
            Build();
        auto it = m_entries.find(Key(tag, name));
        // Removed can leave an empty list under a key, hence the second test.
        return it == m_entries.end() || it->second.empty() ? nullptr : it->second.front();
    }
    void Removed(TiXmlElement* element)
    {
        // Nothing to keep in step yet: the build will walk whatever children the target has by
        // then.
        if (!m_built)
            return;
        const char* name = element->Attribute("name");
        if (!name)
            return;
        auto it = m_entries.find(Key(element->Value(), name));
        if (it != m_entries.end())
            std::erase(it->second, element);
    }
    void Appended(TiXmlElement* element)
    {
        if (!m_built || !element)
            return;
        if (const char* name = element->Attribute("name"))
            m_entries[Key(element->Value(), name)].push_back(element);
    }

private:
    static std::string Key(const char* tag, const char* name)
    {
        std::string key(tag);
        // A C string cannot contain the zero byte, so tag "ab" with name "c" and tag "a" with name
        // "bc" get different keys.
        key.push_back('\0');
        key += name;
        return key;
    }
    void Build()
    {
        // Set before the walk, because Appended ignores elements while the index counts as
        // unbuilt.
        m_built = true;
        for (TiXmlElement* c = m_target->FirstChildElement(); c; c = c->NextSiblingElement())
            Appended(c);
    }

    TiXmlElement* m_target;
    bool m_built = false;
    std::unordered_map<std::string, std::vector<TiXmlElement*>> m_entries;
};
} // namespace

bool XmlOverlay::HasOnlyStampAttributes(const TiXmlElement* element)
{
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        if (!IsStamp(a->Name()))
            return false;
    return true;
}

void XmlOverlay::Merge(TiXmlElement* target, const TiXmlElement* source, const String& stamp, bool appendAll)
{
    if (!target || !source)
        return;
    TiXmlElement* cursor = nullptr;
    OverlayNameIndex named(target);
    for (const TiXmlElement* child = source->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (appendAll)
        {
            named.Appended(AppendCopy(target, child, stamp));
            continue;
        }
        const char* tag = child->Value();
        const char* modeText = child->Attribute("merge");
        // Any non-empty mode other than exactly "partial" replaces. Without a mode, a child
        // carrying only mod="x" is partial, while one with hp="5" replaces its match.
        bool partial = (modeText && *modeText) ? std::strcmp(modeText, "partial") == 0 : HasOnlyStampAttributes(child);

        TiXmlElement* match = nullptr;
        const char* name = child->Attribute("name");
        if (name && *name)
        {
            match = named.First(tag, name);
        }
        else
        {
            // Starts over at the first child of the tag when the tag changes or the cursor has run
            // off the end. Partial unnamed children A, A, B, A meet the target's first A, second
            // A, first B and then the first A again.
            if (!cursor || std::strcmp(cursor->Value(), tag) != 0)
                cursor = target->FirstChildElement(tag);
            match = cursor;
            if (cursor)
                cursor = cursor->NextSiblingElement(tag);
        }

        // A partial child without a match falls through and is appended whole.
        if (partial && match)
        {
            // Only the children are overlaid; the attributes of the partial child itself are not
            // carried over to the match.
            Merge(match, child, stamp, false);
            continue;
        }
        if (match)
        {
            // The cursor never rests on an element that is about to be destroyed.
            if (cursor == match)
                cursor = match->NextSiblingElement(tag);
            // Must come before RemoveChild, which destroys the element whose tag and name the
            // index still has to read.
            named.Removed(match);
            target->RemoveChild(match);
        }
        // The copy goes to the end of the target, so a replaced child does not keep its old
        // position.
        named.Appended(AppendCopy(target, child, stamp));
    }
}
