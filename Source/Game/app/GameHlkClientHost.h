// The running game's answers to the second layer's client (GameHlkClientHost.cpp registers them).
// Here is the world's half of the shared messages the players' machines apply, on a given world:
// the running game's, or a test's.
#pragma once

#include "Source/Game/net/HLK_ClientHost.h"

#include <array>
#include <cstdint>

class World;
struct WorldEntityChange;

namespace GameHlkWorldChanges
{
// Message 23 (a checked placement): an instance-only change makes the cell's block instance again
// for the type (the grid stays); otherwise, unless the type stands for a placed entity, the block
// goes into its layer (a front block with the sent variant, when there is one). Then the job
// system looks at the cell again; a door opens its passage flag and a light adds its static light.
void PlaceBlock(World& world, const HLK_BlockPlacement& placement);
// Message 25: the dropped entity of the id, made first from the record's resource when it is
// missing and create is set, takes the id, the position rule and the 91-byte record. False when
// there is none or the record is refused.
// With an owner slot (-1 for none, 0-15) an entity made here takes it (the older layer); with a
// slot outside the game none is made; kKeepOwner makes it as it is.
constexpr int32_t kKeepOwner = INT32_MIN;
bool ApplyDroppedState(World& world, uint64_t id, float x, float y, const uint8_t* record, uint32_t size, bool create,
                       int32_t createdOwner = kKeepOwner);
// Message 34, created: a placed entity of the template at the cell under the point, with the
// owner slot, the block it stands for (none when the table lacks it), the point, the id and its
// own state (a spell's creation record, an attackable entity's extra state); marked as another
// machine's unless it is this player's own (on a joined client, one whose template lacks the
// property that keeps it with the client). False, nothing made, for a slot outside the game's,
// an id already known, an unknown template or a point outside the grid.
bool CreateItemEntity(World& world, const HLK_ItemEntitySpawn& spawn);
// Message 34, removed: the entity goes with the world's next entity pass, its removal not
// announced again. False when there is none.
bool RemoveItemEntity(World& world, uint64_t id);
// Message 34, changed: the entity takes the point and its own state. False when there is none.
bool ChangeItemEntity(World& world, uint64_t id, float x, float y, const uint8_t* state, uint32_t size);
// Where an entity's own state starts in bytes 1-82 of message 34, and its room.
constexpr size_t kEntityStateAt = 32;
constexpr size_t kEntityStateSize = 50;
// Bytes 1-82 of message 34 for a queued change of a placed entity: the owner slot (this player's
// for a removal), the id, the template, the position, the block it stands for, the action and,
// while the entity exists, its current position and block and its own state (a spell's creation
// record, an attackable entity's extra state; the rest 0).
std::array<uint8_t, 82> EntityRecord(const World& world, const WorldEntityChange& change);
} // namespace GameHlkWorldChanges
