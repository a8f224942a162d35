// Save versions that add a field to a record or change the form of a value in the save stream, in
// ascending order.
#pragma once

namespace SaveVersion
{
// Colours are one 32-bit word from here on (before: four words).
constexpr int kColorWord = 198;
// Wide strings hold 32-bit units from here on (before: 16-bit units).
constexpr int kWideUnits32 = 199;
// From here to kLegacyFormsEnd (exclusive) colours and wide strings use the old forms again.
constexpr int kLegacyFormsBegin = 230;
constexpr int kLegacyFormsEnd = 260;
// Network identities carry their flag byte from here on.
constexpr int kIdentityFlag = 300;
// Object ids are 8 bytes from here on (before: 4 bytes).
constexpr int kObjectId64 = 414;
// Transform records carry their own id and their parent's id.
constexpr int kTransformIds = 505;
// Behaviour records carry the enabled byte.
constexpr int kBehaviourEnabled = 516;
// Transform records carry the relative flag.
constexpr int kTransformRelative = 525;
// The version every writer writes.
constexpr int kCurrent = 532;
} // namespace SaveVersion
