// SDL's blocks through the engine's functions: each kind keeps its bytes through realloc, calloc
// zeroes, large blocks start in their own aligned region, and SDL takes the functions only while
// it holds no block.
#include "Tarnex/src/Platform/SDL2/SDL2Memory.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace Tarnex;

namespace
{
// Checks the engine's block functions first by calling them directly and then through SDL_malloc
// and SDL_free once SDL has taken them. Fill writes a pattern from a seed and Holds looks for the
// same pattern, so the two must use the same step and the same value for the last byte. SDL's
// memory functions belong to the whole process, so the last test's path depends on what ran before
// it.
constexpr size_t kMiB = size_t(1) << 20;

void Fill(void* block, size_t size, uint8_t seed)
{
    auto* bytes = static_cast<uint8_t*>(block);
    // Sampling every 4093rd byte keeps blocks of several MiB quick to check, and as the step is no
    // power of two, the samples fall at changing offsets within pages.
    for (size_t i = 0; i < size; i += 4093)
        bytes[i] = uint8_t(seed + i);
    // The last byte gets its own value, over any sample there, so that a block cut short at its
    // end shows.
    if (size > 0)
        bytes[size - 1] = uint8_t(seed + 7);
}

bool Holds(const void* block, size_t size, uint8_t seed)
{
    const auto* bytes = static_cast<const uint8_t*>(block);
    // The sample that falls on the last byte is skipped because Fill overwrote it. With size 0 the
    // loop does not run, so size - 1 is not reached.
    for (size_t i = 0; i < size; i += 4093)
        if (i != size - 1 && bytes[i] != uint8_t(seed + i))
            return false;
    return size == 0 || bytes[size - 1] == uint8_t(seed + 7);
}
} // namespace

TEST(SDL2Memory, ReallocKeepsTheBytesAcrossBothKindsOfBlock)
{
    struct Case
    {
        const char* what;
        size_t from;
        size_t to;
    };
    // Blocks count as large from 2 MiB on, so these sizes cover moves within each kind and across
    // the border both ways.
    const std::vector<Case> cases = {
        {"small to smaller", 4000, 100},
        {"small to small", 100, 70000},
        {"small to large", 70000, 3 * kMiB},
        {"large to larger", 3 * kMiB, 9 * kMiB},
        {"large to large by a byte less", 4 * kMiB, 4 * kMiB - 1},
        {"large to small", 5 * kMiB, 1000},
        {"empty to small", 0, 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        void* block = SDLBlockMalloc(c.from);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        Fill(block, c.from, 11);
        void* moved = SDLBlockRealloc(block, c.to);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) % 16, 0u);
        // A block that grew keeps all it held; one that shrank keeps its start.
        if (c.from <= c.to)
        {
            EXPECT_TRUE(Holds(moved, c.from, 11));
        }
        else
        {
            // Only the first byte is compared after shrinking, since the pattern's last-byte mark
            // lay in the part that was given up.
            EXPECT_EQ(static_cast<uint8_t*>(moved)[0], uint8_t(11));
        }
        Fill(moved, c.to, 23);
        EXPECT_TRUE(Holds(moved, c.to, 23));
        SDLBlockFree(moved);
    }
    SDLBlockFree(nullptr);
}

TEST(SDL2Memory, CallocZeroesAndRefusesACountThatOverflows)
{
    for (size_t size : {size_t(48), 3 * kMiB})
    {
        auto* bytes = static_cast<uint8_t*>(SDLBlockCalloc(size / 16, 16));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(bytes[size / 2], 0);
        EXPECT_EQ(bytes[size - 1], 0);
        SDLBlockFree(bytes);
    }
    // SIZE_MAX / 8 times 16 does not fit in size_t, so the product must be checked before anything
    // is allocated.
    EXPECT_EQ(SDLBlockCalloc(SIZE_MAX / 8, 16), nullptr);
    // This size fits in size_t but leaves room for only 8 more bytes, so adding a larger header or
    // alignment to it would wrap round to a tiny block.
    EXPECT_EQ(SDLBlockMalloc(SIZE_MAX - 8), nullptr);
}

TEST(SDL2Memory, OnlyBlocksOfALargePageOrMoreAreLarge)
{
    EXPECT_FALSE(SDLBlockIsLarge(2 * kMiB - 1));
    EXPECT_TRUE(SDLBlockIsLarge(2 * kMiB));
    EXPECT_TRUE(SDLBlockIsLarge(16 * kMiB)); // an atlas page of 2048 x 2048 pixels
}

TEST(SDL2Memory, SDLKeepsItsOwnFunctionsWhileItHoldsABlock)
{
    SDL_malloc_func before = nullptr;
    SDL_GetMemoryFunctions(&before, nullptr, nullptr, nullptr);
    if (before == &SDLBlockMalloc)
    {
        // Taken already in this process (an engine made by an earlier test): asking again agrees.
        EXPECT_TRUE(UseEngineMemoryForSDL());
        return;
    }
    // A block SDL still holds would later be freed by functions that did not allocate it, so the
    // switch must be refused and the old functions must stay.
    void* held = SDL_malloc(32);
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(UseEngineMemoryForSDL());
    SDL_malloc_func now = nullptr;
    SDL_GetMemoryFunctions(&now, nullptr, nullptr, nullptr);
    EXPECT_EQ(now, before);
    SDL_free(held);
    // SDL may still hold blocks from elsewhere in the process; the switch is tried only when the
    // count is down to zero.
    if (SDL_GetNumAllocations() == 0)
    {
        EXPECT_TRUE(UseEngineMemoryForSDL());
        void* block = SDL_malloc(3 * kMiB);
        ASSERT_NE(block, nullptr);
        Fill(block, 3 * kMiB, 5);
        EXPECT_TRUE(Holds(block, 3 * kMiB, 5));
        SDL_free(block);
        // Asking again after the switch must report success too.
        EXPECT_TRUE(UseEngineMemoryForSDL());
    }
}
