// The world's named typed values: the placement properties of area files and other values that
// travel with the world in its save stream.
#pragma once

#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/SimpleVariant.h"

#include <map>
#include <vector>

class IByteStream;

class WorldVariables
{
public:
    // Names of the area properties that files before named values stored by hash.
    static constexpr const char* kOldNames[] = {"min_radius_from_start", "height_range", "ready", "required",
                                                "hearthlink_only",       "planet_all"};
    // Numbered planet names of those files ("planet_%d") run from 1 to this.
    static constexpr int kOldPlanetNumbers = 14;

    WorldVariables() { m_values.reserve(10); }

    // Stores a copy under the name, replacing an existing entry's value and text.
    void Set(const HashString& name, const SimpleVariant& value);
    // The stored value, or an empty one (tag 0) when the name is absent.
    const SimpleVariant& Get(const HashString& name) const;
    bool Has(const HashString& name) const { return m_index.count(name) != 0; }
    void Clear();
    size_t Size() const { return m_index.size(); }
    // The names in save order (ascending hash).
    std::vector<HashString> Names() const;

    // Count, then per entry in ascending hash order the name and the typed value.
    void Save(IByteStream& stream) const;
    // Clears first. False on a failed read; the entries read until then stay.
    bool Load(IByteStream& stream);

private:
    std::map<HashString, size_t> m_index;
    std::vector<SimpleVariant> m_values;
    SimpleVariant m_empty;
};
