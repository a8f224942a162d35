// A (key, value, mod) text triple of the editors' text tables, ordered by mod, then by value.
#pragma once

#include <string>

namespace Editor
{
struct KeyValModString
{
    std::string key;
    std::string value;
    std::string mod;

    // By mod, then by value (byte-wise); the key does not take part.
    friend bool operator<(const KeyValModString& a, const KeyValModString& b)
    {
        if (a.mod != b.mod)
            return a.mod < b.mod;
        return a.value < b.value;
    }
};
} // namespace Editor
