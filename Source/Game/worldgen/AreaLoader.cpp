// The catalogue of hand-made areas.
#include "Source/Game/worldgen/AreaLoader.h"

#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/Random.h"
#include "core/TextFormat.h"
#include "framework/engFileSys.h"

#include <algorithm>
#include <map>

namespace
{
// Forward Fisher-Yates: each position from the second on swaps with one drawn from 0 to itself.
template <class T>
void ShuffleForward(std::vector<T>& list)
{
    // A list of n entries takes n - 1 draws; an empty list or one of a single entry takes none.
    for (size_t i = 1; i < list.size(); ++i)
        std::swap(list[i], list[static_cast<size_t>(Random::Int(static_cast<int>(i) + 1))]);
}

bool IsTrue(const World& world, const char* name)
{
    const SimpleVariant& value = world.GetVariables().Get(HashString(name));
    // Only a boolean counts: a number stored under the name reads as false, even when it is not
    // zero.
    return value.type == SimpleVariant::Bool && value.AsBool(false);
}
} // namespace

AreaLoader::AreaLoader() = default;
AreaLoader::~AreaLoader() = default;

// The name is joined to a folder, so separators, colons and the dot names are refused to keep the
// path inside it. The cast matters where char is signed: bytes from 128 up would be negative there
// and be refused as control characters.
bool AreaLoader::IsAreaFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find(':') == std::string::npos &&
           std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
}

void AreaLoader::AddFile(const HashString& name, std::string path)
{
    auto area = std::make_unique<AreaInfo>();
    area->name = name;
    area->path = std::move(path);
    m_areas.push_back(std::move(area));
}

// Collects every path first, then examines, shuffles and groups. Grouping comes last because it
// needs the results of Examine and takes over the shuffled order.
void AreaLoader::Scan()
{
    engFileSys* files = engFileSys::Instance();
    for (const ModSystem::ModInfo& mod : ModSystem::ScanMods())
    {
        if (!mod.enabled)
            continue;
        const String folder = ModSystem::GetModPath(mod.name);
        if (folder.empty())
            continue;
        const std::string levels = std::string(folder.c_str()) + "levels";
        for (const std::string& file : files->FindFiles(levels + "/*.map", 0))
            if (IsAreaFileName(file))
                AddFile(HashString(mod.name), levels + "/" + file);
    }
    // Areas outside the mods get an empty name and so form a group of their own.
    for (const std::string& file : files->FindFiles("levels/*.map", 0))
        if (IsAreaFileName(file))
            AddFile(HashString(), "levels/" + file);
    for (const std::unique_ptr<AreaInfo>& area : m_areas)
        Examine(*area);
    // The shuffle moves the owning pointers and not the areas, so the plain pointers Group takes
    // stay valid for as long as m_areas keeps its entries.
    ShuffleForward(m_areas);
    ShuffleForward(m_areas);
    Group();
}

// Decides whether an area can be used in this game. A refused area stays in the list, marked as
// excluded and without its world; an accepted one keeps the world that was made to read its
// header.
void AreaLoader::Examine(AreaInfo& area) const
{
    area.world = std::make_unique<World>();
    World& world = *area.world;
    world.Reset();
    if (!world.ReadAreaHeader(area.path))
    {
        CoreServices::Log(CoreServices::kWarning, "AreaLoader: cannot read the area '" + area.path + "'; left out");
        area.world.reset();
        area.excluded = true;
        return;
    }
    // A header without variables gets the default properties, and this has to happen before the
    // flags below are read.
    if (world.GetVariables().Size() == 0)
        world.ResetAreaProperties();
    const bool ready = IsTrue(world, "ready");
    const bool required = IsTrue(world, "required");
    const bool networkOnly = IsTrue(world, "hearthlink_only");
    const bool singleOnly = IsTrue(world, "single_only");
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    bool planet = IsTrue(world, "planet_all");
    // Without a level configuration only "planet_all" can admit an area; otherwise the variable
    // named after the level's planet type can too.
    if (!planet && level)
    {
        std::string key = "planet_%1";
        ReplaceArg(key, std::string(level->GetPlanetType().Text().c_str()));
        planet = IsTrue(world, key.c_str());
    }
    if (planet && level && level->GetPlanetIndex() == 1 && area.path.find("ancient_room") != std::string::npos)
    {
        area.world.reset();
        area.excluded = true;
        return;
    }
    const bool client = NetworkHelper::IsHLKClient();
    // An area with neither flag fits both modes. One with both also fits both, since each flag
    // admits the mode the other leaves out.
    const bool mode = (networkOnly && client) || (singleOnly && !client) || (!networkOnly && !singleOnly);
    if (!ready || !planet || !mode)
    {
        area.world.reset();
        area.excluded = true;
        return;
    }
    area.required = required;
}

