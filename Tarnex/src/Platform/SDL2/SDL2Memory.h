// SDL's own memory: the blocks SDL allocates for itself (the pixels of a texture in the software
// renderer, a surface) come through the engine's functions, so that a block of megabytes is
// aligned to a large page, as the engine's own pixel blocks are.
#pragma once

#include <cstddef>

namespace Tarnex
{
// Hands SDL the engine's memory functions. Only possible before SDL has allocated anything (a
// block must be freed by the functions that allocated it): false when SDL holds blocks already,
// and SDL then keeps its own. Calling it again after it took effect does nothing and answers
// true.
bool UseEngineMemoryForSDL();

// The functions themselves, for tests: every block starts with a small header that says how it
// was allocated, so that free and realloc treat each kind by its own rule.
void* SDLBlockMalloc(size_t size);
void* SDLBlockCalloc(size_t count, size_t size);
void* SDLBlockRealloc(void* block, size_t size);
void SDLBlockFree(void* block);
// Whether a block of that many bytes is aligned to a large page.
bool SDLBlockIsLarge(size_t size);
} // namespace Tarnex
