// The world's size and cell size, and look-ups in its data definitions.
#include "Source/Game/world/World.h"

#include "Tarnex/src/IEngine.h"
#include "core/Config.h"
#include "framework/engBaseObject.h"
#include "Source/Game/world/PlanetTypes.h"
#include "framework/engParticleEmitterRef.h"

#include <algorithm>
#include <vector>

World::World()
{
    m_skyImages.fill(-1);
    m_markerImages.fill(-1);
}

World::~World()
{
    // The program-wide list must not keep pointers into this world's table.
    std::vector<VoduvResource*>& diverHelms = VoduvResource::DiverHelms();
    std::erase_if(diverHelms, [this](const VoduvResource* r) {
        return std::any_of(m_resources.begin(), m_resources.end(), [r](const VoduvResource& own) { return &own == r; });
    });
    ReleaseMasks();
    ReleaseImages();
    if (CurrentWorld == this)
        CurrentWorld = nullptr;
}

void World::Reset()
{
    m_resetFlag = 1;
    m_cells.clear();
    m_background.clear();
    m_columnStopRows.clear();
    m_width = 0;
    m_height = 0;
    m_horizonRow = 0;
    if (const Config* config = Config::InstanceIfExists(); config && config->blocksize > 0)
        m_cellSize = config->blocksize;
}

void World::SetGridSize(int32_t width, int32_t height)
{
    m_width = std::clamp(width, 0, kMaxSize);
    m_height = std::clamp(height, 0, kMaxSize);
    MakeBackground();
    m_columnStopRows.clear();
}

void World::MakeBackground()
{
    size_t count = GetBackgroundRecordCount();
    if (m_width > 0 && m_height > 0)
    {
        // The record of the last cell lies furthest in.
        const size_t last = static_cast<size_t>((m_height - 1) / 2) * static_cast<size_t>(m_width / 2) +
                            static_cast<size_t>((m_width - 1) / 2);
        count = std::max(count, last + 1);
    }
    m_background.assign(count, BackgroundCell{});
}

void World::MakeGrid(int32_t width, int32_t height)
{
    SetGridSize(width, height);
    m_cells.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), WorldCell{});
}

void World::Create(int32_t width, int32_t height)
{
    m_resetFlag = 0;
    MakeGrid(width, height);
    m_horizonRow = m_height / 2;
    if (const Config* config = Config::InstanceIfExists(); config && config->blocksize > 0)
        m_cellSize = config->blocksize;
    LoadItems(String("data/items.xml"));
}

void World::Resize(int32_t width, int32_t height)
{
    MakeGrid(width, height);
    m_horizonRow = m_height / 2;
}

void World::ClearContents()
{
    m_cells.clear();
    m_background.clear();
    m_columnStopRows.clear();
    m_width = 0;
    m_height = 0;
    m_usedBounds = {0, 0, 0, 0};
    m_startCell = CellPos{};
    m_variables.Clear();
    m_areas.clear();
    m_parallaxRegions.clear();
    m_regionMarks.clear();
    m_stampPoints.clear();
    m_cellMarks.clear();
    m_staticLights.clear();
    m_staticLightsTree.Build(&m_staticLights, 0, 10);
    m_flagsQueue.clear();
    m_itemEntities.clear();
    m_droppedEntities.clear();
    m_glowingEntities.clear();
    DynamicEntity::MarkGlowsChanged();
    m_running = RunningState{};
    m_running.digHistorySwitch = 1;
    m_running.coinThreshold = -1;
    m_startObjectId = 0;
    m_cellTimes.clear();
    // The colony's stock and the per-game counters of the resources start afresh.
    for (VoduvResource& resource : m_resources)
    {
        resource.SetStockCount(0);
        resource.savedByteA = 0;
        resource.savedByteB = 0;
        resource.savedCounterA = 0;
        resource.savedCounterB = 0;
    }
}

BlockType* World::FindBlockTypeByName(const HashString& name) const
{
    for (const std::shared_ptr<BlockType>& type : m_blockTypes)
        if (type->name.Hash() == name.Hash())
            return type.get();
    return nullptr;
}

BlockType* World::GetBlockType(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_blockTypes.size())
        return nullptr;
    return m_blockTypes[static_cast<size_t>(index)].get();
}

int32_t World::FindResourceIndex(const HashString& name) const
{
    for (const VoduvResource& r : m_resources)
        if (r.name.Hash() == name.Hash())
            return r.index;
    return -1;
}

Item* World::FindItem(const HashString& name) const
{
    for (const Ref<Item>& item : m_items)
        if (item->name.Hash() == name.Hash())
            return item.Get();
    return nullptr;
}

Recipe* World::FindRecipe(const HashString& name)
{
    for (Recipe& recipe : m_recipes)
        if (recipe.name.Hash() == name.Hash())
            return &recipe;
    return nullptr;
}

void World::ReleaseMaskImages()
{
    IEngine* engine = engGetEngine();
    for (const Mask& mask : m_masks)
        if (engine && mask.image >= 0 && mask.ownsImage)
            engine->ReleaseImage(mask.image);
    m_masks.clear();
}

void World::ReleaseMasks()
{
    ReleaseMaskImages();
    IEngine* engine = engGetEngine();
    for (int32_t image : m_crackImages)
        if (engine)
            engine->ReleaseImage(image);
    m_crackImages.clear();
    m_layerImages.clear();
    m_undergroundLayers.clear();
    if (engine && m_dayNightGradient >= 0)
        engine->ReleaseImageData(m_dayNightGradient);
    m_dayNightGradient = -1;
}

engParticleEmitterRef* World::GetWorldEmitter(size_t index) const
{
    return index < m_emitters.size() ? m_emitters[index].get() : nullptr;
}

void World::ReleaseImages()
{
    for (std::unique_ptr<engParticleEmitterRef>& emitter : m_emitters)
        emitter.reset();
    IEngine* engine = engGetEngine();
    for (int32_t& image : m_skyImages)
    {
        if (engine && image >= 0)
            engine->ReleaseImage(image);
        image = -1;
    }
    for (int32_t& image : m_markerImages)
    {
        if (engine && image >= 0)
            engine->ReleaseImage(image);
        image = -1;
    }
}

void World::ResetAreaProperties()
{
    m_variables.Clear();
    // Areas are bound to the planets by planet name, the form the generator reads and that the
    // variables of newer files hold.
    if (const PlanetTypes* planets = PlanetTypes::InstanceIfExists())
        for (const PlanetType& planet : planets->GetTypes())
        {
            const std::string name = planet.name.Text().c_str();
            if (name.find("usual") != std::string::npos)
                m_variables.Set(HashString(("planet_" + name).c_str()), SimpleVariant(true));
        }
    m_variables.Set(HashString("min_radius_from_start"), SimpleVariant(int32_t(0)));
    m_variables.Set(HashString("height_range"), SimpleVariant(vec2f(5.0f, 80.0f)));
    m_variables.Set(HashString("ready"), SimpleVariant(false));
    m_variables.Set(HashString("required"), SimpleVariant(false));
    m_variables.Set(HashString("hearthlink_only"), SimpleVariant(false));
}
