// The ancient spawner's wake.
#include "Source/Game/world/AncientSpawner.h"

#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"

// Reads the wake radius from the block type once, then lets Tick test the surroundings until a
// dwarf is near, when it spawns, replaces the block and marks the instance dead.
AncientSpawner::AncientSpawner(const CellPos& cell, int32_t blockType) : BlockInstance(cell, blockType)
{
    if (const World* world = CurrentWorld)
        if (const BlockType* type = world->GetBlockType(blockType))
            m_radius = type->properties.GetFloat(Prop_radius, 0.0f, kDefaultRadius);
}

void AncientSpawner::Tick(float elapsed)
{
    (void)elapsed;
    World* world = CurrentWorld;
    if (IsDead() || !world)
        return;
    // A machine whose client of the second network layer is not connected leaves it alone.
    if (NetworkHelper::HlkClientExists() && NetworkHelper::GetHlkConnectionStatus() == 0)
        return;
    if (world->IsCellHidden(m_cell))
        return;
    // Until a test is installed the spawner stays asleep.
    if (!s_nearTest || !s_nearTest(m_cell, m_radius))
        return;
    const BlockType* type = world->GetBlockType(m_blockType);
    if (type)
    {
        // A spawner at (10, 20) lets its creature out at (10, 19).
        if (const String* kind = type->params.Find(HashString("spawn")); kind && !kind->empty() && s_creatureMaker)
            s_creatureMaker(std::string(kind->c_str()), CellPos{m_cell.x, m_cell.y - 1});
        // An empty or unknown name leaves the block as it is.
        if (const String* replace = type->params.Find(HashString("replace")); replace && !replace->empty())
            if (const int32_t index = world->FindBlockTypeIndex(HashString(*replace)); index >= 0)
                world->PlaceBlock(m_cell.x, m_cell.y, index, true);
    }
    // Runs even when nothing was spawned or replaced, so a spawner wakes only once.
    SetDead();
}
