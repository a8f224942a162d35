// The level's fauna, the kind bindings, the difficulty table and the species' spawn settings, and
// the tables through which the species join the factory and the spawn settings.
#include "Source/Game/creatures/Animal.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Tarnex/portable/Portable.h"
#include "core/DataFileReport.h"
#include "core/TextFields.h"
#include "core/TextLines.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"
#include "framework/FileUtilsFiles.h"

#include <cmath>
#include <map>
#include <string>

namespace
{
std::map<std::string, MonstersManager::SpeciesMaker>& SpeciesTable()
{
    static std::map<std::string, MonstersManager::SpeciesMaker> s_table;
    return s_table;
}

std::map<std::string, MonstersManager::SpawnReader>& SpawnReaders()
{
    static std::map<std::string, MonstersManager::SpawnReader> s_readers;
    return s_readers;
}

// The spawn elements, with whether the name is bound and tested against the fauna first.
struct SpawnRow
{
    const char* name;
    bool faunaTest;
};
constexpr SpawnRow kSpawnRows[] = {
    {"rat", false},          {"animal", false},   {"fish", false},   {"cave_goblin", false},
    {"zombie", false},       {"skeleton", false}, {"octopus", true}, {"black_fluffy", true},
    {"ghost", true},         {"slug", true},      {"mite", true},    {"goblin", true},
    {"worm", true},          {"beholder", true},  {"spider", true},  {"beetle", true},
    {"little_dragon", true}, {"frostling", true}, {"larva", true},   {"scorpion", true},
    {"vampire_guard", true},
};
} // namespace

bool MonstersManager::RegisterSpecies(const char* ai, SpeciesMaker make)
{
    SpeciesTable()[ai] = make;
    return true;
}

MonstersManager::SpeciesMaker MonstersManager::FindSpecies(const String& ai)
{
    const auto found = SpeciesTable().find(ai.c_str());
    return found == SpeciesTable().end() ? nullptr : found->second;
}

void MonstersManager::RegisterSpawnReader(const char* name, SpawnReader reader) { SpawnReaders()[name] = reader; }

namespace
{
std::vector<MonstersManager::SpawnReset>& SpawnResets()
{
    static std::vector<MonstersManager::SpawnReset> s_resets;
    return s_resets;
}
} // namespace

void MonstersManager::RegisterNewGameReset(SpawnReset reset)
{
    if (reset)
        SpawnResets().push_back(reset);
}

std::vector<std::pair<float, float>> MonstersManager::ParseDifficultyTable(const std::string& text,
                                                                           std::string_view file)
{
    std::vector<std::pair<float, float>> rows;
    DataFileReport report(file);
    bool read = false;
    TextLines lines(text);
    std::string_view line;
    while (lines.Next(line))
    {
        const std::vector<std::string> fields = SplitFields(line, ';');
        if (fields.size() < 2)
        {
            rows.emplace_back(1.0f, 1.0f);
            if (line.find_first_not_of(" \t") != std::string_view::npos)
                report.Skip(lines.LineNumber(), "2 numbers separated by ';' (the line counts as 1;1)");
            continue;
        }
        // A number no float holds (infinite, not a number, past the float range) drops its row.
        const float attack = XmlParam::TextToFloat(fields[0].c_str());
        const float health = XmlParam::TextToFloat(fields[1].c_str());
        const bool numbers = IsNumberField(fields[0]) && IsNumberField(fields[1]);
        if (std::isfinite(attack) && std::isfinite(health) && attack != 0.0f && health != 0.0f)
        {
            rows.emplace_back(attack, health);
            read = true;
            if (!numbers)
                report.Skip(lines.LineNumber(), "2 numbers separated by ';'");
        }
        else if (lines.LineNumber() > 1 || numbers)
        {
            // A first line of column titles is skipped by the same rule, and meant to be.
            report.Skip(lines.LineNumber(), "2 non-zero numbers separated by ';'");
        }
    }
    report.Finish(read ? "" : "difficulty row");
    return rows;
}

void MonstersManager::LoadFaunaConfig()
{
    const XmlLoader* loader = XmlLoader::InstanceIfExists();
    const TiXmlElement* root = loader ? loader->templates.RootElement() : nullptr;
    const LevelConfig* level = LevelConfig::InstanceIfExists();

    // 1. The fauna element replaces the fauna record; without one the record stays.
    const String faunaName = level ? level->GetText("params/faunaTemplate") : String();
    const TiXmlElement* fauna = root && !faunaName.empty()
                                    ? XmlParam::FindByPath(root, (std::string("fauna/") + faunaName.c_str()).c_str())
                                    : nullptr;
    if (fauna)
    {
        m_faunaName = String(fauna->Value());
        m_faunaHash = HashString(m_faunaName);
        m_faunaEnableAll = XmlParam::GetBool(fauna, "enableAll", true);
        std::vector<std::pair<HashString, bool>> kinds;
        for (const TiXmlElement* entry = fauna->FirstChildElement("creature"); entry;
             entry = entry->NextSiblingElement())
            kinds.emplace_back(HashString(XmlParam::GetString(entry, "name", String())),
                               XmlParam::GetBool(entry, "enabled", false));
        m_enabled = std::move(kinds);
    }

    // 2. The bindings of the planet.
    m_bindings.clear();
    String planet = level ? level->GetPlanetBaseName() : String();
    if (planet.empty() && level)
        planet = level->GetText("params/planetType");
    if (root && !planet.empty())
        if (const TiXmlElement* bindings =
                XmlParam::FindByPath(root, (std::string("creatures/") + planet.c_str()).c_str()))
            for (const TiXmlElement* child = bindings->FirstChildElement(); child; child = child->NextSiblingElement())
                m_bindings.emplace_back(HashString(String(child->Value())),
                                        HashString(XmlParam::GetString(child, "bind", String())));

    // 3. The difficulty table. Its rows replace the old ones when the file opens, so that a
    // second read (a multiplayer client's) does not append a second copy.
    bool opened = false;
    const std::string text = FileUtils::ReadWholeFile(kDifficultyFile, &opened);
    if (opened)
        m_difficulty = ParseDifficultyTable(text);
}

void MonstersManager::LoadSpawnTables()
{
    // One game's spawn values never leak into the next.
    for (const SpawnReset reset : SpawnResets())
        reset();
    const XmlLoader* loader = XmlLoader::InstanceIfExists();
    const TiXmlElement* root = loader ? loader->creatures.RootElement() : nullptr;
    const TiXmlElement* spawn = root ? root->FirstChildElement("spawn") : nullptr;
    for (; spawn; spawn = spawn->NextSiblingElement())
    {
        const String name = XmlParam::GetString(spawn, "name", String());
        const SpawnRow* row = nullptr;
        for (const SpawnRow& candidate : kSpawnRows)
            if (name == candidate.name)
                row = &candidate;
        if (!row)
            continue;
        if (row->faunaTest && !IsCreatureEnabled(FindBinding(HashString(name))))
            continue;
        if (name == "animal")
        {
            Animal::LoadSpawnConfig(spawn);
            continue;
        }
        // The other species read theirs once they are built; "beholder" has no reader.
        const auto reader = SpawnReaders().find(row->name);
        if (reader != SpawnReaders().end())
            reader->second(spawn);
    }
}
