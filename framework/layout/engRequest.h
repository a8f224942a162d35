// One request sent down a layout tree or one event raised up to the layout's owner: its id, the
// object that raised it, the hashed var it names and its value.
#pragma once

#include "core/HashString.h"
#include "framework/layout/engRequestParam.h"

#include <cstdint>
#include <string_view>

class engLayoutObject;

class engRequest
{
public:
    engRequest() = default;
    // The name's hash is computed here; the value is copied.
    engRequest(engLayoutObject* sender, int32_t id, std::string_view name, const engRequestParam& value)
        : id(id), sender(sender), name(name), value(value)
    {
    }

    // 1 for events; 2 to 8 for the base object's properties; 9 and up for widget requests.
    int32_t id = 0;
    // The raising object, not owned; none for requests sent down the tree, and cleared when the
    // object leaves its layout while the event is still queued.
    engLayoutObject* sender = nullptr;
    HashString name;
    engRequestParam value;
};
