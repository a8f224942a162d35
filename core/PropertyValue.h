// One value record of a property set: the number, how its value is read, and the value.
#pragma once

#include "core/BaseString.h"
#include "core/PropertyEnum.h"
#include "core/SimpleVariant.h"

#include <cstdint>
#include <vector>

struct PropertyValue
{
    // How `value` is to be read.
    enum Kind : int32_t
    {
        KindNone = 0,     // no value: a flag, or a value held in bits, kinds or props
        KindText = 1,     // a String
        KindAbsolute = 2, // an Int or a Float used unchanged
        KindPercent = 3,  // a Float percentage of the caller's base
        KindMultiple = 4, // a Float multiple of the caller's base
        KindRange = 5,    // a Vec2 range; each read draws a value inside it
        KindColor = 6,    // a Color255 or Color1
    };

    // Direction bits of doors, alignments and collision sides (1 is never used).
    enum Direction : int8_t
    {
        DirDown = 2,
        DirUp = 4,
        DirLeft = 8,
        DirRight = 16,
        DirCenter = 32,
    };

    PropertyEnum key = Prop_none;
    int8_t bits = 0;
    int32_t kind = KindNone;
    SimpleVariant value;
    // Target-kind codes of "creature" and "exclude".
    std::vector<int32_t> kinds;
    // Property numbers of "buildonp", "prop", "magic_item", "props" and "skill".
    std::vector<PropertyEnum> props;
    // The property name as the parsed text wrote it; empty for records made by editing.
    String name;
};
