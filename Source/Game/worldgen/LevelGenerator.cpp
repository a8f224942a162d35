// The level generator's run: seeding, the level description, the order of the passes and the end
// steps; the size and surface templates, block variants and the passes still in their least form.
#include "Source/Game/worldgen/LevelGenerator.h"

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/BackgroundBlocksRender.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldMessages.h"
#include "Tarnex/portable/Portable.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/HashString.h"
#include "core/Random.h"
#include "core/TextFormat.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace
{
std::optional<uint32_t> s_seedOption;
LevelGenerator::ScriptHook s_scriptHook = nullptr;
World* s_generatingWorld = nullptr;

// The category of load and generation errors among the on-screen lines.
constexpr int32_t kErrorLineCategory = 2;

const TiXmlElement* TemplatesRoot()
{
    // Made on first use, from the installed data source, like every reader of the document.
    return XmlLoader::Instance()->templates.RootElement();
}

// The pieces of text split at sep, empty pieces dropped.
std::vector<std::string> Pieces(std::string_view text, char sep)
{
    std::vector<std::string> out;
    size_t begin = 0;
    while (begin <= text.size())
    {
        size_t end = text.find(sep, begin);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > begin)
            out.emplace_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return out;
}

// Two numbers separated by sep, or one for both; (0, 0) for any other count. A piece that is not
// a number reads 0.
vec2f ReadPair(const char* text, char sep)
{
    const std::vector<std::string> pieces = Pieces(text ? text : "", sep);
    if (pieces.size() == 2)
        return vec2f(XmlParam::TextToFloat(pieces[0].c_str()), XmlParam::TextToFloat(pieces[1].c_str()));
    if (pieces.size() == 1)
    {
        const float v = XmlParam::TextToFloat(pieces[0].c_str());
        return vec2f(v, v);
    }
    return vec2f(0.0f, 0.0f);
}

// floor(v + 0.5) as an int; a value outside the int range (or not a number) gives out.
int32_t RoundOr(float v, int32_t out)
{
    const double r = std::floor(static_cast<double>(v) + 0.5);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        return out;
    return static_cast<int32_t>(r);
}

// The hashed names of a list attribute; the single name "any" when it gives none.
std::vector<HashString> NameList(const TiXmlElement* element, const char* attribute)
{
    std::vector<HashString> names;
    for (const String& name : XmlParam::GetStringList(element, attribute, ','))
        if (!name.empty())
            names.emplace_back(name);
    if (names.empty())
        names.emplace_back("any");
    return names;
}

bool ListHolds(const std::vector<HashString>& list, const HashString& name)
{
    static const HashString s_any("any");
    return std::any_of(list.begin(), list.end(),
                       [&](const HashString& entry) { return entry == name || entry == s_any; });
}

} // namespace

LevelGenerator::LevelGenerator() : m_seed(s_seedOption) {}

void LevelGenerator::SetSeedOption(std::optional<uint32_t> seed) { s_seedOption = seed; }

std::optional<uint32_t> LevelGenerator::GetSeedOption() { return s_seedOption; }

void LevelGenerator::SetGenerateScriptHook(ScriptHook hook) { s_scriptHook = hook; }

World* LevelGenerator::GeneratingWorld() { return s_generatingWorld; }

void LevelGenerator::SeedRandom()
{
    // One seed for both generators: the option's, else one from the clock, which the log names
    // so that a world can be made again with "-seed".
    uint32_t seed = 0;
    if (m_seed)
        seed = *m_seed;
    else
        seed = static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
    EngSrand(seed);
    Random::Seed(seed);
    m_usedSeed = seed;
}

