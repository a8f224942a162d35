// Little-endian fields of the fixed-size network records of attackable objects: 32-bit integers,
// floats and 8-byte object ids (low word first).
#pragma once

#include "core/FileUtils.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace NetBytes
{
inline void PutI32(uint8_t* p, int32_t value) { FileUtils::Detail::Put32(p, static_cast<uint32_t>(value)); }
inline void PutF32(uint8_t* p, float value) { FileUtils::Detail::Put32(p, std::bit_cast<uint32_t>(value)); }
inline void PutU64(uint8_t* p, uint64_t value)
{
    FileUtils::Detail::Put32(p, static_cast<uint32_t>(value));
    FileUtils::Detail::Put32(p + 4, static_cast<uint32_t>(value >> 32));
}
inline int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(FileUtils::Detail::Get32(p)); }
inline float GetF32(const uint8_t* p) { return std::bit_cast<float>(FileUtils::Detail::Get32(p)); }
inline uint64_t GetU64(const uint8_t* p)
{
    return static_cast<uint64_t>(FileUtils::Detail::Get32(p)) |
           (static_cast<uint64_t>(FileUtils::Detail::Get32(p + 4)) << 32);
}
// A float read from a record is used only when it is finite.
inline bool GetFiniteF32(const uint8_t* p, float& out)
{
    out = GetF32(p);
    return std::isfinite(out);
}
} // namespace NetBytes
