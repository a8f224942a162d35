// The block world of a running game: the grid of cells with its half-resolution background grid,
// the world's variables, its save stream and state block, and the game's data definitions with
// their loading stages (resources, recipes, items, block types, masks, images and services).
// The data lies in member objects by topic, each in its own header: the grid, the background, the
// level state, the view and the edit state here by value; the data definitions, the pictures, the
// entities and the lights behind pointers, so that this header needs none of their classes. Files
// that only name cells include WorldTypes.h.
#pragma once

#include "Source/Game/objects/CollisionManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/LightWorld.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/WorldBackgroundGrid.h"
#include "Source/Game/world/WorldCellEdits.h"
#include "Source/Game/world/WorldCellGrid.h"
#include "Source/Game/world/WorldDayNight.h"
#include "Source/Game/world/WorldDrawState.h"
#include "Source/Game/world/WorldDrops.h"
#include "Source/Game/world/WorldEditValues.h"
#include "Source/Game/world/WorldFallingBlocks.h"
#include "Source/Game/world/WorldLevelValues.h"
#include "Source/Game/world/WorldPassInfo.h"
#include "Source/Game/world/WorldStock.h"
#include "Source/Game/world/WorldTypes.h"
#include "Source/Game/world/WorldViewValues.h"
#include "core/BaseString.h"
#include "core/Color3i.h"
#include "core/HashString.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BAEContainer;
class BlockType;
class Border;
struct Color4i;
class DynamicEntity;
class engImage;
class engParticleEmitterRef;
class engXml;
class engXmlNode;
class GameObject;
class Houses;
class IRoomRegistry;
class IByteStream;
class Item;
class ItemEntity;
class ModDataSources;
class qoMPImage;
class Recipe;
class StaticLightsTree;
class Trees;
class VoduvResource;
class WorldLighting;
struct PropertyValue;
struct StaticLight;
struct WorldDefinitions;
struct WorldEntityLists;
struct WorldFrameState;
struct WorldLayerImage;
struct WorldMask;
struct WorldUndergroundLayer;
struct WorldVisuals;

