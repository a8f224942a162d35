// SDL's allocations through the engine: small blocks from malloc, blocks of megabytes aligned to
// a large page, as the engine's own pixel blocks are (see AllocatePixels): the system backs them
// with large pages where its own policy does so unasked, and they are not advised to.
#include "Tarnex/src/Platform/SDL2/SDL2Memory.h"

#include <SDL.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Tarnex
{
namespace
{
constexpr size_t kLargePage = size_t(2) << 20;

// In front of every block: its size and kind, padded so that the block keeps malloc's alignment.
struct alignas(16) BlockHeader
{
    size_t size;
    size_t large;
};
static_assert(sizeof(BlockHeader) == 16);

BlockHeader* HeaderOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }

void* Allocate(size_t size, bool zeroed)
{
    if (size > SIZE_MAX - sizeof(BlockHeader) - kLargePage)
        return nullptr;
    const size_t total = size + sizeof(BlockHeader);
    void* base = nullptr;
    const bool large = SDLBlockIsLarge(size);
    if (large)
    {
        if (posix_memalign(&base, kLargePage, total) != 0)
            return nullptr;
        if (zeroed)
            std::memset(base, 0, total);
    }
    else
    {
        base = zeroed ? std::calloc(1, total) : std::malloc(total);
        if (!base)
            return nullptr;
    }
    auto* header = static_cast<BlockHeader*>(base);
    header->size = size;
    header->large = large ? 1 : 0;
    return header + 1;
}
} // namespace

bool SDLBlockIsLarge(size_t size) { return size >= kLargePage; }

void* SDLBlockMalloc(size_t size) { return Allocate(size, false); }

void* SDLBlockCalloc(size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    return Allocate(count * size, true);
}

void* SDLBlockRealloc(void* block, size_t size)
{
    if (!block)
        return Allocate(size, false);
    BlockHeader* header = HeaderOf(block);
    if (!header->large && !SDLBlockIsLarge(size))
    {
        if (size > SIZE_MAX - sizeof(BlockHeader))
            return nullptr;
        auto* moved = static_cast<BlockHeader*>(std::realloc(header, size + sizeof(BlockHeader)));
        if (!moved)
            return nullptr;
        moved->size = size;
        return moved + 1;
    }
    // Into or out of the large kind: a new block of the kind its size asks for.
    void* fresh = Allocate(size, false);
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, block, header->size < size ? header->size : size);
    std::free(header);
    return fresh;
}

void SDLBlockFree(void* block)
{
    if (block)
        std::free(HeaderOf(block));
}

bool UseEngineMemoryForSDL()
{
    SDL_malloc_func current = nullptr;
    SDL_GetMemoryFunctions(&current, nullptr, nullptr, nullptr);
    if (current == &SDLBlockMalloc)
        return true;
    if (SDL_GetNumAllocations() != 0)
        return false;
    return SDL_SetMemoryFunctions(&SDLBlockMalloc, &SDLBlockCalloc, &SDLBlockRealloc, &SDLBlockFree) == 0;
}
} // namespace Tarnex
