// The level generator's run: seeding, the level description, the order of the passes and the end
// steps; the size and surface templates, block variants, the vein step, the hand-made areas and
// the hand-made areas.
#include "Source/Game/worldgen/LevelGenerator.h"

#include "Source/Game/creatures/Creature.h"
#include "Source/Game/environment/Trees.h"
#include "Source/Game/environment/VegetationTemplate.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/Beholder.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/world/BackgroundBlocksRender.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldMessages.h"
#include "Source/Game/worldgen/AreaLoader.h"
#include "Source/Game/worldgen/VeinPlacer.h"
#include "Tarnex/portable/Portable.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/HashString.h"
#include "core/Random.h"
#include "core/SimpleVariant.h"
#include "core/TextFormat.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// Copied into each generator by its constructor, so a later change reaches only generators made
// after it.
std::optional<uint32_t> s_seedOption;
LevelGenerator::ScriptHook s_scriptHook = nullptr;
// Set only while Generate runs; its exit guard puts it back to null on each way out.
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
    // The test includes begin == size so that an empty text or a trailing separator passes through
    // once and adds nothing. "3--8" split at '-' gives "3" and "8".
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
    // "5-8" gives (5, 8), "5" gives (5, 5) and "1-2-3" gives (0, 0). Since empty pieces are
    // dropped, a leading minus is lost when '-' is the separator: "-4" reads as 4.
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
    // Written as a negated range test so that NaN, which fails both comparisons, also takes the
    // fallback. Halves go upwards: 2.5 gives 3 and -2.5 gives -2.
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
    // The list is therefore never empty, and ListHolds treats "any" as matching each name: a
    // template that omits the attribute places no limit.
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

// The integer root the placement scores with: Heron's steps until a value repeats the one before
// the last; it may lie one above the floor of the square root.
int64_t IntegerRoot(int64_t d2)
{
    if (d2 <= 0)
        return 0;
    int64_t before = 1, last = 1;
    while (true)
    {
        const int64_t next = (last + d2 / last) / 2;
        // Integer steps can swing between two values for ever, so the test looks two steps back.
        // For 8 they run 4, 3, 2, 3 and the result is 3, although the floor of the root is 2; for
        // 3 they run 2, 1 and give 1.
        if (next == before)
            return next;
        before = last;
        last = next;
    }
}

// A pair of percents: a vector as it is, an int or a float for both; (0, 0) for anything else.
vec2f PercentPair(const SimpleVariant& value)
{
    vec2f pair(0.0f, 0.0f);
    if (value.type == SimpleVariant::Vec2)
        pair = value.AsVec2f();
    else if (value.type == SimpleVariant::Int)
        pair = vec2f(static_cast<float>(value.AsInt(0)), static_cast<float>(value.AsInt(0)));
    else if (value.type == SimpleVariant::Float)
        pair = vec2f(value.AsFloat(0.0f), value.AsFloat(0.0f));
    // NaN needs its own test because clamp returns it unchanged.
    const auto percent = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 100.0f); };
    return vec2f(percent(pair.x), percent(pair.y));
}

bool IsAreaFlagSet(const World& world, const char* name)
{
    const SimpleVariant& value = world.GetVariables().Get(HashString(name));
    // Only a variable of type Bool counts; an area that stores the number 1 under the name is read
    // as not set.
    return value.type == SimpleVariant::Bool && value.AsBool(false);
}

// A cell a creature may stand in: open, with open room above it.
bool IsStandingCell(const World& world, const CellPos& cell)
{
    // Rows grow downwards, so y - 1 is the cell overhead.
    return !world.IsCellBlocked(cell, false, false, InvalidCellPosition) &&
           !world.IsCellBlocked(CellPos{cell.x, cell.y - 1}, false, false, cell);
}
} // namespace

LevelGenerator::LevelGenerator() : m_seed(s_seedOption) {}

void LevelGenerator::SetSeedOption(std::optional<uint32_t> seed) { s_seedOption = seed; }

