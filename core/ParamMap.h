// A name-indexed map of texts filled from the child elements of an XML element.
#pragma once

#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/qoArray.h"

#include <tinyxml.h>

class ParamMap : public NameIndexedArray<String>
{
public:
    // For every child element in order: the key is its tag (useTagNames) or its "name" attribute,
    // the value its attribute valueName; missing ones read as the empty text. Entries that the
    // children do not name stay. A null element changes nothing.
    void ReadMap(const TiXmlElement* node, bool useTagNames, const char* valueName);
    // The text under name; a name not yet in the map gets an empty entry.
    String& Get(const HashString& name) { return (*this)[name]; }
};
