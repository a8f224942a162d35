// What the quests' requirements and awards ask of the current world, through the world's narrow
// interfaces: block types and resources by index, by name and by the key older saves store, the
// row depth is counted from, and the cells of the colony's houses.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <string>

class BlockType;
class VoduvResource;

namespace QuestLookups
{
// Null (or -1) without a current world or when nothing matches.
BlockType* BlockTypeAt(int32_t index);
// The first block type of the table with that name; -1 for the empty name.
int32_t BlockTypeIndexByName(const std::string& name);
// The key older saves store: the case-insensitive sdbm hash of the name in the low half, the high
// half 0.
int32_t BlockTypeIndexByKey(uint64_t key);
// The name of the block type at the index; empty when there is none.
std::string BlockTypeName(int32_t index);

VoduvResource* ResourceAt(int32_t id);
int32_t ResourceIndexByName(const std::string& name);
int32_t ResourceIndexByKey(uint64_t key);
// The raw index of the oldest saves: itself when a resource has it, else -1.
int32_t ResourceIndexByRawIndex(int32_t index);
std::string ResourceName(int32_t id);

// The row from which depth below the surface is counted (the world's horizon row); 0 without a
// world.
int32_t GroundRow();
// Whether one of the colony's houses (its built rooms) holds the cell.
bool IsHouseCell(const vec2i& cell);
} // namespace QuestLookups
