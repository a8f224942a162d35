// Property set of block types, resource and item definitions and entity templates.
#pragma once

#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/PropertyValue.h"
#include "core/SimpleVariant.h"

#include <array>
#include <cstdint>
#include <vector>

class TiXmlElement;

// A flag per property number, answered in constant time, plus value records for the properties
// that carry a value. After parsing and editing, a number's flag is set exactly when a record
// carries that number; parsing may leave two records with one number, and then the queries use
// the first. Numbers outside 0..435 are never set and never test as set.
class Properties
{
public:
    using enum PropertyValue::Kind;
    using enum PropertyValue::Direction;

    // Flag queries. Has and HasAll take a count and then the numbers, and read no more numbers
    // than were actually passed, whatever the count says.
    template <class... Numbers>
    bool Has(int count, Numbers... numbers) const
    {
        const int32_t list[] = {static_cast<int32_t>(numbers)..., 0};
        return HasAnyIn(list, Clamp(count, sizeof...(Numbers)));
    }
    template <class... Numbers>
    bool HasAll(int count, Numbers... numbers) const
    {
        const int32_t list[] = {static_cast<int32_t>(numbers)..., 0};
        return HasAllIn(list, Clamp(count, sizeof...(Numbers)));
    }
    bool HasAnyOf(const PropertyEnum* begin, const PropertyEnum* end) const;
    // One flag, answered inline for the hot paths (the grid's passability).
    bool HasFlag(int32_t number) const
    {
        return InRange(number) && ((flags[static_cast<size_t>(number) / 64] >> (number % 64)) & 1u) != 0;
    }
    bool HasAnyOfList(std::vector<PropertyEnum> numbers) const;

    // Value queries; each uses the first record with the number.
    // The record, or a shared empty one (number 0, no value, empty lists) when there is none.
    const PropertyValue& FindValue(PropertyEnum number) const;
    String GetString(PropertyEnum number) const;
    String GetStringOr(PropertyEnum number, const String& def) const;
    // Absolute values unchanged, percentages and multiples of base, ranges drawn from the shared
    // random generator (one draw per call); def when there is no record or no usable number.
    float GetFloat(PropertyEnum number, float base, float def) const;
    // The record's direction bits, 0 when there is none.
    int GetFlags(PropertyEnum number) const;

    // Editing. Set, SetWithValue and AddValue do nothing when the flag is already set.
    void Set(PropertyEnum number, int8_t bits, int32_t kind);
    void SetWithValue(PropertyEnum number, int8_t bits, int32_t kind, const SimpleVariant& value);
    void AddValue(const PropertyValue& record);
    // Replaces kind and value of an existing record (bits, lists and name stay), else adds one.
    void SetValue(PropertyEnum number, int32_t kind, const SimpleVariant& value);
    // Removes the first record with the number and clears its flag.
    void Remove(PropertyEnum number);

    // Replace the whole content with what a "properties" text says: items separated by ',', each
    // a name or name=value. Parse reads the element's "properties" attribute; a null element
    // leaves the set as it is, an element without the attribute empties it.
    void Parse(const TiXmlElement* element);
    void ParseText(const String& text);

    // The set as one text: name or name=value items joined by ','. Only absolute, percent,
    // multiple and range values are written; other values and unnamed numbers are left out.
    String ToString() const;

    // The number of a property keyword; 0 for a name outside the table.
    static PropertyEnum ParseNames(const HashString& name);
    // The type code of a target-kind name; 0 for a name that is not a target kind.
    static int32_t InitTypeNames(const String& name);

    const std::vector<PropertyValue>& Values() const { return values; }

protected:
    std::vector<PropertyValue> values;
    // Bit n of word n / 64 is property n's flag; the bits above 435 stay clear.
    std::array<uint64_t, 7> flags{};

private:
    static bool InRange(int32_t number) { return number >= 0 && number < kPropertyCount; }
    static int Clamp(int count, size_t passed)
    {
        return count < 0 ? 0 : (static_cast<size_t>(count) > passed ? static_cast<int>(passed) : count);
    }
    bool Test(int32_t number) const;
    void Mark(int32_t number);
    void Unmark(int32_t number);
    bool HasAnyIn(const int32_t* numbers, int count) const;
    bool HasAllIn(const int32_t* numbers, int count) const;
    const PropertyValue* FindRecord(int32_t number) const;
    static void ReadValue(PropertyValue& record, const String& value);
};
