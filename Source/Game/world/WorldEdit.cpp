// The cell edits through which every subsystem changes the grid: front and back blocks with the
// level's substitutions, tile variants, the cell's player, neighbour shapes and cell times, and
// the block-change message that carries a change to the peers.
#include "Source/Game/world/World.h"

#include "Source/Game/creatures/MobFactory.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/NeighbourMaskPass.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <array>

namespace
{
constexpr uint8_t kBlockChangeMessage = 23;
constexpr size_t kBlockChangeSize = 20;

bool SendsToPeers() { return NetNotifyFlag && GameSession::IsNetworkGame(); }

void PutInt(std::array<uint8_t, kBlockChangeSize>& buffer, size_t at, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i)
        buffer[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
} // namespace

void World::SendBlockChange(int32_t x, int32_t y, int32_t blockIndex, bool front, uint8_t value, bool unowned)
{
    const int32_t player = NetworkHelper::GetLocalPlayerIndex();
    std::array<uint8_t, kBlockChangeSize> message{};
    message[0] = kBlockChangeMessage;
    PutInt(message, 1, x);
    PutInt(message, 5, y);
    PutInt(message, 9, blockIndex);
    message[13] = front ? 1 : 0;
    message[14] = value;
    message[15] = unowned ? 1 : 0;
    PutInt(message, 16, unowned ? -1 : player);
    NetworkHelper::SendMessage(message.data(), message.size(), false);
    if (front && !unowned)
        SetCellPlayer(x, y, player);
}

void World::SetFrontBlock(int32_t x, int32_t y, int32_t blockIndex, bool chooseVariant, GameObject* objectArgument)
{
    // Outside the grid nothing is sent and no cache is touched.
    if (!IsInside(x, y))
        return;
    // Byte 14 of the change marks a change of the block instance only (the block manager's own
    // announcement): a change of the layer sends 0 there, whether or not a variant is chosen, so
    // that the peers put the block into their grids.
    if (SendsToPeers())
        SendBlockChange(x, y, blockIndex, true, 0, UnownedChangeSwitch);
    ResetColumnCache(x, -1);
    int32_t b = blockIndex;
    if (b >= 0)
    {
        if (SpawnBlockSwitch)
        {
            if (const BlockType* type = GetBlockType(b))
            {
                const GameObject* made = type->CreateGameObject(vec2i(x, y), objectArgument);
                if (type->HasProperty(Prop_spawn))
                {
                    const String creature = type->properties.GetString(Prop_spawn);
                    if (!creature.empty())
                    {
                        const vec2f centre((static_cast<float>(x) + 0.5f) * static_cast<float>(m_grid.cellSize),
                                           (static_cast<float>(y) + 0.5f) * static_cast<float>(m_grid.cellSize));
                        // The creature faces the home column.
                        const int32_t home = m_level.homeCell.x;
                        const int8_t facing = x < home ? 1 : (x > home ? -1 : 0);
                        MobFactory::CreateMob(creature, centre, facing);
                        return;
                    }
                }
                if (made && type->HasProperty(Prop_behaviour_only))
                    return;
            }
        }
        b = RemapBlock(b);
    }
    WorldCell& cell = m_grid.cells[static_cast<size_t>(CellToIndex(x, y))];
    cell.front = static_cast<int16_t>(b);
    const BlockType* type = GetBlockType(b);
    if (!type)
        return;
    ExtendUsedBounds(x, y);
    if (!chooseVariant)
        return;
    const int32_t n = type->frontVariants.empty() ? 16 : static_cast<int32_t>(type->frontVariants.size());
    int32_t c = Random::Int(n);
    // Unlike the cell on the left and the cell above (in the same row and column only).
    if (x > 0 && (m_grid.cells[static_cast<size_t>(CellToIndex(x - 1, y))].variants >> 4) % n == c)
        c = (c + Random::Range(1, 2)) % n;
    if (y > 0 && (m_grid.cells[static_cast<size_t>(CellToIndex(x, y - 1))].variants >> 4) % n == c)
        c = (c + Random::Range(1, 2)) % n;
    cell.variants = static_cast<uint8_t>((cell.variants & 0x0F) | ((c & 0x0F) << 4));
}

void World::SetFrontBlockWithInstance(int32_t x, int32_t y, int32_t blockIndex, bool chooseVariant)
{
    // The cell's old block instance goes before and the new type's instance comes after. The
    // old piece is replaced, not broken, so its crash hook is not asked.
    const CellPos cell{x, y};
    BlocksManager* blocks = BlocksManager::InstanceIfExists();
    if (blocks)
        blocks->RemoveInstance(cell, true);
    SetFrontBlock(x, y, blockIndex, chooseVariant, nullptr);
    if (blocks)
        blocks->OnBlockPlaced(cell, blockIndex, false);
}

void World::SetBackBlock(int32_t x, int32_t y, int32_t blockIndex)
{
    if (!IsInside(x, y))
        return;
    if (SendsToPeers())
        SendBlockChange(x, y, blockIndex, false, 0, UnownedChangeSwitch);
    ResetColumnCache(x, -1);
    const int32_t b = blockIndex >= 0 ? RemapBlock(blockIndex) : blockIndex;
    WorldCell& cell = m_grid.cells[static_cast<size_t>(CellToIndex(x, y))];
    cell.back = static_cast<int16_t>(b);
    if (!GetBlockType(b))
        return;
    cell.variants = static_cast<uint8_t>((cell.variants & 0xF0) | Random::Int(16));
    ExtendUsedBounds(x, y);
}

void World::SetBackBlockMatched(int32_t x, int32_t y, int32_t blockIndex)
{
    const BlockType* type = GetBlockType(blockIndex);
    if (!type)
        return;
    SetBackBlock(x, y, blockIndex);
    WorldCell* cell = GetCell(x, y);
    if (!cell || !type->HasProperty(Prop_same_as_neighbors))
        return;
    for (int32_t j = y - 1; j <= y + 2; ++j)
        for (int32_t i = x - 1; i <= x + 2; ++i)
        {
            if (i == x && j == y)
                continue;
            const WorldCell* other = GetCell(i, j);
            if (!other || other->back != cell->back)
                continue;
            cell->variants = static_cast<uint8_t>((cell->variants & 0xF0) | (other->variants & 0x0F));
            return;
        }
}

void World::SetCellVariant(int32_t x, int32_t y, uint8_t variants)
{
    if (WorldCell* cell = GetCell(x, y))
        cell->variants = variants;
}

void World::SetCellPlayer(int32_t x, int32_t y, int32_t player)
{
    if (WorldCell* cell = GetCell(x, y))
        cell->owner = static_cast<uint8_t>((cell->owner & 0xF0) | (player & 0x0F));
}

void World::UpdateNeighbourMasks(int32_t x, int32_t y)
{
    for (int32_t j = y - 1; j <= y + 1; ++j)
        for (int32_t i = x - 1; i <= x + 1; ++i)
            if (WorldCell* cell = GetCell(i, j))
                cell->neighbourMask = GetSolidNeighbourCode(i, j);
}

void World::UpdateAllNeighbourMasks()
{
    const int32_t width = m_grid.width, height = m_grid.height;
    if (width <= 0 || height <= 0 || m_grid.cells.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return;
    NeighbourMaskPass pass(GetBlockTypes(), width);
    for (int32_t y = 0; y < height; ++y)
        pass.AddRow(&m_grid.cells[static_cast<size_t>(y) * static_cast<size_t>(width)]);
    pass.Finish();
}

void World::StampCellTime(int32_t index, float time)
{
    if (index < 0 || static_cast<size_t>(index) >= m_grid.cells.size())
        return;
    m_edits.cellTimes[index] = time;
}

float World::GetCellTime(int32_t index) const
{
    const auto it = m_edits.cellTimes.find(index);
    return it == m_edits.cellTimes.end() ? -1.0f : it->second;
}