// Required areas go into a list of their own and are in no group, so they don't count towards a
// group's share.
void AreaLoader::Group()
{
    for (const std::unique_ptr<AreaInfo>& area : m_areas)
        if (!area->excluded && area->required)
            m_requiredAreas.push_back(area.get());
    ShuffleForward(m_requiredAreas);
    // Groups in ascending order of the name's hash; the areas keep their order.
    std::map<uint32_t, AreaGroup> byName;
    for (const std::unique_ptr<AreaInfo>& area : m_areas)
    {
        if (area->excluded || area->required)
            continue;
        AreaGroup& group = byName[area->name.Hash()];
        group.name = area->name;
        group.areas.push_back(area.get());
    }
    for (auto& [hash, group] : byName)
    {
        group.count = static_cast<float>(group.areas.size());
        m_total += group.count;
        m_groups.push_back(std::move(group));
    }
    // Groups of 6, 3 and 1 areas get shares of 0.6, 0.3 and 0.1, then sort to 0.1, 0.3, 0.6. The
    // test avoids a division by zero when no area is left.
    if (m_total > 0.0f)
        for (AreaGroup& group : m_groups)
            group.share = group.count / m_total;
    std::stable_sort(m_groups.begin(), m_groups.end(),
                     [](const AreaGroup& a, const AreaGroup& b) { return a.share < b.share; });
}

// The result points into a vector, so creating an entry for another name may invalidate it; use it
// at once.
std::vector<std::string>* AreaLoader::UsedPaths(const HashString& name, bool create)
{
    for (auto& [key, paths] : m_usedPaths)
        if (key == name)
            return &paths;
    if (!create)
        return nullptr;
    m_usedPaths.emplace_back(name, std::vector<std::string>());
    return &m_usedPaths.back().second;
}

void AreaLoader::ForgetUsed(const HashString& name)
{
    std::erase_if(m_usedPaths, [&](const auto& entry) { return entry.first == name; });
}

// Next reads the used paths but adds none, so an area counts as used only after this call.
void AreaLoader::MarkUsed(const HashString& name, const std::string& path)
{
    std::vector<std::string>& paths = *UsedPaths(name, true);
    if (std::find(paths.begin(), paths.end(), path) == paths.end())
        paths.push_back(path);
}

// Tried positions outlast the wrap while used paths do not. With three areas, the first of them
// used, and the cursor at -1, the calls return the second, the third, null, the first, and from
// then on null.
AreaLoader::AreaInfo* AreaLoader::AreaGroup::Next(AreaLoader& loader)
{
    const int32_t size = static_cast<int32_t>(areas.size());
    // Each area is looked at once per call; the cursor's wrap ends the call.
    while (true)
    {
        ++cursor;
        if (cursor >= size)
        {
            cursor = -1;
            loader.ForgetUsed(name);
            return nullptr;
        }
        if (std::find(tried.begin(), tried.end(), cursor) != tried.end())
            continue;
        const std::vector<std::string>& used = *loader.UsedPaths(name, true);
        AreaInfo* area = areas[static_cast<size_t>(cursor)];
        if (std::find(used.begin(), used.end(), area->path) != used.end())
            continue;
        ++picks;
        tried.push_back(cursor);
        return area;
    }
}

AreaLoader::AreaInfo* AreaLoader::PickNext()
{
    if (m_requiredNext < static_cast<int32_t>(m_requiredAreas.size()))
    {
        AreaInfo* area = m_requiredAreas[static_cast<size_t>(m_requiredNext)];
        // A required area counts as a pick for the group of its name, if there is one, so the next
        // stage does not treat that group as unserved.
        const auto group = std::find_if(m_groups.begin(), m_groups.end(),
                                        [&](const AreaGroup& g) { return g.name.Hash() == area->name.Hash(); });
        if (group != m_groups.end())
            ++group->picks;
        ++m_requiredNext;
        return area;
    }
    // Each group without a pick gets its turn before any random choice, smallest share first
    // because of the sort.
    for (AreaGroup& group : m_groups)
        if (group.picks < 1)
            if (AreaInfo* area = group.Next(*this))
                return area;
    const float r = Random::Float();
    float sum = 0.0f;
    int32_t best = -1;
    float bestShare = 0.0f;
    for (size_t i = 0; i < m_groups.size(); ++i)
    {
        AreaGroup& group = m_groups[i];
        sum += group.share;
        // Shares of 0.1, 0.3 and 0.6 with a draw of 0.25 reach the second group at a sum of 0.4.
        // If it has nothing to give, the third is asked, as the sum only grows.
        if (sum > r)
        {
            if (AreaInfo* area = group.Next(*this))
                return area;
        }
        else if (group.share > bestShare)
        {
            best = static_cast<int32_t>(i);
            bestShare = group.share;
        }
    }
    // The last resort is the largest group the draw had passed over. Null is not final: a wrap has
    // put the cursor back and forgotten the used paths, so a later call may still find an area.
    return best >= 0 ? m_groups[static_cast<size_t>(best)].Next(*this) : nullptr;
}

std::vector<std::pair<std::string, std::string>> AreaLoader::GetUsedList() const
{
    std::vector<std::pair<std::string, std::string>> list;
    // Paths forgotten by a group's wrap no longer appear, so the list is not a full record of past
    // use.
    for (const auto& [name, paths] : m_usedPaths)
        for (const std::string& path : paths)
            list.emplace_back(name.Text().c_str(), path);
    return list;
}
