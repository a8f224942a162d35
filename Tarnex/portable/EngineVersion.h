// The engine version with its full and short text forms.
#pragma once

#include <cstdint>
#include <string>

namespace Tarnex
{
struct EngineVersion
{
    uint8_t major = 0, minor = 0, patch = 0, build = 0;

    constexpr EngineVersion() = default;
    constexpr EngineVersion(uint8_t ma, uint8_t mi, uint8_t pa = 0, uint8_t bu = 0)
        : major(ma), minor(mi), patch(pa), build(bu)
    {
    }

    // "%x.%x.%x.%x"
    std::string FullText() const;
    // "major.minor", then ".patch" when patch or build is set, then ".build" when build is set.
    std::string ShortText() const;
};

inline constexpr EngineVersion kEngineVersion{2, 1, 0, 0};
} // namespace Tarnex
