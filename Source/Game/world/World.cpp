// The world's size and cell size, its topic members, and look-ups in its data definitions.
#include "Source/Game/world/World.h"

#include "Source/Game/world/IWorldEnvironment.h"

#include "Source/Game/buildings/Houses.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/Border.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/ModDataSources.h"
#include "Source/Game/world/BAEContainer.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/WorldDefinitions.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "Source/Game/world/WorldFrameState.h"
#include "Source/Game/world/WorldLighting.h"
#include "Source/Game/world/WorldVisuals.h"
#include "Tarnex/src/IEngine.h"
#include "core/Config.h"
#include "core/SaveVersion.h"
#include "framework/engBaseObject.h"
#include "framework/engParticleEmitterRef.h"

#include <algorithm>
#include <vector>

// GetWorldEmitter takes an index into the name list, so the names and the emitter slots must be
// equal in number.
static_assert(World::kEmitterNames.size() == kWorldEmitterCount);

namespace
{
// The base folders know the World class only by name; this lets them see one as its IGameWorld.
[[maybe_unused]] const bool s_gameWorldConversion =
    (IGameWorld::SetConversion([](const World* world) -> const IGameWorld* { return world; }), true);
// The dig records a new level's history has room for.
constexpr size_t kDigHistoryRoom = 1024;
} // namespace

// m_blockTypes and m_passInfo point into *m_data, so m_data must stay declared before them in the
// class. The lighting and the block effects receive a world that is still being built.
World::World()
    : m_data(std::make_unique<WorldDefinitions>()),
      m_blockTypes(&m_data->blockTypes),
      m_passInfo(&m_data->passInfo),
      m_visuals(std::make_unique<WorldVisuals>()),
      m_entities(std::make_unique<WorldEntityLists>()),
      m_lights(std::make_unique<WorldLighting>(*this)),
      m_frame(std::make_unique<WorldFrameState>()),
      m_blockEffects(new BAEContainer(*this))
{
}

World::~World()
{
    // The program-wide list must not keep pointers into this world's table.
    std::vector<VoduvResource*>& diverHelms = VoduvResource::DiverHelms();
    // The list is shared by all worlds, so entries are told apart by address: only pointers to
    // this world's own resources go. This has to happen while m_data still holds them.
    std::erase_if(diverHelms, [this](const VoduvResource* r) {
        return std::any_of(m_data->resources.begin(), m_data->resources.end(),
                           [r](const VoduvResource& own) { return &own == r; });
    });
    if (IWorldEnvironment::IsInstalled())
        IWorldEnvironment::Get().ForgetWater(*this);
    RemoveEffectSpots();
    ReleaseMasks();
    ReleaseImages();
    // A second world, such as an editor preview, can be destroyed without taking the running one
    // out of CurrentWorld.
    if (CurrentWorld == this)
        CurrentWorld = nullptr;
}

void World::Reset()
{
    // The flag stays up until a grid is made: Create sets it back to 0. The falling-block work is
    // held while a reset is pending.
    m_level.resetFlag = 1;
    m_grid.cells.clear();
    m_background.records.clear();
    m_grid.columnStopRows.clear();
    m_grid.width = 0;
    m_grid.height = 0;
    m_level.horizonRow = 0;
    if (const Config* config = Config::InstanceIfExists(); config && config->blocksize > 0)
        m_grid.cellSize = config->blocksize;
}

// Sets the size and makes new background records; the cells are the caller's.
void World::SetGridSize(int32_t width, int32_t height)
{
    // Both sizes are clamped before anything is made from them, since MakeBackground reads the
    // stored values. A width of -5 becomes 0 and gives an empty grid.
    m_grid.width = std::clamp(width, 0, kMaxSize);
    m_grid.height = std::clamp(height, 0, kMaxSize);
    MakeBackground();
    // The column cache belongs to the old width. Left empty, it is made again on first use.
    m_grid.columnStopRows.clear();
}

void World::MakeGrid(int32_t width, int32_t height)
{
    // The water simulation of the old grid names its units.
    if (IWorldEnvironment::IsInstalled())
        IWorldEnvironment::Get().ForgetWater(*this);
    // The size has to be set first: the cell count below uses the clamped width and height, not
    // the arguments, so that CellToIndex always matches the vector.
    SetGridSize(width, height);
    m_grid.cells.assign(static_cast<size_t>(m_grid.width) * static_cast<size_t>(m_grid.height), WorldCell{});
}

void World::Create(int32_t width, int32_t height)
{
    m_level.resetFlag = 0;
    MakeGrid(width, height);
    // Taken from the clamped height and rounded down: a grid of 101 rows has its horizon at row
    // 50.
    m_level.horizonRow = m_grid.height / 2;
    if (const Config* config = Config::InstanceIfExists(); config && config->blocksize > 0)
        m_grid.cellSize = config->blocksize;
    LoadItems(String("data/items.xml"));
}

