// The loaders of the data the world editor edits: resources, animations, sounds, planets and
// equipment skins, from the game's data and the open mod's.
#include "Source/Game/editor/WorldEditor.h"

#include "Source/Game/editor/EditorDataLoaders.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engImage.h"
#include "framework/engXml.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace
{
// The data-file kinds of the data sources the loaders read.
constexpr int kResourcesKind = 0;
// These numbers also serve as positions in Package::paths, as this one does in LoadResources, so
// they must follow the data sources' own order of kinds.
constexpr int kResourceTextsKind = 1;
constexpr int kTemplatesKind = 7;
constexpr int kSoundsKind = 8;
constexpr int kAnimationsKind = 9;

template <class Record>
void SortByName(std::vector<Record>& records)
{
    // Stable, so records with equal names keep their document order, and a search for the first
    // match, as in ReadSkeletonNames, gives the one read first.
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.name < b.name; });
}

// Applies the first package of the sources alone (a mod's own file, without what it overlays).
void ApplyFirst(const ModDataSources& sources, engXml& document, int kind)
{
    // With no packages the document is left as it was.
    if (!sources.Packages().empty())
        sources.ApplySource(document, kind, sources.Packages().front());
}
} // namespace

// Loaders that read the sources call this first, so a change of the open mod is noticed before its
// files are read.
void WorldEditor::PrepareSources()
{
    baseSources.FindPackages(String(), true);
    // Opening another mod asks for its packages afresh.
    if (modSources.ModName() != String(GetOpenMod()))
        modSources = ModDataSources();
    modSources.FindPackages(String(GetOpenMod()), true);
}

// Rebuilds brushResources from the game's data and then the mod's, fills in the titles, and frees
// unused icons. The index is not cleared: entries are replaced by name, and a name gone from the
// documents keeps its old entry.
void WorldEditor::LoadResources()
{
    PrepareSources();
    allResourcesXml.Clear();
    baseSources.LoadAll(allResourcesXml, kResourcesKind);
    modSources.LoadAll(allResourcesXml, kResourcesKind);

    brushResources.clear();
    resourceIndex.empty.icon = nullptr;
    for (engXmlNode e = allResourcesXml.GetRoot().GetChild("resource"); e.IsValid(); e = e.GetNext())
    {
        Editor::SimpleResourceData entry = EditorDataLoaders::ReadResourceEntry(e);
        entry.icon = PropertySchemas::LoadEditorImage(EditorDataLoaders::Attribute(e, "file"), GetOpenMod());
        // m_icons owns the images; the records hold plain pointers to them.
        m_icons.push_back(entry.icon);
        brushResources.push_back(entry);
        // The index keeps its own copy of the entry, which is why the title loop below sets the
        // title in both places.
        SetIndexEntry(entry);
    }

    // English titles: the texts files of the game's packages, then of the open mod's; a later
    // file overwrites an earlier text.
    std::unordered_map<std::string, size_t> byTitleKey;
    // emplace keeps the first position for a title key, so a later resource with the same key does
    // not replace it.
    for (size_t i = 0; i < brushResources.size(); ++i)
        byTitleKey.emplace(brushResources[i].titleKey, i);
    std::vector<std::string> textFiles;
    for (const ModDataSources* sources : {&baseSources, &modSources})
        for (const ModDataSources::Package& package : sources->Packages())
            textFiles.emplace_back(package.paths[kResourceTextsKind].c_str());
    for (const std::string& path : textFiles)
    {
        bool opened = false;
        const std::string text = FileUtils::ReadWholeFile(path, &opened);
        // A texts file that cannot be opened is passed over, and the titles found so far stay.
        if (!opened)
            continue;
        for (auto& [key, title] : EditorDataLoaders::ReadEnglishColumn(text))
        {
            const auto found = byTitleKey.find(key);
            if (found == byTitleKey.end())
                continue;
            Editor::SimpleResourceData& entry = brushResources[found->second];
            entry.title = title;
            const auto position = resourceIndex.positions.find(entry.name);
            if (position == resourceIndex.positions.end() || position->second >= resourceIndex.entries.size())
                SetIndexEntry(entry);
            else
                resourceIndex.entries[position->second].title = title;
        }
    }
    // Built after the title loop, so the groups are given entries with their final titles.
    resourceGroups = EditorQueries::BuildResourceGroups(brushResources);
    // Comes last: the old icons fall out of use only once brushResources and the index have their
    // new entries.
    ReleaseUnusedIcons();
}

