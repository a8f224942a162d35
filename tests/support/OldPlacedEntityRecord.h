// The placed entity's record in the form older files hold it (block index, no owner colour, a
// 32-bit id, position, size and flags in the entity part), as the fixtures of the placed objects'
// older records start with it: id 77 at (100, 60), one cell of 60 x 60.
#pragma once

#include "tests/support/LittleEndianBytes.h"

namespace testsupport
{
inline Bytes OldPlacedEntityRecord()
{
    return Bytes()
        .U8(0)
        .F32(-1.0f)
        .I32(-1)
        .U8(0)
        .I32(0x7FFFFFFF)
        .I32(77)
        .U8(0)
        .F32(100.0f)
        .F32(60.0f)
        .U8(1)
        .F32(60.0f)
        .F32(60.0f)
        .U8(0)
        .I32(0);
}
} // namespace testsupport
