// The running game's answers to the second layer's client (GameHlkClientHost.cpp registers them).
// Here is the world's half of the shared messages the players' machines apply, on a given world:
// the running game's, or a test's.
#pragma once

#include "Source/Game/net/HLK_ClientHost.h"

#include <cstdint>

class World;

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
bool ApplyDroppedState(World& world, uint64_t id, float x, float y, const uint8_t* record, uint32_t size, bool create);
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
} // namespace GameHlkWorldChanges