// Returns the world to an empty level while the definitions in m_data stay loaded, except that the
// trees are cleared and the resources lose their per-game state. The cell size is kept too.
void World::ClearContents()
{
    m_grid.cells.clear();
    m_background.records.clear();
    m_grid.columnStopRows.clear();
    m_grid.width = 0;
    m_grid.height = 0;
    m_grid.usedBounds = {0, 0, 0, 0};
    m_level.startCell = CellPos{};
    m_level.landTopRow = -1;
    m_level.variables.Clear();
    m_level.areas.clear();
    m_level.parallaxRegions.clear();
    m_level.parallaxRegionSets.clear();
    m_level.backgroundsReceived = 0;
    m_level.regionMarks.clear();
    m_level.stampPoints.clear();
    m_level.generated.Clear();
    m_level.cellMarks.clear();
    m_lights->Reset();
    m_edits.flagsQueue.clear();
    m_edits.entityChanges.clear();
    m_entities->itemEntities.clear();
    m_entities->droppedEntities.clear();
    m_entities->warehouses.clear();
    if (m_data->trees && IWorldEnvironment::IsInstalled())
        IWorldEnvironment::Get().ClearTrees(*m_data->trees);
    DynamicEntity::MarkGlowsChanged();
    // The sounds of the cells stop with their anchors; every resource glow's emitter goes with
    // its record.
    if (Sounds* sounds = Sounds::InstanceIfExists())
        for (const WorldSoundAnchor& anchor : m_frame->soundAnchors)
            if (anchor.sound)
                sounds->StopInstance(anchor.sound.Get());
    m_frame->soundAnchors.clear();
    m_frame->resourceGlows.clear();
    RemoveEffectSpots();
    // Assigning a fresh state replaces the dig history along with its memory, so the reserve and
    // the two values set below must come after it.
    m_level.running = RunningState{};
    // Room for the digs of a busy colony's history span: the colony's digging grows no list in play.
    m_level.running.digHistory.reserve(kDigHistoryRoom);
    m_level.running.digHistorySwitch = 1;
    m_level.running.coinThreshold = -1;
    m_level.startObjectId = 0;
    m_edits.cellTimes.clear();
    m_falling.Clear();
    m_edits.ready = 0;
    m_edits.streamVersion = SaveVersion::kCurrent;
    // The colony's stock and the per-game counters of the resources start afresh.
    for (VoduvResource& resource : m_data->resources)
        resource.ResetGameState();
}

BlockType* World::FindBlockTypeByName(const HashString& name) const
{
    // Only the hashes are compared, here and in the other look-ups by name. Two names with the
    // same hash would count as equal, and the first in table order wins.
    for (const std::shared_ptr<BlockType>& type : m_data->blockTypes)
        if (type->name.Hash() == name.Hash())
            return type.get();
    return nullptr;
}

BlockType* World::GetBlockType(int32_t index) const
{
    // Empty cells carry -1, so callers may pass a cell's block index without testing it first and
    // get null.
    if (index < 0 || static_cast<size_t>(index) >= m_data->blockTypes.size())
        return nullptr;
    return m_data->blockTypes[static_cast<size_t>(index)].get();
}

int32_t World::FindResourceIndex(const HashString& name) const
{
    for (const VoduvResource& r : m_data->resources)
        if (r.name.Hash() == name.Hash())
            return r.index;
    return -1;
}

Item* World::FindItem(const HashString& name) const
{
    for (const Ref<Item>& item : m_data->items)
        if (item->name.Hash() == name.Hash())
            return item.Get();
    return nullptr;
}

Recipe* World::FindRecipe(const HashString& name)
{
    // The result points into the recipe vector and becomes invalid once that vector grows or is
    // cleared.
    for (Recipe& recipe : m_data->recipes)
        if (recipe.name.Hash() == name.Hash())
            return &recipe;
    return nullptr;
}

void World::ReleaseMaskImages()
{
    IEngine* engine = engGetEngine();
    // A mask whose ownsImage is not set only borrows its picture, so the handle is left to its
    // owner and is not released twice.
    for (const Mask& mask : m_visuals->masks)
        if (engine && mask.image >= 0 && mask.ownsImage)
            engine->ReleaseImage(mask.image);
    m_visuals->masks.clear();
}

void World::ReleaseMasks()
{
    ReleaseMaskImages();
    IEngine* engine = engGetEngine();
    for (int32_t image : m_visuals->crackImages)
        if (engine)
            engine->ReleaseImage(image);
    // Clearing the lists and setting the gradient to -1 makes a second call harmless: no handle is
    // left to release.
    m_visuals->crackImages.clear();
    m_visuals->layerImages.clear();
    m_visuals->undergroundLayers.clear();
    if (engine && m_visuals->dayNightGradient >= 0)
        engine->ReleaseImageData(m_visuals->dayNightGradient);
    m_visuals->dayNightGradient = -1;
}

engParticleEmitterRef* World::GetWorldEmitter(size_t index) const
{
    return index < m_visuals->emitters.size() ? m_visuals->emitters[index].get() : nullptr;
}

