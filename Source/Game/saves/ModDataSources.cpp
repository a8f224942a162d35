// Finding the numbered data packages of a source and overlaying their files onto a document.
#include "Source/Game/saves/ModDataSources.h"

#include "Source/Game/saves/ModSystem.h"
#include "core/IXmlDataSource.h"
#include "framework/engFileSys.h"
#include "framework/engXml.h"

#include <algorithm>
#include <string_view>

namespace
{
// Turns a data kind, which is a row number in the pattern table below, into the files of a source
// and lays them over one document. FindPackages probes for numbered packages and stores ready-made
// paths; LoadAll walks them in order, and ApplySource loads the first file or merges a later one
// through ModSystem. LoadEnabledMods repeats that for the mods switched on, with a fresh object
// for each. Callers pass kinds as plain numbers, so moving a row changes what they read.
constexpr const char* kPatterns[ModDataSources::kKindCount] = {
    "data/voduv_resources%s.xml", "lang/voduv_resources%s.csv",
    "lang/local%s.csv",           "lang/quests%s.csv",
    "data/recipes%s.xml",         "data/blocks%s.xml",
    "data/items%s.xml",           "data/templates%s.xml",
    "data/sounds%s.xml",          "data/SpineAnimations%s.xml",
    "data/remove_items%s.txt",    "data/initial_equipment%s.xml",
    "data/creatures%s.xml",       "data/wave%s.xml",
    "data/hlk_wave%s.xml",        "data/borders%s.xml",
};

// The core's data readers name the kinds they read by their place in this table.
static_assert(std::string_view(kPatterns[IXmlDataSource::kTemplates]) == "data/templates%s.xml");
static_assert(std::string_view(kPatterns[IXmlDataSource::kCreatures]) == "data/creatures%s.xml");

// Initial equipment entries are all appended, never matched.
constexpr int kAppendAllKind = 11;
// Stops the build when a row moves, since appending would otherwise apply to another kind.
static_assert(std::string_view(kPatterns[kAppendAllKind]) == "data/initial_equipment%s.xml");

// Index 0 gives "data/items.xml" and index 2 gives "data/items_2.xml".
String WithSuffix(const char* pattern, int index)
{
    std::string suffix = index == 0 ? std::string() : "_" + std::to_string(index);
    std::string p(pattern);
    size_t at = p.find("%s");
    if (at != std::string::npos)
        p.replace(at, 2, suffix);
    return String(p);
}

// "dlc" is set only when the root has a non-empty id, "pak" in either case, even with the empty
// name that a package has when FindPackages did not read names.
void StampSource(engXml& document, const String& packageName)
{
    const char* id = document.GetRoot().GetAttributeText("id");
    if (id && *id)
        ModDataSources::StampAttribute(document, "dlc", String(id));
    ModDataSources::StampAttribute(document, "pak", packageName);
}

ModDataSources::Package MakePackage(const String& root, const String& modName, int index)
{
    ModDataSources::Package package;
    package.index = index;
    package.modName = modName;
    for (int kind = 0; kind < ModDataSources::kKindCount; ++kind)
        package.paths[kind] = String(root + WithSuffix(kPatterns[kind], index));
    return package;
}
} // namespace

void ModDataSources::StampAttribute(engXml& document, const char* name, const String& value)
{
    for (engXmlNode e = document.GetRoot().GetFirstChild(); e.IsValid(); e = e.GetNext())
        if (!e.GetAttributeText(name))
            e.SetAttribute(name, value.c_str());
}

const char* ModDataSources::KindPattern(int kind) { return kind >= 0 && kind < kKindCount ? kPatterns[kind] : nullptr; }

void ModDataSources::FindPackages(const String& modName, bool readNames)
{
    // A second call for another mod changes nothing, not even m_modName, until ClearPackages has
    // run.
    if (!m_packages.empty())
        return;
    m_modName = modName;
    const String root = ModSystem::GetModPath(modName);
    // A refused mod name (logged there) has no folder: it must not fall back to the game's data.
    if (root.empty() && !modName.empty() && modName != "default")
        return;
    engFileSys* fs = engFileSys::Instance();
    for (int n = 0; n < kMaxPackages; ++n)
    {
        Package package = MakePackage(root, modName, n);
        // The first gap ends the search: with packages 0, 1 and 3 on disk, 3 is not found.
        if (!fs->IsFileExist(std::string(package.paths[0])))
            break;
        if (readNames)
        {
            engXml resources;
            if (resources.LoadFile(package.paths[0]))
            {
                const char* name = resources.GetRoot().GetAttributeText("name");
                package.name = String(name ? name : "");
            }
        }
        m_packages.push_back(package);
    }
    if (!m_packages.empty())
        m_current = m_packages.front();
}

size_t ModDataSources::AddPackage()
{
    // Starts at 0, so an empty list yields package 1; packages 0 to 4 yield 5. m_current is left
    // alone.
    int32_t highest = 0;
    for (const Package& package : m_packages)
        highest = std::max(highest, package.index);
    m_packages.push_back(MakePackage(ModSystem::GetModPath(m_modName), m_modName, highest + 1));
    return m_packages.size() - 1;
}

void ModDataSources::ClearPackages()
{
    m_packages.clear();
    m_current = Package();
}

void ModDataSources::SetCurrent(size_t position)
{
    if (position < m_packages.size())
        m_current = m_packages[position];
}

void ModDataSources::LoadAll(engXml& document, int kind, size_t firstPackage) const
{
    // ApplySource uses the kind as an index into paths without a test, so it is tested here.
    if (!KindPattern(kind))
        return;
    for (size_t i = firstPackage; i < m_packages.size(); ++i)
        ApplySource(document, kind, m_packages[i]);
}

void ModDataSources::LoadEnabledMods(engXml& document, int kind)
{
    for (const ModSystem::ModInfo& mod : ModSystem::ScanMods())
    {
        if (!mod.enabled)
            continue;
        // A new object per mod, because FindPackages does nothing on one that already holds
        // packages.
        ModDataSources sources;
        sources.FindPackages(mod.name, false);
        sources.LoadAll(document, kind);
    }
}

void ModDataSources::ApplySource(engXml& document, int kind, const Package& package) const
{
    if (!document.IsLoaded() || document.GetRoot().IsNull())
    {
        if (document.LoadFile(package.paths[kind]))
            StampSource(document, package.name);
        return;
    }
    engXml overlay;
    if (!overlay.LoadFile(package.paths[kind]))
        return;
    // Stamped before the merge, while the overlay holds this package's elements alone; in the
    // merged document their source could no longer be told.
    StampSource(overlay, package.name);
    ModSystem::MergeXml(document.GetRoot(), overlay.GetRoot(), package.modName, kind == kAppendAllKind);
}
