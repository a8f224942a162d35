// The frame arena of the drawers.
#include "Source/Game/render/DrawerArena.h"

#include <algorithm>
#include <cstdint>

// Hands out blocks by moving an offset through a list of chunks, going on to the next when a
// request does not fit and adding one only past the end. Reset rewinds to the first chunk without
// running destructors, so objects placed here must be destroyed by their user beforehand.
void* DrawerArena::Allocate(size_t size, size_t align)
{
    if (size == 0)
        size = 1;
    for (;;)
    {
        if (m_current < m_chunks.size())
        {
            Chunk& chunk = m_chunks[m_current];
            // Rounds up to the alignment: 13 used bytes with align 8 start at 16.
            const size_t start = (m_used + align - 1) & ~(align - 1);
            if (start + size <= chunk.size)
            {
                m_used = start + size;
                return chunk.memory.get() + start;
            }
            // The next chunk that is kept from an earlier frame, if any, is tried next.
            ++m_current;
            m_used = 0;
            continue;
        }
        const size_t chunkSize = std::max(kChunkSize, size);
        // The loop then repeats and succeeds, as the new chunk holds at least size bytes from
        // offset 0.
        m_chunks.push_back(Chunk{std::make_unique<std::byte[]>(chunkSize), chunkSize});
        m_current = m_chunks.size() - 1;
        m_used = 0;
    }
}

bool DrawerArena::Owns(const void* p) const
{
    const auto address = reinterpret_cast<uintptr_t>(p);
    for (const Chunk& chunk : m_chunks)
    {
        const auto start = reinterpret_cast<uintptr_t>(chunk.memory.get());
        if (address >= start && address - start < chunk.size)
            return true;
    }
    return false;
}

void DrawerArena::Reset()
{
    m_current = 0;
    m_used = 0;
}
