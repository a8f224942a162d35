// The classic generator's dressing of the finished ground: the crop fields and the trees of the
// level's vegetation template, and the crystals and mushrooms scattered below the horizon.
#include "Source/Game/environment/Trees.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/World.h"
#include "Source/Game/worldgen/LevelGenerator.h"
#include "Tarnex/portable/Portable.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// A float of the block type as a row count, bounded far beyond any grid.
int32_t RowsOf(float value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(std::clamp(value, -1.0e6f, 1.0e6f));
}
} // namespace

void LevelGenerator::PlantVegetation()
{
    World& world = *m_world;
    m_plantedTrees = 0;
    Trees* trees = world.GetTrees();
    if (trees)
        trees->ClearKinds();

    // The runs of dirt leave the start and shop columns free, which the world learns at the end
    // of the run; they are set here already for that.
    if (!m_startPoints.empty())
        world.SetStartCell(m_startPoints.front());
    world.SetShopCell(m_shopPoint);
    world.ComputeUsedBounds();

    // Crop fields.
    for (VegetationTemplate& entry : m_vegetation)
    {
        if (entry.widthMin == 0 && entry.widthMax == 0)
            continue;
        for (int32_t i = 0; i < entry.points; ++i)
        {
            const int32_t n = Random::Range(entry.widthMin, entry.widthMax);
            std::vector<std::vector<CellPos>> runs;
            // Without a "dirt" block the search would take any ground.
            if (n >= 1 && m_blocks.dirt >= 0)
                FindFlatSurfaceRuns(&world, runs, m_blocks.dirt, n);
            if (runs.empty())
                continue;
            for (const CellPos& cell : runs[static_cast<size_t>(Random::Int(static_cast<int>(runs.size())))])
            {
                world.PlaceBlock(cell.x, cell.y, m_blocks.crop, false);
                world.SetCellExtraFlags(cell.x, cell.y, 0x20);
            }
        }
    }

    // Tree candidates, and the planting list entered before the scan.
    std::vector<size_t> planting;
    for (size_t e = 0; e < m_vegetation.size(); ++e)
    {
        VegetationTemplate& entry = m_vegetation[e];
        entry.cells.clear();
        if (entry.heightMin == 0 && entry.heightMax == 0)
            continue;
        for (int32_t i = 0; i < entry.points; ++i)
            planting.push_back(e);
        const BlockType* type = world.GetBlockType(entry.blockIndex);
        if (!type)
            continue;
        std::vector<int32_t> soils;
        for (PropertyEnum soil : type->properties.FindValue(Prop_props).props)
            soils.push_back(static_cast<int32_t>(soil));
        if (soils.empty())
            continue;
        const int32_t depth = m_height - m_horizon;
        const int32_t top = std::max(
            0, m_horizon - RowsOf(type->properties.GetFloat(Prop_max_height, static_cast<float>(m_horizon), 8.0f)));
        const int32_t bottom = std::min(
            m_height - 1, m_horizon + RowsOf(type->properties.GetFloat(Prop_max_deep, static_cast<float>(depth),
                                                                       static_cast<float>(depth))));
        for (int32_t x = 0; x < m_width; ++x)
        {
            if (IsNearStartColumn(x, 2))
                continue;
            for (int32_t y = top; y < bottom; ++y)
            {
                if (world.HasAnyBlock(x, y) || !world.HasAnyBlock(x, y + 1))
                    continue;
                const BlockType* ground = world.GetFrontBlock(x, y + 1);
                if (!ground)
                    continue;
                if (std::any_of(soils.begin(), soils.end(), [ground](int32_t soil) {
                        return ground->HasPropertyOrBase(static_cast<PropertyEnum>(soil));
                    }))
                    entry.cells.push_back(CellPos{x, y});
            }
        }
    }
    // A uniform shuffle driven by the shared generator.
    for (size_t k = planting.size(); k > 1; --k)
        std::swap(planting[k - 1], planting[static_cast<size_t>(Random::Next() % k)]);

    for (size_t e : planting)
    {
        VegetationTemplate& entry = m_vegetation[e];
        if (entry.cells.empty())
            continue;
        const CellPos base = entry.cells[static_cast<size_t>(Random::Int(static_cast<int>(entry.cells.size())))];
        // No two trees share a base cell, whatever entry offered it.
        for (VegetationTemplate& other : m_vegetation)
            if (auto it = std::find(other.cells.begin(), other.cells.end(), base); it != other.cells.end())
                other.cells.erase(it);
        int32_t height = Random::Range(entry.heightMin, entry.heightMax);
        const int32_t maximum = Random::Range(height, entry.heightMax);
        if (trees && std::none_of(trees->GetKinds().begin(), trees->GetKinds().end(),
                                  [&](const TreeKind& kind) { return kind.blockIndex == entry.blockIndex; }))
            trees->AddKind(TreeKind{entry.blockIndex, entry.heightMax});
        if (world.FrontBlockHasProperty(base.x, base.y + 1, Prop_dirt) && Random::Int(2) == 1)
            world.PlaceBlock(base.x, base.y + 1,
                             VariantFor(world.GetFrontBlockIndex(base.x, base.y + 1), m_blocks.dirtRoots), false);
        // The trunk from the top down; it stops at the first cell that holds a block already.
        for (int32_t k = height - 1; k >= 0; --k)
        {
            if (world.GetFrontBlockIndex(base.x, base.y - k) >= 0)
            {
                height -= k + 1;
                break;
            }
            world.PlaceBlock(base.x, base.y - k, entry.blockIndex, false);
        }
        if (trees && trees->RegisterTree(TreeRec{base.x, base.y, maximum, std::max(height, 0), entry.blockIndex}))
            ++m_plantedTrees;
    }
}

