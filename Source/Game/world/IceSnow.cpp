// Ice and snow blocks that melt.
#include "Source/Game/world/IceSnow.h"

#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"

#include <cstdint>

namespace
{
// Water this deep (fifths, without a gap from the cell's bottom) melts the block at once.
constexpr int32_t kMeltingDepth = 5;
constexpr float kHotMeltSeconds = 5.0f;
constexpr float kMeltSeconds = 10.0f;
// The water a melted block leaves, in fifths.
constexpr int32_t kIceWater = 5;
constexpr int32_t kSnowWater = 1;

// Rows count downwards here, so "below" means a larger y. With the horizon at row 300 and a frozen
// line of 200, rows 101 and up qualify. Without a level the line is 0 and the horizon row itself
// does not.
bool BelowFrozenLine(const World& world, const CellPos& cell)
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    const int32_t frozenLine = level ? level->GetFrozenLine() : 0;
    return cell.y > world.GetHorizonRow() - frozenLine;
}

// The water a melting ice or snow block leaves; 0 for another block.
int32_t MeltWater(const BlockType* type)
{
    if (!type)
        return 0;
    if (type->HasProperty(Prop_ice))
        return kIceWater;
    if (type->HasProperty(Prop_snow))
        return kSnowWater;
    return 0;
}
} // namespace

bool IceSnow::IsIceSnowCell(const CellPos& cell)
{
    const World* world = CurrentWorld;
    if (!world)
        return false;
    return BelowFrozenLine(*world, cell) || world->GetThirdBlockIndex(cell.x, cell.y) != -1;
}

void IceSnow::Tick(float elapsed)
{
    World* world = CurrentWorld;
    if (!world)
        return;
    // A timer of 0 skips both the start check and the countdown below, so a flooded block melts
    // within this same tick, even if it had never begun to melt.
    if (IWorldEnvironment::Get().GetWaterDepthAt(*world, m_cell, kMeltingDepth) >= kMeltingDepth)
        m_meltTimer = 0.0f;
    // The exact compare works because -1 is only ever the untouched starting value: a countdown
    // that reaches 0 or less ends the block in the same tick.
    if (m_meltTimer == -1.0f)
    {
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        bool start = world->GetThirdBlockIndex(m_cell.x, m_cell.y) != -1;
        if (BelowFrozenLine(*world, m_cell))
        {
            // Squares are compared in 64 bits, so no root is needed and a large radius cannot
            // overflow. With radius 0 each cell but the centre one starts to melt.
            const int64_t radius = level ? level->GetInt("params/biome1FrozenRadius") : 0;
            const int64_t dx = m_cell.x - world->GetWidth() / 2;
            const int64_t dy = m_cell.y - world->GetHeight() / 2;
            start = start || dx * dx + dy * dy > radius * radius;
        }
        if (!start)
            return;
        const bool hot = level && level->GetText("params/temperatureTemplate") == "hot";
        m_meltTimer = hot ? kHotMeltSeconds : kMeltSeconds;
    }
    if (m_meltTimer > 0.0f)
        m_meltTimer -= elapsed;
    if (m_meltTimer > 0.0f)
        return;
    SetDead();
    // The block's type has to be read before the layer is emptied, since it decides the water
    // left. Other block kinds give 0 and stay.
    if (const int32_t water = MeltWater(world->GetBackBlock(m_cell.x, m_cell.y)); water > 0)
    {
        IWorldEnvironment::Get().SetCellWater(*world, m_cell, water);
        world->SetBackBlock(m_cell.x, m_cell.y, -1);
    }
    if (const int32_t water = MeltWater(world->GetFrontBlock(m_cell.x, m_cell.y)); water > 0)
    {
        IWorldEnvironment::Get().SetCellWater(*world, m_cell, water);
        world->SetFrontBlock(m_cell.x, m_cell.y, -1, false);
    }
    IWorldEnvironment::Get().ActivateCell(*world, m_cell);
    world->UpdateNeighbourMasks(m_cell.x, m_cell.y);
}
