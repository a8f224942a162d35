// The pass-rule lists of creatures.
#include "Source/Game/ai/PassRights.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/PropertyEnum.h"

// Decides whether a step is granted by asking rules in turn, where one yes is enough and no rule
// can veto another. The door rule takes a null block as no door and goes on to the movement test.
bool PassRightsBlockDoor::Check(const IGameWorld& world, const BlockType* block, const vec2i& cell,
                                const vec2i& from) const
{
    if (block && block->HasProperty(Prop_door))
        return true;
    return !world.CanMoveBetween(CellPos{cell.x, cell.y}, CellPos{from.x, from.y}, false, true);
}

bool PassRights::CanPass(const IGameWorld& world, const BlockType* block, const vec2i& cell, const vec2i& from) const
{
    if (m_rules.empty())
        return false;
    // Looked up once for all rules; it may still be null afterwards.
    if (!block)
        block = world.GetFrontBlock(cell.x, cell.y);
    for (const Ref<PassRightsItem>& rule : m_rules)
        if (rule && rule->Check(world, block, cell, from))
            return true;
    return false;
}
