// The level description: its keys with their kinds and defaults, the planet's templates, and the
// level state saved in the world file.
#include "Source/Game/world/LevelConfig.h"

#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/LevelWaterHooks.h"

#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/WorldMessages.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "core/XmlLoader.h"
#include "framework/engXml.h"
#include "framework/engXmlNode.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tinyxml.h>
#include <utility>

namespace
{
using Kind = LevelConfig::Kind;

// One row of the table that drives SetDefaults and ReadDescription. The kind picks how the "value"
// attribute is parsed; kinds with a single number use x alone, Text uses text alone, and Presence
// only asks whether the node exists.
struct LevelKey
{
    const char* key;
    Kind kind;
    float x;
    float y;
    const char* text;
};

// Every key of the description in reading order, with its default. Defaults that come from the
// configuration or the "horizont" attribute are filled in by SetDefaults.
constexpr LevelKey kLevelKeys[] = {
    {"params/frozenLine", Kind::Int, 0, 0, ""},
    {"params/levelShopItem", Kind::Text, 0, 0, ""},
    {"params/openTechTree", Kind::Percent, 0, 0, ""},
    {"params/rooms_generator/schema", Kind::Text, 0, 0, ""},
    {"params/rooms_generator/horizontal_borders", Kind::RoundedVec2, 10, 10, ""},
    {"params/rooms_generator/vertical_borders", Kind::RoundedVec2, 10, 10, ""},
    {"params/techTreeTemplate", Kind::Text, 0, 0, ""},
    {"params/difficulty", Kind::Text, 0, 0, ""},
    {"params/vegetationTemplate", Kind::Text, 0, 0, ""},
    {"params/sizeTemplate", Kind::Text, 0, 0, "normal"},
    {"params/humidityTemplate", Kind::Text, 0, 0, "normal"},
    {"params/planetType", Kind::Text, 0, 0, ""},
    {"params/lanscapeTemplate", Kind::Text, 0, 0, ""},
    {"params/temperatureTemplate", Kind::Text, 0, 0, ""},
    {"params/faunaTemplate", Kind::Text, 0, 0, ""},
    {"params/nosea", Kind::Presence, 0, 0, ""},
    {"params/underground", Kind::Presence, 0, 0, ""},
    {"params/isBiome", Kind::Presence, 0, 0, ""},
    {"params/enableBoosts", Kind::Presence, 0, 0, ""},
    {"params/enableTemples", Kind::Presence, 0, 0, ""},
    {"params/pvp", Kind::Presence, 0, 0, ""},
    {"params/disableRooms", Kind::Presence, 0, 0, ""},
    {"params/disableHalloween", Kind::Presence, 0, 0, ""},
    {"params/coopOneSide", Kind::Presence, 0, 0, ""},
    {"params/startTutorial", Kind::Presence, 0, 0, ""},
    {"params/biomeBeetles", Kind::Presence, 0, 0, ""},
    {"params/dwarfProtectionRadius", Kind::RoundedVec2, 0, 0, ""},
    {"params/dwarfProtectionRatio", Kind::FloatVec2, 0, 0, ""},
    {"params/coastline", Kind::RoundedVec2, 3, 15, ""},
    {"params/coastlineLimit", Kind::Int, 0, 0, ""},
    {"params/newTreeParam", Kind::Float, 0, 0, ""},
    {"params/caveBorder", Kind::Int, 6, 0, ""},
    {"params/caveArea", Kind::Percent, 0, 0, ""},
    {"params/caveHeight", Kind::RoundedVec2, 2, 6, ""},
    {"params/caveWidth", Kind::RoundedVec2, 5, 15, ""},
    {"params/caveNoStoneNumber", Kind::Int, 2, 0, ""},
    {"params/caveWithStoneRatio", Kind::Float, 0.5f, 0, ""},
    {"params/caveDirtFloor", Kind::RoundedVec2, 10, 50, ""},
    {"params/caveStalactite", Kind::Percent, 0, 0, ""},
    {"params/caveUpBorder", Kind::Int, 10, 0, ""},
    {"params/flyIslandsArea", Kind::Float, 0, 0, ""},
    {"params/flyIslandsHeight", Kind::RoundedVec2, 2, 6, ""},
    {"params/flyIslandsWidth", Kind::RoundedVec2, 5, 15, ""},
    {"params/fireSpreadingSpeed", Kind::Float, 1.0f, 0, ""},
    {"params/fireTime", Kind::Int, 180, 0, ""},
    {"params/movesArea", Kind::Percent, 0, 0, ""},
    {"params/movesLength", Kind::RoundedVec2, 5, 15, ""},
    {"params/monsterHealt", Kind::Float, 1.0f, 0, ""},
    {"params/monsterStrength", Kind::Float, 0.5f, 0, ""},
    {"params/plantsLevelCoef", Kind::Float, 10.0f, 0, ""},
    {"params/plantHarmlessDeep", Kind::Int, 3, 0, ""},
    {"params/plantHarmlessMaxPoints", Kind::Int, 5, 0, ""},
    {"params/plantPredatorMaxPoints", Kind::Int, 10, 0, ""},
    {"params/plantPredatorAttack", Kind::Percent, 0, 0, ""},
    {"params/plantHarmlessSpawnTime", Kind::Int, 100, 0, ""},
    {"params/plantPredatorSpawnTime", Kind::Int, 100, 0, ""},
    {"params/minGraves", Kind::RoundedVec2, 2, 3, ""},
    {"params/graveyards", Kind::Int, 3, 0, ""},
    {"params/monstersWaveLevel", Kind::Int, 4, 0, ""},
    {"params/monstersWaveTime", Kind::Int, 5, 0, ""},
    {"params/monstersWaveCount", Kind::Int, 10, 0, ""},
    {"params/monstersWavePortalOffset", Kind::RoundedVec2, 20, 30, ""},
    {"params/monstersWaveAttackWarehouse", Kind::Percent, 40, 0, ""},
    {"params/dirtWaveFreq", Kind::Int, 4, 0, ""},
    {"params/dirtWaveSlope", Kind::Int, 5, 0, ""},
    {"params/dirtWaveWidth", Kind::Int, 5, 0, ""},
    {"params/dirtWaveAmp", Kind::Int, 10, 0, ""},
    {"params/dirtWaveNoise", Kind::Int, 4, 0, ""},
    {"params/crystalAndMushroomsRatio", Kind::Int, 1000, 0, ""},
    {"params/crystalAndMushroomsDistance", Kind::Int, 5, 0, ""},
    {"params/crystalAndMushroomsTimer", Kind::Int, 30, 0, ""},
    {"params/crystalAndMushroomsIterMax", Kind::Int, 20, 0, ""},
    {"params/resourceSpawnerStep", Kind::Int, 250, 0, ""},
    {"params/mountainsSpace", Kind::RoundedVec2, -20, -20, ""},
    {"params/mountainBase", Kind::RoundedVec2, 0, 0, ""},
    {"params/mountainMaxHeight", Kind::RoundedVec2, 0, 0, ""},
    {"params/mountainElevation", Kind::RoundedVec2, 0, 0, ""},
    {"params/mountainDirtHeight", Kind::RoundedVec2, 0, 0, ""},
    {"params/mountainRockBase", Kind::RoundedVec2, 0, 0, ""},
    {"params/mountainPower", Kind::Float, 2.0f, 0, ""},
    {"params/mountainCover", Kind::Text, 0, 0, "stone"},
    {"params/mountainBlock", Kind::Text, 0, 0, "stone"},
    {"params/maxLandLayers", Kind::Int, 0, 0, ""},
    {"params/biome1FrozenRadius", Kind::Int, 0, 0, ""},
    {"params/grassDeep", Kind::Int, 0, 0, ""},
    {"params/movesEmpty", Kind::Presence, 0, 0, ""},
    {"params/movesNoStalactites", Kind::Presence, 0, 0, ""},
};

// The order counts twice: SetDefaults pairs these keys by index with the configuration's members,
// and SaveState and LoadState walk them in this order, so a reordering would misread existing
// saves.
constexpr const char* kMountainKeys[] = {"params/mountainBase", "params/mountainMaxHeight", "params/mountainElevation",
                                         "params/mountainDirtHeight", "params/mountainRockBase"};
// Also the order of these numbers in the saved stream.
constexpr const char* kCrystalKeys[] = {"params/crystalAndMushroomsRatio", "params/crystalAndMushroomsDistance",
                                        "params/crystalAndMushroomsTimer", "params/crystalAndMushroomsIterMax"};

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
float LevelRound(float v) { return std::floor(v + 0.5f); }

// A number of the description as an int: the int range's end beyond it, 0 for one that is no
// number (a description may write "1e30" or "nan").
int32_t LevelInt(float v)
{
    // Tested first, because a NaN fails both range comparisons below and would reach the cast,
    // which is undefined for it.
    if (std::isnan(v))
        return 0;
    // This is the largest float below 2^31. The next float up no longer fits an int32, so
    // everything from here on becomes INT32_MAX and the cast below stays in range.
    if (v >= 2147483520.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Two numbers separated by anything that is not part of a number.
bool LevelTwoNumbers(const char* text, float& x, float& y)
{
    // "10;20" gives 10 and 20, and a lone "5" gives 5 and 5. A text that does not start with a
    // number fails with y untouched, so callers use the results only on true.
    char* end = nullptr;
    x = std::strtof(text, &end);
    if (end == text)
        return false;
    const char* p = end;
    // A sign ends the skipping because it belongs to the second number: "2-5" yields 2 and -5
    // here, which is why award counts go through LevelCountRange.
    while (*p && !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '-' || *p == '+' || *p == '.'))
        ++p;
    char* end2 = nullptr;
    y = std::strtof(p, &end2);
    if (end2 == p)
        y = x;
    return true;
}

// An award's count: two numbers between any separators, as LevelTwoNumbers reads them, or a
// range of the data files' form, the two numbers joined by a minus sign ("2-5" is 2 to 5).
bool LevelCountRange(const char* text, float& least, float& most)
{
    char* end = nullptr;
    least = std::strtof(text, &end);
    // A digit must follow the minus sign directly. Reading then resumes behind the sign, so the
    // second number comes out positive; every other form falls through to LevelTwoNumbers.
    if (end != text && *end == '-' && std::isdigit(static_cast<unsigned char>(end[1])))
    {
        most = std::strtof(end + 1, nullptr);
        return true;
    }
    return LevelTwoNumbers(text, least, most);
}

// Strips spaces only, not tabs or line breaks. A text of nothing but spaces becomes empty, and the
// early return keeps npos out of the substr arithmetic.
std::string LevelTrim(const std::string& s)
{
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return std::string();
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}
} // namespace

// The header exists from construction on, since ApplyTemplates, SaveState and LoadState use it
// without a null test.
LevelConfig::LevelConfig() : m_header(new GameSaveHeader()) {}

LevelConfig::LevelConfig(const String& levelId) : LevelConfig() { ReadDescription(levelId); }

// Starts from an empty table, so that nothing of a description read earlier, its present flags
// included, leaks into the next one.
void LevelConfig::SetDefaults()
{
    m_values.clear();
    for (const LevelKey& k : kLevelKeys)
    {
        Value& v = m_values[k.key];
        v.x = k.x;
        v.y = k.y;
        v.text = String(k.text);
    }
    // The configuration's mountain pairs replace the zeros of the table. Both arrays are matched
    // by index and must keep the same order and length; without a configuration the zeros stay.
    if (const Config* config = Config::InstanceIfExists())
    {
        const vec2i* mountains[] = {&config->mountainbase, &config->mountainmaxheight, &config->mountainelevation,
                                    &config->mountaindirtheight, &config->mountainrockbase};
        for (size_t i = 0; i < 5; ++i)
        {
            Value& v = m_values[kMountainKeys[i]];
            v.x = static_cast<float>(mountains[i]->x);
            v.y = static_cast<float>(mountains[i]->y);
        }
    }
}

// Adds an entry for a key that is missing, so a misspelt key creates a new value instead of
// failing. Readers go through Find, which adds nothing.
LevelConfig::Value& LevelConfig::At(const char* key) { return m_values[key]; }

const LevelConfig::Value* LevelConfig::Find(const char* key) const
{
    auto it = m_values.find(std::string_view(key));
    return it == m_values.end() ? nullptr : &it->second;
}

const String& LevelConfig::GetText(const char* key) const
{
    // Static, because the method returns a reference that must outlive the call when the key is
    // unknown.
    static const String s_empty;
    const Value* v = Find(key);
    return v ? v->text : s_empty;
}
int32_t LevelConfig::GetInt(const char* key) const
{
    const Value* v = Find(key);
    // Numbers are held as floats whatever their kind, so the conversion goes through LevelInt,
    // which clamps huge values and turns a NaN into 0.
    return v ? LevelInt(v->x) : 0;
}
float LevelConfig::GetFloat(const char* key) const
{
    const Value* v = Find(key);
    return v ? v->x : 0.0f;
}
vec2i LevelConfig::GetVec2i(const char* key) const
{
    const Value* v = Find(key);
    return v ? vec2i(LevelInt(v->x), LevelInt(v->y)) : vec2i();
}
vec2f LevelConfig::GetVec2f(const char* key) const
{
    const Value* v = Find(key);
    return v ? vec2f(v->x, v->y) : vec2f();
}
// Marks the key as present, so Has answers true afterwards. Writing through At changes the value
// alone, which is how template texts stay apart from those given explicitly.
void LevelConfig::SetText(const char* key, const String& text)
{
    Value& value = At(key);
    value.text = text;
    value.present = true;
}

void LevelConfig::SetFloat(const char* key, float value)
{
    Value& entry = At(key);
    entry.x = value;
    entry.present = true;
}

// Tells whether the description holds the node or a setter wrote it, not whether there is a usable
// value: "params/caveBorder" reads 6 by default while Has is still false.
bool LevelConfig::Has(const char* key) const
{
    const Value* v = Find(key);
    return v && v->present;
}

void LevelConfig::ReadDescription(const String& levelId)
{
    // The id is kept even if the file cannot be read, and SaveState writes it. After such a
    // failure the values are those held before the call, because the defaults are set only further
    // down.
    m_levelId = levelId;
    engXml xml;
    if (!xml.LoadFile(std::string(levelId.c_str())))
        return;
    engXmlNode level = xml.GetRoot();
    // The level node may be the root itself or a child of some other root.
    if (level.IsValid() && std::string_view(level.GetName()) != "level")
        level = level.GetChild("level");
    if (!level.IsValid())
        return;
    std::string name;
    level.GetAttribute("name", name);
    name = LevelTrim(name);
    // A name starting with "%" is a localisation key; the texts are looked up once localisation
    // is part of the running game, until then the key stays.
    m_name = String(name.c_str());
    m_horizon = 0;
    level.GetAttributeInt("horizont", m_horizon);
    SetDefaults();
    // Has to follow SetDefaults, which would wipe it, and precede the loop below, in which a
    // coastlineLimit node of the description still overrides the horizon.
    At("params/coastlineLimit").x = static_cast<float>(m_horizon);

    // Walks the table rather than the document, so nodes that the table does not list are ignored.
    // A key without a node keeps its default and is marked as not present.
    for (const LevelKey& k : kLevelKeys)
    {
        const engXmlNode node = level.FindByPath(k.key);
        Value& v = At(k.key);
        v.present = node.IsValid();
        if (!node.IsValid())
            continue;
        const char* text = node.GetAttributeText("value");
        switch (k.kind)
        {
        case Kind::Presence: break;
        case Kind::Text:
            // An empty attribute replaces the default with an empty text, unlike the number kinds,
            // which ignore an empty one. ApplyTemplates can then fill it if it is one of the
            // template keys.
            if (text)
                v.text = String(text);
            break;
        case Kind::Int:
        case Kind::Float:
            if (text && *text)
                v.x = std::strtof(text, nullptr);
            // Drops the fraction, towards zero: "3.7" is stored as 3. GetFloat on such a key
            // therefore sees the same whole number as GetInt.
            if (k.kind == Kind::Int)
                v.x = static_cast<float>(LevelInt(v.x));
            break;
        case Kind::Percent:
            // Accepted only with a percent sign behind the number: "40%" gives 40, while a bare
            // "40" leaves the default. The fraction is lost, as atoi stops at the point: "12.5%"
            // gives 12.
            if (text && *text && *text != '%' && std::string_view(text).find('%') != std::string_view::npos)
                v.x = static_cast<float>(std::atoi(text));
            break;
        case Kind::RoundedVec2:
        case Kind::FloatVec2:
        {
            float x = 0, y = 0;
            // Both numbers change together or not at all, so an unreadable pair keeps its default.
            // "2.5 6.4" becomes 3 and 6 for the rounded kind and stays as written for the float
            // kind.
            if (text && LevelTwoNumbers(text, x, y))
            {
                v.x = k.kind == Kind::RoundedVec2 ? LevelRound(x) : x;
                v.y = k.kind == Kind::RoundedVec2 ? LevelRound(y) : y;
            }
            break;
        }
        }
    }
    // Copies of two values that ApplyTemplates works from, so they must be set before the call at
    // the end. The frozen line gets its own member because the template step may replace it while
    // the key keeps the described value.
    m_planetType = HashString(GetText("params/planetType"));
    m_frozenLine = GetInt("params/frozenLine");

    m_awards.clear();
    for (engXmlNode award = level.FindByPath("mp_awards/award"); award.IsValid(); award = award.GetNextNamed("award"))
    {
        Award a;
        award.GetAttributeList("res", a.resources);
        // An award without a count is a single piece, from 1 to 1.
        float lo = 1, hi = 1;
        if (const char* count = award.GetAttributeText("count"))
            LevelCountRange(count, lo, hi);
        a.least = LevelInt(LevelRound(lo));
        a.most = LevelInt(LevelRound(hi));
        // The count is rolled once per reading, and then the bounds are put in order, since
        // SetAwardCount tests against least and most: a description's "5-2" ends up as 2 and 5.
        a.count = Random::Range(a.least, a.most);
        if (a.least > a.most)
            std::swap(a.least, a.most);
        bool winner = false;
        award.GetAttributeBool("winner", winner);
        a.winner = winner ? 1 : 0;
        m_awards.push_back(a);
    }
    ApplyTemplates();
}

// Replaces the rolled count with a given one, but only inside the award's own range, both ends
// included. A bad index or count changes nothing and returns false.
bool LevelConfig::SetAwardCount(size_t index, int32_t count)
{
    if (index >= m_awards.size() || count < m_awards[index].least || count > m_awards[index].most)
        return false;
    m_awards[index].count = count;
    return true;
}

// Keeps the hash and the text in step, as SaveState writes the one and the header copies the
// other. The planet's index, base name and template texts follow only when ApplyTemplates runs
// next.
void LevelConfig::SetPlanetType(const HashString& type)
{
    m_planetType = type;
    SetText("params/planetType", type.Text());
}

// Completes the description with what the planet type implies and returns the planet's index. For
// an unknown planet, or without the planet list, it returns -1 before any text, header field or
// humidity value is touched.
int32_t LevelConfig::ApplyTemplates()
{
    PlanetTypes* planets = PlanetTypes::InstanceIfExists();
    m_planetIndex = planets ? planets->FindIdByName(m_planetType.Hash()) : -1;
    if (m_planetIndex == -1)
        return -1;
    // Only empty texts are filled, so a text from the description or a save wins over the
    // planet's. It also means that a text filled once is not replaced by a later call for another
    // planet.
    const auto fill = [&](const char* key, const String& value) {
        if (GetText(key).empty())
            At(key).text = value;
    };
    fill("params/faunaTemplate", planets->GetFauna(m_planetIndex));
    fill("params/temperatureTemplate", planets->GetTemp(m_planetIndex));
    fill("params/lanscapeTemplate", planets->GetLandscape(m_planetIndex));
    fill("params/vegetationTemplate", planets->GetHashedNameById(m_planetIndex).Text());
    // Needed by the next line and by ReadHumidity and CreateSceneBehaviours, which look up the
    // planet's lists under this name. A base name "abc" gives the tech tree "abc_techtree".
    m_planetBaseName = planets->GetBaseName(m_planetIndex);
    fill("params/techTreeTemplate", String((std::string(m_planetBaseName.c_str()) + "_techtree").c_str()));

    const std::string temperature = GetText("params/temperatureTemplate").c_str();
    // 0 is cold, 2 is hot, and every other text, an empty one included, counts as the normal 1.
    // The number is derived from the text on each call, so the text has to be filled first.
    m_temperature = temperature == "cold" ? 0 : temperature == "hot" ? 2 : 1;
    // A frozen line of 0 means that none was given, and the configuration's line for the
    // temperature steps in. A level thus cannot ask for a line of exactly 0 while a configuration
    // exists, unless that line is 0 too.
    if (m_frozenLine == 0)
        if (const Config* config = Config::InstanceIfExists())
            m_frozenLine = m_temperature == 0   ? config->tcoldline
                           : m_temperature == 2 ? config->thotline
                                                : config->tnormalline;
    // Comes last so that it overrides both the level's own line and the configured one.
    if (Has("params/underground"))
        m_frozenLine = 200;
    m_header->planetTypeName = GetText("params/planetType");
    m_header->humidityTemplate = GetText("params/humidityTemplate");
    m_header->sizeTemplate = GetText("params/sizeTemplate");
    // Without a difficulty text the header keeps the value it has; DifficultyFromName would turn
    // the empty text into normal.
    if (!GetText("params/difficulty").empty())
        m_header->difficulty = DifficultyFromName(GetText("params/difficulty"));
    const XmlLoader* loader = XmlLoader::InstanceIfExists();
    // The planet part is done by now, so the index is still returned. Humidity values and block
    // replacements stay as they were.
    if (!loader || !loader->templates.RootElement())
    {
        WorldMessages::Add(String("ERROR: Loading templates."), -1);
        return m_planetIndex;
    }
    ReadHumidity();
    return m_planetIndex;
}

// Reads the templates for the current humidity text and planet base name, so both must be settled
// before. Each entry that is missing or unreadable leaves its member at the value it had.
void LevelConfig::ReadHumidity()
{
    const XmlLoader* loader = XmlLoader::InstanceIfExists();
    const TiXmlElement* root = loader ? loader->templates.RootElement() : nullptr;
    if (!root)
        return;
    const engXmlNode templates(root);
    const std::string path = "humidity/" + std::string(GetText("params/humidityTemplate").c_str());
    const engXmlNode humidity = templates.FindByPath(path.c_str());
    if (humidity.IsValid())
    {
        const auto pair = [&](const char* key, vec2i& out) {
            float x = 0, y = 0;
            const engXmlNode n = humidity.GetChild(key);
            if (const char* t = n.IsValid() ? n.GetAttributeText("value") : nullptr; t && LevelTwoNumbers(t, x, y))
                out = vec2i(LevelInt(LevelRound(x)), LevelInt(LevelRound(y)));
        };
        const auto percent = [&](const char* key, int32_t& out) {
            const engXmlNode n = humidity.GetChild(key);
            const char* t = n.IsValid() ? n.GetAttributeText("value") : nullptr;
            // The same form as the Percent kind of the description: "30%" is taken as 30, a number
            // without the sign is ignored.
            if (t && *t != '%' && std::string_view(t).find('%') != std::string_view::npos)
                out = std::atoi(t);
        };
        pair("rainInterval", rainInterval);
        pair("rainDuration", rainDuration);
        percent("mrain", mrain);
        percent("rain", rain);
        percent("storm", storm);
        if (const engXmlNode n = humidity.GetChild("waterAbsorb"); n.IsValid())
            n.GetAttributeInt("value", waterAbsorb);
        if (const engXmlNode n = humidity.GetChild("smallWARatio"); n.IsValid())
            n.GetAttributeFloat("value", smallWARatio);
        percent("waterPondsArea", waterPondsArea);
        pair("waterPondsHeight", waterPondsHeight);
        pair("waterPondsWidth", waterPondsWidth);
    }
    // Cleared even if the planet has no list of its own, so that no replacement of an earlier
    // planet lives on.
    m_replacements.clear();
    const std::string replacePath = "block_replace/" + std::string(m_planetBaseName.c_str());
    const engXmlNode replace = templates.FindByPath(replacePath.c_str());
    for (engXmlNode entry = replace.IsValid() ? replace.GetFirstChild() : engXmlNode(); entry.IsValid();
         entry = entry.GetNext())
    {
        const HashString source(entry.GetName());
        const char* to = entry.GetAttributeText("to");
        // Keyed by the hash of the node's name, so when a block is listed twice the later entry
        // wins.
        m_replacements[source.Hash()] = BlockReplacement{source, HashString(to ? to : "")};
    }
}

// The stream has no field names or lengths: its order is the format, and LoadState must read
// exactly the same sequence. A new field needs its own version test there, or older saves shift
// from that point on.
void LevelConfig::SaveState(IByteStream& stream) const
{
    const auto pair = [&](const vec2i& v) {
        FileUtils::WriteInt(stream, v.x);
        FileUtils::WriteInt(stream, v.y);
    };
    // Stores the exact bits, so a float comes back unchanged, without rounding through text.
    const auto real = [&](float f) { FileUtils::WriteRaw32(stream, std::bit_cast<uint32_t>(f)); };
    FileUtils::WriteString(stream, m_levelId.c_str());
    pair(GetVec2i("params/coastline"));
    pair(rainInterval);
    pair(rainDuration);
    for (int32_t v : {mrain, rain, storm})
        FileUtils::WriteInt(stream, v);
    real(GetFloat("params/newTreeParam"));
    FileUtils::WriteInt(stream, waterAbsorb);
    real(smallWARatio);
    for (const char* key : {"params/monsterHealt", "params/monsterStrength", "params/plantsLevelCoef"})
        real(GetFloat(key));
    for (const char* key : {"params/plantHarmlessDeep", "params/plantHarmlessMaxPoints",
                            "params/plantPredatorMaxPoints", "params/plantPredatorAttack",
                            "params/plantPredatorSpawnTime", "params/monstersWaveTime", "params/monstersWaveLevel"})
        FileUtils::WriteInt(stream, GetInt(key));
    pair(GetVec2i("params/monstersWavePortalOffset"));
    FileUtils::WriteInt(stream, GetInt("params/monstersWaveCount"));
    FileUtils::WriteInt(stream, m_temperature);
    // The line in force is written, after the configuration and the underground rule had their
    // say, not the number that the description gave.
    FileUtils::WriteInt(stream, m_frozenLine);
    for (const char* key : kCrystalKeys)
        FileUtils::WriteInt(stream, GetInt(key));
    for (const char* key : kMountainKeys)
        pair(GetVec2i(key));
    // Saves whether the key is present, since for these two that is the whole meaning; their
    // numbers are never read.
    FileUtils::WriteRaw8(stream, Has("params/nosea") ? 1 : 0);
    FileUtils::WriteRaw8(stream, Has("params/underground") ? 1 : 0);
    FileUtils::WriteString(stream, m_planetType.Text().c_str());
    for (const char* key : {"params/vegetationTemplate", "params/sizeTemplate", "params/humidityTemplate",
                            "params/lanscapeTemplate", "params/temperatureTemplate"})
        FileUtils::WriteString(stream, GetText(key).c_str());
    FileUtils::WriteString(stream, m_name.c_str());
    for (const char* key : {"params/faunaTemplate", "params/difficulty", "params/techTreeTemplate"})
        FileUtils::WriteString(stream, GetText(key).c_str());
    // The header's part closes the level state, so on loading it is read after all the fields
    // above.
    m_header->SaveLevelPart(stream);
}

// Reads the description first and lays the saved values over it, so whatever an older save lacks
// keeps the description's value. A failed read returns false at once and leaves the values read so
// far in place, so the object should not be used after that.
bool LevelConfig::LoadState(IByteStream& stream, int32_t levelNumber)
{
    const int version = FileUtils::GetLoadVersion();
    if (version < SaveVersion::kLevelId)
    {
        // The level number comes from the file: any int32 picks one of the four, without overflow.
        const int64_t cycle = ((int64_t{levelNumber} - 1) % 4 + 4) % 4;
        // The header's customWorld is consulted before the header part of this stream is read, so
        // it must be set before the call. For the plain levels number 5 gives levels/1.xml, and 0
        // gives levels/4.xml.
        if (m_header->customWorld == 0)
            ReadDescription(String(("levels/" + std::to_string(cycle + 1) + ".xml").c_str()));
        else
        {
            ReadDescription(String(PlanetTypes::kDefaultFile));
            // Reading the description has already filled in the tech tree of that description's
            // planet. Emptying it lets the last ApplyTemplates derive it from the saved planet,
            // unless the save brings a text of its own.
            At("params/techTreeTemplate").text = String();
        }
    }
    else
    {
        std::string id;
        if (!FileUtils::ReadString(stream, id))
            return false;
        ReadDescription(String(id.c_str()));
        // As above, for a custom world; the tech tree text of a newer save overwrites the gap
        // later.
        if (m_header->customWorld != 0)
            At("params/techTreeTemplate").text = String();
    }
    // The value changes only once both numbers have arrived, so a stream that ends in the middle
    // leaves no half-updated pair.
    const auto pair = [&](Value& v) {
        int32_t x = 0, y = 0;
        if (!FileUtils::ReadInt(stream, x) || !FileUtils::ReadInt(stream, y))
            return false;
        v.x = static_cast<float>(x);
        v.y = static_cast<float>(y);
        return true;
    };
    const auto pairInto = [&](vec2i& v) { return FileUtils::ReadInt(stream, v.x) && FileUtils::ReadInt(stream, v.y); };
    const auto intKey = [&](const char* key) {
        int32_t x = 0;
        if (!FileUtils::ReadInt(stream, x))
            return false;
        At(key).x = static_cast<float>(x);
        return true;
    };
    const auto floatKey = [&](const char* key) { return FileUtils::ReadFloat32(stream, At(key).x); };
    const auto textKey = [&](const char* key) {
        std::string text;
        if (!FileUtils::ReadString(stream, text))
            return false;
        At(key).text = String(text.c_str());
        return true;
    };
    // The operands of || run strictly from left to right and stop at the first failure, so their
    // order here is the order of the fields in the stream.
    if (!pair(At("params/coastline")) || !pairInto(rainInterval) || !pairInto(rainDuration) ||
        !FileUtils::ReadInt(stream, mrain) || !FileUtils::ReadInt(stream, rain) || !FileUtils::ReadInt(stream, storm) ||
        !floatKey("params/newTreeParam") || !FileUtils::ReadInt(stream, waterAbsorb) ||
        !FileUtils::ReadFloat32(stream, smallWARatio))
        return false;
    for (const char* key : {"params/monsterHealt", "params/monsterStrength", "params/plantsLevelCoef"})
        if (!floatKey(key))
            return false;
    for (const char* key : {"params/plantHarmlessDeep", "params/plantHarmlessMaxPoints",
                            "params/plantPredatorMaxPoints", "params/plantPredatorAttack",
                            "params/plantPredatorSpawnTime", "params/monstersWaveTime", "params/monstersWaveLevel"})
        if (!intKey(key))
            return false;
    if (!pair(At("params/monstersWavePortalOffset")) || !intKey("params/monstersWaveCount") ||
        !FileUtils::ReadInt(stream, m_temperature) || !FileUtils::ReadInt(stream, m_frozenLine))
        return false;
    // Brings the key in line with the member, so that GetInt on it agrees with the loaded line.
    At("params/frozenLine").x = static_cast<float>(m_frozenLine);
    for (const char* key : kCrystalKeys)
        if (!intKey(key))
            return false;
    // Saves from before this version hold no mountain pairs; trying to read them would eat the
    // fields that follow.
    if (version >= SaveVersion::kLevelMountains)
        for (const char* key : kMountainKeys)
            if (!pair(At(key)))
                return false;
    if (version >= SaveVersion::kLevelFlags)
    {
        uint8_t nosea = 0, underground = 0;
        if (!FileUtils::ReadRaw8(stream, nosea) || !FileUtils::ReadRaw8(stream, underground))
            return false;
        // The present flag is set directly, both ways: a saved 0 also takes back a flag that the
        // description has.
        At("params/nosea").present = nosea != 0;
        At("params/underground").present = underground != 0;
    }
    if (!textKey("params/planetType"))
        return false;
    // The hash must follow the loaded text, because the ApplyTemplates call at the end looks the
    // planet up by it.
    m_planetType = HashString(GetText("params/planetType"));
    for (const char* key : {"params/vegetationTemplate", "params/sizeTemplate", "params/humidityTemplate",
                            "params/lanscapeTemplate", "params/temperatureTemplate"})
        if (!textKey(key))
            return false;
    std::string name;
    if (!FileUtils::ReadString(stream, name))
        return false;
    m_name = String(name.c_str());
    if (!textKey("params/faunaTemplate"))
        return false;
    // The version is tested before the read, so an older stream does not move on and the
    // description's difficulty stays.
    if (version >= SaveVersion::kLevelDifficulty && !textKey("params/difficulty"))
        return false;
    if (version >= SaveVersion::kLevelTechTree && !textKey("params/techTreeTemplate"))
        return false;
    if (version >= SaveVersion::kLevelSlotHeader && !m_header->LoadLevelPart(stream))
        return false;
    // Runs again after the call inside ReadDescription, since the planet, the texts and the flags
    // may differ now. It finds the index and base name of the saved planet, fills what is still
    // empty and refreshes the header.
    ApplyTemplates();
    return true;
}

// The index in the list is the difficulty, from 0 to 5, so "hard" is 3. The match is exact, case
// included, and an unknown name counts as normal, 2.
int32_t DifficultyFromName(const String& name)
{
    static constexpr const char* kNames[] = {"very_easy", "easy", "normal", "hard", "very_hard", "nightmare"};
    for (int32_t i = 0; i < 6; ++i)
        if (std::string_view(name.c_str()) == kNames[i])
            return i;
    return 2;
}

namespace
{
// The water reads the current level's absorption settings; without a level the defaults hold.
LevelWaterHooks::Absorption CurrentAbsorption()
{
    LevelWaterHooks::Absorption absorption;
    if (const LevelConfig* level = LevelConfig::InstanceIfExists())
    {
        absorption.waterAbsorb = level->waterAbsorb;
        absorption.smallWARatio = level->smallWARatio;
    }
    return absorption;
}

// Registers the function during static initialisation; the comma expression only supplies a value
// for the constant. A function is handed over, not numbers, so each call reads the level that is
// current at that time.
const bool s_waterAbsorptionHooked = (LevelWaterHooks::SetAbsorption(&CurrentAbsorption), true);
} // namespace

// Lays out the sea on both sides of the land, each side with a front and a back surface. It
// touches no state: the land's column range and the world's width are all it needs.
std::vector<LevelConfig::SeaSurface> LevelConfig::SeaSurfaces(int32_t horizon, int32_t left, int32_t right,
                                                              int32_t width)
{
    // World units of a cell, whatever the world's own cell size.
    constexpr float kCell = 60.0f;
    constexpr float kSeaHeight = 150.0f;
    // Tested with <=, so land that begins at column 3 or before gives no sea at all, on the right
    // side either.
    constexpr int32_t kMinLandColumn = 3;
    std::vector<SeaSurface> out;
    if (left <= kMinLandColumn)
        return out;
    // The front surface lies a fifth of a cell further down than the back one: for horizon 100
    // they are at 6042 and 6030.
    const float front = (static_cast<float>(horizon) + 0.7f) * kCell;
    const float back = (static_cast<float>(horizon) + 0.5f) * kCell;
    // Two extra cells push the sea past the world's left edge. For left = 10 it starts at -120 and
    // is 720 wide, so it ends at 600, just where column 10 begins.
    const vec2f leftSize(static_cast<float>(left + 2) * kCell, kSeaHeight);
    const vec2f rightSize(static_cast<float>(width - right + 2) * kCell, kSeaHeight);
    const float leftX = -2.0f * kCell;
    // Begins behind the land's last column. With right = 90 and a width of 100 it starts at 5460
    // and, 720 wide, ends at 6180, three cells beyond the world's edge.
    const float rightX = static_cast<float>(right + 1) * kCell;
    out.push_back(SeaSurface{vec2f(leftX, front), leftSize, 92, "WaterSeaFront.xml", nullptr});
    out.push_back(SeaSurface{vec2f(leftX, back), leftSize, 7, "WaterSeaBack.xml", "WaterSeaRipper.xml"});
    out.push_back(SeaSurface{vec2f(rightX, front), rightSize, 92, "WaterSeaFront.xml", nullptr});
    out.push_back(SeaSurface{vec2f(rightX, back), rightSize, 7, "WaterSeaBack.xml", "WaterSeaRipper.xml"});
    return out;
}

// The sea needs the world, its outline and the installed environment together; if one is missing,
// the sea is skipped and the old surfaces stay. The behaviours are set up in either case.
void LevelConfig::CreateSeaObjects()
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    const LevelPrism* outline = LevelPrism::InstanceIfExists();
    if (world && outline && IWorldEnvironment::IsInstalled())
    {
        // Every world start sets its sea up anew: the surfaces of the world before go first.
        IWorldEnvironment::Get().RemoveWaterSurfaces();
        const int32_t horizon = world->GetHorizonRow();
        // The land's extent is taken on the horizon row, the height at which the water meets the
        // shore.
        const auto [left, right] = outline->GetRowRange(horizon);
        for (const SeaSurface& sea : SeaSurfaces(horizon, left, right, world->GetWidth()))
            IWorldEnvironment::Get().MakeWaterSurface(sea.origin, sea.size, sea.layer, sea.config, sea.ripperConfig);
    }
    CreateSceneBehaviours();
}

// Adds the behaviours that each level shares, then those of the planet. The base name comes from
// ApplyTemplates, so the description must have been read before; without a known planet only the
// common list is used.
void LevelConfig::CreateSceneBehaviours() const
{
    GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    const XmlLoader* loader = XmlLoader::Instance();
    const TiXmlElement* root = loader ? loader->templates.RootElement() : nullptr;
    const TiXmlElement* lists = root ? root->FirstChildElement("behaviours") : nullptr;
    if (!objects || !lists)
        return;
    // Each class at most once in the scene: a loaded game keeps the saved behaviours it has.
    objects->InstantiateDescriptors(lists->FirstChildElement("common"));
    if (!m_planetBaseName.empty())
        objects->InstantiateDescriptors(lists->FirstChildElement(m_planetBaseName.c_str()));
}
