// Lists of items per bucket in one flat array: the items of bucket b are
// entries[start[b] .. start[b + 1]), in the order they were given. The light indices keep lights
// per cell and per patch this way, so that a query reads one short run and nothing is allocated
// once the arrays have grown.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// forEach(emit) calls emit(bucket, item) for every item in every bucket it belongs to, the same
// way each time: it runs twice, first to count, then to fill.
template <class ForEach>
void BuildBucketLists(size_t buckets, std::vector<uint32_t>& start, std::vector<uint32_t>& entries, ForEach&& forEach)
{
    // Room for more buckets grows by doubling, as the entries' does: lists rebuilt over an area
    // that widens a little at a time (lights spreading as a colony grows) then seldom allocate.
    if (start.capacity() < buckets + 1)
        start.reserve(std::max(buckets + 1, 2 * start.capacity()));
    start.assign(buckets + 1, 0);
    forEach([&](size_t bucket, uint32_t) { ++start[bucket + 1]; });
    for (size_t b = 1; b <= buckets; ++b)
        start[b] += start[b - 1];
    entries.resize(start[buckets]);
    // Fill from the running starts, then shift them back into place.
    forEach([&](size_t bucket, uint32_t item) { entries[start[bucket]++] = item; });
    for (size_t b = buckets; b > 0; --b)
        start[b] = start[b - 1];
    start[0] = 0;
}
