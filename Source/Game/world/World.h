// The block world of a running game.
// Stand-in: holds the grid size in cells and the cell size that the object framework reads, and
// the game's data definitions with their loading stages (resources, recipes, items, block types,
// masks, images and services); the grid of cells, entities, lighting, saving and every query on
// the grid come with the world.
#pragma once

#include "Source/Game/render/Scale.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/environment/Trees.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/Border.h"
#include "Source/Game/render/qoMPImage.h"
#include "Source/Game/saves/ModDataSources.h"
#include "Source/Game/world/BlockType.h"
#include "core/HashString.h"
#include "core/Properties.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class engParticleEmitterRef;
class engXml;
class engXmlNode;

class World : public ReferenceCount
{
public:
    static constexpr int32_t kMaxSize = 500;
    // The cell size a world has until Reset reads the configured one.
    static constexpr int32_t kInitialCellSize = 40;

    // A named mask picture of "data/masks.xml".
    struct Mask
    {
        String name;
        // Engine image handle; -1 when the picture could not be made.
        int32_t image = -1;
    };
    // One picture of an underground layer.
    struct LayerImage
    {
        Properties properties;
        Ref<qoMPImage> image;
    };
    // An underground layer: its pictures (indices into the layer pictures) and two 8-bit masks.
    struct UndergroundLayer
    {
        std::vector<int32_t> images;
        uint8_t mask = 0;
        uint8_t emptyMask = 0;
    };

    // The picture name of the crack images, numbered from 1.
    static constexpr const char* kCrackImage = "gfx/level_tiles/cracks/crack";
    static constexpr const char* kDayNightGradient = "gfx/templates/day_night";
    static constexpr std::array<const char*, 4> kSkyImages = {
        "gfx/level_tiles/BG/sky_day", "gfx/level_tiles/BG/sky_storm", "gfx/level_tiles/BG/sky_sunset",
        "gfx/level_tiles/BG/sky_night"};
    static constexpr std::array<const char*, 3> kMarkerImages = {
        "gfx/extra/activity_ban", "gfx/extra/lock_ban_up", "gfx/level_tiles/map_obj/res_markers/res_bg"};
    // The world's particle effects, made by the images stage.
    static constexpr std::array<const char*, 6> kEmitterNames = {
        "tile_breaking", "tile_highlight", "tile_highlight_fishing", "tile_highlight_harvest",
        "tile_highlight_water", "tile_building"};
    // The file of resource-to-planet bindings, the game's and each enabled mod's.
    static constexpr const char* kResourceBindFile = "data/resource_bind.xml";
    // Data-source kinds of the loading stages.
    static constexpr int kResourcesKind = 0;
    static constexpr int kRecipesKind = 4;
    static constexpr int kBlocksKind = 5;
    static constexpr int kItemsKind = 6;
    static constexpr int kRemovedItemsKind = 10;

    // An empty world: no grid, width and height 0, no data.
    World();
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Takes the cell size from the configuration's "blocksize" (kept when it is not positive).
    void Reset();
    // The grid size in cells, each clamped to 0..kMaxSize.
    void Resize(int32_t width, int32_t height);

    // The view: the screen size in pixels and the camera offset (world to screen). Stand-in: set
    // directly; the engine's screen size at reset and the camera's moves come with the world.
    void SetScreenSize(int32_t width, int32_t height)
    {
        m_screenWidth = width;
        m_screenHeight = height;
    }
    int32_t GetScreenWidth() const { return m_screenWidth; }
    int32_t GetScreenHeight() const { return m_screenHeight; }
    const vec2f& GetCameraOffset() const { return m_cameraOffset; }
    void SetCameraOffset(const vec2f& offset) { m_cameraOffset = offset; }
    // The world point under a screen point: screen / zoom - camera offset, per axis.
    vec2f ScreenToWorld(float x, float y) const
    {
        const float zoom = Scale::GetZoom();
        return vec2f(x / zoom - m_cameraOffset.x, y / zoom - m_cameraOffset.y);
    }

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetCellSize() const { return m_cellSize; }