// Replaces the entry of this name in its slot or appends a new one. Slots do not move, so the
// positions stored for other names remain valid.
void WorldEditor::SetIndexEntry(const Editor::SimpleResourceData& entry)
{
    const auto found = resourceIndex.positions.find(entry.name);
    if (found != resourceIndex.positions.end() && found->second < resourceIndex.entries.size())
    {
        resourceIndex.entries[found->second] = entry;
        return;
    }
    resourceIndex.positions[entry.name] = resourceIndex.entries.size();
    resourceIndex.entries.push_back(entry);
}

// Deletes the images in m_icons that no resource, index entry or tech tree item points to. Any new
// holder of icon pointers has to be added to the used set, or it would be left with a deleted
// image.
void WorldEditor::ReleaseUnusedIcons()
{
    std::unordered_set<const engImage*> used;
    for (const Editor::SimpleResourceData& entry : brushResources)
        used.insert(entry.icon);
    for (const Editor::SimpleResourceData& entry : resourceIndex.entries)
        used.insert(entry.icon);
    used.insert(resourceIndex.empty.icon);
    for (const TechTreeFile& tree : techTrees)
        for (const TechTreeCell& cell : tree.cells)
            for (const TechTree_Item& item : cell.resources)
                used.insert(item.icon);
    std::vector<engImage*> kept;
    kept.reserve(m_icons.size());
    for (engImage* icon : m_icons)
    {
        if (used.count(icon) != 0)
            kept.push_back(icon);
        else
            delete icon;
    }
    m_icons = std::move(kept);
}

// Fills two sets: modAnimations from the mod's own document, which SaveAnimations writes back, and
// allAnimations from the game's data with the mod's applied after it. Loading the game's data into
// the first document would put it into the mod's file on saving.
void WorldEditor::LoadAnimations()
{
    PrepareSources();
    modAnimationsXml.Clear();
    ApplyFirst(modSources, modAnimationsXml, kAnimationsKind);
    modAnimations = EditorDataLoaders::ReadAnimations(modAnimationsXml);
    allAnimationsXml.Clear();
    baseSources.LoadAll(allAnimationsXml, kAnimationsKind);
    modSources.LoadAll(allAnimationsXml, kAnimationsKind);
    allAnimations = EditorDataLoaders::ReadAnimations(allAnimationsXml);
    SortByName(modAnimations);
    SortByName(allAnimations);
}

// Split as in LoadAnimations: modSoundsXml is the document that gets saved, while allSounds feeds
// the choice lists of the entity parameters.
void WorldEditor::LoadSounds()
{
    PrepareSources();
    modSoundsXml.Clear();
    ApplyFirst(modSources, modSoundsXml, kSoundsKind);
    modSounds = EditorDataLoaders::ReadSounds(modSoundsXml, false);
    allSoundsXml.Clear();
    baseSources.LoadAll(allSoundsXml, kSoundsKind);
    modSources.LoadAll(allSoundsXml, kSoundsKind);
    allSounds = EditorDataLoaders::ReadSounds(allSoundsXml, true);
    // Sorting happens on loading, so a sound made with "New" stays at the end of the list until
    // the next load.
    SortByName(modSounds);
    SortByName(allSounds);
}

void WorldEditor::LoadPlanets()
{
    PrepareSources();
    // The planet documents are not emptied: each reload applies the sources onto them again.
    ApplyFirst(modSources, modPlanetsXml, kTemplatesKind);
    modPlanets = EditorDataLoaders::ReadPlanets(modPlanetsXml);
    baseSources.LoadAll(allPlanetsXml, kTemplatesKind);
    modSources.LoadAll(allPlanetsXml, kTemplatesKind);
    allPlanets = EditorDataLoaders::ReadPlanets(allPlanetsXml);

    // The game's own names, without any mod's overlay.
    engXml blocks;
    // Local documents are enough here, since only the names read from them are kept.
    blocks.LoadFile("data/blocks.xml");
    baseBlockNames = EditorDataLoaders::ReadNames(blocks, "block");
    engXml items;
    items.LoadFile("data/items.xml");
    baseItemNames = EditorDataLoaders::ReadNames(items, "item");
}

void WorldEditor::LoadEquipSkins()
{
    bool opened = false;
    const std::string text = FileUtils::ReadWholeFile("data/equip_skins.csv", &opened);
    // If the file cannot be opened the reader gets an empty text, so equipSkins is replaced either
    // way.
    equipSkins = EditorDataLoaders::ReadEquipSkins(opened ? std::string_view(text) : std::string_view());
}