void LevelGenerator::ReadLevelValues(const LevelConfig& level)
{
    // The level's numbers are outside input: far beyond any grid they act as the bound, and the
    // passes' sums and products of them stay inside the int range.
    static constexpr int32_t kBound = 1000000;
    const auto bounded = [](int32_t n) { return std::clamp(n, -kBound, kBound); };
    const auto pair = [&](const char* key) {
        const vec2i p = level.GetVec2i(key);
        return vec2i(bounded(p.x), bounded(p.y));
    };
    const auto number = [&](const char* key) { return bounded(level.GetInt(key)); };
    LevelValues& v = m_level;
    v = LevelValues();
    v.planetId = level.GetPlanetIndex();
    v.planetName = level.GetText("params/planetType").c_str();
    v.planet = HashString(level.GetText("params/planetType"));
    v.humidity = HashString(level.GetText("params/humidityTemplate"));
    const std::string temperature = level.GetText("params/temperatureTemplate").c_str();
    v.temperature = temperature == "cold" ? 0 : temperature == "hot" ? 2 : 1;
    v.coastline = pair("params/coastline");
    v.coastlineLimit = number("params/coastlineLimit");
    v.nosea = level.Has("params/nosea");
    v.underground = level.Has("params/underground");
    v.isBiome = level.Has("params/isBiome");
    v.enableBoosts = level.Has("params/enableBoosts");
    v.enableTemples = level.Has("params/enableTemples");
    v.maxLandLayers = number("params/maxLandLayers");
    v.mountainsSpace = pair("params/mountainsSpace");
    v.mountainBase = pair("params/mountainBase");
    v.mountainMaxHeight = pair("params/mountainMaxHeight");
    v.mountainElevation = pair("params/mountainElevation");
    v.mountainDirtHeight = pair("params/mountainDirtHeight");
    v.mountainRockBase = pair("params/mountainRockBase");
    v.mountainPower = level.GetFloat("params/mountainPower");
    v.mountainBlock = level.GetText("params/mountainBlock").c_str();
    v.mountainCover = level.GetText("params/mountainCover").c_str();
    if (v.mountainCover.empty())
        v.mountainCover = "stone";
    if (const Config* config = Config::InstanceIfExists())
    {
        v.hillBase = config->hillbase;
        v.hillMaxHeight = config->hillmaxheight;
        v.hillElevation = config->hillelevation;
    }
    v.waterPondsArea = bounded(level.waterPondsArea);
    v.waterPondsHeight = vec2i(bounded(level.waterPondsHeight.x), bounded(level.waterPondsHeight.y));
    v.waterPondsWidth = vec2i(bounded(level.waterPondsWidth.x), bounded(level.waterPondsWidth.y));
    v.minGraves = pair("params/minGraves");
    v.graveyards = number("params/graveyards");
    v.dirtWaveFreq = number("params/dirtWaveFreq");
    v.dirtWaveAmp = number("params/dirtWaveAmp");
    v.dirtWaveSlope = number("params/dirtWaveSlope");
    v.dirtWaveNoise = number("params/dirtWaveNoise");
    v.frozenRadius = number("params/biome1FrozenRadius");
    v.networkMode = NetworkHelper::GetGameNetworkMode();
}

