// The save versions that object-record fuzz targets read at: each version on either side of a gate
// of the object, behaviour, Transform, box, identity and entity records. The first input byte of
// such a target picks one.
#pragma once

#include "core/SaveVersion.h"

#include <cstddef>
#include <cstdint>

namespace fuzzsupport
{
inline constexpr int kObjectRecordVersions[] = {
    SaveVersion::kBoxCorners - 1,
    SaveVersion::kBoxCorners,
    SaveVersion::kIdentityFlag - 1,
    SaveVersion::kIdentityFlag,
    SaveVersion::kObjectId64 - 1,
    SaveVersion::kObjectId64,
    SaveVersion::kEntityObjectPart - 1,
    SaveVersion::kEntityObjectPart,
    SaveVersion::kTransformIds - 1,
    SaveVersion::kTransformIds,
    SaveVersion::kObjectActive - 1,
    SaveVersion::kObjectActive,
    SaveVersion::kObjectForceSaveable - 1,
    SaveVersion::kObjectForceSaveable,
    SaveVersion::kBehaviourConfigText - 1,
    SaveVersion::kBehaviourConfigText,
    SaveVersion::kBehaviourEnabled - 1,
    SaveVersion::kBehaviourEnabled,
    SaveVersion::kBehaviourValue - 1,
    SaveVersion::kBehaviourValue,
    SaveVersion::kTransformRelative - 1,
    SaveVersion::kTransformRelative,
    SaveVersion::kCurrent,
};
inline constexpr size_t kObjectRecordVersionCount = sizeof kObjectRecordVersions / sizeof kObjectRecordVersions[0];

// The version a selector byte picks.
inline int ObjectRecordVersion(uint8_t selector) { return kObjectRecordVersions[selector % kObjectRecordVersionCount]; }
// The selector byte of the current version (the last one).
inline constexpr uint8_t kCurrentVersionSelector = static_cast<uint8_t>(kObjectRecordVersionCount - 1);
} // namespace fuzzsupport
