// Two small immediate-mode widgets the item panels share: a button that refreshes a list and an
// integer field over an XML attribute.
#pragma once

#include "framework/engXmlNode.h"

#include <cstdint>

// A button "R" whose identity comes from id, with the hover text "refresh list values"; true in
// the frame it is clicked.
bool RefreshListButton(const char* id);
// An integer field (step 1, fast step 100) over the attribute: it shows the attribute's leading
// decimal number (0 when absent or not a number) and writes the new number as an integer; width
// below 1 keeps the default width. True in the frame the value changed (it is then written).
bool IntAttributeField(const char* label, engXmlNode element, const char* attributeName, int32_t width);
// The attribute's leading decimal number, 0 when it is absent or does not start with one.
int32_t LeadingAttributeInt(const engXmlNode& element, const char* attributeName);