void LevelGenerator::PlaceCrystals()
{
    World& world = *m_world;
    m_placedCrystals = 0;
    // A ratio of 0 or below would divide by nothing: such a level gets no crystals.
    if (m_level.crystalRatio <= 0)
    {
        LeaveOut("crystals and mushrooms");
        return;
    }
    int32_t blocks[std::size(kCrystalBlocks)];
    for (size_t i = 0; i < std::size(kCrystalBlocks); ++i)
        blocks[i] = BlockNamed(kCrystalBlocks[i]);
    int64_t wanted = static_cast<int64_t>(m_width) * m_height / m_level.crystalRatio;

    std::vector<CellPos> candidates;
    for (int32_t x = 0; x < m_width; ++x)
        for (int32_t y = std::max(0, m_horizon + 5); y < m_height; ++y)
        {
            if (world.GetFrontBlockIndex(x, y) >= 0 || Water::HasWater(world, CellPos{x, y}, 1))
                continue;
            const BlockType* below = world.GetFrontBlock(x, y + 1);
            if (below && below->HasPropertyOrBase(Prop_dirt))
                candidates.push_back(CellPos{x, y});
        }
    wanted = std::min<int64_t>(wanted, static_cast<int64_t>(candidates.size()));
    const int64_t distance = m_level.crystalDistance;
    const int64_t limit = distance * distance;
    std::vector<CellPos> placed;
    for (int64_t n = 0; n < wanted && !candidates.empty(); ++n)
        while (!candidates.empty())
        {
            const size_t pick = static_cast<size_t>(Random::Int(static_cast<int>(candidates.size())));
            const CellPos cell = candidates[pick];
            candidates[pick] = candidates.back();
            candidates.pop_back();
            const bool apart = std::all_of(placed.begin(), placed.end(), [&](const CellPos& p) {
                const int64_t dx = p.x - cell.x, dy = p.y - cell.y;
                return dx * dx + dy * dy > limit;
            });
            if (!apart)
                continue;
            world.SetFrontBlock(cell.x, cell.y, blocks[static_cast<size_t>(EngRand()) % std::size(blocks)], true);
            placed.push_back(cell);
            ++m_placedCrystals;
            break;
        }
}
