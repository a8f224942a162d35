// The terrain of a world assembled from room templates: the land outline with granite walls, sea
// (or granite) beyond it, layered land below the horizon and lava at the bottom; low hills and
// water ponds along the horizon; the resource veins; snow on the ground above the frozen line and
// the trees of the level's vegetation template. The steps run on the grid the room pass sized
// and chain, each returning the builder.
#pragma once

#include <cstdint>
#include <vector>

class LevelPrism;
class World;

class WorldBuilder
{
public:
    // Binds the world, looks up the blocks the steps write and lists the land layers: the types
    // with "land" in table order, at most "params/maxLandLayers" of them when that is above 0, the
    // first dropped on planet 1 when two or more remain.
    explicit WorldBuilder(World& world);

    // The land outline, the walls, the sea (granite with "params/nosea"), the land layers and the
    // lava below the horizon.
    WorldBuilder& BuildPrism();
    // Hills of at most heightMax rows that change by at most stepMax rows a column, and water
    // ponds by the level's humidity template, along the horizon row.
    WorldBuilder& ShapeSurface(int32_t stepMax, int32_t heightMax);
    // The vein placer over the level's "block" entries, once.
    WorldBuilder& PlaceVeins();
    // Snow in the empty cells on the ground above the frozen line.
    WorldBuilder& FinishSurface();
    // The trees of the level's vegetation template, on distinct base cells, each registered with
    // the world's trees.
    WorldBuilder& PlantVegetation();

    // The land layer for the cell: the rows below the horizon in equal bands, one per layer, their
    // edges following the level's dirt wave with its noise (a new draw each call); -1 for an empty
    // list. Bands of no rows (more layers than ground rows) give the last layer.
    int32_t LandBlockAt(int32_t x, int32_t y, const std::vector<int32_t>& layers) const;
    static int32_t LandBlockIn(const World& world, int32_t x, int32_t y, const std::vector<int32_t>& layers);
    // The land outline alone, for the world's size and horizon by the level's "params/coastline"
    // (3, 15 without it), as BuildPrism makes it; the new outline.
    static const LevelPrism* BuildOutline(const World& world);
    // The outline of a world received from a host: as BuildOutline, its top one row below the
    // world's land top row (the host's, World::GetLandTopRow).
    static const LevelPrism* BuildJoinedOutline(const World& world);
    // The land layers of the world as the builder lists them.
    static std::vector<int32_t> ListLandLayers(const World& world, bool limitByLevel);
    // sin of the angle in degrees by the builder's table (the angle brought into [0, 360)).
    static float TableSine(float degrees);

    const std::vector<int32_t>& GetLandLayers() const { return m_landLayers; }
    int32_t GetPlantedTrees() const { return m_plantedTrees; }

private:
    void SetBoth(int32_t x, int32_t y, int32_t block);

    int32_t m_granite = -1;
    int32_t m_sea = -1;
    int32_t m_lava = -1;
    int32_t m_stone = -1;
    int32_t m_dirt = -1;
    int32_t m_snow = -1;
    World* m_world = nullptr;
    std::vector<int32_t> m_landLayers;
    int32_t m_plantedTrees = 0;
};