// Final, so that its own calls of the interfaces' operations are direct.
// The level's values, the view's and the edit state's, with their accessors, come from the
// topic bases.
class World final : public ReferenceCount,
                    public WorldLevelValues,
                    public WorldViewValues,
                    public WorldEditValues,
                    public IGameWorld,
                    public ILightWorld,
                    public IRenderWorld
{
public:
    static constexpr int32_t kMaxSize = kMaxWorldSize;
    // The cell size a world has until Reset reads the configured one.
    static constexpr int32_t kInitialCellSize = kInitialWorldCellSize;

    // The records of the pictures (WorldVisuals.h).
    using Mask = WorldMask;
    using LayerImage = WorldLayerImage;
    using UndergroundLayer = WorldUndergroundLayer;

    // The world's particle effects, made by the images stage.
    static constexpr std::array<const char*, 6> kEmitterNames = {"tile_breaking",          "tile_highlight",
                                                                 "tile_highlight_fishing", "tile_highlight_harvest",
                                                                 "tile_highlight_water",   "tile_building"};
    // The file of resource-to-planet bindings, the game's and each enabled mod's.
    static constexpr const char* kResourceBindFile = "data/resource_bind.xml";

    // An empty world: no grid, width and height 0, no data.
    World();
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- Set-up ----
    // Forgets the grid (no cells, size 0, horizon 0) and takes the cell size from "blocksize"
    // (kept when it is not positive). Releasing an old grid is ClearContents' job.
    void Reset();
    // A new empty grid: every cell as a new WorldCell (hidden), every background record new;
    // the horizon row is height / 2. Sizes are clamped to 0..kMaxSize. The item templates are
    // read again from the data ("data/items.xml" and its overlays).
    void Create(int32_t width, int32_t height);
    // Empties the world's contents (ClearContents), then makes a new grid: every cell without
    // blocks, hidden, with a random front and back tile variant; every background record new. The
    // horizon row is height / 2, the start cell the middle, the reset flag is cleared, and the
    // next view refresh takes the camera offset as its previous one (WorldResize.cpp).
    void Resize(int32_t width, int32_t height);
    // A new grid of the size that keeps each old cell's blocks, flags, water, extra flags,
    // neighbour mask and tile variants where the cell still exists; new cells are empty with
    // variant byte 0. The background is made anew, the horizon row is height / 2. Nothing when
    // the size is unchanged.
    void ResizeKeep(int32_t width, int32_t height);
    // Empties the front layer of every placed entity's cell.
    void ClearBlocksUnderEntities();
    // Empties the grid and the world's contents (variables, areas, marks, lists); the data
    // definitions stay.
    void ClearContents();
    // Moves every cell from the column on one column right (the last column is lost); the cell at
    // the column loses its front and back block.
    void InsertColumn(int32_t column);
    // The default placement properties of an area file.
    void ResetAreaProperties();
    // Makes this world a copy of the other (the world editor's preview): its size, block table
    // (the same block types, which must outlive both worlds), resources, region marks, masks and
    // item templates, each cell's blocks, flags and bytes, and its placed entities made anew
    // from the templates at the same positions.
    void CopyFrom(const World& other);
    // Puts the start entity's cell, else the middle of the used bounds, in the middle of the view.
    void CenterCameraOnStart();
    // The pass the running game calls once every manager has loaded: placed entities whose
    // template has "remove_after_load" are marked removed, every other one hears that loading
    // is over.
    void AfterLoad();

    // ---- Level generation's steps: forwards to WorldAreaPaste (WorldAreaPaste.h says what each does) ----
    void StampTemplate(int32_t x, int32_t y, World& stamp, bool useStartCell, int32_t thirdIndex);
    std::vector<ItemEntity*> PasteArea(int32_t x, int32_t y, const World& area, bool anchorAtStart, int32_t thirdIndex);
    static std::array<int32_t, 4> AreaRect(const World& area);
    void StretchByRegionMarks();
    // The world editor's preview laid out from its region marks the way level generation lays out
    // an area before placing it: each mark repeated a count drawn from its range, one mark of a
    // group chosen (StretchByRegionMarks); the stretched marks stay for the view to show.
    void BuildSegmentPreview();

    // ---- Entities ----
    // A new entity for the template, given the template: an object of the class the template
    // names when that is a placed entity (none when it is another class), else an object of the
    // class its properties choose (ChooseEntityClass). Null without a template. Stand-in: a
    // chosen class that is not registered in the game-object factory yet is made as a plain
    // ItemEntity; the entity classes register themselves as their subsystems come.
    Ref<ItemEntity> NewEntityForTemplate(Item* item);
    // The name of the entity class the template's properties choose, the first in a fixed order
    // of properties; "ItemEntity" when it has none of them.
    static const char* ChooseEntityClass(const Item& item);
    // Places an entity of the template (or the entity given) at the cell with the block index and
    // appends it to the placed entities; null without a template or when none could be made. At a
    // real cell (not InvalidCellPosition) the template's "create_sound" plays and a lit template
    // adds its static light. In a networked game, with the network send switch on, the peers are
    // told of the new entity through the entity change queue (not for signs, horns and the
    // players' own entities). Stand-in: the server's entities (message 83) and creature templates
    // come with the server side and the creature factory.
    ItemEntity* CreateItemEntity(Item* item, const CellPos& cell, ItemEntity* entity, int32_t blockIndex) override;
    // Appends a dropped resource entity.
    void AddDroppedEntity(DynamicEntity* entity);
    const std::vector<Ref<ItemEntity>>& GetItemEntities() const override;
    const std::vector<Ref<DynamicEntity>>& GetDroppedEntities() const override;
    // The placed entity with the network id; null for 0 and when there is none.
    ItemEntity* FindItemEntityByGuid(uint64_t id) const;

    // ---- Area files ----
    // Writes the current save version and the save stream through path + ".tmp", then replaces
    // path (engFileSys::SaveReplacing: the old file kept as path + ".bak", safe against a crash
    // at any moment); false when anything failed, path then unchanged.
    bool SaveToFile(const std::string& path);
    // Clears the world and reads an area file; a reference world lends its item templates and
    // block table. A file that is missing or does not load while path + ".bak" exists is logged
    // and the backup read instead. False on failure, the world then empty.
    bool LoadFromFile(const std::string& path, const World* reference);
    // Reads only the front of an area file: bounds, start cell and variables.
    bool ReadAreaHeader(const std::string& path);

    // ---- Save stream and state block ----
    void SaveWorld(IByteStream& stream);
    // Reads the stream into this (cleared) world at the current load version. The reference
    // world's block table resolves the saved block names when given.
    bool LoadWorld(IByteStream& stream, const World* reference);
    void SaveState(IByteStream& stream);
    // Clears the world and reads the state block; false leaves an empty world.
    bool LoadState(IByteStream& stream);

    // The view (WorldViewValues.h): the screen size in pixels and the camera offset.
    int32_t GetScreenWidth() const override { return m_view.screenWidth; }
    int32_t GetScreenHeight() const override { return m_view.screenHeight; }
    const vec2f& GetCameraOffset() const override { return m_view.cameraOffset; }
    // Stores the offset, then clamps it to the world's edges in a game world.
    void SetCameraOffset(float x, float y);
    void SetCameraOffset(const vec2f& offset) { SetCameraOffset(offset.x, offset.y); }
    // Once a frame and when a world starts: takes over the previous offset at the first refresh
    // and derives the zoomed cell size and offset and the screen size in world units.
    void UpdateView();
    // Puts the world point at the middle of the view (of the last refresh), then clamps.
    void CenterCameraAt(const vec2f& point);
    // Scrolling the pointer asks for, in screen pixels; the world update applies it.
    void ScrollBy(float dx, float dy);
    void ScrollByPoint(const vec2f& delta) { ScrollBy(delta.x, delta.y); }
    const vec2f& GetViewSize() const override { return m_view.viewSize; }
    // The world point under a screen point: screen / zoom - camera offset, per axis.
    vec2f ScreenToWorld(float x, float y) const override;

    // ---- Grid ----
    int32_t GetWidth() const override { return m_grid.width; }
    int32_t GetHeight() const override { return m_grid.height; }
    int32_t GetCellSize() const override { return m_grid.cellSize; }
    bool IsInside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_grid.width && y < m_grid.height; }
    bool IsInside(const CellPos& c) const { return IsInside(c.x, c.y); }
    int32_t CellToIndex(int32_t x, int32_t y) const { return x + y * m_grid.width; }
    CellPos IndexToCell(int32_t index) const override;
    WorldCell* GetCell(int32_t x, int32_t y)
    {
        return IsInside(x, y) ? &m_grid.cells[static_cast<size_t>(CellToIndex(x, y))] : nullptr;
    }
    const WorldCell* GetCell(int32_t x, int32_t y) const final
    {
        return IsInside(x, y) ? &m_grid.cells[static_cast<size_t>(CellToIndex(x, y))] : nullptr;
    }
    WorldCell* GetCell(const CellPos& c) { return GetCell(c.x, c.y); }
    const WorldCell* GetCell(const CellPos& c) const override { return GetCell(c.x, c.y); }
    WorldCell* GetCellByIndex(int32_t index);
    const std::vector<WorldCell>& GetCells() const { return m_grid.cells; }
    // The background record of the 2 x 2 block holding the cell; null outside the grid.
    BackgroundCell* GetBackgroundCell(int32_t x, int32_t y);
    const std::vector<BackgroundCell>& GetBackgroundCells() const { return m_background.records; }
    // Columns and rows of 2 x 2 blocks that the cells cover (odd sizes round up).
    int32_t GetBackgroundWidth() const { return (m_grid.width + 1) / 2; }
    int32_t GetBackgroundHeight() const { return (m_grid.height + 1) / 2; }
    // The records a grid has and the world stream holds (WorldBackgroundGrid::SavedCount).
    size_t GetBackgroundRecordCount() const { return WorldBackgroundGrid::SavedCount(m_grid.width, m_grid.height); }

    int32_t GetFrontBlockIndex(int32_t x, int32_t y) const override;
    int32_t GetBackBlockIndex(int32_t x, int32_t y) const;
    int32_t GetThirdBlockIndex(int32_t x, int32_t y) const;
    // Read straight from the cell and the type table, inline: the move tests of every path search
    // ask it for several cells of every node.
    BlockType* GetFrontBlock(int32_t x, int32_t y) const final
    {
        if (!IsInside(x, y))
            return nullptr;
        const auto index = static_cast<uint32_t>(m_grid.cells[static_cast<size_t>(CellToIndex(x, y))].front);
        return index < m_blockTypes->size() ? (*m_blockTypes)[index].get() : nullptr;
    }
    // The front block, else the back block, else null.
    BlockType* GetBlockAt(int32_t x, int32_t y) const override;
    bool HasAnyBlock(int32_t x, int32_t y) const;
    bool HasBackOnly(int32_t x, int32_t y) const;
    bool IsCellHidden(const CellPos& c) const override { return TestCellFlags(c.x, c.y, CellFlags::kHidden); }

    // ---- Cell flags ----
    bool TestCellFlags(int32_t x, int32_t y, uint16_t mask) const override;
    // ORs the bits in; a change in a network game is queued for the peers while sending is on.
    void SetCellFlags(int32_t x, int32_t y, uint16_t bits) override;
    void ClearCellFlags(int32_t x, int32_t y, uint16_t bits);
    void AssignCellFlags(int32_t x, int32_t y, uint16_t value);
    void SetCellExtraFlags(int32_t x, int32_t y, uint8_t bits);
    // One entry per cell: a changed value replaces the queued one and clears its sent byte.
    void QueueCellFlagsChange(const CellPos& cell, uint16_t value);
    // Radius 1 clears the cell's hidden flag alone, without events or network sending; any other
    // radius reveals a disc through RevealCellsInRadius.
    void RevealCells(const CellPos& centre, int32_t radius);

    // ---- Block and property queries (false outside the grid, for an empty cell or an index
    // outside the block table) ----
    bool FrontBlockHasProperty(int32_t x, int32_t y, int32_t property) const override;
    bool FrontBlockHasPropertyAt(const CellPos& c, int32_t property) const;
    bool FrontBlockHasAnyOf(int32_t x, int32_t y, std::initializer_list<int32_t> properties, bool includeBase) const;
    // On the front block, or the back block when the cell has no front block.
    bool BlockHasAnyProperty(int32_t x, int32_t y, bool includeBase, std::initializer_list<int32_t> properties) const;
    bool BlockHasAllProperties(int32_t x, int32_t y, bool includeBase, std::initializer_list<int32_t> properties) const;
    bool FrontBlockIs(int32_t x, int32_t y, uint32_t nameHash) const;
    bool CellMatchesPlacement(int32_t x, int32_t y, int32_t typeIndex, int32_t shapeKind) const;
    bool CellHasBlockId(const CellPos& c, int32_t id) const;
    bool HasCellMark(const CellPos& c) const;
    // The row of the tile pattern table matching a neighbour mask; 255 for mask 0, 0 for none.
    static uint8_t MatchNeighbourPattern(uint8_t mask);
    // Readiness codes of a job at a cell (WorldJobReadiness.cpp).
    static constexpr int32_t kJobInvalid = 0;
    static constexpr int32_t kJobBlocked = 1;
    static constexpr int32_t kJobReady = 5;
    static constexpr int32_t kJobNotReadyToCollect = 6;
    // Whether a job that removes removeBlock (-1 none) from the layer (1 front, 0 back) of the
    // cell can be worked: kJobReady for a hidden cell or a job with a target; kJobInvalid when the
    // layer's block is not the one to remove, it has "no_break" or the layer is locked (a water
    // job: when the cell holds no water); kJobNotReadyToCollect for a "plant" block whose extra
    // flags lie from 32 to 95; kJobBlocked when the work is obstructed (IsWorkObstructed, entities
    // for a front-layer job); else kJobReady.
    int32_t GetJobReadiness(const CellPos& cell, int32_t layer, int32_t removeBlock, bool hasTarget) const;
    // The dig placement check of a cell: kJobReady when its block (front, else back) may be dug,
    // and with the tests also when the cell is hidden (hiddenTest) or holds water (waterTest);
    // kJobBlocked when the work is obstructed (IsWorkObstructed); kJobInvalid outside the grid,
    // without a block, for a "no_break" block or a locked layer.
    int32_t CheckPlacement(const CellPos& cell, bool hiddenTest, bool waterTest) const;
    // Whether something keeps the block type of a cell from being worked: a block above with
    // "nodigunder" of another shape, and for a front block (entities) a placed entity whose box
    // holds the cell (its own cell or the zone below it kept from digging) or an object tagged
    // "dig_obstacle" whose box holds the centre of the cell above.
    bool IsWorkObstructed(const CellPos& cell, const BlockType& type, bool entities) const;

    // ---- Whole-grid operations ----
    // Copies the cells of the rectangle {x, y, width, height} to the same place relative to dest;
    // cells whose source or destination lies outside the grid are skipped.
    void CopyCellRect(const std::array<int32_t, 4>& rect, const CellPos& dest);
    // Moves the used rectangle into the middle of a new grid of the same size.
    void CenterContent();
    // Bounding box of the cells holding a front or back block (min x, min y, max x, max y); the
    // whole grid (0, 0, width, height) when no cell holds one.
    void ComputeUsedBounds();
    const std::array<int32_t, 4>& GetUsedBounds() const { return m_grid.usedBounds; }
    void SetColumnStopRow(int32_t column, int32_t row);
    int32_t GetColumnStopRow(int32_t column) const;
    CellPos ScreenToCellClamped(float screenX, float screenY) const;

    // ---- World values ----
    int32_t GetHorizonRow() const override { return m_level.horizonRow; }
    const CellPos& GetStartCell() const override { return m_level.startCell; }
    // The colony's home cell; (0, 0) while none is set.
    const CellPos& GetHomeCell() const override { return m_level.homeCell; }
    std::vector<StaticLight>& GetStaticLights();
    int32_t GetDayPhase() const override { return m_level.dayPhase; }

    // ---- Planet type, backgrounds and background caves (WorldBackgrounds.cpp) ----
    // Nothing when the hash is the stored one. Otherwise stores the planet type's hash and name;
    // outside the world editor it then loads the background layers for the name and the parallax
    // sets of the planet's background name ("parallax/NAME", else "parallax/all").
    void SetPlanetType(const HashString& name);
    // Gives a background cell without a tile an id from the first background set that its
    // neighbours with a tile match; a cell outside the background grid, or one no set matches,
    // stays as it is.
    void ChooseBackgroundTile(int32_t bx, int32_t by);
    // Loads the block types' pictures again, then the borders and the parallax pictures.
    void ReloadVisuals();
    // Fills the background grid below the horizon row with random ids of the first background
    // set (the rock) and the default colour; nothing without a background set.
    void FillBackgroundBelowHorizon();
    // Once per world when it is ready: fills the background below the horizon with rock
    // (FillBackgroundBelowHorizon) and carves the caves around the named areas and the great
    // portal, each registering a parallax region.
    void CarveBackgroundCaves();
    // Opens up to budget 2 x 2 blocks of background cells breadth-first from the start (in
    // background cells), each neighbour joining with the chance in percent; the walls in front
    // are removed where the cells allow it (flag 0x800, or 0x100 with alsoRoomCells, or all with
    // clearAllWalls). True when anything was carved.
    bool CarveBackgroundCave(const CellPos& start, int32_t budget, float chance, bool alsoRoomCells,
                             bool clearAllWalls);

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

    // ---- Frame update (WorldUpdate.cpp) ----
    // The world's own work of one frame, in a fixed order: the lava-bottom heat and the day and
    // night cycle (in a game world), blink markers, the animated block types' and the world's
    // effects, resource glows, the resource-marker scan every 10 s, sound anchors, cell marks,
    // timed block removals (one a frame), dropped entities, placed entities with their
    // once-a-second call and their removal once their life ran out, and last the parallax, trees
    // and houses.
    void Update(float dt);
    // Applies the scroll asked for since the last step: the camera offset moves by it over the
    // zoom and, in a game world, stays over the grid.
    void ApplyPendingScroll();
    // The cell under the centre of the view.
    CellPos GetScreenCenterCell() const;
    // The markers, glows, resource markers, sound anchors and timers of the frame update.
    WorldFrameState& GetFrameState() { return *m_frame; }
    // The block animation effects of the cells (advanced by Update, read by the grid drawing).
    BAEContainer& GetBlockEffects() { return *m_blockEffects; }
    const BAEContainer& GetBlockEffects() const { return *m_blockEffects; }
    // Destroys a block of the cell, or the placed entity with the id entityId (not 0) instead
    // (WorldCrash.cpp). blockIndex -1 takes whatever stands there, front layer first; any other
    // index only a block whose id or base index equals it. A column block takes its whole run
    // (bottom first), a row block with "row_crash" its row, and dependent blocks above, below
    // and behind go too. With drop set the drops are thrown out; a destruction with a digger or
    // credited counts as the colony's (experience, the coin reward, events). Nothing outside
    // the grid, for a "no_break" block or a locked layer.
    void CrashBlock(int32_t x, int32_t y, int32_t blockIndex, uint64_t diggerId, uint64_t entityId, bool credited,
                    bool drop);
    // Appends {grid index, game clock} to the dig history; the oldest entry goes once it is older
    // than max(300 s, the dig listener's time), then tells the listener (IWorldDigListener.h) with
    // the digger's id. Nothing outside the grid.
    void RecordDig(int32_t x, int32_t y, uint64_t diggerId);
    // The dig history, oldest first.
    const std::vector<WorldDigRecord>& GetDigHistory() const { return m_level.running.digHistory; }
    void ClearDigHistory() { m_level.running.digHistory.clear(); }
    // Queues a fall check for the grid index unless one is queued; the number of requests when
    // one was already queued, else 0 (WorldFallingBlocks::AddFallCheck).
    int32_t AddCellEffect(int32_t gridIndex, uint8_t slow, uint8_t landed, int32_t row);
    std::vector<WorldCellEffect>& GetCellEffects() { return m_falling.GetFallChecks(); }

    // ---- Falling and sliding blocks (WorldFallingBlocks.h, WorldFalling.cpp) ----
    // The falling work of one frame, run by Update while no reset is pending.
    void UpdateFallingBlocks(float dt) { m_falling.Update(*this, dt); }
    bool IsFreeForFall(int32_t x, int32_t y) const { return m_falling.IsFreeForFall(*this, x, y); }
    std::vector<WorldFallingBlock>& GetFallingBlocks() { return m_falling.GetFalling(); }
    std::vector<WorldMovingBlock>& GetMovingBlocks() { return m_falling.GetMoving(); }
    const WorldFallingBlock* FindFallingBlockFrom(const CellPos& source) const { return m_falling.FindFrom(source); }
    void RemoveFallingBlocksFrom(const CellPos& source) { m_falling.RemoveFrom(source); }
    // Applies the host's falling-block message on a peer.
    bool ApplyFallingBlock(const uint8_t* data, size_t size) { return m_falling.Apply(*this, data, size); }
    void SetWakeSuppress(bool on) { m_falling.SetWakeSuppress(on); }
    // The blocks on the move, their lists and their frame work.
    WorldFallingBlocks& GetFalling() { return m_falling; }
    const WorldFallingBlocks& GetFalling() const { return m_falling; }
    // Lets the first sound anchored at the cell go (it fades out in the next frame update); nothing
    // when no sound is anchored there.
    void ReleaseSoundAnchor(int32_t x, int32_t y);
    // Wakes the water of the eight neighbours of the cell.
    void WakeWaterAround(int32_t x, int32_t y);
    // Process-wide counters of destroyed pyramid blocks and of devices the colony built.
    static int32_t GetPyramidBlockCount();
    static int32_t GetBuiltDeviceCount();
    static void SetBuiltDeviceCount(int32_t count);

    // ---- Shaped blocks (WorldShapes.cpp) ----
    // Places the block type by its shape kind: a column re-chooses the segments of its run, a row or
    // a wall is placed and the segments around it re-chosen, any other type goes into the front
    // layer (choosing a variant unless it has "rune"). Nothing outside the grid or for an index
    // without a type.
    void PlaceBlock(int32_t x, int32_t y, int32_t blockIndex, bool chooseVariant);
    // With place, puts the type itself into the cell; then re-chooses the row segments of the 3 x 3
    // cells around it by their neighbours.
    void PlaceRowBlock(int32_t x, int32_t y, int32_t blockIndex, bool place);
    // The same for walls; a cell with flag 0x80 met in the 3 x 3 order stops the re-choosing.
    void PlaceWallBlock(int32_t x, int32_t y, int32_t blockIndex, bool place);
    // Whether the cell holds a segment of a shape of the kind (colony-built cells only, outside the
    // world editor); with a type index (not negative) the segment must share that type's base.
    bool IsShapePart(int32_t x, int32_t y, int32_t kind, int32_t typeIndex) const;

    // ---- Tables, and using a cell (WorldTables.cpp) ----
    // Lays one unit of the resource from the colony's stock on the table at the cell, when the
    // table has room ("table" 1: 5 items, 3 or none: 12, any other: 9), and arranges the pile.
    // True when a unit was laid.
    bool PlaceOnTable(const CellPos& cell, int32_t resourceIndex);
    // Arranges the dropped entities lying at the cell (rest state 1) into a pile.
    void ArrangePile(const CellPos& cell);
    // The dropped entities at the cell whose rest state is the one given, appended to out.
    std::vector<DynamicEntity*>& FindDroppedAt(const CellPos& cell, int32_t restState,
                                               std::vector<DynamicEntity*>& out) const;
    // The player uses the cell: a door opens or shuts, else the animal trap and the static portal
    // there are used; in the running game's crasher mode the cell's block is destroyed (a door
    // only toggles). In a networked game only the side that may act on the cell uses it.
    void UseCell(int32_t x, int32_t y);

    // ---- Building and cell marks (WorldBuild.cpp) ----
    // Builds a block of the type at the cell: an entity for a type that names an item template,
    // water for a water type, a seed in front; a "crash_back" block replaces the wall of a cell
    // with only a wall; with force, an "ontop" type or a cell with only a wall the block goes in
    // front, otherwise into the back layer. Then the cell's flags, lights, passage mirroring,
    // block instance, water and timed crash. colonyWork marks the dwarves' and the player's
    // builds (the device count). Nothing for an index outside the table or a cell outside.
    void BuildBlock(int32_t x, int32_t y, int32_t blockIndex, bool colonyWork, bool force);
    // BuildBlock with the block type the resource builds; nothing when it builds none.
    void BuildResourceBlock(int32_t x, int32_t y, int32_t resourceIndex, bool colonyWork, bool force);
    // Set once any block was built in this run of the program.
    static bool HasBlockBeenBuilt();
    // Whether a block of the type (the cell's front block when null) is drawn mirrored at the
    // cell: an "align" type by its neighbour, a door by the closed sides above and below.
    bool IsPassageMirrored(const BlockType* type, const CellPos& cell) const;
    // A mark of a work order at the cell with the game clock and the owner value; a mark whose
    // owner value is 0 only takes the new time and owner. Nothing outside the grid.
    void MarkCell(const CellPos& cell, int32_t owner);
    // A dig mark with the block's strength, unless the cell has a mark that is not done; the
    // cell is marked either way.
    void MarkCellForStrike(const CellPos& cell, float strength);
    // The mark's worker is released.
    void ReleaseCellMark(const CellPos& cell);
    // Tells the recipe book that the resource was found at the cell (its new-recipe notices);
    // nothing for a change a peer sent in a networked game (the network-send switch off), nor for
    // a resource that is neither -1 nor a mining resource.
    void NotifyResourceFound(const CellPos& cell, int32_t resourceIndex, const String& argument);
    // One dig strike of the strength on the cell's mark: the strike delay starts again, the
    // strength falls (not below 0), a strike of less than half the initial strength is marked
    // weak, and the strike after which one more of the same strength finishes the block sets the
    // break effect. True when no strength is left. False, and nothing changed (not even the cell's
    // flags), outside the grid or for a cell without a mark.
    bool StrikeBlock(const CellPos& cell, float strength);
    // Applies a peer's 20-byte block change (message 23: cell, block index, front flag, value,
    // unowned flag, player) without sending it back. False, and nothing changed, for a message of
    // another size or id, a cell outside the grid or a block index that is neither -1 nor in the
    // table.
    bool ApplyBlockChange(const uint8_t* data, size_t size);

    // ---- Ready pass (WorldReady.cpp) ----
    // Once per world start, after the world was loaded, read or generated: the background caves,
    // the neighbour shapes, grass marks, block objects and pictures, static lights, block
    // instances, frozen water and the entities that stand for blocks of the whole grid, then the
    // start and shop cells. The editor's world (IsEditorWorld) skips grass, water, block instances
    // and creatures.
    void OnWorldReady();
    // Grass can grow on the cell: its front block, else its back block, is dirt (or based on
    // it), it lies at most "params/grassDeep" + 1 rows below the horizon and the cell above is
    // empty.
    bool CanGrassGrowAt(int32_t x, int32_t y) const;

    // ---- Colony stock (WorldStock.h) ----
    bool ChangeResourceStock(int32_t index, int32_t delta, bool notify) override;

    // ---- Drops: forwards to WorldDrops (WorldDrops.h, which says what each does) ----
    std::vector<int32_t>& DropBlockResources(std::vector<int32_t>& resources, int32_t blockIndex, int32_t x, int32_t y,
                                             std::vector<DynamicEntity*>* entities = nullptr);
    std::vector<DynamicEntity*>& DropResourcesAt(std::vector<DynamicEntity*>& out, int32_t resourceIndex,
                                                 int32_t variant, int32_t count, float x, float y, int32_t restState);
    // DropResourcesAt with variant -1.
    std::vector<DynamicEntity*>& DropResources(std::vector<DynamicEntity*>& out, int32_t resourceIndex, int32_t count,
                                               float x, float y, int32_t restState);
    void QueueDropCell(int32_t x, int32_t y, bool force);
    void QueueDynamicCell(int32_t x, int32_t y, bool force);
    void CollectDroppedAt(int32_t x, int32_t y, std::vector<int32_t>& resources, std::vector<int32_t>& containers,
                          int32_t maximum, const vec2f& target);
    CellPos PointToCell(const vec2f& point) const override { return WorldDrops::PointToCell(point, m_grid.cellSize); }
    DynamicEntity* SpawnDroppedResource(int32_t resourceIndex, const vec2f& position, int32_t variant);
    std::vector<DynamicEntity*>& DropBlockAtCell(std::vector<DynamicEntity*>& out, int32_t x, int32_t y,
                                                 int32_t blockIndex, bool includeParent,
                                                 std::vector<int32_t>* resources = nullptr);
    std::vector<DynamicEntity*>& DropCellBlock(std::vector<DynamicEntity*>& out, int32_t x, int32_t y);
    std::vector<DynamicEntity*>& DropResourceAtCell(std::vector<DynamicEntity*>& out, int32_t x, int32_t y,
                                                    int32_t resourceIndex);

    // Data look-ups; the first match in table order.
    BlockType* FindBlockTypeByName(const HashString& name) const;
    BlockType* GetBlockType(int32_t index) const override;
    int32_t FindResourceIndex(const HashString& name) const override;
    Item* FindItem(const HashString& name) const override;
    Recipe* FindRecipe(const HashString& name);

    ModDataSources& GetDataSources();
    std::vector<VoduvResource>& GetResources();
    const std::vector<VoduvResource>& GetResources() const;
    const std::vector<HashString>& GetRemovedResources() const;
    std::vector<Recipe>& GetRecipes();
    const std::vector<Ref<Item>>& GetItems() const override;
    const std::vector<std::shared_ptr<BlockType>>& GetBlockTypes() const;
    std::vector<BlockType*>& GetAnimatedBlockTypes();
    const std::vector<Mask>& GetMasks() const;
    const std::vector<int32_t>& GetCrackImages() const;
    const std::vector<LayerImage>& GetLayerImages() const;
    const std::vector<UndergroundLayer>& GetUndergroundLayers() const;
    int32_t GetDayNightGradient() const;
    const std::array<int32_t, 4>& GetSkyImages() const;
    const std::array<int32_t, 3>& GetMarkerImages() const;
    // The background of a placed entity's far-zoom marker: variant 0 the resource markers' own,
    // variant 1 the second kind; -1 for any other variant or when it is not loaded.
    int32_t GetMiniMarkerImage(int32_t variant) const;
    Border* GetSnowSurfaceBorder() const;
    // The started effect of kEmitterNames[index]; null when it does not exist.
    engParticleEmitterRef* GetWorldEmitter(size_t index) const;
    int32_t GetDirtIndex() const;
    int32_t GetSandIndex() const;
    int32_t GetLavaIndex() const;
    Houses* GetHouses() const;
    // The rooms as the world's own files ask them (null before the services stage).
    IRoomRegistry* GetRoomRegistry() const;
    Trees* GetTrees() const;

    // ---- Cell and block queries (the "none" answer outside the grid or for a missing block) ----
    BlockType* GetBackBlock(int32_t x, int32_t y) const;
    BlockType* GetBlockAtCell(const CellPos& c) const { return GetBlockAt(c.x, c.y); }
    // The front index, else the back index; -1.
    int32_t GetBlockIndexAt(int32_t x, int32_t y) const;
    int32_t GetBlockResourceIndex(int32_t blockIndex) const;
    String GetBlockName(int32_t blockIndex) const;
    uint16_t GetCellFlags(int32_t x, int32_t y) const override;
    uint16_t GetCellFlagsAt(const CellPos& c) const { return GetCellFlags(c.x, c.y); }
    uint8_t GetCellExtraFlags(int32_t x, int32_t y) const;
    int32_t GetCellVariant(int32_t x, int32_t y) const { return GetCellVariantByte(x, y); }
    uint8_t GetCellVariantByte(int32_t x, int32_t y) const;
    // The low 4 bits of the player byte.
    int32_t GetCellPlayer(int32_t x, int32_t y) const override;
    // The front type's value record of the key; a shared empty record without one.
    const PropertyValue& GetFrontBlockValue(const CellPos& c, int32_t key) const;
    // One picture of the type's list: by the back variant, the front variant or the whole byte,
    // modulo the list's length; null outside, for an invalid index or an empty list.
    engImage* GetBackVariantImage(int32_t x, int32_t y, int32_t blockIndex) const;
    engImage* GetFrontVariantImage(int32_t x, int32_t y, int32_t blockIndex) const;
    engImage* GetVariantImage(int32_t x, int32_t y, int32_t blockIndex) const;
    // size x size front indices of the square whose top-left cell is (x - size / 2, y - size / 2),
    // row by row; -1 for cells outside.
    std::vector<int32_t> GetFrontIndicesAround(int32_t x, int32_t y, int32_t size) const;
    // For a column block the top and bottom rows of the cells of the same column shape; false
    // (top = bottom = y) for anything else.
    bool GetColumnSpan(int32_t x, int32_t y, int32_t& top, int32_t& bottom) const;
    int32_t GetColumnHeight(int32_t x, int32_t y) const;
    // Bits 1 above, 2 below, 4 left, 8 right: that neighbour exists and has no back block.
    int32_t GetOpenBackNeighbourMask(int32_t x, int32_t y) const;
    // Which sides of a block of the type at the cell border a lower draw level (low bits 1-8:
    // an empty or flat neighbour, high bits 16-128: a front neighbour drawn below the type).
    int32_t GetLevelEdgeMask(const BlockType* type, int32_t x, int32_t y) const;
    // The tile pattern row of the cell's 8-neighbour mask of front blocks drawn above level 2.
    uint8_t GetSolidNeighbourCode(int32_t x, int32_t y) const;
    Color3i GetBackgroundColorAt(const CellPos& c) const;
    // The per-column cache (made on first use with -1 in every column); -1 outside.
    int32_t GetColumnCache(int32_t column) const { return GetColumnStopRow(column); }
    void ResetColumnCache(int32_t column, int32_t value) { SetColumnStopRow(column, value); }
    // One element of the list chosen by depth under the horizon, with a wavy boundary between
    // the bands; -1 for an empty list.
    int32_t PickDepthLayer(const CellPos& c, const std::vector<int32_t>& list) const;
    // Clears the cell's job mark and marks its cell mark done with the break effect.
    void CompleteCellMark(const CellPos& c, uint8_t breakEffect);

    // ---- Entity searches (in list order) ----
    // Placed entities at the cell that are not destroyed.
    std::vector<ItemEntity*> FindEntitiesAtCell(const CellPos& c) const;
    // The first placed entity at the cell (destroyed ones included) with the property; 0 any.
    ItemEntity* FindItemEntityAt(const CellPos& c, int32_t property) const;
    // Whether FindItemEntityAt(a, propertyA) or FindItemEntityAt(b, propertyB) finds one, in a
    // single walk of the list: a body's floor and footing are asked of two cells at once.
    bool HasItemEntityAtEither(const CellPos& a, int32_t propertyA, const CellPos& b, int32_t propertyB) const;
    std::vector<ItemEntity*> FindEntitiesByTemplate(const HashString& name) const;
    ItemEntity* FindEntityByTemplate(const HashString& name) const;
    // Live placed entities with the property.
    std::vector<ItemEntity*> CollectItemEntities(int32_t property) const override;
    Ref<ItemEntity> TakeItemEntity(ItemEntity* entity) override;
    void ReturnItemEntity(ItemEntity* entity) override;
    ItemEntity* FindItemEntity(int32_t property) const override;
    DynamicEntity* FindDroppedByGuid(uint64_t id) const;

    // ---- What the drawing reads (WorldRenderView.cpp) ----
    View GetRenderView() const override;
    Color3i GetRenderLight(const vec2f& worldPoint) override;
    Color3i GetRenderCellLight(const vec2i& cell) override;
    vec2f RenderScreenToWorld(const vec2f& screen) const override { return ScreenToWorldPoint(screen); }
    vec2i RenderScreenToCell(const vec2f& screen) const override;
    vec2i GetRenderGridSize() const override { return vec2i(m_grid.width, m_grid.height); }
    int32_t GetRenderHorizonRow() const override { return m_level.horizonRow; }
    String GetRenderPlanetName() const override { return m_level.planetTypeName; }
    // The dropped resources of the draw layer, at close zoom only: each whose position is in view
    // and whose cell is not hidden under fog of war, in the light at its position
    // (WorldEntityDraw.cpp).
    void DrawDroppedEntities(int32_t layer) override;
    String GetPlanetBackgroundName(const String& planetName) const override;

    // ---- Coordinates ----
    CellPos ScreenToCell(const vec2f& screen) const;
    vec2f ScreenToWorldPoint(const vec2f& screen) const { return ScreenToWorld(screen.x, screen.y); }
    vec2f WorldToScreen(const vec2f& point) const { return WorldToScreenXY(point.x, point.y); }
    vec2f WorldToScreenXY(float x, float y) const;
    vec2f GetScreenCenterWorld() const;
    // Puts the cell's corner at the middle of the view, unclamped.
    void CenterCameraOnCell(int32_t x, int32_t y);

    // ---- Block-type searches (linear, first match in table order) ----
    int32_t FindBlockTypeIndex(const HashString& name) const;
    BlockType* FindBlockTypeBySdbm(uint32_t hash) const;
    // Indices of the types whose name contains the text (case-sensitive).
    std::vector<int32_t> FindBlockTypesContaining(const String& text) const;
    std::vector<int32_t> FindBlockTypesWithAll(const std::vector<int32_t>& properties) const;
    std::vector<int32_t> FindBlockTypesWithProperty(int32_t property) const;

    // ---- Templates, recipes and resources ----
    Item* FindItemByHash(uint32_t hash) const;
    Item* FindItemWithProperty(int32_t property) const;
    std::vector<Item*> FindItemsWithProperty(int32_t property) const;
    Recipe* GetRecipe(int32_t index);
    int32_t FindRecipeIndexByHash(uint32_t hash) const;
    String GetRecipeName(int32_t index) const;
    VoduvResource* GetResource(int32_t index);
    const VoduvResource* GetResource(int32_t index) const override;
    int32_t FindFirstResourceWithProperty(int32_t property) const;
    std::vector<int32_t> FindResourcesWithProperty(int32_t property) const;
    // Resources whose lower-cased name contains the text (used as given) and, unless the property
    // is 0, have it.
    std::vector<int32_t> FindResourcesByText(const String& text, int32_t property) const;
    BlockType* GetBlockTypeOfResource(int32_t resourceIndex) const;
    String GetResourceName(int32_t index) const;
    int32_t GetStockCount(int32_t index) const override;

    // ---- Cell edits (nothing outside the grid; while the network-send switch is on in a
    // networked game, block changes go to the peers at once and flag changes are queued) ----
    // Puts the block into the front layer (-1 empties it), through the level's substitution
    // table; with the spawn-block switch on the type first makes the object it names, and a type
    // that spawns a creature makes the creature instead. chooseVariant picks a front tile variant
    // unlike the left and upper neighbours'.
    void SetFrontBlock(int32_t x, int32_t y, int32_t blockIndex, bool chooseVariant,
                       GameObject* objectArgument = nullptr);
    void SetFrontBlockWithInstance(int32_t x, int32_t y, int32_t blockIndex, bool chooseVariant);
    // Puts the block into the back layer with a random back variant; -1 empties it.
    void SetBackBlock(int32_t x, int32_t y, int32_t blockIndex);
    // SetBackBlock, then a "same_as_neighbors" wall takes the back variant of the first nearby
    // cell with the same wall.
    void SetBackBlockMatched(int32_t x, int32_t y, int32_t blockIndex);
    void SetCellVariant(int32_t x, int32_t y, uint8_t variants);
    void SetCellPlayer(int32_t x, int32_t y, int32_t player);
    // Recomputes the neighbour shape of the 3 x 3 cells around the cell.
    void UpdateNeighbourMasks(int32_t x, int32_t y);
    // The same for every cell of the grid (a read world's cells come without it).
    void UpdateAllNeighbourMasks();
    // Records a game time for the cell index; an index outside the grid is ignored.
    void StampCellTime(int32_t index, float time);
    // The recorded time of a cell index, or -1 when none was recorded.
    float GetCellTime(int32_t index) const;
    // The 20-byte block-change message 23 to the peers; a front change not marked unowned also
    // stamps the local player's number into the cell.
    void SendBlockChange(int32_t x, int32_t y, int32_t blockIndex, bool front, uint8_t value, bool unowned);

    // ---- Contents: used bounds, crop and block substitution ----
    // Grows the used bounds to include the cell.
    void ExtendUsedBounds(int32_t x, int32_t y);
    // Cuts the grid to the used bounds with a margin of 3 cells (an editor command); cells, placed
    // entities and region marks move with it. Nothing when the bounds span the whole grid.
    void CropToUsedBounds();
    // The substitution table from the level's block replacements; every block name is added to
    // the level's list.
    void RebuildBlockRemap();
    // The block index that placing the block puts into the grid.
    int32_t RemapBlock(int32_t blockIndex) const;

    // ---- Work and build checks ----
    // Work status codes and build check statuses.
    static constexpr int32_t kWorkNothing = 0;
    static constexpr int32_t kWorkBlocked = 1;
    static constexpr int32_t kWorkable = 5;
    static constexpr int32_t kWorkRipePlant = 6;
    static constexpr int32_t kBuildOk = 0;
    static constexpr int32_t kBuildNeedsBacking = 1;
    static constexpr int32_t kBuildRefused = 2;
    // What can be done at a cell: kinds bit 1 blocks, bit 2 water; a hidden cell is workable
    // unless ignoreHidden.
    int32_t GetCellWorkStatus(const CellPos& c, int32_t kinds, bool ignoreHidden) const;
    int32_t GetCellWorkStatusAt(int32_t x, int32_t y, int32_t kinds) const;
    // Whether the block type may be built at the cell (with the back block, -1 none); the status
    // and the cell that decided it are kept for the build preview.
    bool CheckBuild(int32_t x, int32_t y, int32_t blockIndex, int32_t backIndex);
    bool CheckBuildAtPoint(const vec2f& point, int32_t blockIndex, int32_t backIndex);
    bool CanBuildResource(const CellPos& c, int32_t resourceIndex, int32_t backResourceIndex);
    bool CanBuildResourceAt(int32_t x, int32_t y, int32_t resourceIndex, int32_t backResourceIndex);

    // ---- Light: forwards to the world's lighting, WorldLighting.h (which says what each does) ----
    WorldLighting& GetLighting() { return *m_lights; }
    Color3i GetLightAt(const vec2f& point, uint16_t flags, int32_t blockIndex);
    Color3i GetLightAtCell(const CellPos& cell, uint16_t flags, int32_t blockIndex);
    void GetCellCornerLights(const CellPos& cell, uint16_t flags, Color3i corners[4]);
    void BeginCornerLightPass();
    void EndCornerLightPass();
    void NoteCellRevealed();
    Color3i GetDynamicLightColor(const vec2f& point);
    bool IsCellLitFromNeighbour(const CellPos& cell, CellPos& neighbour) const;
    Color3i GetSkyLightAtCell(const CellPos& cell);
    Color3i GetSkyLightAt(const vec2f& point);
    int32_t SkyLightBand() const;
    bool SamplesInCell(const CellPos& cell, const vec2f samples[4]) const;
    bool UniformCellSkyLight(const CellPos& cell, Color3i& out);
    Color3i CornerDynamicLight(int32_t column, int32_t row, const vec2f& point);
    void AddBlockLight(const CellPos& cell, const BlockType& type);
    void RebuildStaticLightsTree();
    StaticLightsTree& GetStaticLightsTree();
    // What the light sources ask of the world.
    int32_t GetLightCellSize() const final { return m_grid.cellSize; }
    bool IsLightCellHidden(int32_t x, int32_t y) const final { return IsCellHidden(x, y); }
    void RevealLightCells(int32_t x, int32_t y, int32_t radius) final { RevealCells(CellPos{x, y}, radius); }
    int32_t GetDaylightStrength(int32_t row) const final;

    // ---- Day and night (WorldDayNight.h) ----
    // One frame of the cycle, only while the fog-of-war switch is on (the editor's worlds stand
    // still), with the day and night gradient of the masks stage.
    void UpdateDayNight(float dt);
    void UpdateDayNightBackground() { m_dayNight.UpdateBackground(); }
    void JumpToDusk() { m_dayNight.JumpToDusk(); }
    void JumpToDawn() { m_dayNight.JumpToDawn(); }
    const WorldDayNight& GetDayNight() const { return m_dayNight; }
    static constexpr int32_t kPhaseDay = WorldDayNight::kPhaseDay;
    static constexpr int32_t kPhaseSunset = WorldDayNight::kPhaseSunset;
    static constexpr int32_t kPhaseDusk = WorldDayNight::kPhaseDusk;
    static constexpr int32_t kPhaseNight = WorldDayNight::kPhaseNight;
    static constexpr int32_t kPhaseDawn = WorldDayNight::kPhaseDawn;
    static constexpr int32_t kPhaseSunrise = WorldDayNight::kPhaseSunrise;

    // ---- Passability and cell tests ----
    // Whether moving into (x, y) is blocked: by its front block (doors by the two switches),
    // by a collider taking the cell, and, coming from a neighbour, by the closed sides of the two
    // cells' blocks. The cell (0, 0) as from means no source.
    // The hot path of every path search, inline: the cells and the movement table are read
    // directly, so that a query reads no block type, and the common cells (a plain solid block,
    // open air met from a cell without closed sides) are answered here; the rest of the rules (and
    // the table's first filling) lie past a call.
    bool IsCellBlocked(int32_t x, int32_t y, bool doorsOpen, bool doorsClosed, const CellPos& from) const final
    {
        const std::vector<uint32_t>& table = *m_passInfo;
        if (IsInside(x, y) && table.size() == m_blockTypes->size())
        {
            const uint32_t target =
                WorldPassInfo::At(table, m_grid.cells[static_cast<size_t>(CellToIndex(x, y))].front);
            if ((target & (WorldPassInfo::kSolid | WorldPassInfo::kDoor)) == WorldPassInfo::kSolid)
                return true;
            if (target == 0 && CollisionManager::IsEmpty())
            {
                if (from == InvalidCellPosition || !IsInside(from))
                    return false;
                const int16_t source = m_grid.cells[static_cast<size_t>(CellToIndex(from.x, from.y))].front;
                if ((WorldPassInfo::At(table, source) & WorldPassInfo::kSidesBoth) == 0)
                    return false;
            }
        }
        return IsCellBlockedPastCommonCells(x, y, doorsOpen, doorsClosed, from);
    }
    bool IsCellBlocked(const CellPos& c, bool doorsOpen, bool doorsClosed, const CellPos& from) const
    {
        return IsCellBlocked(c.x, c.y, doorsOpen, doorsClosed, from);
    }
    // Whether snow may lie on the cell (WorldPassability.cpp): inside the grid, above the level's frozen
    // line (not below the horizon row minus it), under a cell with less than 3 fifths of water;
    // a front block that the open cell above stands on, or a back wall alone under a cell that
    // neither blocks nor holds a front block.
    bool CanHoldSnow(int32_t x, int32_t y) const;
    bool IsCellBlockedAt(int32_t x, int32_t y) const override
    {
        return IsCellBlocked(x, y, false, false, InvalidCellPosition);
    }
    // Whether a step between two neighbouring cells crosses a closed side of either block.
    bool CanMoveBetween(const CellPos& from, const CellPos& to, bool openTargetPasses, bool closedDoors) const override;
    bool HasFrontBlock(int32_t x, int32_t y) const;
    bool IsCellHidden(int32_t x, int32_t y) const override { return TestCellFlags(x, y, CellFlags::kHidden); }
    bool HasOpenWall(int32_t x, int32_t y, bool doorsCountClosed) const;
    bool IsCellBacked(int32_t x, int32_t y) const;
    bool HasBackgroundTile(int32_t bx, int32_t by) const;
    bool IsCellFilled(int32_t x, int32_t y) const;
    bool IsGrassCell(int32_t x, int32_t y) const;
    bool IsFrozenSurfaceCell(int32_t x, int32_t y) const;
    bool LetsWeatherThrough(int32_t x, int32_t y) const;
    bool IsStandable(int32_t x, int32_t y) const;
    bool CanReplaceBlock(int32_t x, int32_t y, int32_t blockIndex, bool front) const;
    bool FindOpenNeighbour(const CellPos& c, CellPos& out) const;

    // ---- Drawing (the game's frame draw calls, in this order: DrawSky, DrawGrid, DrawBackWater,
    // DrawWater, then Render::DrawLayers and DrawOverlay). The passes queue draw items into the
    // draw layers, except DrawSky and DrawOverlay, which draw at once. ----
    // The placed entities first (DrawItemEntities), then the visible cells: background, back and
    // front blocks, edge shading, corner pieces, corner images and dig cracks, each into its layer
    // (WorldGridDraw.cpp).
    void DrawGrid();
    // Every present placed entity queues its drawing with the camera offset (WorldEntityDraw.cpp).
    void DrawItemEntities();
    // Zoomed far out (below 0.37, or up to 0.45 in a biome level): each resource marker that is
    // not removed and whose cell is in view queues on layer 98 its white background square, 1.3
    // times the 40-pixel icon, and the icon of its resource, both centred on the cell
    // (WorldResourceDraw.cpp).
    void DrawResourceMarkers();
    // The resource markers, made anew from the grid below the horizon (WorldResourceMarkers.cpp).
    void RebuildResourceMarkers();
    // At detail zoom: each glow requested this frame whose cell is in view queues its emitter on
    // layer 81 at its cell; every other glow is stopped and removed (WorldResourceDraw.cpp).
    void DrawResourceGlows();
    // Block water: the backdrop behind open cells near the surface on layer 7, and the water in
    // front of the blocks on layer 92, in strips of a fifth of a cell (WorldWaterDraw.cpp).
    void DrawBackWater();
    void DrawWater();
    // The sky above the horizon line, clipped to it (WorldSkyDraw.cpp).
    void DrawSky();
    // On top of everything: the editor's cell grid, the marks of the rooms and the debug views
    // (WorldSkyDraw.cpp).
    void DrawOverlay();
    // Marks the resource glow of the cell nearest the point (in cells, each coordinate rounded to
    // the nearest whole) as requested for this frame; without a glow there, makes one (a started
    // "res_glow" emitter) unless the glow cooldown runs, which then runs 0.5 s
    // (WorldResourceDraw.cpp). ShowResourceGlow is the same request.
    void RequestResourceGlow(const vec2f& cellPoint);
    void ShowResourceGlow(const vec2f& cellPoint) { RequestResourceGlow(cellPoint); }
    // Effect spots: cells that show a looping particle effect while they are in view
    // (WorldEffectSpots.h, kept in the frame state).
    size_t AddEffectSpot(const CellPos& cell, int32_t kind);
    void SetEffectSpotActive(size_t index, bool active);
    void RemoveEffectSpots();
    // The effect names of the spot kinds.
    static const char* GetEffectSpotName(int32_t kind);
    // The grid pass's step for the effect spots.
    void DrawEffectSpots();
    // Makes the cell blink red ("blinktime" seconds a blink, "blinkcount" blinks); the world's
    // update counts the blinks down.
    WorldBlink& BlinkCell(const CellPos& cell, uint8_t kind);
    std::vector<WorldBlink>& GetBlinks() { return m_draw.blinks; }
    // A blink of the cell is showing red now.
    bool IsCellBlinkingRed(int32_t x, int32_t y) const;
    // Plays the named sound once at the centre of a visible cell and keeps it as the cell's sound
    // anchor; the glow cooldown is shared, so nothing plays while it runs, nor for a cell that has
    // an anchor. When no new instance starts, the cell shares the first anchor's playing sound of
    // that name.
    void PlayCellSound(const CellPos& cell, const String& name);
    // Queues the type's picture layers for the cell at the position (view units) in the colour:
    // with "draw_random_layer" one picture of one layer chosen by the cell, otherwise the first
    // layers (as many as the type's layer count), each its picture by the cell's variants; each
    // placed in the cell by its layer's properties, on its layer's "layer" value, else 88. The
    // number of pictures queued; 0 without a type.
    int32_t DrawBlockImages(const CellPos& cell, const vec2f& position, const BlockType* type, const Color4i& colour);
    // The world editor's cell grid, and the debug view of block coordinates; both off at start.
    void SetShowGrid(bool on) { m_draw.showGrid = on; }
    bool IsShowGrid() const { return m_draw.showGrid; }
    void SetShowCoordinates(bool on) { m_draw.showCoordinates = on; }
    // The debug view of rooms: the cells of each room filled by their role in it; off at start.
    void SetShowHouses(bool on) { m_draw.showHouses = on; }
    bool IsShowHouses() const { return m_draw.showHouses; }
    // Queues the corner images that the neighbours above, below, left and right draw into the
    // cell (mask bits 1 top-left, 2 top-right, 4 bottom-left, 8 bottom-right); colours in the
    // order top-left, top-right, bottom-right, bottom-left.
    void DrawCornerPieces(int32_t layer, int32_t cellIndex, const vec2f& position, int32_t cornerMask,
                          const Color3i colours[4]);
    // The outline of the square (x, y, size) in world view units, zoomed, through the engine's
    // lines in the current colour: top, right, bottom, left.
    void DrawZoomedSquare(float x, float y, float size);
    // The layer that a front block of the type goes to: its "layer" property, else by its draw
    // level (2: 18, 3 to 28: 2 x level + 14, 29: 88, any other: 76).
    static int32_t GetFrontLayer(const BlockType& type);
    // Whether a front block of the type lets the back block and the background show behind it.
    bool LetsBackShow(const BlockType& type) const;
    // Queues the type's decoration picture over the cell at the view position, a square of the
    // cell's side in the corner colours (top-left, top-right, bottom-right, bottom-left), on
    // layer 88 unless the type's "layer" says otherwise; nothing without a decoration.
    void DrawBlockDecoration(const CellPos& cell, const vec2f& position, bool mirrored, const BlockType& type,
                             const Color3i colours[4]);
    // The ground: the block type of the surface soil the level lays ("dirt"); null when the table
    // has none.
    BlockType* GetGroundBlockType() const;