std::optional<uint32_t> LevelGenerator::GetSeedOption() { return s_seedOption; }

void LevelGenerator::SetGenerateScriptHook(ScriptHook hook) { s_scriptHook = hook; }
LevelGenerator::ScriptHook LevelGenerator::GenerateScriptHook() { return s_scriptHook; }

World* LevelGenerator::GeneratingWorld() { return s_generatingWorld; }

void LevelGenerator::SeedRandom()
{
    // One seed for both generators: the option's, else one from the clock, which the log names
    // so that a world can be made again with "-seed".
    uint32_t seed = 0;
    // Both generators must be seeded before the first draw, since the passes mix EngRand with
    // Random. A draw added, removed or moved in one pass shifts the later ones, so a known seed
    // then makes a different world.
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
    // Starts from the defaults so that no value of an earlier level remains, for example the hill
    // values when there is no Config.
    v = LevelValues();
    v.planetId = level.GetPlanetIndex();
    v.planetName = level.GetText("params/planetType").c_str();
    v.planet = HashString(level.GetText("params/planetType"));
    v.humidity = HashString(level.GetText("params/humidityTemplate"));
    const std::string temperature = level.GetText("params/temperatureTemplate").c_str();
    // 0 for cold, 2 for hot and 1 for any other text, the empty one included. Generate runs
    // MarkSnow only for 0.
    v.temperature = temperature == "cold" ? 0 : temperature == "hot" ? 2 : 1;
    v.coastline = pair("params/coastline");
    v.coastlineLimit = number("params/coastlineLimit");
    v.nosea = level.Has("params/nosea");
    v.underground = level.Has("params/underground");
    v.isBiome = level.Has("params/isBiome");
    v.enableBoosts = level.Has("params/enableBoosts");
    v.enableTemples = level.Has("params/enableTemples");
    v.disableRooms = level.Has("params/disableRooms");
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
    v.pvp = level.Has("params/pvp");
    v.coopOneSide = level.Has("params/coopOneSide");
    v.biomeBeetles = level.Has("params/biomeBeetles");
    v.caveArea = number("params/caveArea");
    v.caveBorder = number("params/caveBorder");
    v.caveUpBorder = number("params/caveUpBorder");
    v.caveStalactite = number("params/caveStalactite");
    v.caveHeight = pair("params/caveHeight");
    v.caveWidth = pair("params/caveWidth");
    v.caveDirtFloor = pair("params/caveDirtFloor");
    v.caveWithStoneRatio = level.GetFloat("params/caveWithStoneRatio");
    v.flyIslandsArea = std::clamp(level.GetFloat("params/flyIslandsArea"), -100.0f, 100.0f);
    // The clamp above passes NaN through, so it is caught here and turned into no islands area.
    if (std::isnan(v.flyIslandsArea))
        v.flyIslandsArea = 0.0f;
    v.flyIslandsHeight = pair("params/flyIslandsHeight");
    v.flyIslandsWidth = pair("params/flyIslandsWidth");
    v.movesArea = number("params/movesArea");
    v.movesLength = pair("params/movesLength");
    v.movesEmpty = level.Has("params/movesEmpty");
    v.movesNoStalactites = level.Has("params/movesNoStalactites");
    v.levelShopItem = level.GetText("params/levelShopItem").c_str();
    v.crystalRatio = number("params/crystalAndMushroomsRatio");
    v.crystalDistance = number("params/crystalAndMushroomsDistance");
}

