// Reading the starting kit's table and choosing its entries for a level and planet type.
#include "Source/Game/dwarves/InitialEquipmentManager.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/saves/ModDataSources.h"
#include "Source/Game/world/World.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"
#include "framework/engXmlNode.h"

#include <algorithm>

namespace
{
// The data kind of "data/initial_equipment%s.xml".
constexpr int kEquipmentKind = 11;

std::vector<std::string> ReadList(engXmlNode element, const char* name)
{
    std::vector<std::string> out;
    for (const String& item : XmlParam::GetStringList(element, name, ','))
        out.emplace_back(item.c_str());
    return out;
}

// "true" or a non-zero number.
bool ReadFlag(engXmlNode element, const char* name)
{
    const char* text = element.GetAttributeText(name);
    if (!text)
        return false;
    String lower(text);
    lower.ToLower();
    return lower == "true" || XmlParam::TextToInt(text) != 0;
}

// The match is exact and case-sensitive. An empty list names no planet, while "all" matches even
// an empty planet name.
bool Names(const std::vector<std::string>& list, const std::string& planet)
{
    return std::any_of(list.begin(), list.end(),
                       [&planet](const std::string& name) { return name == "all" || name == planet; });
}
} // namespace

InitialEquipmentManager::InitialEquipmentManager() { Load(); }

void InitialEquipmentManager::Load()
{
    // Clearing the table invalidates the entry pointers that earlier GetForLevel calls returned.
    m_entries.clear();
    engXml document;
    // Without a world only the mods' entries are read. Mods load into the same document after the
    // game's own data, so their entries are appended to it.
    if (CurrentWorld)
        CurrentWorld->GetDataSources().LoadAll(document, kEquipmentKind);
    ModDataSources::LoadEnabledMods(document, kEquipmentKind);
    // The first "equip" element and every sibling after it, whatever its name.
    for (engXmlNode e = document.GetRoot().GetChild("equip"); e.IsValid(); e = e.GetNext())
    {
        InitialEquipmentEntry entry;
        entry.name = XmlParam::GetString(e, "name", String()).c_str();
        entry.levels = ReadList(e, "levels");
        entry.include = ReadList(e, "include");
        entry.exclude = ReadList(e, "exclude");
        entry.slot = XmlParam::GetInt(e, "slot", -1);
        entry.count = XmlParam::GetInt(e, "count", 1);
        entry.enableRecipe = ReadFlag(e, "enable_recipe");
        m_entries.push_back(std::move(entry));
    }
}

std::vector<const InitialEquipmentEntry*> InitialEquipmentManager::GetForLevel(int32_t level) const
{
    // With no world the planet name is empty, so only lists holding "all" match.
    return GetForLevel(level, CurrentWorld ? std::string(CurrentWorld->GetPlanetTypeName().c_str()) : std::string());
}

std::vector<const InitialEquipmentEntry*> InitialEquipmentManager::GetForLevel(int32_t level,
                                                                               const std::string& planet) const
{
    // Levels are stored as text, so the number is turned into text once: level 5 becomes "5" and
    // matches an entry listing "1,5".
    const std::string text = std::to_string(level);
    std::vector<const InitialEquipmentEntry*> out;
    for (const InitialEquipmentEntry& entry : m_entries)
    {
        if (!entry.levels.empty() && std::find(entry.levels.begin(), entry.levels.end(), text) == entry.levels.end())
            continue;
        // Exclusion needs both lists to match. Include "all" with exclude "ice" drops the entry on
        // "ice" but keeps it on "lava", where the exclude list names nothing.
        if (Names(entry.include, planet) && Names(entry.exclude, planet))
            continue;
        // The result points into m_entries and owns nothing, so it must not outlive the manager or
        // the next Load.
        out.push_back(&entry);
    }
    return out;
}
