// The behaviour of an object that stamped a block structure into the world.
#include "Source/Game/world/BlocksPrefabBehaviuor.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/IByteStream.h"

// Ties a list of world cells to an object's lifetime. The list exposed by GetCells goes through
// SaveState and LoadState in one fixed layout, so a reloaded object can still empty its cells in
// OnDestroy. Without a current world the cells are left alone.
REGISTER_GAME_BEHAVIOUR(BlocksPrefabBehaviuor)

namespace
{
// A saved cell: x then y.
constexpr int kPrefabCellBytes = 8;
} // namespace

void BlocksPrefabBehaviuor::OnDestroy()
{
    World* world = CurrentWorld;
    if (!world)
        return;
    for (const CellPos& cell : m_cells)
    {
        world->SetBackBlock(cell.x, cell.y, -1);
        world->SetFrontBlock(cell.x, cell.y, -1, false);
    }
}

void BlocksPrefabBehaviuor::SaveState(IByteStream& stream)
{
    GameBehaviour::SaveState(stream);
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_cells.size()));
    for (const CellPos& cell : m_cells)
    {
        FileUtils::WriteInt(stream, cell.x);
        FileUtils::WriteInt(stream, cell.y);
    }
}

bool BlocksPrefabBehaviuor::LoadState(IByteStream& stream)
{
    if (!GameBehaviour::LoadState(stream))
        return false;
    // Emptied before the first read that can fail, so a failed load leaves only the cells read so
    // far.
    m_cells.clear();
    if (!stream.IsOpen())
        return false;
    int32_t count = 0;
    // Checked before the reserve, so a damaged count cannot ask for a huge allocation: 3 cells
    // need 24 bytes left.
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, kPrefabCellBytes))
        return false;
    m_cells.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        CellPos cell;
        if (!FileUtils::ReadInt(stream, cell.x) || !FileUtils::ReadInt(stream, cell.y))
            return false;
        m_cells.push_back(cell);
    }
    return true;
}
