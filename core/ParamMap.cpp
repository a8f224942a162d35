// Filling a name-indexed map of texts from child elements.
#include "core/ParamMap.h"

// Walks an element's direct children and stores one text per hashed key; when two children share a
// key, the later value, even an empty one, replaces the earlier.
void ParamMap::ReadMap(const TiXmlElement* node, bool useTagNames, const char* valueName)
{
    if (!node)
        return;
    for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        const char* key = useTagNames ? child->Value() : child->Attribute("name");
        const char* value = valueName ? child->Attribute(valueName) : nullptr;
        (*this)[HashString(key ? key : "")] = String(value ? value : "");
    }
}
