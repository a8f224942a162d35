// The second name hash: case-insensitive sdbm, which files before names were stored as text use
// to identify block types, areas, resources and variables.
#pragma once

#include <cstdint>
#include <string_view>

// h = lower-case(c) + h * 65599 over the bytes, starting at 0, with wrap-around.
constexpr uint32_t HashNoCaseSdbm(std::string_view text)
{
    uint32_t h = 0;
    for (char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        const uint32_t lower = byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte;
        h = lower + h * 65599u;
    }
    return h;
}
