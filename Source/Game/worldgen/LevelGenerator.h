// The world generator of a new game: reads the level description and the template document,
// sizes the grid and runs the passes that lay out the terrain (surface features, ground layers,
// sea or granite outside the land outline, the lava bottom, relief, rocks and snow), the veins,
// the floating islands and tunnels, the caves with the named caves of the biome levels, the crop
// fields and trees, the rail tunnels, the hand-made areas, the boosts, temples and pyramid
// interiors, the crystals and mushrooms, and the start objects; a level that names a room schema
// is assembled from room files instead (LevelGeneratorRooms.cpp).
#pragma once

#include "Source/Game/environment/VegetationTemplate.h"
#include "Source/Game/world/WorldTypes.h"
#include "Source/Game/worldgen/SurfaceTemplate.h"
#include "core/HashString.h"
#include "core/Vec2.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Creature;
class ItemEntity;
class LevelConfig;
class World;
struct WorldArea;

// A box of cells given by its centre and its full size; the generator's passes keep lists of
// them to keep their places apart.
struct GenBox
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool Overlaps(const GenBox& o) const
    {
        return 2 * std::abs(x - o.x) < width + o.width && 2 * std::abs(y - o.y) < height + o.height;
    }
};

// One planned shape on the surface.
struct SurfaceFeature
{
    int32_t kind = 0;
    int32_t centre = 0;
    // The surface row at the feature's left edge, written when the relief reaches it.
    int32_t baseRow = 0;
    int32_t width = 0;
    // Peak height, pond depth or pyramid slot length.
    int32_t height = 0;
    // centre - width / 2 and centre + width / 2.
    int32_t left = 0;
    int32_t right = 0;
};

class LevelGenerator
{
public:
    enum FeatureKind : int32_t
    {
        kMountain = 0,
        kHill = 1,
        kPond = 2,
        kGraveyard = 3,
        kOasis = 5,
        kPyramid = 6,
        kAltarShaft = 7,
        kEntSite = 8,
    };
    enum class Terrain
    {
        kNone,
        kHills,
        kMountains,
    };
    // One "block" entry of the level's "blocks" element, as written (the vein placer reads it).
    struct VeinEntry
    {
        std::vector<std::pair<std::string, std::string>> attributes;
    };
    // The block types the terrain looks up by name (-1 when the table has none of that name).
    struct TerrainBlocks
    {
        int32_t dirt = -1, stone = -1, mountain = -1, mountainCover = -1, sand = -1, granite = -1, lava = -1,
                stalactite = -1, stalagmite = -1, crop = -1, sea = -1, gravestone = -1, ice = -1, dirtRoots = -1,
                pyramid = -1;
    };

    // The largest grid side; a size outside 0 .. kMaxSide (or 0) becomes kDefaultSide.
    static constexpr int32_t kMaxSide = 500;
    static constexpr int32_t kDefaultSide = 100;

    LevelGenerator();

    // Builds the world of a new game from the level description at path (Algorithms of the run):
    // false for a null world, a description that cannot be read (the on-screen error line, status
    // 2) and one without a "level" or "blocks" element (status 1). A level that names a room
    // schema is assembled from its rooms without reading the description (true, the status kept).
    // The status is 1 from the reading of the description on. A run that fails
    // leaves the world as it was; from the resize on the world holds nothing of the last one.
    bool Generate(World* world, const std::string& path, int32_t& status);

    // The seed of both random generators for this generator's runs; without one they are seeded
    // from the clock. One seed, level description, data and screen width give the same world.
    void SetSeed(uint32_t seed) { m_seed = seed; }
    const std::optional<uint32_t>& GetSeed() const { return m_seed; }
    // The seed that every generator made from now on takes (the command line's "-seed"); none
    // restores the clock.
    static void SetSeedOption(std::optional<uint32_t> seed);
    static std::optional<uint32_t> GetSeedOption();
    // The level-generation script hook the run calls at its end (installed by the scripting).
    using ScriptHook = void (*)(World& world);
    static void SetGenerateScriptHook(ScriptHook hook);
    static ScriptHook GenerateScriptHook();
    // The world of the run under way, null outside a run.
    static World* GeneratingWorld();

    // ---- Size and surface templates ----
    // The grid size of the size template "sizes/NAME" of the template document: its "value" as
    // "width,height" or one number for both; (0, 0) when the template or the document is missing
    // or the value holds another count of numbers; a number that does not parse reads 0.
    static vec2f LoadSizeTemplate(const std::string& name);
    // Appends a record for every "surface" element of the document's "surfaces" section, in
    // document order, its block resolved in the world being generated. True.
    bool ApplySurfaceTemplates(std::vector<SurfaceTemplate>& list) const;

