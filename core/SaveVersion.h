// Save versions that add a field to a record or change the form of a value in the save stream, in
// ascending order. A reader reads a field only from the version that introduced it on.
#pragma once

namespace SaveVersion
{
// Colours are one 32-bit word from here on (before: four words).
constexpr int kColorWord = 198;
// Wide strings hold 32-bit units from here on (before: 16-bit units).
constexpr int kWideUnits32 = 199;
// From here to kLegacyFormsEnd (exclusive) colours and wide strings use the old forms again.
constexpr int kLegacyFormsBegin = 230;
// Boxes are stored by their corners (before: position, size and an unused word).
constexpr int kBoxCorners = 252;
constexpr int kLegacyFormsEnd = 260;
// Network identities carry their flag byte from here on.
constexpr int kIdentityFlag = 300;
// Object ids are 8 bytes from here on (before: 4 bytes).
constexpr int kObjectId64 = 414;
// Boxes carry their pivot.
constexpr int kBoxPivot = 501;
// Entity records hold their two flags and the game-object part (before: position, size, the
// flags and an unused word).
constexpr int kEntityObjectPart = 501;
// Transform records carry their own id and their parent's id.
constexpr int kTransformIds = 505;
// Object records carry the active-self and active-in-hierarchy bytes.
constexpr int kObjectActive = 508;
// Object records carry the force-saveable byte and the layer mask.
constexpr int kObjectForceSaveable = 512;
// Behaviour records carry the saveable byte and the inline configuration text.
constexpr int kBehaviourConfigText = 514;
// Behaviour records carry the enabled byte.
constexpr int kBehaviourEnabled = 516;
// Behaviour records carry the behaviour's 64-bit value.
constexpr int kBehaviourValue = 520;
// Object records end with the framed network identity.
constexpr int kObjectIdentityFrame = 520;
// Transform records carry the relative flag.
constexpr int kTransformRelative = 525;
// The version every writer writes.
constexpr int kCurrent = 532;
} // namespace SaveVersion
