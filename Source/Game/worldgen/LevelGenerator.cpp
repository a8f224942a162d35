// The stand-in world generator, until world generation is built.
#include "Source/Game/worldgen/LevelGenerator.h"

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/BackgroundBlocksRender.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "core/CoreServices.h"
#include "core/HashString.h"
#include "core/Random.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Water in fifths: all five sub-levels full.
constexpr uint8_t kFullWater = 0x1F;
// Resource veins per 1000 underground cells.
constexpr int32_t kVeinsPerThousand = 3;
constexpr int32_t kDefaultCavePercent = 10;

int32_t BlockIndex(const World& world, const char* name) { return world.FindBlockTypeIndex(HashString(String(name))); }
} // namespace

LevelGenerator::Size LevelGenerator::SizeOf(const char* sizeKey)
{
    if (std::strcmp(sizeKey, "small") == 0)
        return {128, 96};
    if (std::strcmp(sizeKey, "large") == 0)
        return {256, 160};
    if (std::strcmp(sizeKey, "huge") == 0)
        return {320, 192};
    return {192, 128};
}

bool LevelGenerator::Generate(World& world, const LevelConfig& level)
{
    const Size size = SizeOf(level.GetText("params/sizeTemplate").c_str());
    // A new world holds nothing of the one played before: Resize clears the contents first.
    world.Resize(size.width, size.height);
    const int32_t dirt = BlockIndex(world, "dirt");
    const int32_t stone = BlockIndex(world, "stone");
    if (dirt < 0 && stone < 0)
    {
        CoreServices::Log(CoreServices::kError,
                          "LevelGenerator: the block table has neither 'dirt' nor 'stone'; no world is made");
        return false;
    }
    const int32_t fill = stone >= 0 ? stone : dirt;
    const int32_t top = dirt >= 0 ? dirt : stone;
    const int32_t water = BlockIndex(world, "water");
    int32_t horizon = level.GetHorizon();
    if (horizon <= 0 || horizon >= size.height - kCaveTopMargin * 2)
        horizon = size.height / 3;
    world.SetHorizonRow(horizon);
    world.SetPlanetType(level.GetPlanetType());

    // The surface rolls by at most one row a column, within three rows of the horizon. Around
    // the start point it stays flat, and the start point stands on it: the home is on ground
    // that a dwarf walks onto from either side.
    CellPos start = PlaceStartPoint(size.width);
    std::vector<int32_t> surface(static_cast<size_t>(size.width));
    int32_t row = horizon;
    for (int32_t x = 0; x < size.width; ++x)
    {
        if (std::abs(x - start.x) < kStartClearance)
        {
            if (start.y == 0 && row > 0)
                start.y = row - 1;
        }
        else
            row = std::clamp(row + Random::Range(-1, 1), horizon - 3, horizon + 3);
        surface[static_cast<size_t>(x)] = row;
        for (int32_t y = row; y < size.height; ++y)
        {
            const int32_t block = y - row < kDirtRows ? top : fill;
            world.SetFrontBlock(x, y, block, false);
            world.SetBackBlock(x, y, block);
            // Walls below the dirt may open onto the background caves.
            if (y - row >= kDirtRows)
                world.SetCellFlags(x, y, CellFlags::kCaveWall);
        }
    }

    // Grass grows on the surface soil.
    if (top == dirt)
        for (int32_t x = 0; x < size.width; ++x)
            world.SetCellFlags(x, surface[static_cast<size_t>(x)], CellFlags::kGrass);

    // Resource veins: short runs of the "_vein" blocks in the stone.
    const std::vector<int32_t> veins = world.FindBlockTypesContaining(String("_vein"));
    const int32_t underground = size.width * (size.height - horizon);
    if (!veins.empty())
        for (int32_t i = 0; i < underground * kVeinsPerThousand / 1000; ++i)
        {
            const int32_t vein = veins[static_cast<size_t>(Random::Int(static_cast<int>(veins.size())))];
            int32_t x = Random::Int(size.width);
            int32_t y = Random::Range(surface[static_cast<size_t>(x)] + kDirtRows, size.height - 2);
            for (int32_t step = 0; step < 4; ++step)
            {
                x = std::clamp(x + Random::Range(-1, 1), 0, size.width - 1);
                y = std::clamp(y + Random::Range(-1, 1), 0, size.height - 1);
                if (y > surface[static_cast<size_t>(x)] + kDirtRows)
                    world.SetFrontBlock(x, y, vein, false);
            }
        }

    // Caves: carved random walks until the level's cave share of the underground is open; the
    // lowest row of each walk holds water.
    // The level's "caveArea" is a percentage ("15%" reads 15).
    const float caveShare = level.GetFloat("params/caveArea");
    const int32_t percent = caveShare > 0.0f ? static_cast<int32_t>(caveShare) : kDefaultCavePercent;
    int32_t toOpen = underground * std::clamp(percent, 0, 50) / 100;
    const int32_t caveTop = horizon + 3 + kCaveTopMargin;
    while (toOpen > 0 && caveTop < size.height - 2)
    {
        int32_t x = Random::Int(size.width);
        int32_t y = Random::Range(caveTop, size.height - 2);
        int32_t lowest = y, lowestX = x;
        int32_t left = x, right = x, top = y, bottom = y;
        for (int32_t step = 0; step < 60 && toOpen > 0; ++step)
        {
            if (world.GetFrontBlock(x, y))
            {
                world.SetFrontBlock(x, y, -1, false);
                --toOpen;
            }
            if (y > lowest)
                lowest = y, lowestX = x;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
            x = std::clamp(x + Random::Range(-1, 1), 0, size.width - 1);
            y = std::clamp(y + Random::Range(-1, 1), caveTop, size.height - 2);
        }
        // Each walk is a named area of the world, around which a background cave may open.
        WorldArea area;
        area.name = String("cave");
        area.box.SetMinMax(vec2f(static_cast<float>(left), static_cast<float>(top)),
                           vec2f(static_cast<float>(right + 1), static_cast<float>(bottom + 1)));
        world.GetAreas().push_back(area);
        if (water >= 0)
            if (WorldCell* cell = world.GetCell(lowestX, lowest); cell && !world.GetFrontBlock(lowestX, lowest))
                cell->water = kFullWater;
    }

    PlaceStartObjects(world, start);

    // The land outline runs between two safe points: the surface at the left edge and the
    // bottom at the right edge.
    LevelPrism::Build(size.width, size.height, CellPos{0, surface.front()}, CellPos{size.width - 1, size.height - 1});
    world.OnWorldReady();
    // The third layer of blocks is drawn by a behaviour of its own.
    GameObjectManager::Instance()->GetOrCreateSingleton(new BackgroundBlocksRender(), String(), false);
    CoreServices::Log(CoreServices::kInfo, "LevelGenerator: a plain " + std::to_string(size.width) + " x " +
                                               std::to_string(size.height) +
                                               " world; the planet's landscape, vegetation, fauna, mountains, sea, "
                                               "crystals, the shop and the start dwarves are not generated yet");
    return true;
}

CellPos LevelGenerator::PlaceStartPoint(int32_t width)
{
    // Without a start text the band is the middle column alone; the row is found by the surface.
    return CellPos{std::clamp(width / 2, 0, std::max(width - 1, 0)), 0};
}

void LevelGenerator::PlaceStartObjects(World& world, const CellPos& start)
{
    world.SetStartCell(start);
    if (ItemEntity* home = world.CreateItemEntity(world.FindItem(HashString(String("home"))), start, nullptr, -1))
        world.SetStartObjectId(home->GetIdentifier());
    // The home always has a free space of three columns and two rows around it.
    for (int32_t y = start.y - 1; y <= start.y; ++y)
        for (int32_t x = start.x - 1; x <= start.x + 1; ++x)
            if (world.GetCell(x, y))
            {
                world.SetFrontBlock(x, y, -1, false);
                world.SetBackBlock(x, y, -1);
            }
}