    // ---- Block variants ----
    // The member of g's family that lies as far from its base as v lies from its own base: v when
    // either index names no block type, g when g is a top-level type, g's base when v is one.
    int32_t VariantFor(int32_t g, int32_t v) const;

    // ---- Terrain ----
    // Plans the surface features, builds the land outline and fills the ground, shapes the
    // surface and lays the surface layer; the start points get their rows.
    void BuildTerrain();
    // Loose rocks on the surface outside the start columns.
    void PlaceRocks();
    // The snow flag on the top cell of every column that can hold snow.
    void MarkSnow();
    // The ground layer's block at a cell: the rows below the horizon in equal bands, one per land
    // layer, shifted by the level's dirt wave; -1 without land layers.
    int32_t LandBlockAt(int32_t x, int32_t y) const;
    static bool FeatureAt(const std::vector<SurfaceFeature>& features, int32_t column, int32_t kind);
    // True when the horizon row is not 0 and the column lies less than distance from the shop
    // point's column or a start point's column; IsNearStartCell counts only the points on row.
    bool IsNearStartColumn(int32_t column, int32_t distance) const;
    bool IsNearStartCell(int32_t column, int32_t row, int32_t distance) const;

    // ---- What a run leaves for its later passes and for tests ----
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetHorizon() const { return m_horizon; }
    std::pair<int32_t, int32_t> GetStartBand() const { return {m_bandLeft, m_bandRight}; }
    Terrain GetTerrain() const { return m_terrain; }
    const std::vector<VeinEntry>& GetVeinEntries() const { return m_veins; }
    // The surface template chosen for the level (block -1 and zeros when none fits).
    const SurfaceTemplate& GetSurface() const { return m_surface; }
    const std::vector<SurfaceFeature>& GetFeatures() const { return m_features; }
    const std::vector<int32_t>& GetLandLayers() const { return m_landLayers; }
    const TerrainBlocks& GetBlocks() const { return m_blocks; }
    const std::vector<CellPos>& GetStartPoints() const { return m_startPoints; }
    const CellPos& GetShopPoint() const { return m_shopPoint; }
    int32_t GetStartClearance() const { return m_startClearance; }

    // ---- Hand-made areas ----
    // The restarts of the placement while a required area finds no place; at the bound the area
    // is left out and the log says so.
    static constexpr int32_t kMaxRequiredRestarts = 20;
    // The boolean area variable that marks a grotto: no beholders and no lair entry.
    static constexpr const char* kGrottoVariable = "grotto";
    // The boolean area variable that fills an area with rats, one per ten cells, each held still
    // until its cell is explored.
    static constexpr const char* kRatsVariable = "rats";
    // A place for an area of half size (hw, hh) away from the placed boxes, with its centre in
    // the rows and farther than minRadius from the start point; among up to ten free places, the
    // one farthest on average from the placed boxes; (0, 0) when none is found. On a biome level
    // centreOnBiome puts it on the middle column.
    CellPos ChooseAreaPosition(const vec2i& half, const std::vector<GenBox>& placed, std::pair<int32_t, int32_t> rows,
                               int32_t minRadius, bool centreOnBiome);
    // The side margin of the land at a row: the coastline's second value at the horizon row, its
    // first at the bottom row, in a straight line between them.
    int32_t CoastMargin(int32_t row) const;

    // ---- The passes, in the run's order ----
    void PlaceStartPoints();
    void GrowVeins();
    void BuildIslandsAndTunnels();
    void CarveCaves();
    // The crop fields and the trees of the level's vegetation template; every tree is registered
    // with the world's trees.
    void PlantVegetation();
    void BuildRailTunnels(bool icePieces);
    void PlaceObsidianStreaks();
    void PlaceAreas();
    void PlaceBoosts();
    void PlaceTemples();
    // A shrine's ground at its site: the trees around it go, the floor row under it becomes
    // "stone_dirt" above the horizon and "stone_china" below it where it is open or plain stone,
    // and the rows above the floor are cleared. A floor block the block table lacks leaves the
    // floor row as it is: the shrine keeps the ground it stands on.
    void PrepareShrineSite(const CellPos& site);
    void BuildPyramidInteriors();
    // Crystals and mushrooms on the ground below the horizon, kept apart by the level's distance.
    void PlaceCrystals();
    void PlaceStartObjects();
    // The crystal and mushroom blocks, in the order of their draw.
    static constexpr const char* kCrystalBlocks[] = {"quartz", "pink_crystal", "grey_mushroom", "pink_mushroom",
                                                     "needle_crystal"};
    // The vegetation entries of the last run, their candidate lists as the planting left them.
    std::vector<VegetationTemplate>& GetVegetation() { return m_vegetation; }
    int32_t GetPlantedTrees() const { return m_plantedTrees; }
    int32_t GetPlacedCrystals() const { return m_placedCrystals; }
    // The boxes of the hand-made areas the last area pass placed, in placing order.
    const std::vector<GenBox>& GetPlacedAreas() const { return m_areaBoxes; }
    // The temple sites the last temple pass built on, one per temple entity.
    const std::vector<CellPos>& GetPlacedTemples() const { return m_temples; }

