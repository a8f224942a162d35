// One request sent down a layout tree or one event raised up to the layout's owner: its id, the
// object that raised it, the hashed var it names and its value.
#pragma once

#include "core/HashString.h"
#include "framework/layout/engRequestParam.h"

#include <cstdint>
#include <string_view>
#include <utility>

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

// Exchanges two requests with their storage, allocating nothing: a name whose hash is its text's
// swaps its text and hashes it again; a name known only by its hash is copied whole.
inline void swap(engRequest& a, engRequest& b)
{
    std::swap(a.id, b.id);
    std::swap(a.sender, b.sender);
    std::swap(a.value, b.value);
    const auto hashedText = [](const HashString& name) {
        return name.Hash() == HashName(std::string_view(name.Text().c_str()));
    };
    if (hashedText(a.name) && hashedText(b.name))
    {
        a.name.MutableText().swap(b.name.MutableText());
        a.name.Rehash();
        b.name.Rehash();
    }
    else
        std::swap(a.name, b.name);
}