bool LevelGenerator::Generate(World* world, const std::string& path, int32_t& status)
{
    if (!world)
        return false;
    m_world = world;
    s_generatingWorld = world;
    struct ClearOnExit
    {
        ~ClearOnExit() { s_generatingWorld = nullptr; }
    } clearOnExit;
    SeedRandom();

    const LevelConfig* config = LevelConfig::InstanceIfExists();
    if (!config)
    {
        // The running game makes the level's configuration before it asks for a world.
        CoreServices::Log(CoreServices::kError, "LevelGenerator: no level configuration; no world is made");
        return false;
    }
    const LevelConfig& level = *config;
    if (!level.GetText("params/rooms_generator/schema").empty())
        return GenerateRooms(world, path);

    m_width = kDefaultSide;
    m_height = kDefaultSide;
    m_horizon = 10;
    m_bandLeft = 17;
    m_bandRight = 83;
    m_terrain = Terrain::kNone;
    m_veins.clear();
    m_features.clear();
    m_leftOut.clear();
    m_altarColumn = -1000000;
    status = 1;
    engXml xml;
    if (!xml.LoadFile(path))
    {
        std::string line = "ERROR: While generating level in file: %1.";
        ReplaceArg(line, path);
        CoreServices::Log(CoreServices::kError, "LevelGenerator: " + line);
        WorldMessages::Add(String(line.c_str()), -1, kErrorLineCategory);
        status = 2;
        return false;
    }
    engXmlNode levelNode = xml.GetRoot();
    if (levelNode.IsValid() && std::string_view(levelNode.GetName()) != "level")
        levelNode = levelNode.GetChild("level");
    if (levelNode.IsValid())
    {
        const vec2f size = LoadSizeTemplate(level.GetText("params/sizeTemplate").c_str());
        m_width = RoundOr(size.x, -1);
        m_height = RoundOr(size.y, -1);
        if (const char* horizon = levelNode.GetAttributeText("horizont"))
            m_horizon = XmlParam::TextToInt(horizon);
        const char* startText = levelNode.GetAttributeText("startpoint");
        const std::string start = startText ? startText : "";
        const std::string landscape = level.GetText("params/lanscapeTemplate").c_str();
        m_terrain = landscape == "hills"       ? Terrain::kHills
                    : landscape == "mountains" ? Terrain::kMountains
                                               : Terrain::kNone;
        // A missing size template gives 0, which the passes cannot work on: it takes the default
        // like a size out of range.
        if (m_width <= 0 || m_width > kMaxSide)
            m_width = kDefaultSide;
        if (m_height <= 0 || m_height > kMaxSide)
            m_height = kDefaultSide;
        if (m_horizon < 0 || m_horizon > m_height)
            m_horizon = m_height / 3;
        int32_t half = 0;
        if (const size_t percent = start.find('%'); percent != std::string::npos)
        {
            const float share = static_cast<float>(XmlParam::TextToInt(start.substr(0, percent).c_str())) *
                                static_cast<float>(m_width) * 0.5f * 0.01f;
            half = static_cast<int32_t>(std::clamp(share, -1.0e6f, 1.0e6f));
        }
        else
            half = std::clamp(XmlParam::TextToInt(start.c_str()), -1000000, 1000000);
        m_bandLeft = std::max(0, m_width / 2 - half);
        m_bandRight = std::min(m_width / 2 + half, m_width - 1);
    }
    const engXmlNode blocks = levelNode.IsValid() ? levelNode.GetChild("blocks") : engXmlNode();
    if (!blocks.IsValid())
    {
        CoreServices::Log(CoreServices::kError, "LevelGenerator: " + path + " has no 'level' element with 'blocks'");
        return false;
    }
    for (engXmlNode entry = blocks.GetChild("block"); entry.IsValid(); entry = entry.GetNextNamed("block"))
    {
        VeinEntry vein;
        std::vector<String> names;
        entry.GetAttributeNames(names);
        for (const String& name : names)
        {
            const char* value = entry.GetAttributeText(name.c_str());
            vein.attributes.emplace_back(name.c_str(), value ? value : "");
        }
        m_veins.push_back(std::move(vein));
    }
    ReadLevelValues(level);

    // From here on the world is the new one: nothing of the last world stays.
    world->Resize(m_width, m_height);
    world->SetHorizonRow(m_horizon);
    world->RebuildBlockRemap();
    // The vegetation templates are read by the vegetation pass, which is not built yet.
    ChooseSurfaceTemplate();
    PlaceStartPoints();
    BuildTerrain();
    GrowVeins();
    PlaceRocks();
    BuildIslandsAndTunnels();
    CarveCaves();
    PlantVegetation();
    if (NetworkHelper::IsHlkClientSetUp())
        BuildRailTunnels(false);
    if (m_level.planetId == 5)
    {
        PlaceObsidianStreaks();
        BuildRailTunnels(true);
    }
    PlaceAreas();
    if (m_level.enableBoosts)
        PlaceBoosts();
    if (m_level.enableTemples)
        PlaceTemples();
    if (m_level.planetId == 1)
        BuildPyramidInteriors();
    PlaceCrystals();
    if (m_level.temperature == 0)
        MarkSnow();
    PlaceStartObjects();

    world->SetPlanetType(m_level.planet);
    world->FillBackgroundBelowHorizon();
    if (s_scriptHook)
        s_scriptHook(*world);
    world->OnWorldReady();
    // The third layer of blocks is drawn by a behaviour of its own.
    GameObjectManager::Instance()->GetOrCreateSingleton(new BackgroundBlocksRender(), String(), false);
    world->CenterCameraOnStart();
    CoreServices::Log(CoreServices::kInfo,
                      "LevelGenerator: a " + std::to_string(m_width) + " x " + std::to_string(m_height) +
                          " world from " + path + " with seed " + std::to_string(m_usedSeed) +
                          (m_seed ? "" : " (from the clock; -seed:N makes it again)") + ", horizon row " +
                          std::to_string(m_horizon) + ", " + std::to_string(m_features.size()) + " surface features, " +
                          std::to_string(m_landLayers.size()) + " land layers; caves and veins are plain, " +
                          "and islands, areas, boosts, temples, vegetation and crystals are not generated yet");
    return true;
}

bool LevelGenerator::GenerateRooms(World*, const std::string& path)
{
    // Room schemas come with the room-template generation; no shipped level names one before.
    CoreServices::Log(CoreServices::kError,
                      "LevelGenerator: " + path + " names a room schema; room-template worlds are not built yet");
    return false;
}

