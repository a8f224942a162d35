// The world's variables and their stream form, with the hashed names and numbered planets of
// older files.
#include "Source/Game/world/WorldVariables.h"

#include "Source/Game/world/PlanetTypes.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/SaveVersion.h"
#include "core/TextFormat.h"

#include <cstdlib>
#include <string>

// Keeps the values in insertion order in one array, while a map ordered by name points each name
// at its position there. Storing under a known name overwrites the value in place, so positions
// never shift and the two containers stay the same size until both are cleared together. Saving
// walks the map and writes the name's text beside its value. Loading clears, then reads a name or
// an old hash by file version, turns old forms into current names and stores every entry the same
// way as any other caller, so a repeated name keeps its last value.
void WorldVariables::Set(const HashString& name, const SimpleVariant& value)
{
    auto it = m_index.find(name);
    if (it != m_index.end())
    {
        m_values[it->second] = value;
        // The node keeps the newest text of the name.
        auto node = m_index.extract(it);
        // A map key is const in place, so the node is taken out to change it; the new key compares
        // equal, so the order stays.
        node.key() = name;
        m_index.insert(std::move(node));
        return;
    }
    m_index.emplace(name, m_values.size());
    m_values.push_back(value);
}

const SimpleVariant& WorldVariables::Get(const HashString& name) const
{
    // The result refers into the array: a later Set that adds a name may move it, and Clear ends
    // it.
    auto it = m_index.find(name);
    return it == m_index.end() ? m_empty : m_values[it->second];
}

void WorldVariables::Clear()
{
    m_index.clear();
    m_values.clear();
}

std::vector<HashString> WorldVariables::Names() const
{
    std::vector<HashString> names;
    names.reserve(m_index.size());
    for (const auto& [name, position] : m_index)
        names.push_back(name);
    return names;
}

void WorldVariables::Save(IByteStream& stream) const
{
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_index.size()));
    for (const auto& [name, position] : m_index)
    {
        FileUtils::WriteString(stream, name.Text().c_str());
        FileUtils::WriteVariant(stream, m_values[position]);
    }
}

namespace
{
// The name of an older file's hash: the known area properties, then the numbered planets.
String VariableNameOfOldHash(uint32_t hash)
{
    // A hash can't be turned back into text, so each candidate is hashed and compared; the first
    // match wins.
    for (const char* name : WorldVariables::kOldNames)
        if (HashNoCaseSdbm(name) == hash)
            return String(name);
    for (int i = 1; i <= WorldVariables::kOldPlanetNumbers; ++i)
    {
        const std::string name = "planet_" + std::to_string(i);
        if (HashNoCaseSdbm(name) == hash)
            return String(name.c_str());
    }
    return String();
}

// "planet_<number>" of files before planets were stored by name becomes "planet_<planet name>"
// when the number is a planet id; anything else stays as it is.
String RenameVariablePlanetEntry(const String& name)
{
    static constexpr std::string_view kPrefix = "planet_";
    const std::string text = name.c_str();
    const size_t at = text.find(kPrefix);
    if (at == std::string::npos)
        return name;
    const std::string rest = text.substr(0, at) + text.substr(at + kPrefix.size());
    // Names such as "planet_all" fail the digit test and stay. At most nine digits keep atoi
    // within 32 bits.
    if (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos || rest.size() > 9)
        return name;
    const int32_t id = std::atoi(rest.c_str());
    const HashString& planet = PlanetTypes::Instance()->GetHashedNameById(id);
    if (planet.Text().c_str()[0] == '\0')
        return name;
    return String(("planet_" + std::string(planet.Text().c_str())).c_str());
}
} // namespace

bool WorldVariables::Load(IByteStream& stream)
{
    Clear();
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count))
        return false;
    const int version = FileUtils::GetLoadVersion();
    for (int32_t i = 0; i < count; ++i)
    {
        String name;
        if (version >= SaveVersion::kNamesNotHashes)
        {
            std::string text;
            if (!FileUtils::ReadString(stream, text))
                return false;
            name = text;
        }
        else
        {
            int32_t hash = 0;
            if (!FileUtils::ReadInt(stream, hash))
                return false;
            name = VariableNameOfOldHash(static_cast<uint32_t>(hash));
        }
        // The value is read whatever became of the name, or the next entry would start at the
        // wrong byte.
        SimpleVariant value;
        if (!FileUtils::ReadVariant(stream, value))
            return false;
        // Runs after the hash lookup, so a numbered name recovered from a hash can be renamed too.
        if (version < SaveVersion::kPlanetNames)
            name = RenameVariablePlanetEntry(name);
        Set(HashString(name), value);
    }
    return true;
}