// Reads and checks the input first, then resizes the world and runs the passes in a fixed order.
// The result is true once a world is made. The status is written only after the rooms branch: 1
// while the run goes on, 2 when the level file cannot be loaded; the earlier returns leave the
// caller's value.
bool LevelGenerator::Generate(World* world, const std::string& path, int32_t& status)
{
    if (!world)
        return false;
    m_world = world;
    s_generatingWorld = world;
    // A local object does the clearing in its destructor, so the returns below need no code for it
    // and a new one cannot forget it.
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
    // A level with a rooms schema is made by GenerateRooms alone: the file parsing and the passes
    // below do not run. The random generators are already seeded here, so that path repeats with
    // its seed as well.
    if (!level.GetText("params/rooms_generator/schema").empty())
    {
        GenerateRooms(*world, path);
        return true;
    }

    // The state of a previous run is put back first. The grid and band values are the ones used
    // when the file gives no level element.
    m_width = kDefaultSide;
    m_height = kDefaultSide;
    m_horizon = 10;
    m_bandLeft = 17;
    m_bandRight = 83;
    m_terrain = Terrain::kNone;
    m_veins.clear();
    m_features.clear();
    m_leftOut.clear();
    m_temples.clear();
    // Far outside any grid, so that the altar test in GrowVeins, a distance under 3 columns,
    // matches nothing until a pass sets a real column.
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
    // The level element may be the document's root or a direct child of it.
    if (levelNode.IsValid() && std::string_view(levelNode.GetName()) != "level")
        levelNode = levelNode.GetChild("level");
    if (levelNode.IsValid())
    {
        const vec2f size = LoadSizeTemplate(level.GetText("params/sizeTemplate").c_str());
        // A number that does not fit an int becomes -1, which the range test below replaces with
        // the default side.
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
        // Must follow the size checks, since it uses the final height. A horizon outside 0 to the
        // height moves to a third of it: a height of 300 gives row 100.
        if (m_horizon < 0 || m_horizon > m_height)
            m_horizon = m_height / 3;
        int32_t half = 0;
        // Half the width of the start band around the middle column. With a width of 400, "50%"
        // gives 50 * 400 * 0.5 * 0.01 = 100 and a band from 100 to 300, so the percent speaks of
        // the whole band; a plain "40" is the half itself and gives 160 to 240.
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
    // The last way to fail. It lies before the world is resized, so a run that returns false has
    // not changed the grid of the world it was given.
    if (!blocks.IsValid())
    {
        CoreServices::Log(CoreServices::kError, "LevelGenerator: " + path + " has no 'level' element with 'blocks'");
        return false;
    }
    m_boostEntries.clear();
    if (const engXmlNode boosts = levelNode.GetChild("boosts"); boosts.IsValid())
        for (engXmlNode entry = boosts.GetChild("boost"); entry.IsValid(); entry = entry.GetNextNamed("boost"))
        {
            // The limit is tested before the entry is read, so the warning comes once and the
            // entries up to the limit are kept.
            if (m_boostEntries.size() == kMaxBoostEntries)
            {
                CoreServices::Log(CoreServices::kWarning, "LevelGenerator: " + path + " gives more than " +
                                                              std::to_string(kMaxBoostEntries) +
                                                              " boosts; the rest are left out");
                break;
            }
            const char* type = entry.GetAttributeText("type");
            const char* back = entry.GetAttributeText("bg");
            const char* chest = entry.GetAttributeText("chest");
            m_boostEntries.push_back(
                BoostEntry{BoostKind(type ? type : "weapon"), back ? back : "", chest ? chest : ""});
        }
    for (engXmlNode entry = blocks.GetChild("block"); entry.IsValid(); entry = entry.GetNextNamed("block"))
    {
        // The attributes are carried along as plain name and value text; the vein placer gives
        // them their meaning in GrowVeins.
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
    // Has to come before the passes: they take the planet, coast and other limits from m_level,
    // not from the configuration.
    ReadLevelValues(level);

    // From here on the world is the new one: nothing of the last world stays.
    world->Resize(m_width, m_height);
    world->SetHorizonRow(m_horizon);
    world->RebuildBlockRemap();
    m_vegetation.clear();
    LoadVegetationTemplates(world, level.GetText("params/vegetationTemplate").c_str(), m_vegetation);
    // Needs the planet and humidity read above, and the world's block table to turn the template's
    // block name into an index.
    ChooseSurfaceTemplate();
    // The start points come before the passes that respect them: GrowVeins keeps its clearance
    // around them and ChooseAreaPosition measures the smallest radius from the first one.
    PlaceStartPoints();
    BuildTerrain();
    GrowVeins();
    PlaceRocks();
    BuildIslandsAndTunnels();
    CarveCaves();
    PlantVegetation();
    if (NetworkHelper::IsHLKClient())
        BuildRailTunnels(false);
    if (m_level.planetId == 5)
    {
        PlaceObsidianStreaks();
        BuildRailTunnels(true);
    }
    // Areas are pasted into ground that already has its veins, caves and plants. The passes after
    // this one work on a world that holds the areas, so moving it changes what they find.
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
    // The hook sees the result of all the passes and the filled background, and it runs before
    // OnWorldReady, so its changes are in place when the world is declared ready.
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
                          std::to_string(m_landLayers.size()) + " land layers, " + std::to_string(m_areaBoxes.size()) +
                          " hand-made areas, " + std::to_string(world->GetAreas().size()) + " named areas and caves, " +
                          std::to_string(m_temples.size()) + " temples, " + std::to_string(m_plantedTrees) +
                          " trees, " + std::to_string(m_placedCrystals) + " crystals and mushrooms");
    return true;
}

void LevelGenerator::ChooseSurfaceTemplate()
{
    // The first template in document order that accepts both planet and humidity wins, so a
    // general one placed before a special one hides it. When none fits, the surface keeps its
    // default values.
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
    // The value "400,300" gives both sides and "300" a square. A missing template gives (0, 0),
    // which Generate replaces with the default side.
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
        // Reads "2-6" as 2 and 6 and "4" as 4 for both. The default applies only when the
        // attribute is absent; text with more than two pieces gives 0 for both. The two ends are
        // not put in order here.
        const auto range = [e](const char* attribute, vec2f def, int32_t& lo, int32_t& hi) {
            const char* text = e->Attribute(attribute);
            const vec2f v = text ? ReadPair(text, '-') : def;
            // Far beyond any grid a depth or width acts as the bound.
            lo = std::clamp(RoundOr(v.x, 0), -1000000, 1000000);
            hi = std::clamp(RoundOr(v.y, 0), -1000000, 1000000);
        };
        range("range", vec2f(1.0f, 3.0f), t.depthMin, t.depthMax);
        t.oasisPercent = XmlParam::GetPercent(e, "oasis", 0.0f);
        // Text can yield an infinite or NaN percent; it counts as no oasis.
        if (!std::isfinite(t.oasisPercent))
            t.oasisPercent = 0.0f;
        range("oasisRange", vec2f(0.0f, 0.0f), t.oasisWidthMin, t.oasisWidthMax);
        t.planets = NameList(e, "planets");
        t.humidities = NameList(e, "humidity");
        list.push_back(std::move(t));
    }
    return true;
}

