// Reads from a shared byte block; the block never changes size.
#include "Tarnex/src/IO/FixedMemoryStream.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace Tarnex
{
// Read and Write share one cursor and copy no more than the bytes left behind it.
std::string FixedMemoryStream::Name() const { return fmt::format("memory({})", DataSize()); }

StreamResult FixedMemoryStream::Read(void* target, uint64_t count)
{
    if (!CanRead())
        return {};
    // SetPosition keeps the cursor within the block, so this cannot wrap. At position 8 of 10, a
    // read of 5 gives 2 bytes, and the next gives {0, true}.
    uint64_t n = std::min(count, DataSize() - m_position);
    if (n > 0)
        std::memcpy(target, m_data->Bytes() + m_position, n);
    m_position += n;
    return {n, true};
}

StreamResult FixedMemoryStream::Write(const void* source, uint64_t count)
{
    if (!CanWrite())
        return {};
    uint64_t n = std::min(count, DataSize() - m_position);
    if (n > 0)
        std::memcpy(m_data->Bytes() + m_position, source, n);
    m_position += n;
    return {n, true};
}

bool FixedMemoryStream::SetPosition(uint64_t position)
{
    if (position > DataSize())
        return false;
    m_position = position;
    return true;
}
} // namespace Tarnex
