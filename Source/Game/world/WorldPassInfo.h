// A block type's entry in the world's movement table, read by the inline blocked test of World.h
// and by the rest of the movement rules: its "collide" and "door" sides, whether it is a door and
// whether it stops movement; 0 for no block, as for a block that lets everything pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace WorldPassInfo
{
constexpr uint32_t kSideMask = 0xFF;
constexpr int kDoorSidesShift = 8;
constexpr uint32_t kDoor = 1u << 16;
constexpr uint32_t kSolid = 1u << 17;
// Both side values of an entry.
constexpr uint32_t kSidesBoth = kSideMask | (kSideMask << kDoorSidesShift);

// The entry of a front block index; 0 for no block or an index past the table.
inline uint32_t At(const std::vector<uint32_t>& table, int32_t index)
{
    return static_cast<size_t>(static_cast<uint32_t>(index)) < table.size() ? table[static_cast<size_t>(index)] : 0;
}
} // namespace WorldPassInfo