// Gives the block of g's family at the place v has in its own family, relying on a family's ids
// lying in a row after the parent. With g a child of 40, and v = 23 a child of 20, the result is
// 40 + 3 = 43. A v that is itself a parent gives 40, a g without a parent is returned as it is,
// and when either type is unknown the result is v.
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
    // One warning for each name in a run: Generate empties the list, while PopulateArea may report
    // the same name for area after area.
    if (std::find(m_leftOut.begin(), m_leftOut.end(), what) != m_leftOut.end())
        return;
    m_leftOut.emplace_back(what);
    CoreServices::Log(CoreServices::kWarning, std::string("LevelGenerator: ") + what +
                                                  " left out: a size or spacing of the level is 0 or less");
}

void LevelGenerator::GrowVeins()
{
    // The vein placer over the level's "block" entries, with the run's own rules: the start
    // points keep their clearance, a start on an ent site is drawn again, and gravestones and the
    // altar's columns are never written.
    World& world = *m_world;
    VeinPlacer placer;
    placer.Init(world);
    placer.SetStartPoints(m_startPoints);
    VeinPlacer::Rules rules;
    rules.spacing = m_startClearance;
    // The rules hold this and a reference to the world. The placer that keeps them is local to
    // this method, so they do not outlive what they refer to.
    rules.rejectStart = [this](int32_t x, int32_t) { return FeatureAt(m_features, x, kEntSite); };
    rules.forbidden = [this, &world](int32_t x, int32_t y) {
        // The test for a known gravestone type comes first because -1 also stands for no block:
        // without it, a table that lacks gravestones would forbid each empty cell. The altar test
        // covers its column and two on either side.
        return (m_blocks.gravestone >= 0 && world.GetFrontBlockIndex(x, y) == m_blocks.gravestone) ||
               std::abs(x - m_altarColumn) < 3;
    };
    rules.keepOut = [this](int32_t x, int32_t y) { return IsNearStartCell(x, y, m_startClearance); };
    placer.SetRules(std::move(rules));
    // The attribute lists are copied, so m_veins stays as it was read from the file.
    std::vector<VeinPlacer::Attributes> entries;
    entries.reserve(m_veins.size());
    for (const VeinEntry& vein : m_veins)
        entries.push_back(vein.attributes);
    placer.ReadDefinitions(entries);
    placer.PlaceVeins();
}

