// Shared code of the fuzz targets that apply a peer's cell message to a small world: the abort
// that marks a broken rule, a log that stays quiet, a little-endian word of the message, and the
// 16 x 12 world the messages land in (made once, kept for the process).
#pragma once

#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace cellmessagefuzz
{
using fuzzsupport::Check;

inline int32_t Word(const uint8_t* data, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
    return static_cast<int32_t>(v);
}

// The target's world, with the log quieted before each input.
inline World& SmallWorld()
{
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    static World* s_world = [] {
        World* world = new World();
        world->Create(16, 12);
        return world;
    }();
    return *s_world;
}
} // namespace cellmessagefuzz
