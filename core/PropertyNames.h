// The tables that turn property keywords and target-kind names into numbers and back.
#pragma once

#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/qoArray.h"

#include <array>
#include <cstddef>

// Both tables are built on first use and live until the program ends; main thread only.
// Lookups ignore letter case (they go by hashed name) but not spaces. A name that is not in a
// table gives 0 and is remembered with 0, so the next lookup of it is a plain hit; names come
// from outside data, so at most kMaxRememberedMisses misses are remembered per table, and later
// misses still give 0 without growing it.
class PropertyNames
{
public:
    static constexpr size_t kMaxRememberedMisses = 1024;

    static PropertyEnum Number(const HashString& name);
    // The keyword of a number, null when it has none (0, 74, 191 and numbers out of range).
    static const String* Name(PropertyEnum number);
    static int32_t TargetKind(const String& name);

    // Slot counts, so that tests can see that a miss adds one slot only.
    static size_t NameSlotCount();
    static size_t TargetKindSlotCount();

private:
    struct Table
    {
        NameIndexedArray<int32_t> numbers;
        // The keyword of each number, indexed by the number; empty where there is none.
        std::array<String, kPropertyCount> keywords;
    };
    static Table& Names();
    static NameIndexedArray<int32_t>& TargetKinds();
};