// ---- Hand-made areas ----

int32_t LevelGenerator::CoastMargin(int32_t row) const
{
    // Between the coastline's width at the horizon (its second value) and at the bottom row (its
    // first), the ends holding beyond them.
    const int32_t top = m_horizon, bottom = m_height - 1;
    // With a coastline of (20, 60), horizon 100 and bottom row 300, row 150 lies a quarter of the
    // way down and gives 60 - 40 * 0.25 = 50.
    const int32_t atTop = m_level.coastline.y, atBottom = m_level.coastline.x;
    // The second condition covers a horizon at or below the bottom row, where the division further
    // down would have a divisor of zero or less.
    if (row <= top || bottom <= top)
        return atTop;
    if (row >= bottom)
        return atBottom;
    const double t = static_cast<double>(row - top) / static_cast<double>(bottom - top);
    return static_cast<int32_t>(atTop + (atBottom - atTop) * t);
}

// Draws up to 50 places, keeps at most ten that pass the radius and distance tests, and returns
// the one farthest from the areas already placed. The result is the area's centre; (0, 0) means
// that no place was found, which PlaceAreas tests for.
CellPos LevelGenerator::ChooseAreaPosition(const vec2i& half, const std::vector<GenBox>& placed,
                                           std::pair<int32_t, int32_t> rows, int32_t minRadius, bool centreOnBiome)
{
    const int32_t hw = half.x, hh = half.y;
    // Grows with each candidate so that the candidates also keep apart from one another, while
    // placed stays as given for the scoring.
    std::vector<GenBox> working = placed;
    std::vector<CellPos> candidates;
    const CellPos start = m_startPoints.empty() ? CellPos{m_width / 2, m_horizon} : m_startPoints.front();
    for (int32_t tries = 0; tries < 50 && candidates.size() < 10; ++tries)
    {
        // The rows are narrowed by half the height at each end, so the area as a whole, not just
        // its centre, stays between them. The next step lifts it when it would reach into the
        // lowest seven rows.
        int32_t y = Random::Range(rows.first + hh, rows.second - hh);
        if (y + hh >= m_height - 7)
            y = m_height - hh - 7;
        // Takes the margin at the edge where the coast is wider: the upper edge when the coast
        // narrows downwards, otherwise the lower one. The area then clears the coast over its full
        // height.
        const int32_t margin = CoastMargin(m_level.coastline.x < m_level.coastline.y ? y - hh : y + hh);
        // Random::Int gives 0 to its argument minus 1. With a width of 400, half width 20 and
        // margin 30, the centre is 51 plus a draw from 298 values, so 51 to 348, and the edges
        // stay within columns 31 to 368.
        const int32_t x = centreOnBiome && m_level.isBiome
                              ? m_width / 2
                              : Random::Int(m_width - 2 * hw - 2 * margin - 2) + hw + margin + 1;
        if (minRadius > 0)
        {
            // Squared in 64 bits, since a large radius from the area's file would overflow an int.
            // A centre exactly on the circle is refused too.
            const int64_t dx = start.x - x, dy = start.y - y;
            if (dx * dx + dy * dy <= static_cast<int64_t>(minRadius) * minRadius)
                continue;
        }
        // Only the tested box is enlarged by 25; the stored ones have the plain size. That
        // difference is the gap kept between areas.
        const GenBox test{x, y, 2 * hw + 25, 2 * hh + 25};
        if (std::any_of(working.begin(), working.end(), [&](const GenBox& b) { return test.Overlaps(b); }))
            continue;
        working.push_back(GenBox{x, y, 2 * hw, 2 * hh});
        candidates.push_back(CellPos{x, y});
    }
    if (candidates.empty())
        return CellPos{0, 0};
    // The shuffle decides between equal scores, because the first one is kept below. For the first
    // area no box is placed yet, so each candidate scores 0 and the choice is random.
    for (size_t n = candidates.size(); n >= 2; --n)
        std::swap(candidates[n - 1], candidates[static_cast<size_t>(EngRand()) % n]);
    // The candidate farthest on average from the boxes placed before; the first of equal scores.
    CellPos best = candidates.front();
    // Below any possible score, so a candidate that scores 0 is still accepted.
    int64_t bestScore = -1;
    for (const CellPos& c : candidates)
    {
        int64_t score = 0;
        for (const GenBox& b : placed)
        {
            const int64_t dx = c.x - b.x, dy = c.y - b.y;
            // Each distance is divided and cut off before it is added: distances 100 and 45 with
            // 12 working boxes give 8 + 3 = 11. The divisor is the same for all candidates and at
            // least 1, since a candidate exists by now.
            score += IntegerRoot(dx * dx + dy * dy) / static_cast<int64_t>(working.size());
        }
        if (score > bestScore)
            best = c, bestScore = score;
    }
    return best;
}

