// The shared update rule of the in-memory vertex and index buffers.
#pragma once

#include "Tarnex/src/Render/RenderTypes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Tarnex
{
// Copies elements into a vector, first raising params.count when the write runs past the end of a
// resizable buffer, then cutting the copy to that count.
template <typename Element>
void UpdateBufferElements(std::vector<Element>& elements, BufferParams& params, const void* data, int count, int first)
{
    if (count <= 0 || first < 0 || !data)
        return;
    const int64_t end = int64_t(first) + count;
    if (end > params.count)
    {
        if (params.flags & BufferParams::kResizable)
            params.count = int32_t(end > INT32_MAX ? INT32_MAX : end);
    }
    if (first >= params.count)
        return;
    // On a fixed buffer with params.count 10, first 8 and count 5, only 2 elements are copied.
    const int fitting = int(std::min<int64_t>(count, int64_t(params.count) - first));
    if (elements.size() < size_t(params.count))
        elements.resize(size_t(params.count));
    std::memcpy(elements.data() + first, data, size_t(fitting) * sizeof(Element));
}
} // namespace Tarnex