void LevelGenerator::ChooseSurfaceTemplate()
{
    std::vector<SurfaceTemplate> templates;
    ApplySurfaceTemplates(templates);
    m_surface = SurfaceTemplate();
    for (const SurfaceTemplate& candidate : templates)
        if (ListHolds(candidate.planets, m_level.planet) && ListHolds(candidate.humidities, m_level.humidity))
        {
            m_surface = candidate;
            return;
        }
}

vec2f LevelGenerator::LoadSizeTemplate(const std::string& name)
{
    std::string path = "sizes/%1";
    ReplaceArg(path, name);
    const TiXmlElement* element = XmlParam::FindByPath(TemplatesRoot(), path.c_str());
    if (!element)
        return vec2f(0.0f, 0.0f);
    return ReadPair(element->Attribute("value"), ',');
}

bool LevelGenerator::ApplySurfaceTemplates(std::vector<SurfaceTemplate>& list) const
{
    const TiXmlElement* surfaces = XmlParam::FindByPath(TemplatesRoot(), "surfaces");
    for (const TiXmlElement* e = surfaces ? surfaces->FirstChildElement("surface") : nullptr; e;
         e = e->NextSiblingElement("surface"))
    {
        SurfaceTemplate t;
        const char* block = e->Attribute("block");
        t.block = m_world ? m_world->FindBlockTypeIndex(HashString(block ? block : "")) : -1;
        const auto range = [e](const char* attribute, vec2f def, int32_t& lo, int32_t& hi) {
            const char* text = e->Attribute(attribute);
            const vec2f v = text ? ReadPair(text, '-') : def;
            // Far beyond any grid a depth or width acts as the bound.
            lo = std::clamp(RoundOr(v.x, 0), -1000000, 1000000);
            hi = std::clamp(RoundOr(v.y, 0), -1000000, 1000000);
        };
        range("range", vec2f(1.0f, 3.0f), t.depthMin, t.depthMax);
        t.oasisPercent = XmlParam::GetPercent(e, "oasis", 0.0f);
        if (!std::isfinite(t.oasisPercent))
            t.oasisPercent = 0.0f;
        range("oasisRange", vec2f(0.0f, 0.0f), t.oasisWidthMin, t.oasisWidthMax);
        t.planets = NameList(e, "planets");
        t.humidities = NameList(e, "humidity");
        list.push_back(std::move(t));
    }
    return true;
}

int32_t LevelGenerator::VariantFor(int32_t g, int32_t v) const
{
    const BlockType* family = m_world ? m_world->GetBlockType(g) : nullptr;
    const BlockType* variant = m_world ? m_world->GetBlockType(v) : nullptr;
    if (!family || !variant)
        return v;
    if (!family->GetBase())
        return g;
    if (!variant->GetBase())
        return family->parentId;
    return family->parentId + (variant->id - variant->parentId);
}

void LevelGenerator::LeaveOut(const char* what)
{
    if (std::find(m_leftOut.begin(), m_leftOut.end(), what) != m_leftOut.end())
        return;
    m_leftOut.emplace_back(what);
    CoreServices::Log(CoreServices::kWarning, std::string("LevelGenerator: ") + what +
                                                  " left out: a size or spacing of the level is 0 or less");
}

// ---- Passes of later issues, in their least form ----

void LevelGenerator::PlaceStartPoints()
{
    // Least form until the start points are placed: one start point in the middle of the start
    // band, without a row yet (the relief puts it on the surface); no shop.
    const int32_t middle = std::clamp((m_bandLeft + m_bandRight) / 2, 0, std::max(m_width - 1, 0));
    m_startPoints.assign(1, CellPos{middle, 0});
    m_shopPoint = CellPos{0, 0};
}

void LevelGenerator::GrowVeins()
{
    // Least form until the vein placer comes: short runs of the "_vein" blocks in the land layers
    // below the surface layer, three per 1000 cells of ground; the level's vein entries are kept
    // for it.
    World& world = *m_world;
    const std::vector<int32_t> veins = world.FindBlockTypesContaining(String("_vein"));
    if (veins.empty() || m_landLayers.empty() || m_height - 2 < m_horizon + kDirtRows + 1)
        return;
    const int32_t count = m_width * (m_height - m_horizon) * 3 / 1000;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t vein = veins[static_cast<size_t>(Random::Int(static_cast<int>(veins.size())))];
        int32_t x = Random::Int(m_width);
        int32_t y = Random::Range(m_horizon + kDirtRows + 1, m_height - 2);
        for (int32_t step = 0; step < 4; ++step)
        {
            x = std::clamp(x + Random::Range(-1, 1), 0, m_width - 1);
            y = std::clamp(y + Random::Range(-1, 1), 0, m_height - 1);
            const int32_t front = world.GetFrontBlockIndex(x, y);
            if (std::find(m_landLayers.begin(), m_landLayers.end(), front) != m_landLayers.end() &&
                !IsNearStartCell(x, y, m_startClearance))
                world.SetFrontBlock(x, y, vein, false);
        }
    }
}