// Works in three stages: it collects areas until the budget is filled, finds a place for each, and
// only then pastes and populates them. The loader owns the area worlds that the requests point to,
// so it has to live until the last paste.
void LevelGenerator::PlaceAreas()
{
    World& world = *m_world;
    m_areaBoxes.clear();
    const Config* config = Config::InstanceIfExists();
    const double share = config ? config->predefinedroomsareaprocent : 0.0;
    // The configured percent of the grid as a number of cells: 400 x 300 with 5 gives 6000. A
    // missing Config or a NaN gives 0, and then no area is collected.
    const int32_t budget = static_cast<int32_t>(
        std::clamp(static_cast<double>(m_width) * m_height * (std::isnan(share) ? 0.0 : share) / 100.0, 0.0, 1.0e9));

    AreaLoader loader;
    // With rooms disabled the catalogue stays empty and nothing is picked, but the profile's used
    // list is still read in and written back below.
    if (!m_level.disableRooms)
        loader.Scan();
    // The marks must be set before the first PickNext, because a group passes over the paths that
    // are marked as used.
    Profile* profile = Profile::InstanceIfExists();
    if (profile)
        for (const auto& [name, path] : profile->GetUsedAreas())
            loader.MarkUsed(HashString(name.c_str()), path);

    struct AreaRequest
    {
        AreaLoader::AreaInfo* area = nullptr;
        int32_t minRadius = 0;
        std::pair<int32_t, int32_t> rows;
        bool required = false;
        CellPos position{0, 0};
    };
    std::vector<AreaRequest> requests;
    int32_t loaded = 0;
    // Each area is handed out once per catalogue, and a pick of none counts as a miss: the loop
    // ends on its own.
    for (int32_t misses = 100; misses > 0 && loaded < budget && (requests.empty() || loaded + 100 < budget);)
    {
        AreaLoader::AreaInfo* area = loader.PickNext();
        if (!area || !area->world)
        {
            --misses;
            continue;
        }
        World& areaWorld = *area->world;
        const auto rect = World::AreaRect(areaWorld);
        const bool required = IsAreaFlagSet(areaWorld, "required");
        // An optional area may exceed the budget by up to 100 cells. With 6000 allowed and 5500
        // loaded, 30 x 20 fits exactly at 6100 while 31 x 20 is passed over. Passing over costs no
        // miss, as the loader will not hand the area out again.
        if (!required && static_cast<int64_t>(loaded) + int64_t{rect[2]} * rect[3] > int64_t{budget} + 100)
            continue;
        const vec2f range = PercentPair(areaWorld.GetVariables().Get(HashString("height_range")));
        // An area without a usable height_range reads as (0, 0) and cannot be placed, so it is
        // dropped before its full grid is loaded.
        if (range.x == 0.0f && range.y == 0.0f)
            continue;
        const SimpleVariant& radius = areaWorld.GetVariables().Get(HashString("min_radius_from_start"));
        AreaRequest request;
        request.area = area;
        request.required = area->required;
        // Accepts either number type; anything else gives 0, which turns the radius test off.
        request.minRadius = radius.type == SimpleVariant::Float ? static_cast<int32_t>(radius.AsFloat(0.0f))
                            : radius.type == SimpleVariant::Int ? radius.AsInt(0)
                                                                : 0;
        // The percents run from 6 rows below the horizon to 9 above the bottom edge. With horizon
        // 100 and height 300 the depth is 185, so 20 gives row 106 + 37 = 143 and 80 gives 106 +
        // 148 = 254.
        const float depth = static_cast<float>(m_height - m_horizon - 15);
        const auto row = [&](float percent) {
            return static_cast<int32_t>(std::lround(static_cast<float>(m_horizon + 6) + percent * depth / 100.0f));
        };
        // Puts the rows in order, whichever way round the file gives them. minmax returns
        // references to the two temporaries, so the values must be copied within this statement; a
        // result held with auto would dangle.
        request.rows = std::minmax(row(range.x), row(range.y));
        // The full grid, read with this world's block table; an area that does not load is left
        // out (its copy would add nothing sound).
        if (!areaWorld.LoadFromFile(area->path, &world))
        {
            CoreServices::Log(CoreServices::kError, "error load room: " + area->path);
            continue;
        }
        areaWorld.StretchByRegionMarks();
        // Read again after the stretch, so that the budget counts the size the area has now rather
        // than the one in its header.
        const auto size = World::AreaRect(areaWorld);
        // These areas are outside the budget and the used list, so they take no room from the
        // optional ones and are not held back in later worlds.
        if (!required)
        {
            loaded += size[2] * size[3];
            loader.MarkUsed(area->name, area->path);
        }
        requests.push_back(request);
    }
    // Stored before placement: an optional area counts as used once it is loaded, whether or not
    // it finds a place.
    if (profile)
        profile->SetUsedAreas(loader.GetUsedList());

    // Placement; a required area that finds no place starts it again with the first request, a
    // bounded number of times.
    int32_t restarts = 0;
    for (size_t i = 0; i < requests.size(); ++i)
    {
        AreaRequest& request = requests[i];
        const auto size = World::AreaRect(*request.area->world);
        // Rounded up so that an odd size is fully covered: a width of 31 gives 16.
        const vec2i half((size[2] + 1) / 2, (size[3] + 1) / 2);
        request.position = ChooseAreaPosition(half, m_areaBoxes, request.rows, request.minRadius, request.required);
        if (request.position == CellPos{0, 0})
        {
            if (request.required && restarts < kMaxRequiredRestarts)
            {
                ++restarts;
                m_areaBoxes.clear();
                for (AreaRequest& r : requests)
                    r.position = CellPos{0, 0};
                // The loop's increment wraps this to 0, so the search starts again with the first
                // request. The random generators have moved on, so the new round draws other
                // places.
                i = static_cast<size_t>(-1);
            }
            else if (request.required)
                CoreServices::Log(CoreServices::kWarning,
                                  "LevelGenerator: the required area " + request.area->path + " found no place in " +
                                      std::to_string(kMaxRequiredRestarts) + " restarts; it is left out");
            continue;
        }
        // Added only on success, so the next request keeps its distance from real areas alone.
        m_areaBoxes.push_back(GenBox{request.position.x, request.position.y, size[2], size[3]});
    }

    // The scene exists before the first copy: an entity the copy places joins it as it is made,
    // so that it wakes and builds its template's behaviours like every other placed entity.
    GameObjectManager::Instance();
    // Pasting waits until all the places are final, since a restart can discard the boxes found so
    // far but could not take blocks back out of the world.
    for (const AreaRequest& request : requests)
        if (!(request.position == CellPos{0, 0}))
        {
            world.PasteArea(request.position.x, request.position.y, *request.area->world, false, -1);
            PopulateArea(*request.area->world, request.position);
        }
}