    // ---- Boosts ----
    // One "boost" element of the level description: its kind ("type": weapon 0, armor 1, magic
    // 2, defend 3, resource 4, anything else 0) and the block names of its wall and its chest.
    struct BoostEntry
    {
        int32_t kind = 0;
        std::string back;
        std::string chest;
    };
    static int32_t BoostKind(const std::string& type);
    // The boost entries a level description may give; the rest are left out and logged.
    static constexpr size_t kMaxBoostEntries = 256;
    const std::vector<BoostEntry>& GetBoostEntries() const { return m_boostEntries; }

    // ---- Caves ----
    // One planned cave: its centre ((0, 0) for a place drawn at random), its full size, whether
    // it is filled with water up to its centre row, a dragon cave, the name of the area it
    // becomes (empty for none) and whether the carving takes the back layer too.
    struct CaveRequest
    {
        CellPos position{0, 0};
        vec2i size;
        bool flooded = false;
        bool dragon = false;
        std::string name;
        bool openBack = false;
    };
    // The tries of a cave at a random place before it is left out.
    static constexpr int32_t kCavePlaceTries = 100;
    // The plain caves and the floating islands are at most one per this many cells of the grid.
    static constexpr int32_t kCellsPerCave = 100;
    // Offsets for pieces of the given lengths along a length, in list order without overlapping:
    // each piece's latest start leaves room for those after it, and each start is drawn between
    // the end of the piece before and that latest start (at the end of the piece before when it
    // has no room).
    static std::vector<int32_t> DistributeAlong(int32_t length, const std::vector<int32_t>& pieces);
    // On planet 5 only: the cell lies above the frozen floor rows and within the level's frozen
    // radius of the grid centre (one draw for the floor's unevenness).
    bool IsInFrozenZone(int32_t x, int32_t y) const;

    // ---- Special places ----
    // The elf camp and the terraces of ice in the great ice cave between the corners a and b.
    void PlaceIcePlatforms(const CellPos& a, const CellPos& b);
    // Freezes the ground around an elf cave (centre and size in cells) and pens yetis behind a
    // fence on its floor row.
    void PlaceSettlement(const vec2f& centre, const vec2f& size, int32_t floorRow);
    // Where a temple of the kind (0 to 3) may go, away from the temples placed; (0, 0) for none.
    CellPos FindTempleSite(int32_t kind, const std::vector<CellPos>& placed);
    // Pastes "levels/portal.map" into the middle of the world's ground and records it as a lair;
    // false when the file does not load.
    static bool LoadPortalLevel(World& world);
    static constexpr const char* kPortalLevelPath = "levels/portal.map";

    // ---- Islands and tunnels ----
    // The island's tries for a column before it is left out.
    static constexpr int32_t kIslandTries = 20;
    // Tunnel walks in a row that open nothing before the tunnel pass gives up its target.
    static constexpr int32_t kMaxIdleTunnelWalks = 1000;

    // Set before BuildTerrain by the run; tests that drive the passes alone set them.
    void SetStartPoints(std::vector<CellPos> points, CellPos shop)
    {
        m_startPoints = std::move(points);
        m_shopPoint = shop;
    }

private:
    // The level's values the passes read, taken once per run from the level configuration.
    struct LevelValues
    {
        int32_t planetId = -1;
        HashString planet;
        std::string planetName;
        HashString humidity;
        // "cold" 0, "hot" 2, anything else 1.
        int32_t temperature = 1;
        vec2i coastline{3, 15};
        int32_t coastlineLimit = 0;
        bool nosea = false, underground = false, isBiome = false, enableBoosts = false, enableTemples = false;
        int32_t maxLandLayers = 0;
        vec2i mountainsSpace, mountainBase, mountainMaxHeight, mountainElevation, mountainDirtHeight, mountainRockBase;
        float mountainPower = 2.0f;
        std::string mountainBlock = "stone", mountainCover = "stone";
        vec2i hillBase, hillMaxHeight, hillElevation;
        int32_t waterPondsArea = 0;
        vec2i waterPondsHeight{2, 4}, waterPondsWidth{5, 10};
        vec2i minGraves{2, 3};
        int32_t graveyards = 0;
        int32_t dirtWaveFreq = 0, dirtWaveAmp = 0, dirtWaveSlope = 0, dirtWaveNoise = 0;
        int32_t frozenRadius = 0;
        int32_t networkMode = 0;
        bool disableRooms = false;
        bool pvp = false, coopOneSide = false, biomeBeetles = false;
        int32_t caveArea = 0, caveBorder = 6, caveUpBorder = 10, caveStalactite = 0;
        vec2i caveHeight{2, 6}, caveWidth{5, 15}, caveDirtFloor{10, 50};
        float caveWithStoneRatio = 0.5f;
        float flyIslandsArea = 0.0f;
        vec2i flyIslandsHeight{2, 6}, flyIslandsWidth{5, 15};
        int32_t movesArea = 0;
        vec2i movesLength{5, 15};
        bool movesEmpty = false, movesNoStalactites = false;
        std::string levelShopItem;
        int32_t crystalRatio = 1000, crystalDistance = 5;
    };
    // The state of the surface relief while it runs from column to column.
    struct Relief;

