// The memory of the drawers made during one frame: blocks taken one after another from chunks
// that are kept from frame to frame, so that a steady frame allocates nothing. Everything in it
// is given up at once when the frame's layers have been drawn.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class DrawerArena
{
public:
    static constexpr size_t kChunkSize = 64 * 1024;

    DrawerArena() = default;
    DrawerArena(const DrawerArena&) = delete;
    DrawerArena& operator=(const DrawerArena&) = delete;

    // Room for size bytes aligned to align (a power of two no larger than that of max_align_t);
    // a request larger than a chunk gets a chunk of its own.
    void* Allocate(size_t size, size_t align);
    // Whether the pointer lies in one of the chunks.
    bool Owns(const void* p) const;
    // Gives up every block; the chunks stay for the next frame.
    void Reset();

    size_t GetChunkCount() const { return m_chunks.size(); }

private:
    struct Chunk
    {
        std::unique_ptr<std::byte[]> memory;
        size_t size = 0;
    };

    std::vector<Chunk> m_chunks;
    // The chunk being filled and the first free byte in it.
    size_t m_current = 0;
    size_t m_used = 0;
};
