// A builder of hand-made little-endian streams for tests: numbers, narrow and wide text as the
// save formats write them, zero runs and whole byte blocks, appended in call order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{
struct Bytes
{
    std::vector<uint8_t> v;
    Bytes& I32(int32_t x)
    {
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<uint8_t>(static_cast<uint32_t>(x) >> (8 * i)));
        return *this;
    }
    Bytes& I16(int16_t x)
    {
        v.push_back(static_cast<uint8_t>(x));
        v.push_back(static_cast<uint8_t>(static_cast<uint16_t>(x) >> 8));
        return *this;
    }
    Bytes& F32(float x) { return I32(std::bit_cast<int32_t>(x)); }
    Bytes& U64(uint64_t x)
    {
        for (int i = 0; i < 8; ++i)
            v.push_back(static_cast<uint8_t>(x >> (8 * i)));
        return *this;
    }
    Bytes& U8(uint8_t x)
    {
        v.push_back(x);
        return *this;
    }
    // Narrow text: length with the NUL, the characters, the NUL.
    Bytes& Str(const std::string& s)
    {
        I32(static_cast<int32_t>(s.size() + 1));
        v.insert(v.end(), s.begin(), s.end());
        v.push_back(0);
        return *this;
    }
    // Wide text of unitBytes per unit: count with the NUL, the units, the NUL.
    Bytes& Wide(const std::string& s, int unitBytes)
    {
        I32(static_cast<int32_t>(s.size() + 1));
        for (size_t i = 0; i <= s.size(); ++i)
            for (int b = 0; b < unitBytes; ++b)
                v.push_back(b == 0 && i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        return *this;
    }
    Bytes& Zeros(size_t n)
    {
        v.insert(v.end(), n, 0);
        return *this;
    }
    Bytes& Append(const std::vector<uint8_t>& bytes)
    {
        v.insert(v.end(), bytes.begin(), bytes.end());
        return *this;
    }
};
} // namespace testsupport