void LevelGenerator::PopulateArea(const World& area, const CellPos& position)
{
    World& world = *m_world;
    const auto [left, top, w, h] = World::AreaRect(area);
    const int32_t hw = (w + 1) / 2, hh = (h + 1) / 2;
    const auto tryCell = [&]() -> std::optional<CellPos> {
        // Twenty draws at most, so an area with little open room simply gets fewer creatures and
        // cannot hold up the run.
        for (int32_t tries = 0; tries < 20; ++tries)
        {
            const int32_t y = Random::Range(top, top + h - 1) + position.y - hh;
            const int32_t x = Random::Range(left, left + w - 1) + position.x - hw;
            if (world.IsInside(CellPos{x, y}) && IsStandingCell(world, CellPos{x, y}))
                return CellPos{x, y};
        }
        return std::nullopt;
    };
    // An area without this flag is recorded as a lair at its centre and gets beholders; the rats
    // below depend on a flag of their own.
    if (!IsAreaFlagSet(area, kGrottoVariable))
    {
        world.GetLairs().push_back(position);
        const Config* config = Config::InstanceIfExists();
        const int32_t perBeholder = config ? config->beholderonblocks : 0;
        // Keeps the division below from a divisor of 0, which is also the value used when there is
        // no Config.
        if (perBeholder <= 0)
            LeaveOut("beholders");
        else
        {
            // Rounded down: 40 x 30 cells with one beholder for 500 gives 2.4 and so 2. An area
            // smaller than that number of cells gets none.
            const int32_t beholders = static_cast<int32_t>(std::floor(static_cast<float>(w) * h / perBeholder));
            for (int32_t i = 0; i < beholders; ++i)
                if (const std::optional<CellPos> cell = tryCell())
                    Beholder::Spawn(vec2i(cell->x, cell->y));
        }
    }
    if (!IsAreaFlagSet(area, kRatsVariable))
        return;
    // Rats wait in the dark, each held still by an object of its own until its cell is explored.
    const int32_t rats = static_cast<int32_t>(std::floor(static_cast<float>(w) * h / 10.0f));
    const float size = static_cast<float>(world.GetCellSize());
    // The scene owns the holders: it is made here when no pass made it before.
    GameObjectManager::Instance();
    for (int32_t i = 0; i < rats; ++i)
    {
        const std::optional<CellPos> cell = tryCell();
        if (!cell)
            continue;
        auto* holder = new GameObject(String("monster_wrapper"), true, true);
        // The holder stands at the centre of its cell in world units: cell 10 with a size of 16
        // gives 10 * 16 + 8 = 168.
        holder->GetTransform()->SetPosition(
            vec2f(static_cast<float>(cell->x) * size + size * 0.5f, static_cast<float>(cell->y) * size + size * 0.5f));
        // The behaviour is asked for by name and may be null; the holder then stays without it and
        // the rat is still made.
        if (GameBehaviour* pause = GameBehaviourFactory::Instance()->Create(HashString("PauseUnexploredCreature")))
            holder->AddComponent(pause);
        if (Creature* rat = MakeCreature("rat", *cell))
            rat->GetTransform()->SetParent(holder->GetTransform());
    }
}
