// Small conversions the graphics services share.
#pragma once

#include "Tarnex/portable/Portable.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace Tarnex
{
// Sizes beyond a 16-bit field are held at its largest value rather than wrapped.
inline uint16_t ClampToU16(int64_t value) { return uint16_t(std::clamp<int64_t>(value, 0, 0xFFFF)); }

// "WxH", as the log lines and generated names spell a size.
inline std::u16string SizeText(int width, int height)
{
    return Utf8ToWideString(std::to_string(width) + "x" + std::to_string(height));
}
} // namespace Tarnex
