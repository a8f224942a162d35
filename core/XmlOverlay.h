// Overlays one XML element tree onto another: the data-file merge of mods and the override step
// of creature inheritance.
#pragma once

#include "core/BaseString.h"

#include <tinyxml.h>

class XmlOverlay
{
public:
    // Overlays source's child elements, in order, onto target. With appendAll false each child's
    // mode is its "merge" attribute or, when that is absent or empty, "partial" for a child with
    // no attributes besides the source stamps and "replace" otherwise. A child with a non-empty
    // "name" matches target's first child of the same tag and name; unnamed children match by
    // position through one cursor over target's children of their tag. "partial" with a match
    // overlays the child's children onto the match; any other mode removes the match and
    // appends a deep copy of the child. With appendAll true every child is appended as a copy.
    // A non-empty stamp marks every element of an appended copy with a "mod" attribute.
    static void Merge(TiXmlElement* target, const TiXmlElement* source, const String& stamp, bool appendAll);

    // True when the element carries no attribute besides the stamps "pak", "dlc" and "mod".
    static bool HasOnlyStampAttributes(const TiXmlElement* element);
};
