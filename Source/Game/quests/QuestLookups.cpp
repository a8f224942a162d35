// The quests' look-ups in the current world.
#include "Source/Game/quests/QuestLookups.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/IRoomRegistry.h"
#include "core/HashNoCaseSdbm.h"
#include "core/HashString.h"

namespace
{
// Answers questions about block types, resources and cells for the quest code, and keeps no state
// of its own, so each call asks again. Block types, the ground row and house cells come from the
// world that is current at the moment of the call and fall back to null, -1, an empty string, 0 or
// false without one. Resource look-ups go to the static functions of VoduvResource instead.
const IGameWorld* CurrentGameWorld() { return IGameWorld::Of(CurrentWorld); }
} // namespace

namespace QuestLookups
{
BlockType* BlockTypeAt(int32_t index)
{
    const IGameWorld* world = CurrentGameWorld();
    return world ? world->GetBlockType(index) : nullptr;
}

int32_t BlockTypeIndexByName(const std::string& name)
{
    if (name.empty())
        return -1;
    const BlockType* type = FindBlockTypeByHash(HashName(name));
    return type ? type->id : -1;
}

int32_t BlockTypeIndexByKey(uint64_t key)
{
    // The comparison below casts the key to 32 bits, so a filled high half must be refused first:
    // 0x100000005 would otherwise match a type whose name hashes to 5.
    if (key >> 32)
        return -1;
    const IGameWorld* world = CurrentGameWorld();
    if (!world)
        return -1;
    // The table ends where the world answers no type.
    for (int32_t i = 0;; ++i)
    {
        // Indices are tried upwards from 0, so of two types with equal hashes the lower index
        // wins. The loop has no other bound than this null answer.
        const BlockType* type = world->GetBlockType(i);
        if (!type)
            return -1;
        if (HashNoCaseSdbm(type->name.Text().c_str()) == static_cast<uint32_t>(key))
            return i;
    }
}

std::string BlockTypeName(int32_t index)
{
    const BlockType* type = BlockTypeAt(index);
    return type ? std::string(type->name.Text().c_str()) : std::string();
}

VoduvResource* ResourceAt(int32_t id) { return VoduvResource::Get(id); }

int32_t ResourceIndexByName(const std::string& name)
{
    if (name.empty())
        return -1;
    const VoduvResource* resource = VoduvResource::FindByName(HashString(name));
    return resource ? resource->index : -1;
}

int32_t ResourceIndexByKey(uint64_t key)
{
    if (key >> 32)
        return -1;
    const VoduvResource* resource = VoduvResource::FindBySaveHash(static_cast<uint32_t>(key));
    return resource ? resource->index : -1;
}

int32_t ResourceIndexByRawIndex(int32_t index) { return VoduvResource::Get(index) ? index : -1; }

std::string ResourceName(int32_t id) { return VoduvResource::GetNameTextAt(id).c_str(); }

int32_t GroundRow()
{
    const IGameWorld* world = CurrentGameWorld();
    return world ? world->GetHorizonRow() : 0;
}

bool IsHouseCell(const vec2i& cell)
{
    const IRoomRegistry* rooms = IRoomRegistry::Of(CurrentWorld);
    return rooms && rooms->IsRoomCell(CellPos{cell.x, cell.y});
}
} // namespace QuestLookups