private:
    // The blocked test past the common cells of the inline one (WorldPassability.cpp).
    bool IsCellBlockedPastCommonCells(int32_t x, int32_t y, bool doorsOpen, bool doorsClosed,
                                      const CellPos& from) const;
    // The cells the water passes and the overlay visit: the columns from trunc(-camera x / s) to
    // trunc(view width / s) + that + 1, the rows likewise, clamped into the grid; false without
    // a grid.
    struct CellRange
    {
        int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    };
    bool GetViewCellRange(CellRange& range) const;
    void DrawCoordinatesView(int32_t x, int32_t y, const CellRange& range, const vec2f& q);
    // The overlay's views of the visible cells (the editor's grid, the coordinates view), and the
    // debug view of rooms (WorldSkyDraw.cpp).
    void DrawOverlayCells(const CellRange& range);
    void DrawRoomsView(const Houses& houses);
    const BlockType* WaterTilesType() const;
    Color3i CellCornerLight(int32_t x, int32_t y);
    // The four corner colours of a visible cell at close zoom, through the per-row cache.
    void CellCornerColours(int32_t x, int32_t y, int32_t firstColumn, int32_t firstRow, Color3i out[4]);
    void ResolveEdgeMasks();
    void DrawCellBack(int32_t x, int32_t y, const WorldCell& cell, const BlockType* back, const vec2f& position,
                      const vec2f& frontPosition, bool frontMoved, const Color3i full[4], const Color3i half[4]);
    void DrawCellFront(int32_t x, int32_t y, const WorldCell& cell, const BlockType& front, const vec2f& position,
                       const Color3i colours[4], bool lit);
    void KeepBlockSound(int32_t x, int32_t y, const BlockType& front);
    // The block's particle effects at the front position: the one drawn with its picture (pictured:
    // the block was drawn from a picture or atlas tile), then, in a lit cell, its own effect or a
    // switched-on switch's second one.
    void DrawCellEmitters(const WorldCell& cell, const BlockType& front, const vec2f& position, int32_t layer,
                          bool mirrored, bool pictured, bool lit);
    void DrawFrontCornerImages(int32_t x, int32_t y, const WorldCell& cell, const BlockType& front,
                               const vec2f& position, const vec2f& offset, const vec2f& size, const Color3i colours[4]);
    void DrawCellMark(int32_t x, int32_t y, const WorldCell& cell, const vec2f& position);
    void DrawCellBase(int32_t x, int32_t y, const WorldCell& cell, const BlockType& front, const vec2f& position,
                      int32_t layer, const Color3i colours[4]);
    void DrawFrontBorders(int32_t x, int32_t y, const WorldCell& cell, const BlockType& front, const vec2f& position,
                          int32_t layer, const Color3i colours[4]);
    // The picture of the background cell behind a cell below the horizon and inside the land, or
    // null: the background id names one of the underground layer pictures.
    engImage* BackgroundPictureAt(int32_t x, int32_t y);
    void DrawCellBackground(int32_t x, int32_t y, const WorldCell& cell, engImage* picture, const Color3i full[4]);
    void DrawMovingBlocks();
    // The game's sources of a kind, then every enabled mod's.
    void AssembleDocument(engXml& document, int kind) const;
    void BindResourcesToPlanets();
    void ReleaseMasks();
    void ReleaseMaskImages();
    void ReleaseImages();
    // Sections of the world stream.
    // used: 65536 bytes, 1 for every block index (as its 16 bits) that a cell holds.
    void SaveBlockNames(IByteStream& stream, const std::vector<uint8_t>& used) const;
    bool LoadBlockNames(IByteStream& stream, const World* reference, std::map<int32_t, int32_t>& out) const;
    void SaveItemEntities(IByteStream& stream);
    bool LoadItemEntities(IByteStream& stream);
    bool LoadItemEntity(IByteStream& stream, const String& name, Item* item, int end);
    bool LoadDroppedEntities(IByteStream& stream);
    bool LoadResourceRecords(IByteStream& stream);
    bool LoadRecipeRecords(IByteStream& stream);
    void MakeGrid(int32_t width, int32_t height);
    void SetGridSize(int32_t width, int32_t height);
    // New background records for the current size.
    void MakeBackground() { m_background.Make(m_grid.width, m_grid.height); }
    // Steps of the frame update.
    void UpdateLavaHeat(float dt);
    void UpdateBlinkMarkers(float dt);
    void UpdateSoundAnchors();
    void UpdateCellMarks(float dt);
    void UpdateTimedRemovals();
    void UpdateDroppedEntities(float dt);
    void UpdatePlacedEntities(float dt);
    bool RemoveExpiredEntity(size_t position);
    // Lights of the ready pass (WorldReady.cpp): a static light at the cell's centre; a window's
    // daylight; a placed entity's light.
    void AddStaticLight(const CellPos& cell, int32_t kind, int32_t radius, const Color3i& colour, float intensity);
    void AddWindowLight(const CellPos& cell, const BlockType& type);
    void AddItemLight(const CellPos& cell, const Item& item, int32_t kind);
    void ReturnStagingEntities(const CellPos& cell);
    // Steps of CrashBlock (WorldCrash.cpp).
    void ReturnIngredients(const BlockType& type, int32_t x, int32_t y, bool drop, std::vector<DynamicEntity*>& out);
    void DropPrizes(const BlockType& type, int32_t x, int32_t y, bool drop, std::vector<DynamicEntity*>& out);
    void UpdateCoinReward(int32_t x, int32_t y, bool drop);
    void CountDeepDigs();
    bool AnyResourceBlockLeft() const;

    // The topics that keep their logic apart and work on the world's state.
    friend class WorldAreaPaste;
    friend class WorldDrops;
    friend class WorldStock;

    WorldCellGrid m_grid;
    WorldBackgroundGrid m_background;
    // Runs the daylight and the clock of m_level.
    WorldDayNight m_dayNight{m_level, m_level.running};
    WorldFallingBlocks m_falling;
    std::unique_ptr<WorldDefinitions> m_data;
    // The block type table of m_data, made once with it and never replaced, for the inline reads.
    const std::vector<std::shared_ptr<BlockType>>* m_blockTypes = nullptr;
    // The movement table of m_data (one entry a block type, filled on first use), likewise.
    const std::vector<uint32_t>* m_passInfo = nullptr;
    std::unique_ptr<WorldVisuals> m_visuals;
    std::unique_ptr<WorldEntityLists> m_entities;
    std::unique_ptr<WorldLighting> m_lights;
    std::unique_ptr<WorldFrameState> m_frame;
    WorldDrawState m_draw;
    Ref<BAEContainer> m_blockEffects;
};