void World::ReleaseImages()
{
    // The slots stay in the array and only become null, so the emitter indices keep their meaning
    // and GetWorldEmitter answers null.
    for (std::unique_ptr<engParticleEmitterRef>& emitter : m_visuals->emitters)
        emitter.reset();
    IEngine* engine = engGetEngine();
    for (int32_t& image : m_visuals->skyImages)
    {
        if (engine && image >= 0)
            engine->ReleaseImage(image);
        // Set even without an engine, so that the old handle is not used or released later.
        image = -1;
    }
    for (int32_t& image : m_visuals->markerImages)
    {
        if (engine && image >= 0)
            engine->ReleaseImage(image);
        image = -1;
    }
    if (engine && m_visuals->secondMarkerImage >= 0)
        engine->ReleaseImage(m_visuals->secondMarkerImage);
    m_visuals->secondMarkerImage = -1;
}

void World::ResetAreaProperties()
{
    // Everything set before is lost, including the variables read from an area file, so own values
    // have to be set after this call.
    m_level.variables.Clear();
    // Areas are bound to the planets by planet name, the form the generator reads and that the
    // variables of newer files hold.
    if (const PlanetTypes* planets = PlanetTypes::InstanceIfExists())
        for (const PlanetType& planet : planets->GetTypes())
        {
            const std::string name = planet.name.Text().c_str();
            // The word may stand anywhere in the name. A planet called "usual" sets the variable
            // "planet_usual" to true; planets without the word get no variable at all, not a false
            // one.
            if (name.find("usual") != std::string::npos)
                m_level.variables.Set(HashString(("planet_" + name).c_str()), SimpleVariant(true));
        }
    m_level.variables.Set(HashString("min_radius_from_start"), SimpleVariant(int32_t(0)));
    m_level.variables.Set(HashString("height_range"), SimpleVariant(vec2f(5.0f, 80.0f)));
    m_level.variables.Set(HashString("ready"), SimpleVariant(false));
    m_level.variables.Set(HashString("required"), SimpleVariant(false));
    m_level.variables.Set(HashString("hearthlink_only"), SimpleVariant(false));
}

// ---- The topics behind pointers ----

const std::vector<Ref<ItemEntity>>& World::GetItemEntities() const { return m_entities->itemEntities; }
const std::vector<Ref<DynamicEntity>>& World::GetDroppedEntities() const { return m_entities->droppedEntities; }
ModDataSources& World::GetDataSources() { return m_data->dataSources; }
// Other code holds pointers to these records, the diver helm list among them, so adding or
// removing elements through this reference can leave those pointers dangling.
std::vector<VoduvResource>& World::GetResources() { return m_data->resources; }
const std::vector<VoduvResource>& World::GetResources() const { return m_data->resources; }
const std::vector<HashString>& World::GetRemovedResources() const { return m_data->removedResources; }
std::vector<Recipe>& World::GetRecipes() { return m_data->recipes; }
const std::vector<Ref<Item>>& World::GetItems() const { return m_data->items; }
const std::vector<std::shared_ptr<BlockType>>& World::GetBlockTypes() const { return m_data->blockTypes; }
std::vector<BlockType*>& World::GetAnimatedBlockTypes() { return m_data->animatedBlockTypes; }
int32_t World::GetDirtIndex() const { return m_data->dirtIndex; }
int32_t World::GetSandIndex() const { return m_data->sandIndex; }
int32_t World::GetLavaIndex() const { return m_data->lavaIndex; }
Houses* World::GetHouses() const { return m_data->houses.Get(); }
// The same object as GetHouses, seen through its interface, so callers here need not know the
// Houses class.
IRoomRegistry* World::GetRoomRegistry() const { return m_data->houses.Get(); }
// Lets code that knows the world only by name reach its rooms. A null world gives null, as does a
// world whose houses are not made yet.
IRoomRegistry* IRoomRegistry::Of(const World* world) { return world ? world->GetRoomRegistry() : nullptr; }
Trees* World::GetTrees() const { return m_data->trees; }
const std::vector<World::Mask>& World::GetMasks() const { return m_visuals->masks; }
const std::vector<int32_t>& World::GetCrackImages() const { return m_visuals->crackImages; }
const std::vector<World::LayerImage>& World::GetLayerImages() const { return m_visuals->layerImages; }
const std::vector<World::UndergroundLayer>& World::GetUndergroundLayers() const { return m_visuals->undergroundLayers; }
int32_t World::GetDayNightGradient() const { return m_visuals->dayNightGradient; }
const std::array<int32_t, 4>& World::GetSkyImages() const { return m_visuals->skyImages; }
const std::array<int32_t, 3>& World::GetMarkerImages() const { return m_visuals->markerImages; }
int32_t World::GetMiniMarkerImage(int32_t variant) const
{
    // Variant 0 shares the last of the three marker images, while variant 1 has a handle of its
    // own. Both read -1 after ReleaseImages, the same answer an unknown variant gets.
    if (variant == 0)
        return m_visuals->markerImages[2];
    return variant == 1 ? m_visuals->secondMarkerImage : -1;
}
Border* World::GetSnowSurfaceBorder() const { return m_visuals->snowSurface.Get(); }
