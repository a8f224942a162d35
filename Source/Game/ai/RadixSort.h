// A stable least-significant-digit radix sort of a list by a 32-bit key, a byte at a time; a byte
// that every entry shares orders nothing and is skipped. The scratch list keeps its storage for the
// next sort.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

template <class Entry, class KeyFn>
void RadixSortByKey32(std::vector<Entry>& entries, std::vector<Entry>& scratch, KeyFn key)
{
    constexpr size_t kKeyBytes = 4;
    std::array<std::array<uint32_t, 256>, kKeyBytes> counts{};
    for (const Entry& entry : entries)
    {
        const uint32_t k = key(entry);
        for (size_t b = 0; b < kKeyBytes; ++b)
            ++counts[b][(k >> (8 * b)) & 0xff];
    }
    scratch.resize(entries.size());
    const auto count = static_cast<uint32_t>(entries.size());
    for (size_t b = 0; b < kKeyBytes; ++b)
    {
        std::array<uint32_t, 256>& bucket = counts[b];
        if (std::find(bucket.begin(), bucket.end(), count) != bucket.end())
            continue;
        uint32_t sum = 0;
        for (uint32_t& c : bucket)
        {
            const uint32_t n = c;
            c = sum;
            sum += n;
        }
        for (const Entry& entry : entries)
            scratch[bucket[(key(entry) >> (8 * b)) & 0xff]++] = entry;
        entries.swap(scratch);
    }
}
