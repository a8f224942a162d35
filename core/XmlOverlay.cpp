// The XML overlay shared by mod data files and creature inheritance.
#include "core/XmlOverlay.h"

#include <cstring>

namespace
{
bool IsStamp(const char* name)
{
    return std::strcmp(name, "pak") == 0 || std::strcmp(name, "dlc") == 0 || std::strcmp(name, "mod") == 0;
}

void StampTree(TiXmlElement* element, const String& stamp)
{
    element->SetAttribute("mod", stamp.c_str());
    for (TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement())
        StampTree(c, stamp);
}

void AppendCopy(TiXmlElement* target, const TiXmlElement* child, const String& stamp)
{
    TiXmlNode* added = target->InsertEndChild(*child);
    if (added && !stamp.empty())
        if (TiXmlElement* e = added->ToElement())
            StampTree(e, stamp);
}

TiXmlElement* FindNamed(TiXmlElement* target, const char* tag, const char* name)
{
    for (TiXmlElement* c = target->FirstChildElement(tag); c; c = c->NextSiblingElement(tag))
    {
        const char* n = c->Attribute("name");
        if (n && std::strcmp(n, name) == 0)
            return c;
    }
    return nullptr;
}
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
    for (const TiXmlElement* child = source->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (appendAll)
        {
            AppendCopy(target, child, stamp);
            continue;
        }
        const char* tag = child->Value();
        const char* modeText = child->Attribute("merge");
        bool partial = (modeText && *modeText) ? std::strcmp(modeText, "partial") == 0 : HasOnlyStampAttributes(child);

        TiXmlElement* match = nullptr;
        const char* name = child->Attribute("name");
        if (name && *name)
        {
            match = FindNamed(target, tag, name);
        }
        else
        {
            if (!cursor || std::strcmp(cursor->Value(), tag) != 0)
                cursor = target->FirstChildElement(tag);
            match = cursor;
            if (cursor)
                cursor = cursor->NextSiblingElement(tag);
        }

        if (partial && match)
        {
            Merge(match, child, stamp, false);
            continue;
        }
        if (match)
        {
            // The cursor never rests on an element that is about to be destroyed.
            if (cursor == match)
                cursor = match->NextSiblingElement(tag);
            target->RemoveChild(match);
        }
        AppendCopy(target, child, stamp);
    }
}