    // Loading stages, run one a frame in this order by the running game (and by the world
    // editor): the path names the stage; the files come from the data sources of its kind, the
    // game's first and then every enabled mod's.
    // 1. The data sources afresh, the resource definitions, the removed names and the planet
    //    bindings.
    void LoadVoduvResources(const String& path);
    void LoadRemovedResources();
    // 2. Recipes whose product exists, each linked from its product.
    void LoadRecipes(const String& path);
    // 3. Item templates.
    void LoadItems(const String& path);
    // 4. The block table: top-level blocks, their parts and children, the resource links and the
    //    drop lists. A mod name loads only that mod on top of the game's blocks; a property
    //    filter above 0 keeps only the top-level blocks with that property.
    void LoadBlocks(const String& path, const String& modName, int32_t propertyFilter);
    // Reads the "block" children of a shape or "childs" element as parts of the parent, from
    // nextId on; returns the next free id.
    int32_t LoadChildBlocks(engXmlNode element, int32_t nextId, BlockType* parent);
    // 5. Masks, crack pictures, underground layers and the day and night gradient.
    void LoadMasks(const String& path);
    // The pictures base, base1, base2 ... that exist (base itself may be missing).
    void LoadLayerImages(const String& base, std::vector<Ref<qoMPImage>>& out);
    // 6. Sky and marker pictures, the snow-surface border and the world's particle effects.
    void LoadImages();
    // 7. The cached dirt, sand and lava indices, and new houses and trees.
    void InitServices();

    // Data look-ups; the first match in table order.
    BlockType* FindBlockTypeByName(const HashString& name) const;
    BlockType* GetBlockType(int32_t index) const;
    int32_t FindResourceIndex(const HashString& name) const;
    Item* FindItem(const HashString& name) const;
    Recipe* FindRecipe(const HashString& name);

    ModDataSources& GetDataSources() { return m_dataSources; }
    std::vector<VoduvResource>& GetResources() { return m_resources; }
    const std::vector<VoduvResource>& GetResources() const { return m_resources; }
    const std::vector<HashString>& GetRemovedResources() const { return m_removedResources; }
    std::vector<Recipe>& GetRecipes() { return m_recipes; }
    const std::vector<Ref<Item>>& GetItems() const { return m_items; }
    const std::vector<std::unique_ptr<BlockType>>& GetBlockTypes() const { return m_blockTypes; }
    std::vector<BlockType*>& GetAnimatedBlockTypes() { return m_animatedBlockTypes; }
    const std::vector<Mask>& GetMasks() const { return m_masks; }
    const std::vector<int32_t>& GetCrackImages() const { return m_crackImages; }
    const std::vector<LayerImage>& GetLayerImages() const { return m_layerImages; }
    const std::vector<UndergroundLayer>& GetUndergroundLayers() const { return m_undergroundLayers; }
    int32_t GetDayNightGradient() const { return m_dayNightGradient; }
    const std::array<int32_t, 4>& GetSkyImages() const { return m_skyImages; }
    const std::array<int32_t, 3>& GetMarkerImages() const { return m_markerImages; }
    Border* GetSnowSurfaceBorder() const { return m_snowSurface.Get(); }
    // The started effect of kEmitterNames[index]; null when it does not exist.
    engParticleEmitterRef* GetWorldEmitter(size_t index) const;
    int32_t GetDirtIndex() const { return m_dirtIndex; }
    int32_t GetSandIndex() const { return m_sandIndex; }
    int32_t GetLavaIndex() const { return m_lavaIndex; }
    Houses* GetHouses() const { return m_houses.Get(); }
    Trees* GetTrees() const { return m_trees.Get(); }

private:
    // The game's sources of a kind, then every enabled mod's.
    void AssembleDocument(engXml& document, int kind) const;
    void BindResourcesToPlanets();
    void ReleaseMasks();
    void ReleaseImages();

    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_cellSize = kInitialCellSize;
    int32_t m_screenWidth = 0;
    int32_t m_screenHeight = 0;
    vec2f m_cameraOffset;

    ModDataSources m_dataSources;
    std::vector<VoduvResource> m_resources;
    std::vector<HashString> m_removedResources;
    std::vector<Recipe> m_recipes;
    std::vector<Ref<Item>> m_items;
    std::vector<std::unique_ptr<BlockType>> m_blockTypes;
    std::vector<BlockType*> m_animatedBlockTypes;
    std::vector<Mask> m_masks;
    std::vector<int32_t> m_crackImages;
    std::vector<LayerImage> m_layerImages;
    std::vector<UndergroundLayer> m_undergroundLayers;
    int32_t m_dayNightGradient = -1;
    std::array<int32_t, 4> m_skyImages;
    std::array<int32_t, 3> m_markerImages;
    Ref<Border> m_snowSurface;
    std::array<std::unique_ptr<engParticleEmitterRef>, kEmitterNames.size()> m_emitters;
    int32_t m_dirtIndex = -1;
    int32_t m_sandIndex = -1;
    int32_t m_lavaIndex = -1;
    Ref<Houses> m_houses;
    Ref<Trees> m_trees;
};

// The world in use: set when a level is generated or loaded, cleared when the running game ends.
// Every new game object remembers it.
inline World* CurrentWorld = nullptr;