    void ReadLevelValues(const LevelConfig& level);
    void SeedRandom();
    // The world of a level that names a room schema (LevelGeneratorRooms.cpp).
    void GenerateRooms(World& world, const std::string& path);
    void ChooseSurfaceTemplate();
    void LookUpTerrainBlocks();
    void PlanFeatures();
    void PlanPyramids();
    void PlanEntSite();
    void PlanAltarShaft();
    void PlanMountains();
    void PlanOases();
    void PlanPonds();
    void PlanGraveyards();
    void AddFeature(int32_t kind, int32_t centre, int32_t width, int32_t height);
    // True when a planned feature lies within margin columns of x.
    bool NearFeature(int32_t x, int32_t margin) const;
    void FillGround();
    void ShapeSurface();
    void ShapeMountainColumn(Relief& relief, int32_t x);
    void EndMountain(Relief& relief);
    void ShapePondColumn(Relief& relief, int32_t x);
    void LaySurfaceColumn(const Relief& relief, int32_t x);
    void SetBoth(int32_t x, int32_t y, int32_t block);
    // Logs once per run that a feature is left out for a parameter of 0 or below.
    void LeaveOut(const char* what);

    // The lair entry and the beholders of a pasted area centred on position.
    void PopulateArea(const World& area, const CellPos& position);

    // Steps of the caves (LevelGeneratorCaves.cpp).
    std::vector<CaveRequest> PlanCaves();
    void PlaceCaveBoxes(std::vector<CaveRequest>& caves);
    void CarveCave(const CaveRequest& cave, WorldArea& area, int32_t& left, int32_t& right);
    void FurnishDragonCave(const CaveRequest& cave, int32_t averageFloor);
    void FurnishBeetleCave(const CaveRequest& cave, int32_t averageFloor, bool queen);
    // Steps of the islands and tunnels (LevelGeneratorIslands.cpp).
    void BuildIslands();
    void DigTunnels();
    // Steps of the pyramids (LevelGeneratorStart.cpp).
    void BuildPyramidInterior(const SurfaceFeature& pyramid);
    // Shared steps: a block by name (-1 when the table has none), a creature made on a cell (null
    // when the registry or the kind is missing), an entity of the first item with the property.
    int32_t BlockNamed(const char* name) const;
    Creature* MakeCreature(const char* kind, const CellPos& cell) const;
    ItemEntity* MakeItemWithProperty(int32_t property, const CellPos& cell) const;

    // The generator's own fields.
    int32_t m_startClearance = 3;
    World* m_world = nullptr;
    std::vector<CellPos> m_frontier;
    int32_t m_frontierCursor = 0;

    std::optional<uint32_t> m_seed;
    // The seed of the last run, the option's or the clock's.
    uint32_t m_usedSeed = 0;
    LevelValues m_level;
    int32_t m_width = kDefaultSide;
    int32_t m_height = kDefaultSide;
    int32_t m_horizon = 10;
    int32_t m_bandLeft = 17;
    int32_t m_bandRight = 83;
    Terrain m_terrain = Terrain::kNone;
    std::vector<VeinEntry> m_veins;
    std::vector<BoostEntry> m_boostEntries;
    SurfaceTemplate m_surface;
    TerrainBlocks m_blocks;
    std::vector<int32_t> m_landLayers;
    std::vector<int32_t> m_frozenLayers;
    std::vector<SurfaceFeature> m_features;
    std::vector<CellPos> m_startPoints;
    CellPos m_shopPoint{0, 0};
    // The column of the altar the shaft placed; far outside the grid while there is none.
    int32_t m_altarColumn = -1000000;
    std::vector<std::string> m_leftOut;
    std::vector<GenBox> m_areaBoxes;
    // The temples the last temple pass placed.
    std::vector<CellPos> m_temples;
    std::vector<VegetationTemplate> m_vegetation;
    int32_t m_plantedTrees = 0;
    int32_t m_placedCrystals = 0;
};