void LevelGenerator::BuildIslandsAndTunnels() {}

void LevelGenerator::CarveCaves()
{
    // Least form until the caves pass comes: carved random walks in the land until the level's
    // cave share of the ground is open, each a named area whose lowest cell holds water; the land
    // below the surface layer may open onto the background caves. Granite, sea and lava stay.
    World& world = *m_world;
    if (m_landLayers.empty())
        return;
    const auto isLand = [this](int32_t block) {
        return std::find(m_landLayers.begin(), m_landLayers.end(), block) != m_landLayers.end();
    };
    const int32_t deep = m_horizon + kDirtRows;
    for (int32_t y = std::max(deep, 0); y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x)
            if (isLand(world.GetFrontBlockIndex(x, y)))
                world.SetCellFlags(x, y, CellFlags::kCaveWall);

    const LevelConfig* level = LevelConfig::InstanceIfExists();
    const float share = level ? level->GetFloat("params/caveArea") : 0.0f;
    const int32_t percent = share > 0.0f ? static_cast<int32_t>(std::min(share, 50.0f)) : 10;
    const int32_t caveTop = m_horizon + 3 + kCaveTopMargin;
    const int32_t caveBottom = m_height - 9;
    if (caveTop >= caveBottom)
        return;
    int32_t toOpen = m_width * (m_height - m_horizon) * percent / 100;
    // Each walk opens at least one cell or counts as a try; a level of granite or rims only ends.
    for (int32_t tries = 0; toOpen > 0 && tries < 10000; ++tries)
    {
        int32_t x = Random::Int(m_width);
        int32_t y = Random::Range(caveTop, caveBottom);
        int32_t lowest = y, lowestX = x, left = x, right = x, top = y, bottom = y;
        bool opened = false;
        for (int32_t step = 0; step < 60 && toOpen > 0; ++step)
        {
            if (isLand(world.GetFrontBlockIndex(x, y)) && !IsNearStartCell(x, y, m_startClearance))
            {
                world.SetFrontBlock(x, y, -1, false);
                --toOpen;
                opened = true;
            }
            if (y > lowest)
                lowest = y, lowestX = x;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
            x = std::clamp(x + Random::Range(-1, 1), 0, m_width - 1);
            y = std::clamp(y + Random::Range(-1, 1), caveTop, caveBottom);
        }
        if (!opened)
            continue;
        WorldArea area;
        area.name = String("cave");
        area.box.SetMinMax(vec2f(static_cast<float>(left), static_cast<float>(top)),
                           vec2f(static_cast<float>(right + 1), static_cast<float>(bottom + 1)));
        world.GetAreas().push_back(area);
        if (WorldCell* cell = world.GetCell(lowestX, lowest); cell && !world.GetFrontBlock(lowestX, lowest))
            cell->water = 0x1F;
    }
}

void LevelGenerator::PlantVegetation() {}

void LevelGenerator::BuildRailTunnels(bool) {}

void LevelGenerator::PlaceObsidianStreaks() {}

void LevelGenerator::PlaceAreas() {}

void LevelGenerator::PlaceBoosts() {}

void LevelGenerator::PlaceTemples() {}

void LevelGenerator::BuildPyramidInteriors() {}

void LevelGenerator::PlaceCrystals() {}

void LevelGenerator::PlaceStartObjects()
{
    // Least form until the start objects come: the item "home" at the start point (its identity
    // becomes the world's start object) with three columns by two rows cleared around it; no
    // enemy home and no shop.
    World& world = *m_world;
    const CellPos start = m_startPoints.empty() ? CellPos{m_width / 2, 0} : m_startPoints.front();
    world.SetStartCell(start);
    if (ItemEntity* home = world.CreateItemEntity(world.FindItem(HashString(String("home"))), start, nullptr, -1))
        world.SetStartObjectId(home->GetIdentifier());
    for (int32_t y = start.y - 1; y <= start.y; ++y)
        for (int32_t x = start.x - 1; x <= start.x + 1; ++x)
            if (world.GetCell(x, y))
            {
                world.SetFrontBlock(x, y, -1, false);
                world.SetBackBlock(x, y, -1);
            }
}
